// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryFile.h"

#include <utility>

HistoryFile::HistoryFile(std::intptr_t handle, Identity identity, qint64 size)
    : handle(handle), id(identity), bytes(size)
{
}

// The source is left with -1, no handle, so its destructor cannot close the one taken here.
HistoryFile::HistoryFile(HistoryFile &&other) noexcept
    : handle(std::exchange(other.handle, -1)), id(other.id), bytes(other.bytes)
{
}

HistoryFile &HistoryFile::operator=(HistoryFile &&other) noexcept
{
    // Moved onto itself, the object would close its handle and then keep the stale value.
    if (this != &other) {
        // Closed before the next line overwrites its last copy.
        closeHandle(handle);
        handle = std::exchange(other.handle, -1);
        id = other.id;
        bytes = other.bytes;
    }
    return *this;
}

HistoryFile::~HistoryFile()
{
    closeHandle(handle);
}
