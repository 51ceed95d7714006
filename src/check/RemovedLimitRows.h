// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryReader.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Which limit sections beyond a device's AlarmModes a save of the console
// left there when it removed their rows, as the change history tells it. A
// save writes the rows it keeps as records 0, 1, ... and lowers AlarmModes;
// the sections past the new count stay in the file, unread. The history
// records every save with the count before and after, and every count that a
// console saw changed by another program. A section counts as left by a save
// only where the last change of the count across its number was a console's
// save that lowered it, and the count has not changed since without the
// history knowing: a count that another program lowered, one that changed
// while no history was written, and a history file whose chain is broken
// leave the section a hidden record.
//
// The history is read at the first question and only then, streamed: of each
// device entry only the counts before and after, and who saved where a save
// lowered the count, are kept, file by file, so that a file whose chain
// breaks, that is replaced or that is gone takes its facts with it. After
// followLater(), the next question reads only what the files gained since.
class RemovedLimitRows {
public:
    // folder: the history beside the configuration root.
    explicit RemovedLimitRows(QString folder);
    ~RemovedLimitRows();

    // The save that removed a section's row.
    struct Removal {
        QString operatorName;
        QString host;
        QDateTime time;
    };
    // For each limit number (at or above alarmModes) of the device of that
    // name in the unit file (the listing's entry), the save that left its
    // section there, or nothing where the history does not show one.
    // Safe to ask from several threads at once.
    std::vector<std::optional<Removal>> removals(const QString &unitFile, const QString &deviceName,
                                                 qint64 alarmModes, const std::vector<qint64> &numbers) const;

    // The history may have grown: the next question follows it first.
    void followLater();
    const QString &historyFolder() const { return folder; }

private:
    // One device entry: the count before and after it, and the save that
    // lowered it, where one did.
    struct Fact {
        static constexpr qint32 kUnknown = -1; // saved without the state after it
        qint32 file = 0;
        qint32 removal = -1; // in removalsMade
        qint32 before = 0;   // counts are at most ConfigFile::maxRecords
        qint32 after = kUnknown;
    };
    // A change of a device's AlarmModes from one count to another.
    struct Change {
        qint64 from = 0;
        qint64 to = 0;
        const Removal *bySave = nullptr; // a console's save, not another program
    };
    void follow() const;
    // The number that stands for a history file in the facts, given at its first mention.
    qint32 numberOf(const QString &file) const;
    void take(const HistoryReader::ReadEntry &read) const;
    enum class Drop { ForGood, ReadAgain };
    void drop(const QString &file, Drop how) const;

    QString folder;
    mutable std::mutex guard; // over everything below
    mutable bool current = false;
    mutable std::unique_ptr<HistoryReader> reader;
    mutable QHash<QString, qint32> fileNumbers;
    mutable QSet<qint32> altered; // files whose chain broke: none of their facts is taken
    mutable QHash<QString, std::vector<Fact>> devices; // by unit file and device name, in the history's order
    mutable std::vector<Removal> removalsMade;
};
