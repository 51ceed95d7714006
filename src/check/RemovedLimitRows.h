// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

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
// leave the section a hidden record. The history folder is read once, at the
// first question, and only then.
class RemovedLimitRows {
public:
    // folder: the history beside the configuration root.
    explicit RemovedLimitRows(QString folder);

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

private:
    // A change of a device's AlarmModes from one count to another.
    struct Change {
        qint64 from = 0;
        qint64 to = 0;
        std::optional<Removal> bySave; // a console's save, not another program
    };
    struct Device {
        QList<Change> changes; // in the history's order
        std::optional<qint64> lastCount; // the count after the last entry, where it is known
    };
    void read() const;

    QString folder;
    mutable std::once_flag readOnce;
    mutable QHash<QString, Device> devices; // by unit file and device name
};
