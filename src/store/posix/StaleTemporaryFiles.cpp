// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/StaleTemporaryFiles.h"

#include "store/HeldFolder.h"
#include "store/TemporaryFileName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void StaleTemporaryFiles::removeIn(const HeldFolder &folder, qint64 now)
{
    // Every save sweeps the folder of its file, which may hold thousands of
    // units: the names are read as they are, with nothing looked up for them,
    // and only those with the prefix are looked at. The listing has a
    // descriptor of its own, which it closes.
    const int dir = int(folder.handle());
    const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *const listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    const QByteArrayView prefix(TemporaryFileName::kPrefix.data(), TemporaryFileName::kPrefix.size());
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArrayView name(entry->d_name);
        if (!name.startsWith(prefix))
            continue;
        struct stat status {};
        if (::fstatat(dir, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0
            && isStale(QString::fromLatin1(name), S_ISREG(status.st_mode) && status.st_nlink == 1,
                       qint64(status.st_mtime), now))
            ::unlinkat(dir, entry->d_name, 0);
    }
    ::closedir(listing);
}
