// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/FileStamp.h"

#include "store/NativeFileName.h"

#include <sys/stat.h>

// Identifies a file by device and inode number, with its size and its modification time in
// nanoseconds; an empty path or failed stat gives a default stamp. Symbolic links are followed.
FileStamp FileStamp::of(const QString &path)
{
    struct stat status {};
    if (path.isEmpty() || ::stat(NativeFileName::encode(path).constData(), &status) != 0)
        return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.identity = {quint64(status.st_dev), quint64(status.st_ino)};
    stamp.size = qint64(status.st_size);
    stamp.modified = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return stamp;
}
