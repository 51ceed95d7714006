// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QFile>
#include <QString>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

// Sets back when an entry (a link itself, not what it leads to) was last
// modified, as though nobody had written it for that many minutes.
inline bool makeUntouchedFor(const QString &path, int minutes)
{
    const timespec then{std::time(nullptr) - std::time_t(minutes) * 60, 0};
    const timespec times[2] = {then, then};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}
