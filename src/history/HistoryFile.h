// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>

// One history file open for reading. Only HistoryFolderView opens one, and only
// where the name is a regular file of its own (no link, pipe, device or
// folder), so that reading it can neither block nor leave the folder. Each
// platform's file (posix/, windows/) closes and reads the handle.
class HistoryFile {
public:
    // What tells two files apart whatever their names.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity &) const = default;
    };

    HistoryFile(HistoryFile &&other) noexcept;
    HistoryFile &operator=(HistoryFile &&other) noexcept;
    HistoryFile(const HistoryFile &) = delete;
    HistoryFile &operator=(const HistoryFile &) = delete;
    ~HistoryFile();

    Identity identity() const { return id; }
    // The size when it was opened.
    qint64 size() const { return bytes; }

    // Reads up to length bytes from offset on: the number read, 0 at the end,
    // or -1 with the reason in error.
    qint64 readAt(qint64 offset, char *into, qint64 length, QString *error) const;

private:
    friend class HistoryFolderView;
    HistoryFile(std::intptr_t handle, Identity identity, qint64 size);
    // Closes the platform's handle, where it is one (-1 is none).
    static void closeHandle(std::intptr_t handle);

    std::intptr_t handle;
    Identity id;
    qint64 bytes;
};
