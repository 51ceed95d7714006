// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/RegularFileReader.h"

#include "store/HeldFolder.h"
#include "store/NativeFileName.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = ReadProblem::Kind;

FileReading failed(ReadProblem problem)
{
    return FileReading::failed(std::move(problem));
}

// Takes the error as a value because errno may change with the next system call. Only a denied
// permission and the errors with no kind of their own carry the system's text.
FileReading failedWith(int error)
{
    const QString text = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case ENOENT:
        return failed(ReadProblem::of(Kind::Missing));
    case ENOTDIR:
        return failed(ReadProblem::of(Kind::NoFolderOnTheWay));
    case ELOOP:
        return failed(ReadProblem::of(Kind::LinkLoop));
    case EACCES:
    case EPERM:
        return failed(ReadProblem::system(Kind::PermissionDenied, text));
    case ENOMEM:
        return failed(ReadProblem::outOfMemory(-1));
    default:
        return failed(ReadProblem::system(Kind::SystemError, text));
    }
}

// Expects a mode that has already failed S_ISREG, so whatever none of the tests matches ends as
// OtherKind.
FileReading notRegular(mode_t mode, bool throughLink)
{
    if (S_ISDIR(mode))
        return failed(ReadProblem::of(Kind::Folder, throughLink));
    if (S_ISFIFO(mode))
        return failed(ReadProblem::of(Kind::NamedPipe, throughLink));
    if (S_ISSOCK(mode))
        return failed(ReadProblem::of(Kind::Socket, throughLink));
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return failed(ReadProblem::of(Kind::Device, throughLink));
    return failed(ReadProblem::of(Kind::OtherKind, throughLink));
}

// Also false where the look itself fails. It may overwrite errno, so a caller saves its own error
// first.
bool isLink(int dir, const char *name)
{
    struct stat entry {};
    return ::fstatat(dir, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
}

// Every byte of the open regular file, up to the bound.
FileReading readOpen(int fd, const struct stat &status)
{
    // Identity and time come from the status of the open descriptor, so they belong to the file
    // whose bytes are read, even if the name has since passed to another.
    FileReading reading;
    reading.identity = {quint64(status.st_dev), quint64(status.st_ino)};
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005. The seconds are widened before
    // the multiplication, so that a narrower time_t cannot overflow.
    reading.modified = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return RegularFileReader::readToTheEnd(qint64(status.st_size), std::move(reading),
                                           [fd](char *into, qsizetype length, FileReading *failure) -> qint64 {
                                               // A read that a signal interrupts before it got
                                               // anything is tried again. Zero, the end of the
                                               // file, is handed back like any other count.
                                               for (;;) {
                                                   const ssize_t got = ::read(fd, into, size_t(length));
                                                   if (got >= 0)
                                                       return got;
                                                   if (errno != EINTR) {
                                                       *failure = failedWith(errno);
                                                       return -1;
                                                   }
                                               }
                                           });
}

// followLinks sets the flags of both the look and the open, which must agree: otherwise the two
// could judge different files.
FileReading readAt(int dir, const QByteArray &name, bool followLinks)
{
    const char *const path = name.constData();
    // Looked at before it is opened: a device is never opened, a pipe never
    // waited on.
    struct stat status {};
    if (::fstatat(dir, path, &status, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        // When links are followed, ENOENT means either that the name is absent or that a link's
        // target is. A second look, at the name itself, tells them apart.
        if (error == ENOENT && followLinks && isLink(dir, path))
            return failed(ReadProblem::of(Kind::LinkToNothing));
        return failedWith(error);
    }
    // Must come before the test for a regular file, which a link also fails and which would report
    // it as OtherKind.
    if (!followLinks && S_ISLNK(status.st_mode))
        return failed(ReadProblem::of(Kind::LinkAtName));
    if (!S_ISREG(status.st_mode))
        return notRegular(status.st_mode, followLinks && isLink(dir, path));
    if (status.st_size > RegularFileReader::maxBytes)
        return failed(ReadProblem::tooLarge(qint64(status.st_size)));
    // O_NONBLOCK keeps the open from waiting for a writer if a pipe has taken the name since the
    // look, and O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::openat(dir, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int error = errno;
        // With O_NOFOLLOW, ELOOP means that a link now stands at the name; with links followed, it
        // stays a loop and failedWith reports it so.
        if (error == ELOOP && !followLinks)
            return failed(ReadProblem::of(Kind::LinkAtName));
        return failedWith(error);
    }
    // Judged again by the open file: the name may have been given to a pipe
    // since the look above.
    FileReading reading;
    if (::fstat(fd, &status) != 0)
        reading = failedWith(errno);
    else if (!S_ISREG(status.st_mode))
        reading = notRegular(status.st_mode, false);
    else if (status.st_size > RegularFileReader::maxBytes)
        reading = failed(ReadProblem::tooLarge(qint64(status.st_size)));
    else
        reading = readOpen(fd, status);
    ::close(fd);
    return reading;
}

} // namespace

FileReading RegularFileReader::readFile(const QString &path)
{
    return readAt(AT_FDCWD, NativeFileName::encode(path), true);
}

// The folder keeps its descriptor, which is only borrowed here. A link at the name is reported,
// not followed.
FileReading RegularFileReader::readIn(const HeldFolder &folder, const QString &name)
{
    return readAt(int(folder.handle()), NativeFileName::encode(name), false);
}
