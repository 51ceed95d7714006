// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/LineCursor.h"

#include <QByteArrayView>

#include <optional>

// What makes a line an entry: it holds "=". Its key is what comes before the
// first "=", its value what comes after it, each without the blanks around
// it. Every other line of a section (blank, a comment, a stray word) is never
// read, and a new key goes after the last entry line.
struct EntryLine {
    qsizetype keyBegin;
    qsizetype keyEnd;
    qsizetype valueBegin;
    qsizetype valueEnd;

    static std::optional<EntryLine> of(QByteArrayView data, const LineCursor::Line &line);
};
