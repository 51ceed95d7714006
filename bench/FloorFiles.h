// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>

// The system's calls that SaveFloor times: a file written and flushed to
// disk, a rename over another that is on disk when it returns, a removal.
// Paths are as QFile::encodeName gives them. Throws std::runtime_error.
class FloorFiles {
public:
    enum class Mode { New, Append };
    static void writeFlushed(const QByteArray &path, Mode mode, const QByteArray &bytes);
    // Renames from over to, and makes the rename durable (the directory synced).
    static void renameOver(const QByteArray &from, const QByteArray &to, const QByteArray &directory);
    static void remove(const QByteArray &path);
};
