// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryEntry.h"

#include <QString>

#include <optional>

// This console's own history files in the history folder. Their names hold
// the host, the login name, the process id, the start time and a random part,
// so no two consoles (on one host or on several) ever write one file, and no
// lock is needed, which a network share may not honour. Each entry is appended
// as one whole line and flushed to disk (fsync) before append returns; it gets
// its file's next sequence number and the SHA-256 of the line before it.
// Where an append fails, the next one that succeeds goes to a fresh file (a
// torn line stays the last of its file) and is preceded by an entry that says
// which entries are missing.
class HistoryWriter {
public:
    explicit HistoryWriter(QString folder);

    // Fills in the entry's sequence number and previous digest and appends
    // it. Returns why it could not be written, or nothing.
    std::optional<QString> append(HistoryEntry entry);

    QString folder() const { return folderPath; }
    // The file being written, or the one the next entry starts.
    QString currentFile() const { return folderPath + u'/' + fileName; }

    static QString loginName();
    static QString hostName();

private:
    std::optional<QString> appendLine(const QByteArray &line);
    void startNewFile();

    QString folderPath;
    QString fileName;
    qint64 sequence = 0;
    QString previousDigest;
    // Entries that could not be written since the last one that was.
    qint64 missing = 0;
    QDateTime firstMissing;
    QDateTime lastWritten;
    QString missingReason;
};
