// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// The whole lines of a history file from its last to its first, in memory
// that the longest line allowed bounds: what shows the newest entries first
// without reading the rest. A last line without its line end (torn) is no
// line; tornTail() says whether there was one. Each byte is read and looked
// at for a line end once, however long its line: the bytes of a line that
// starts further back stay where they are, and the next slice is read in
// front of them.
class HistoryLinesBackward {
public:
    enum class Previous {
        Line,    // a whole line, without its end, and where it starts
        Start,   // no line before the last one returned
        TooLong, // a line longer than the bound: read no further back
        Failed,  // the file could not be read: error() says why
    };

    // The lines that end before the offset `before`, where a line starts
    // (a reading taken up again); from the file's end where it is -1.
    HistoryLinesBackward(const HistoryFile &file, qint64 maxLineBytes, qint64 before = -1);

    // The line stays valid until the next call.
    Previous previous(QByteArrayView &line, qint64 &offset);
    bool tornTail() const { return torn; }
    QString error() const { return failure; }
    // The bytes looked at for line ends so far.
    qint64 bytesScanned() const { return scanned; }

private:
    bool readSlice();
    qint64 pendingLength() const { return pendingEnd - start; }

    const HistoryFile &file;
    qint64 maxLine;
    bool fromTail;
    qint64 start;      // the file offset of buffer[head]
    // The bytes from start to here are the end of a line whose start lies
    // further back, or, until the last line end is found, the file's tail.
    qint64 pendingEnd;
    bool pendingIsTail = true;
    bool tornTooLong = false;
    bool firstLineTaken = false;
    QByteArray buffer;  // the bytes read and not yet returned, from head on
    qsizetype head = 0;
    std::vector<std::pair<qsizetype, qsizetype>> lines; // whole lines in buffer, oldest first
    bool torn = false;
    qint64 scanned = 0;
    QString failure;
};
