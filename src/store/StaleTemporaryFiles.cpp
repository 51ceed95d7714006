// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/StaleTemporaryFiles.h"

#include "store/TemporaryFileName.h"

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

void StaleTemporaryFiles::removeIn(const QByteArray &dir, qint64 now)
{
#ifdef Q_OS_UNIX
    // Every save sweeps the directory of its file, which may hold thousands of
    // units: the names are read as they are, with nothing looked up for them,
    // and only those with the prefix are looked at.
    DIR *const listing = ::opendir(dir.constData());
    if (!listing)
        return;
    const QByteArrayView prefix(TemporaryFileName::kPrefix.data(), TemporaryFileName::kPrefix.size());
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArrayView name(entry->d_name);
        if (!name.startsWith(prefix) || !TemporaryFileName::isWriteFile(QString::fromLatin1(name)))
            continue;
        const QByteArray file = dir + '/' + name.toByteArray();
        struct stat status {};
        if (::lstat(file.constData(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1
            && now - qint64(status.st_mtime) >= qint64(kUntouchedMinutes) * 60)
            ::unlink(file.constData());
    }
    ::closedir(listing);
#else
    Q_UNUSED(dir) // the files are written through QSaveFile there
    Q_UNUSED(now)
#endif
}
