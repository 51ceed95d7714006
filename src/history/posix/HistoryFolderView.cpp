// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryFolderView.h"

#include "store/NativeFileName.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What an entry that is not a regular file is, in the words of a refusal.
QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}

QString notRegular(mode_t mode)
{
    return QStringLiteral("is %1, not a regular file: not read").arg(kindOf(mode));
}

} // namespace

HistoryFolderView::HistoryFolderView(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        handle = fd;
        return;
    }
    const int error = errno;
    if (error == ENOENT)
        return; // no history yet
    struct stat status {};
    if ((error == ELOOP || error == ENOTDIR) && ::lstat(native.constData(), &status) == 0)
        refusal = QStringLiteral("is %1, not a folder: not read").arg(kindOf(status.st_mode));
    else
        refusal = QStringLiteral("cannot be read: %1").arg(systemError(error));
}

HistoryFolderView::~HistoryFolderView()
{
    if (handle >= 0)
        ::close(int(handle));
}

QStringList HistoryFolderView::historyNames() const
{
    QStringList names;
    if (handle < 0)
        return names;
    const int listing = ::dup(int(handle));
    if (listing < 0)
        return names;
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = NativeFileName::decode(entry->d_name);
        if (name.endsWith(QLatin1StringView(".jsonl")))
            names << name;
    }
    ::closedir(dir);
    names.sort();
    return names;
}

std::variant<HistoryFile, QString> HistoryFolderView::open(const QString &name) const
{
    if (handle < 0)
        return QStringLiteral("cannot be read: the history folder is not open");
    const QByteArray native = NativeFileName::encode(name);
    // Looked at before it is opened, so that no device is ever opened, and
    // again once it is open: the name may lead elsewhere by then.
    struct stat status {};
    if (::fstatat(int(handle), native.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return QStringLiteral("cannot be read: %1").arg(systemError(errno));
    if (!S_ISREG(status.st_mode))
        return notRegular(status.st_mode);
    const int fd =
        ::openat(int(handle), native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return error == ELOOP ? notRegular(S_IFLNK) : QStringLiteral("cannot be read: %1").arg(systemError(error));
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const mode_t mode = status.st_mode;
        ::close(fd);
        return notRegular(mode);
    }
    return HistoryFile(fd, HistoryFile::Identity{quint64(status.st_dev), quint64(status.st_ino)},
                       qint64(status.st_size));
}
