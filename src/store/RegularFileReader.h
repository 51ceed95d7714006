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
    // Throws ReadError when a regular file cannot be read.
    static std::optional<QByteArray> read(const QString &path);
};
