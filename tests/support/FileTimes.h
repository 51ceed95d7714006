// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

// What the tests do to a file's times and names as another program would,
// exactly to the file system's resolution, on each platform.
namespace FileTimes {
// Gives `to` the access and modification times of `from`.
bool copyTimes(const QString &from, const QString &to);
// Moves the modification time of the file by that many seconds.
bool shiftModified(const QString &path, int seconds);
// Whether the two files' modification times are the same to the file
// system's resolution.
bool sameModified(const QString &a, const QString &b);
// Renames `from` to `to`, replacing the file of that name as a rename does on POSIX.
bool renameOver(const QString &from, const QString &to);
} // namespace FileTimes
