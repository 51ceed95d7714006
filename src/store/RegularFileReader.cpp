// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/RegularFileReader.h"

#include "store/ConfigPath.h"
#include "store/NativeFileName.h"
#include "store/StoreError.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void failToRead(const QString &path, const QString &reason)
{
    throw ReadError(QStringLiteral("Unable to read %1: %2").arg(ConfigPath::displayName(path), reason));
}

} // namespace

std::optional<QByteArray> RegularFileReader::read(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray nativePath = NativeFileName::encode(path);
    struct stat status {};
    if (::stat(nativePath.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // Opened without blocking and checked again on the open file: the entry may
    // have been replaced by a pipe since the test above.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            return std::nullopt;
        failToRead(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Sized for the whole file, with a byte more so that the reading ends at
    // its end; a file that grows meanwhile is read to its new end.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype length = 0;
    for (;;) {
        if (length == bytes.size())
            bytes.resize(bytes.size() + std::max<qsizetype>(bytes.size() / 2, 64 * 1024));
        const ssize_t got = ::read(fd, bytes.data() + length, size_t(bytes.size() - length));
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            failToRead(path, QString::fromLocal8Bit(std::strerror(error)));
        }
        length += got;
    }
    ::close(fd);
    bytes.truncate(length);
    return bytes;
#else
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failToRead(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        failToRead(path, file.errorString());
    return bytes;
#endif
}
