// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "FloorFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Reads errno for the message, so call it straight after the failing call, before another can
// overwrite it. It always throws.
[[noreturn]] void fail(const char *step, const QByteArray &path)
{
    throw std::runtime_error(std::string("save floor: cannot ") + step + ' ' + path.toStdString() + ": "
                             + std::strerror(errno));
}

void writeAll(int fd, const QByteArray &bytes, const QByteArray &path)
{
    // A write may take only part of the bytes: if 4 of 10 are taken, the next call starts at
    // offset 4 with 6 left. Empty input skips the loop.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0)
            fail("write", path);
        done += written;
    }
}

} // namespace

void FloorFiles::writeFlushed(const QByteArray &path, Mode mode, const QByteArray &bytes)
{
    // With New, O_EXCL makes the open fail if the path exists; otherwise O_APPEND keeps the old
    // content and adds after it.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::New ? O_EXCL : O_APPEND), 0644);
    if (fd < 0)
        fail("open", path);
    writeAll(fd, bytes, path);
    if (::fsync(fd) != 0)
        fail("flush", path);
    ::close(fd);
}

void FloorFiles::renameOver(const QByteArray &from, const QByteArray &to, const QByteArray &directory)
{
    if (::rename(from.constData(), to.constData()) != 0)
        fail("rename over", to);
    // The rename changes a directory entry, so the directory is synced too, or a crash could undo
    // it.
    const int dir = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0)
        fail("sync", directory);
    ::close(dir);
}

// The result is ignored, so a missing path raises no error.
void FloorFiles::remove(const QByteArray &path)
{
    ::unlink(path.constData());
}
