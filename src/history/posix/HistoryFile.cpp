// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

void HistoryFile::closeHandle(std::intptr_t handle)
{
    if (handle >= 0)
        ::close(int(handle));
}

qint64 HistoryFile::readAt(qint64 offset, char *into, qint64 length, QString *error) const
{
    for (;;) {
        const ssize_t got = ::pread(int(handle), into, size_t(length), off_t(offset));
        if (got >= 0)
            return got;
        if (errno == EINTR)
            continue;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
}
