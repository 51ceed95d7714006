// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArrayView>

#include <cstring>

// Walks the lines of a byte range: the one place that knows where a line ends.
// A line ends in CR LF, LF or a lone CR. Inline, as readers take one step per
// line of a file.
class LineCursor {
public:
    struct Line {
        qsizetype begin;
        qsizetype contentEnd; // before the line end
        qsizetype next;       // after the line end
    };

    LineCursor(QByteArrayView bytes, qsizetype begin, qsizetype end)
        : data(bytes.data()), rangeBegin(begin), position(begin), limit(end)
    {
    }

    bool atEnd() const { return position >= limit; }

    Line nextLine()
    {
        Line line{position, lineEnd(position), 0};
        line.next = line.contentEnd;
        if (line.next < limit)
            line.next += (data[line.next] == '\r' && line.next + 1 < limit && data[line.next + 1] == '\n') ? 2 : 1;
        position = line.next;
        return line;
    }

    // Moves to the next line whose first byte after blanks is first and takes
    // it as line, that byte being at at; false when there is none. The search
    // leaps from one such byte to the next instead of walking every line.
    bool nextLineStartingWith(char first, Line &line, qsizetype &at);

private:
    static constexpr quint64 kOnes = 0x0101010101010101ULL;

    // Whether a byte of the word is c: the result is not zero exactly then.
    static quint64 holdsByte(quint64 word, char c)
    {
        const quint64 differences = word ^ (kOnes * static_cast<unsigned char>(c));
        return (differences - kOnes) & ~differences & (kOnes << 7);
    }
    // The first CR or LF from from on, or the limit. Lines are short: a call
    // of memchr per line end costs more than looking at eight bytes at a time.
    qsizetype lineEnd(qsizetype from) const
    {
        for (; limit - from >= 8; from += 8) {
            quint64 word;
            std::memcpy(&word, data + from, sizeof word);
            if (holdsByte(word, '\r') | holdsByte(word, '\n'))
                break;
        }
        while (from < limit && data[from] != '\r' && data[from] != '\n')
            ++from;
        return from;
    }
    bool startsLine(qsizetype lineBegin) const;

    const char *data;
    qsizetype rangeBegin;
    qsizetype position;
    qsizetype limit;
};
