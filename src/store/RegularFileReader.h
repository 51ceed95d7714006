// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads a whole file that is a regular file after following links. Anything
// else (a directory, a named pipe, a socket, a device, a link loop, nothing)
// yields nothing, and is never opened in a way that could block.
class RegularFileReader {
public:
    // The largest file read. A real installation's files are far smaller
    // (a unit of 10,000 devices is about 4 MB); anyone who may write the
    // folder could otherwise make the console read a 50 GB sparse file.
    static constexpr qint64 maxBytes = qint64(256) << 20;

    // Throws ReadError when a regular file cannot be read.
    static std::optional<QByteArray> read(const QString &path);
};
