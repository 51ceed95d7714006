// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>
#include <QtGlobal>

// Gives the new file that replaces a file the file's rights, before its first
// byte is written, and then judges what the new file really got: where the
// replacement would change who may write the file, it is refused.
//
// On POSIX (posix/): its group, mode, POSIX access list and other extended
// attributes, and its owner where the process may set it (root may; others
// keep their own). A setgid folder gives the new file the folder's group, and
// only a member of a group may give a file that group: where its group or
// access list differs from the file's, or where the file's owner could no
// longer write it once the new file is in its place, it is refused.
// Extended attributes that need privileges (trusted.*) do not pass to the
// new file and refuse nothing.
//
// On Windows (windows/): its access list (the DACL, with the flag that says
// whether it takes entries from its folder), its attributes and its creation
// time, and its owner where the process may set it (an administrator may;
// others keep their own). Where its access list differs from the file's, or
// where the owner changes and the list gives rights to whoever owns the file
// (an OWNER RIGHTS entry), it is refused. A file system that keeps no access
// lists (FAT, some shares) has none to keep.
class AccessRightsCopy {
public:
    // from: the file, open for reading (on Windows with READ_CONTROL and
    // FILE_READ_ATTRIBUTES); to: the new file, open for writing (on Windows
    // with READ_CONTROL, WRITE_DAC, WRITE_OWNER and FILE_WRITE_ATTRIBUTES);
    // both as the platform's handles (descriptors on POSIX). folder: the
    // file's folder as messages show it. Returns why the new file must not
    // replace the file, or an empty string.
    static QString copy(qintptr from, qintptr to, const QString &folder);

    // Why: the new file would not get the file's access list (systemText:
    // what the system said when it was set, or nothing).
    static QString listNotKept(const QString &systemText);
};
