// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/CheckFinding.h"
#include "check/InstallationReading.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The route check's findings of the whole installation, kept up to date after
// saves by checking again only what may have changed: the unit a save wrote,
// after a save of the alarm targets every unit with a route through a target
// whose record changed, and every file whose size or modification time is no
// longer what it was at its last check. Where the unit listing or the
// priority file changed, everything is checked again. The findings are those
// a whole check would give, in its order. Not for several threads at once.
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
    struct Stamp {
        bool exists = false;
        qint64 size = -1;
        qint64 modified = -1; // milliseconds since the epoch
        bool operator==(const Stamp &) const = default;
    };
    struct UnitState {
        QString file;
        Stamp stamp;
        qsizetype routes = 0;
        std::vector<CheckFinding> findings;
        QStringList targets; // the targets its routes send to, as the priorities name them
    };
    static Stamp stampOf(const QString &path);
    static QString unitPath(const QString &unitDirectory, const QString &unitFile);
    // The targets whose records differ between the two readings, as their numbers read.
    static QStringList changedTargets(const InstallationReading::RecordFile &before,
                                      const InstallationReading::RecordFile &after);
    void take(const InstallationReading &reading, const std::vector<Stamp> &unitStamps, bool all);

    QStringList listing;
    QString unitDirectory;
    std::vector<UnitState> units;
    std::vector<CheckFinding> head; // of the alarm unit's files and the listing
    Stamp priorityStamp;
    Stamp targetStamp;
    std::optional<InstallationReading> alarmUnit; // the priority and alarm target files as last checked
    QStringList renewed;
    bool whole = false;
    bool everChecked = false;
};
