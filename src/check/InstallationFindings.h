// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/CheckFinding.h"
#include "check/FileStamp.h"
#include "check/InstallationReading.h"
#include "check/RemovedLimitRows.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The route check's findings of the whole installation, kept up to date after
// saves by checking again only what may have changed: the unit a save wrote
// (from the bytes it wrote, and from the disk at the next refresh, as another
// program may have written the file since),
// after a save of the alarm targets every unit with a route through a target
// whose record changed, and every file that is no longer the one of its last
// check (another file at its name, another size or another time of its last
// write: FileStamp). Where the unit listing or the priority file changed,
// everything is checked again. The findings are those a whole check would
// give, in its order. Not for several threads at once.
class InstallationFindings {
public:
    // What a save wrote: a unit file (its listing entry), or the alarm
    // targets; where path is given, the bytes it wrote there, which are
    // checked in place of reading the file again.
    struct Saved {
        QString unitFile;
        bool alarmTargets = false;
        QString path;
        QByteArray bytes;
    };

    // Checks every file.
    void checkAll();
    // Checks again what a save may have changed, and what changed besides.
    void refresh(const Saved &saved);

    std::vector<CheckFinding> findings() const;
    QString summary() const;
    // The unit files whose findings the last check or refresh renewed, or
    // every one after a whole check.
    const QStringList &renewedUnits() const { return renewed; }
    bool lastWasWhole() const { return whole; }
    bool checked() const { return everChecked; }

private:
    struct UnitState {
        QString file;
        FileStamp stamp;
        qsizetype routes = 0;
        std::vector<CheckFinding> findings;
        QStringList targets; // the targets its routes send to, as the priorities name them
    };
    static QString unitPath(const QString &unitDirectory, const QString &unitFile);
    // The targets whose records differ between the two readings, as their numbers read.
    static QStringList changedTargets(const InstallationReading::RecordFile &before,
                                      const InstallationReading::RecordFile &after);
    void take(const InstallationReading &reading, const std::vector<FileStamp> &unitStamps, bool all);

    // Kept from one check to the next and brought up to date by following
    // the history: a check reads only what it gained since.
    std::shared_ptr<RemovedLimitRows> removedRows;
    QStringList listing;
    QString unitDirectory;
    std::vector<UnitState> units;
    std::vector<CheckFinding> head; // of the alarm unit's files and the listing
    FileStamp priorityStamp;
    FileStamp targetStamp;
    std::optional<InstallationReading> alarmUnit; // the priority and alarm target files as last checked
    QStringList renewed;
    bool whole = false;
    bool everChecked = false;
};
