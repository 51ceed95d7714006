// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryEntry.h"
#include "history/HistoryFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

// The history newest first, as the rows of a list, read on a thread of its
// own from each file's end backwards and merged as HistoryMerge merges
// (turned round), so that the newest rows come at once whatever the
// history's length. A row holds what a list shows and filters on; the whole
// entry is read again from its line when it is wanted.
class HistoryListing {
public:
    struct Row {
        QDateTime time;
        QString operatorName; // "login@host"
        QString subject;      // "unit / device", or "alarm targets"
        QString summary;
        QString unit;
        QString device;       // the device, or the subject where there is none
        QString file;
        QString changesText;  // every changed key with its old and new text, for searching
        HistoryEntry::Kind kind = HistoryEntry::Kind::DeviceSave;
        bool hasChanges = false;
        int historyFile = 0; // which of fileNames()
        qint64 offset = 0;   // where its line starts
        qint64 length = 0;
    };
    using Rows = std::vector<Row>;
    // Called on the reading thread with the next rows, newest first; done
    // with the last of them.
    using Deliver = std::function<void(Rows &&rows, bool done)>;

    explicit HistoryListing(QString folder);
    HistoryListing(const HistoryListing &) = delete;
    HistoryListing &operator=(const HistoryListing &) = delete;
    // Ends the reading, if it goes on.
    ~HistoryListing();

    void start(Deliver deliver);

    // The whole entry of a row, read again from its file; nothing where the
    // file is no longer the one read (replaced, cut) or the line no entry.
    std::optional<HistoryEntry> entry(const Row &row) const;
    // The names of the files read, each row's historyFile indexing them; set
    // before the first rows are delivered.
    const QStringList &fileNames() const { return names; }

    // A row as the list shows it.
    static Row rowOf(const HistoryEntry &entry);

private:
    void read(const Deliver &deliver);

    QString folderPath;
    QStringList names;
    std::vector<HistoryFile::Identity> identities;
    std::atomic<bool> stopping = false;
    std::thread reading;
};
