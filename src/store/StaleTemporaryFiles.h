// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

class HeldFolder;

// Removes the temporary files that writers left in a directory when they died
// before renaming them (a crash, a kill, a power cut), so that they do not
// pile up. A live writer closes its temporary file before the rename (an SMB
// server refuses to rename an open file), so no lock of its own can mark it
// as live; instead a file that nobody has written to for kUntouchedMinutes is
// taken for a dead writer's. Ages are judged by the file system's own clock,
// which stamped a file just made there: other machines' clocks on a share do
// not matter. Only regular files with a single name are removed: nothing that
// is not unmistakably a writer's own temporary file.
class StaleTemporaryFiles {
public:
    static constexpr int kUntouchedMinutes = 10;

    // now: the modification time, in seconds since the epoch, of a file
    // just made in the folder.
    static void removeIn(const HeldFolder &folder, qint64 now);

    // Whether an entry is a dead writer's temporary file: its name, whether
    // it is a regular file with that one name, and when it was last written.
    static bool isStale(const QString &name, bool regularWithOneName, qint64 modified, qint64 now);
};
