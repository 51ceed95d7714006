// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArrayView>

#include <cstdio>

// Writes the program's own text to standard output or standard error, whole
// and at once. The text is UTF-8, and reaches a file or a pipe as those
// bytes. A Windows console gets it as characters (WriteConsoleW), so that it
// shows every character whatever the console's code page.
class StandardStream {
public:
    static void write(std::FILE *stream, QByteArrayView utf8);
};
