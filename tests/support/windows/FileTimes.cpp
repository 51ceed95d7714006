// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "support/FileTimes.h"

#include <QDir>

#include <windows.h>

namespace {

// Reads, copies, shifts and compares the access and write times of files, and renames one file
// over another. Reading and writing the times each open a handle of their own and close it before
// returning, so none is held between the two steps of a copy or a shift. A file that cannot be
// opened gives false.
std::wstring nativeName(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The file opened for its attributes alone, shared with every other opener.
HANDLE openForTimes(const QString &path, DWORD access)
{
    // Backup semantics let the call open directories too, and OPEN_EXISTING makes a missing path
    // fail instead of creating a file.
    return CreateFileW(nativeName(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool timesOf(const QString &path, FILETIME &accessed, FILETIME &modified)
{
    const HANDLE file = openForTimes(path, FILE_READ_ATTRIBUTES);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool got = GetFileTime(file, nullptr, &accessed, &modified);
    CloseHandle(file);
    return got;
}

bool setTimes(const QString &path, const FILETIME &accessed, const FILETIME &modified)
{
    const HANDLE file = openForTimes(path, FILE_WRITE_ATTRIBUTES);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The null pointer leaves the creation time as it is.
    const bool set = SetFileTime(file, nullptr, &accessed, &modified);
    CloseHandle(file);
    return set;
}

} // namespace

bool FileTimes::copyTimes(const QString &from, const QString &to)
{
    FILETIME accessed{}, modified{};
    return timesOf(from, accessed, modified) && setTimes(to, accessed, modified);
}

bool FileTimes::shiftModified(const QString &path, int seconds)
{
    FILETIME accessed{}, modified{};
    if (!timesOf(path, accessed, modified))
        return false;
    ULARGE_INTEGER ticks{};
    ticks.LowPart = modified.dwLowDateTime;
    ticks.HighPart = modified.dwHighDateTime;
    // The seconds are widened first, because 300 s is already 3,000,000,000 ticks, too many for an
    // int. A negative shift becomes a large unsigned number whose addition wraps round to a
    // subtraction, with the borrow carried between the two halves.
    ticks.QuadPart += ULONGLONG(LONGLONG(seconds) * 10'000'000); // in 100 ns
    modified.dwLowDateTime = ticks.LowPart;
    modified.dwHighDateTime = ticks.HighPart;
    return setTimes(path, accessed, modified);
}

bool FileTimes::sameModified(const QString &a, const QString &b)
{
    FILETIME accessed{}, first{}, second{};
    return timesOf(a, accessed, first) && timesOf(b, accessed, second) && CompareFileTime(&first, &second) == 0;
}

bool FileTimes::renameOver(const QString &from, const QString &to)
{
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails.
    return MoveFileExW(nativeName(from).c_str(), nativeName(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
