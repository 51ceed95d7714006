// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The lines of a history file one by one, from an offset on, in memory that
// the longest line allowed bounds (HistoryEntry::maxLineBytes), whatever the
// file's size: a sparse file of 50 GB is read in slices, and a line longer
// than the bound ends the reading, named, with no more than it read.
class HistoryLines {
public:
    enum class Next {
        Line,    // a whole line, without its end
        End,     // the file ends after its last whole line
        Torn,    // the file ends within a line: a write cut short, or one going on
        TooLong, // a line longer than the bound: the file is read no further
        Failed,  // the file could not be read: error() says why
    };

    HistoryLines(const HistoryFile &file, qint64 offset, qint64 maxLineBytes);

    // The line stays valid until the next call.
    Next next(QByteArrayView &line);
    // Past the last whole line returned.
    qint64 offset() const { return consumed; }
    QString error() const { return failure; }

private:
    bool fill();

    const HistoryFile &file;
    qint64 maxLine;
    qint64 consumed;   // the file offset of buffer[begin]
    qint64 readTo;     // the file offset just past the buffer's bytes
    QByteArray buffer;
    qsizetype begin = 0;
    qsizetype end = 0; // buffer[begin, end) are read and not yet returned
    qsizetype searched = 0; // no line end in buffer[begin, searched)
    bool atEnd = false;
    QString failure;
};
