// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/FileIdentity.h"

#include <QString>

// What tells, without reading a file, whether it changed since it was last
// looked at: whether its name leads to a file, which file that is (its
// device and inode, or what a platform has in their place), its size and the
// time of its last write. A file that another program put in its place with
// the same size within one tick of the clock has another identity. Each
// platform has its implementation beside this header.
struct FileStamp {
    bool exists = false;
    FileIdentity identity;
    qint64 size = -1;
    // The time of the last write, in nanoseconds since 1970: compared, never shown.
    qint64 modified = -1;
    // False for the stamp of bytes known without looking at their file (what
    // a save wrote): the file may already hold others, so it differs from
    // every stamp that of() gives and the file is read at the next look.
    bool lookedAt = true;

    bool operator==(const FileStamp &) const = default;

    // The file that path leads to, links followed; nothing exists where no
    // file can be looked at there.
    static FileStamp of(const QString &path);
    static FileStamp notLookedAt()
    {
        FileStamp stamp;
        stamp.lookedAt = false;
        return stamp;
    }
};
