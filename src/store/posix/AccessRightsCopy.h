// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

// (POSIX only.) Gives the new file that replaces a file the file's rights: its group, mode,
// POSIX access list and other extended attributes, and its owner where the
// process may set it (root may; others keep their own). Then judges what the
// new file really got (a setgid folder gives it the folder's group, and only
// a member of a group may give a file that group): where its group or access
// list differs from the file's, or where the file's owner could no longer
// write it once the new file is in its place, the replacement would change
// who may write the file, and is refused. Extended attributes that need
// privileges (trusted.*) do not pass to the new file and refuse nothing.
class AccessRightsCopy {
public:
    // from: the file, open for reading; to: the new file, open for writing.
    // folder: the file's folder as messages show it. Returns why the new file
    // must not replace the file, or an empty string.
    static QString copy(int from, int to, const QString &folder);
};
