// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/AlarmRoute.h"
#include "check/CheckFinding.h"
#include "check/InstallationReading.h"
#include "check/RemovedLimitRows.h"

#include <QHash>
#include <QList>

#include <deque>
#include <memory>
#include <functional>
#include <vector>

// Follows every alarm of an installation read whole: each limit record of
// each device that is not a camera, to the priority records of its priority,
// their target, and the addresses of the means they use. Names every break
// and every doubt on the way as a finding; changes nothing.
class RouteCheck {
public:
    explicit RouteCheck(const InstallationReading &reading);

    // Every route and every finding, units in the listing's order.
    struct Result {
        std::deque<AlarmRoute> routes;
        std::vector<CheckFinding> findings;
        // Each unit file's share of the routes and of the findings, in the
        // listing's order; the findings of the alarm unit's files and of the
        // listing come before them all.
        struct UnitPart {
            QString unitFile;
            qsizetype routes = 0;
            qsizetype findings = 0;
        };
        std::vector<UnitPart> units;
        int count(CheckFinding::Severity severity) const;
        // "412 routes checked: 3 broken, 5 suspect, 12 notes"
        QString summary() const;
        static QString summaryOf(qsizetype routes, const std::vector<CheckFinding> &findings);
        // 0 where nothing is broken or suspect, else 1.
        int exitCode() const;
    };
    // Told of each unit file once it is checked, on the thread that read it,
    // with its place in the listing; what the unit holds is valid until it returns.
    using UnitSeen = std::function<void(qsizetype index, const InstallationReading::Unit &unit)>;
    // The unit files are read and checked on up to threads threads at once;
    // the result is the same for any number.
    Result run(int threads = defaultThreads(), const UnitSeen &seen = {}) const;
    // As many as the processor runs at once.
    static int defaultThreads();

    // The route of limit row n (from 1) of a device of a unit, reporting nothing.
    AlarmRoute route(const InstallationReading::Unit &unit, const InstallationReading::Device &device, int row) const;

    // The integer rule of the counts where both texts follow it, else the
    // texts themselves: "02" equals "2".
    static bool sameNumber(const QString &first, const QString &second);

private:
    using Index = QHash<QString, QList<qsizetype>>;
    static QString indexKey(const QString &text);
    static Index indexOf(const InstallationReading::RecordFile &file, bool inSight);

    class Run;

    const InstallationReading &reading;
    // Read from the change history only where a device has limit sections
    // beyond its count.
    std::shared_ptr<const RemovedLimitRows> removedRows;
    Index priorities;
    Index prioritiesOutOfSight;
    Index targets;
    Index targetsOutOfSight;
};
