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
    // One of the many pieces of a long output, each a whole UTF-8 text:
    // gathered in the C library's buffer for a file or a pipe (flushed by the
    // caller at the end), written at once as characters to a console.
    static void writePiece(std::FILE *stream, QByteArrayView utf8);
};
