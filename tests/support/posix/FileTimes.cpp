// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "support/FileTimes.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Reads, copies, shifts and compares file times down to the nanosecond, and renames one file over
// another. The time calls follow symbolic links, and a failed system call comes back as false.
bool statOf(const QString &path, struct stat &status)
{
    return ::stat(QFile::encodeName(path).constData(), &status) == 0;
}

bool setTimes(const QString &path, const timespec &accessed, const timespec &modified)
{
    const timespec times[2] = {accessed, modified};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

bool FileTimes::copyTimes(const QString &from, const QString &to)
{
    struct stat status {};
    return statOf(from, status) && setTimes(to, status.st_atim, status.st_mtim);
}

bool FileTimes::shiftModified(const QString &path, int seconds)
{
    struct stat status {};
    // The access time goes back as it was read, and only whole seconds move: -2 on 100.5 s gives
    // 98.5 s.
    return statOf(path, status)
        && setTimes(path, status.st_atim, {status.st_mtim.tv_sec + seconds, status.st_mtim.tv_nsec});
}

bool FileTimes::sameModified(const QString &a, const QString &b)
{
    struct stat first {}, second {};
    // False also covers a file whose times could not be read, so it does not prove that the times
    // differ.
    return statOf(a, first) && statOf(b, second) && first.st_mtim.tv_sec == second.st_mtim.tv_sec
        && first.st_mtim.tv_nsec == second.st_mtim.tv_nsec;
}

bool FileTimes::renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
