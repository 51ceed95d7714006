// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryEntry.h"

#include <QHash>
#include <QList>
#include <QString>

// Reads every console's history files of the history folder and merges their
// entries by time. Each file's chain is checked as it is read: sequence
// numbers 1, 2, 3, ... and each entry naming the SHA-256 of the line before
// it. A last line without its line end (a crash mid-append) is never taken
// for an entry: it is reported as torn. follow() reads only what the files
// gained since, so a console reads the history once and then keeps up.
class HistoryReader {
public:
    struct Problem {
        QString file; // its name in the folder
        qint64 line;  // from 1
        QString what;
        bool torn = false;
    };
    struct ReadEntry {
        HistoryEntry entry;
        QString file;
    };

    // Without keepEntries, entries() stays empty: a console that follows the
    // history for good keeps no more than where each file was read to.
    explicit HistoryReader(QString folder, bool keepEntries = true);

    // Reads what the files gained since the last call (everything the first
    // time) and returns those entries, merged by time.
    QList<ReadEntry> follow();

    // Everything read so far, merged by time (oldest first), and every break
    // and torn line found.
    const QList<ReadEntry> &entries() const { return all; }
    const QList<Problem> &problems() const { return found; }
    // The torn last lines alone are left out: a later follow() may see them whole.
    QList<Problem> breaks() const;

    // Sorts entries by time, then by file and sequence.
    static void mergeByTime(QList<ReadEntry> &entries);

private:
    struct FileState {
        qint64 offset = 0; // past the last whole line
        qint64 lines = 0;
        qint64 sequence = 0;
        QString lastDigest;
        bool sealing = false; // a sealed line was read: the last must be sealed too
    };
    void readFile(const QString &name, QList<ReadEntry> &out);

    QString folderPath;
    bool keeping;
    QHash<QString, FileState> files;
    QList<ReadEntry> all;
    QList<Problem> found;
};
