// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryFile.h"

#include "win32/SystemErrorText.h"

#include <algorithm>

#include <windows.h>

void HistoryFile::closeHandle(std::intptr_t handle)
{
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

qint64 HistoryFile::readAt(qint64 offset, char *into, qint64 length, QString *error) const
{
    // The offset goes with the call, as with pread: readers on other threads
    // share no file position.
    OVERLAPPED at {};
    at.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD got = 0;
    const DWORD chunk = DWORD(std::min<qint64>(length, 1 << 30));
    if (ReadFile(reinterpret_cast<HANDLE>(handle), into, chunk, &got, &at))
        return got;
    const DWORD failure = GetLastError();
    if (failure == ERROR_HANDLE_EOF)
        return 0;
    if (error)
        *error = SystemErrorText::of(failure);
    return -1;
}
