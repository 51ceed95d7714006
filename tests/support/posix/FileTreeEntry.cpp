// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "support/FileTreeEntry.h"

#include <QCryptographicHash>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts the state of a directory entry into one line of text, so that a change to the entry shows
// as a different text, and lists the names in a directory. look() examines the entry itself with
// lstat and then adds a digest for a regular file or the target for a link. A part that cannot be
// read leaves a fixed word or "?" in the text, while an entry that lstat cannot reach gives no
// value.
QString kind(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG: return QStringLiteral("file");
    case S_IFDIR: return QStringLiteral("directory");
    case S_IFLNK: return QStringLiteral("link");
    case S_IFIFO: return QStringLiteral("pipe");
    case S_IFSOCK: return QStringLiteral("socket");
    default: return QStringLiteral("device");
    }
}

QString timeText(const timespec &time)
{
    // Padded to nine digits, so that 5 s and 40 ns reads 5.000000040 and not 5.40.
    return QStringLiteral("%1.%2").arg(time.tv_sec).arg(time.tv_nsec, 9, 10, QLatin1Char('0'));
}

QString digest(const QByteArray &path)
{
    // O_NONBLOCK keeps the open from waiting for a writer if a pipe has taken the file's place
    // since lstat.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        // QFile closes the descriptor only once it has opened on it; until then it must be closed
        // here.
        if (fd >= 0)
            ::close(fd);
        return QStringLiteral("unreadable");
    }
    // A digest tells changed bytes apart; SHA-1 is the quickest here.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

QByteArray linkTarget(const QByteArray &path)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
    // readlink writes no terminating null, so the returned length alone marks the end of the
    // target.
    return length < 0 ? QByteArray("?") : target.left(length);
}

} // namespace

std::optional<FileTreeEntry::Seen> FileTreeEntry::look(const QByteArray &path)
{
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return std::nullopt;
    // The inode and the change time reveal a replacement by rename and a
    // write that put the old bytes back.
    QString description = QStringLiteral("%1 mode %2 size %3 inode %4 modified %5 changed %6")
                              .arg(kind(status.st_mode))
                              .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'))
                              .arg(status.st_size)
                              .arg(status.st_ino)
                              .arg(timeText(status.st_mtim), timeText(status.st_ctim));
    if (S_ISREG(status.st_mode))
        description += u' ' + digest(path);
    else if (S_ISLNK(status.st_mode))
        description += QStringLiteral(" -> ") + QString::fromLocal8Bit(linkTarget(path));
    // A link to a directory counts as a link here, since lstat did not follow it.
    return Seen{description, S_ISDIR(status.st_mode)};
}

QList<QByteArray> FileTreeEntry::names(const QByteArray &directory)
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(directory.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    // The names stand in the order readdir gave them, unsorted.
    return names;
}
