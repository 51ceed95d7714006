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
// line; tornTail() says whether there was one.
class HistoryLinesBackward {
public:
    enum class Previous {
        Line,    // a whole line, without its end, and where it starts
        Start,   // no line before the last one returned
        TooLong, // a line longer than the bound: read no further back
        Failed,  // the file could not be read: error() says why
    };

    HistoryLinesBackward(const HistoryFile &file, qint64 maxLineBytes);

    // The line stays valid until the next call.
    Previous previous(QByteArrayView &line, qint64 &offset);
    bool tornTail() const { return torn; }
    QString error() const { return failure; }

private:
    bool readSlice();

    const HistoryFile &file;
    qint64 maxLine;
    qint64 start;      // the file offset of segment[0]
    QByteArray segment; // bytes read and not yet returned, whole lines after carry
    qsizetype carry = 0; // segment[0, carry): a line whose start lies further back
    std::vector<std::pair<qsizetype, qsizetype>> lines; // whole lines in segment, oldest first
    bool atTail = true; // the file's last bytes: after its last line end they are torn
    bool torn = false;
    QString failure;
};
