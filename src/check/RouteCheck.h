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
        int count(CheckFinding::Severity severity) const;
        // "412 routes checked: 3 broken, 5 suspect, 12 notes"
        QString summary() const;
        // 0 where nothing is broken or suspect, else 1.
        int exitCode() const;
    };
    // The unit files are read and checked on up to threads threads at once;
    // the result is the same for any number.
    Result run(int threads = defaultThreads()) const;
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
