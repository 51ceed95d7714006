// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryEntry.h"
#include "history/HistoryFolder.h"
#include "history/PendingGaps.h"

#include <QString>

#include <optional>

// This console's own history files in the history folder. Their names hold
// the host, the login name, the process id, the start time and a random part,
// so no two consoles (on one host or on several) ever write one file, and no
// lock is needed, which a network share may not honour. Each entry is appended
// as one whole line and flushed to disk (fsync) before append returns; it gets
// its file's next sequence number and the SHA-256 of the line before it. Keys
// and sections are named in one spelling (EntrySpelling).
//
// The folder is opened once and never through a link; each file is made by
// this console and appended to only while its name still leads to that very
// file. Where another program replaced one (a link, another file, nothing at
// its name), nothing is written there: the next entry starts a new file whose
// first entry names the replaced one. Where an append fails, or an entry would
// be longer than HistoryEntry::maxLineBytes, the next one that succeeds is
// preceded by an entry that says which entries are missing (in a fresh file
// where a torn line was left), and until then the gap is kept where it
// survives this console (PendingGaps), for this operator's next console.
class HistoryWriter {
public:
    // The configuration root, whose group a folder made here takes, is
    // "kelvora" beside the folder.
    explicit HistoryWriter(QString folder);
    // A gap not yet recorded is kept as the gap of a closed console.
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter &) = delete;
    HistoryWriter &operator=(const HistoryWriter &) = delete;

    // Fills in the entry's sequence number and previous digest and appends
    // it. Returns why it could not be written, or nothing.
    std::optional<QString> append(HistoryEntry entry);

    QString folder() const { return directory.path(); }
    // The file being written, or the one the next entry starts.
    QString currentFile() const { return directory.path() + u'/' + fileName; }

    static QString loginName();
    static QString hostName();

private:
    enum class Written { Yes, Failed, Replaced };
    struct Attempt {
        Written result = Written::Yes;
        QString reason;
    };
    Attempt writeEntry(HistoryEntry entry);
    // The notes due before the next entry: a replaced file, this console's
    // gap, and the gaps of ended consoles.
    Attempt writeNotes(const HistoryEntry &like);
    std::optional<QString> openFolder();
    void startNewFile();
    HistoryEntry noteEntry(const HistoryEntry &like, const QString &text) const;
    void noteMissing(const HistoryEntry &entry, const QString &reason);
    PendingGaps::Gap gapSoFar(const QDateTime &lastMissed) const;

    HistoryFolder directory;
    QString fileName;
    bool fileMade = false;
    qint64 sequence = 0;
    QString previousDigest;
    // The first entry of the next file: why this console left its last one.
    QString replacedNote;
    // Entries that could not be written since the last one that was.
    qint64 missing = 0;
    QDateTime firstMissing;
    QDateTime lastWritten;
    QDateTime lastMissed;
    QString missingReason;
    PendingGaps pending;
    // The gaps of ended consoles of this operator, until they are recorded.
    std::optional<QList<PendingGaps::Gap>> leftBehind;
};
