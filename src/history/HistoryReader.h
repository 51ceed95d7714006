// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryEntry.h"
#include "history/HistoryFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>

// Reads every console's history files of the history folder and merges their
// entries (HistoryMerge: by time, a configuration file's chain of hashes
// kept). Only regular files are read, never through a link and never in a
// way that could block; each line is read with a bound
// (HistoryEntry::maxLineBytes), and a file with a longer line is read no
// further. Each file's chain can be checked as it is read: sequence numbers
// 1, 2, 3, ... and each entry naming the SHA-256 of the line before it. A
// last line without its line end (a crash mid-append) is never taken for an
// entry: it is reported as torn, and read again only once the file has
// grown. follow() reads only what the files gained since, so a console reads
// the history once and then keeps up. The entries can be handed on one by
// one as they are merged, in memory that does not grow with their number:
// what the files read ahead together is bounded whatever their number, and
// a file is open only while its lines are read (FileCursor), so that a
// history of any number of files needs a few descriptors at a time.
class HistoryReader {
public:
    struct Problem {
        QString file; // its name in the folder; empty for the folder itself
        qint64 line;  // from 1; 0 for the file as a whole
        QString what;
        bool torn = false;
        // The file, or its lines from `line` on, could not be read: what it
        // holds there is not among the entries.
        bool unread = false;
        // The file was replaced or cut since it was last read, and is read
        // again from its start: what was read of it before no longer stands.
        bool restarted = false;
    };
    struct ReadEntry {
        HistoryEntry entry;
        QString file;
        QByteArray line; // as the file holds it, without its line end
    };
    enum class Detail {
        Whole,   // every field
        Heading, // no changes, sections or shown state, read by EntryLineParser
        // The kind, sequence number and time (its moment) alone, and what the
        // merge orders by read from the line: what a listing that prints the
        // lines as they stand needs.
        Ordering,
        Merging, // kind, time (its moment), file, unit, device and hashes: what merging and filtering need
        Shown,   // those and the state the page showed: what OutsideChanges keeps
        Changes, // every field but the state the page showed: what a listing of the changes needs
        // The heading, the device record shown and the changes of AlarmModes:
        // what tells the limit rows that a save removed.
        CountChanges,
    };
    struct Options {
        bool keepEntries = true; // entries() holds all read; otherwise it stays empty
        bool checkChains = true; // the SHA-256 of every line and the sequence numbers
        Detail detail = Detail::Whole;
    };
    using Visit = std::function<void(ReadEntry &&)>;
    using Notice = std::function<void(const Problem &)>;

    // Without keepEntries, entries() stays empty: a console that follows the
    // history for good keeps no more than where each file was read to.
    explicit HistoryReader(QString folder, bool keepEntries = true);
    HistoryReader(QString folder, Options options);
    ~HistoryReader();

    // Reads what the files gained since the last call (everything the first
    // time) and returns those entries, merged.
    QList<ReadEntry> follow();
    // The same, handing each entry on in merged order as it is read, and
    // each problem as it is found.
    void follow(const Visit &visit, const Notice &notice = {});
    // Each file's entries in its own order, file after file, unmerged: what
    // a check of every chain needs.
    void readEachFile(const Visit &visit, const Notice &notice = {});

    // Everything read so far, merged (oldest first), and the breaks and torn
    // lines found (the first maxKeptProblems of them).
    const QList<ReadEntry> &entries() const { return all; }
    const QList<Problem> &problems() const { return found; }
    // The torn last lines alone are left out: a later follow() may see them whole.
    QList<Problem> breaks() const;
    // Entries read so far, kept or not.
    qint64 entriesRead() const { return count; }
    // The history files that the last reading found in the folder.
    const QStringList &filesListed() const { return listed; }
    // Asks a reading going on in another thread to end after the entry it
    // hands on, and ends this reader's work for good: what it handed on
    // stands, and every later follow() and readEachFile() reads nothing.
    void stop() { stopping = true; }
    bool stopped() const { return stopping; }

    static constexpr qsizetype maxKeptProblems = 1000;

private:
    // Where a file was read to, kept from one follow to the next.
    struct FileState {
        HistoryFile::Identity identity;
        bool opened = false;
        qint64 offset = 0; // past the last whole line
        qint64 lines = 0;
        qint64 sequence = 0;
        QString lastDigest;
        qint64 tornAtSize = -1; // the file's size when its last line was found torn
        bool stopped = false;   // a line too long: read no further
        QString refusal;        // why it was not read the last time, said once
        bool sealing = false;   // a sealed line was read: the last must be sealed too
    };
    class FileCursor;
    void readFiles(bool merged, const Visit &visit, const Notice &notice);
    void report(const Problem &problem, const Notice &notice);

    QString folderPath;
    Options options;
    std::map<QString, FileState> files; // each cursor holds on to its state: no rehashing
    QString folderRefusal;
    QStringList listed;
    QList<ReadEntry> all;
    QList<Problem> found;
    qint64 count = 0;
    std::atomic<bool> stopping = false;
};
