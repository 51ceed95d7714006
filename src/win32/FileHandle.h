// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <windows.h>

#include <utility>

// A handle of a file or folder, closed where it goes out of scope.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(HANDLE handle) : value(handle) {}
    ~FileHandle() { close(); }
    FileHandle(FileHandle &&other) noexcept : value(std::exchange(other.value, INVALID_HANDLE_VALUE)) {}
    FileHandle &operator=(FileHandle &&other) noexcept
    {
        if (this != &other) {
            close();
            value = std::exchange(other.value, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    bool isOpen() const { return value != INVALID_HANDLE_VALUE && value != nullptr; }
    HANDLE get() const { return value; }
    // Hands the handle over, to be closed by whoever takes it.
    HANDLE release() { return std::exchange(value, INVALID_HANDLE_VALUE); }
    // Closes it now, for the cases where it matters whether that works.
    bool close()
    {
        if (!isOpen())
            return true;
        return CloseHandle(std::exchange(value, INVALID_HANDLE_VALUE)) != 0;
    }

private:
    HANDLE value = INVALID_HANDLE_VALUE;
};
