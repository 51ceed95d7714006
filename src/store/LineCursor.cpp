// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/LineCursor.h"

#include "store/NameCharacters.h"

bool LineCursor::startsLine(qsizetype lineBegin) const
{
    return lineBegin == rangeBegin || data[lineBegin - 1] == '\n' || data[lineBegin - 1] == '\r';
}

bool LineCursor::nextLineStartingWith(char first, Line &line, qsizetype &at)
{
    for (qsizetype from = position; from < limit; from = at + 1) {
        const void *hit = std::memchr(data + from, first, size_t(limit - from));
        if (!hit)
            break;
        at = static_cast<const char *>(hit) - data;
        qsizetype lineBegin = at;
        while (lineBegin > rangeBegin && NameCharacters::isBlank(data[lineBegin - 1]))
            --lineBegin;
        if (!startsLine(lineBegin))
            continue; // inside a line
        position = at;
        line = nextLine();
        line.begin = lineBegin;
        return true;
    }
    at = limit;
    position = limit;
    return false;
}
