// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/AlarmRoute.h"
#include "check/InstallationReading.h"
#include "check/RouteCheck.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <vector>

// The routes of one device's limit records as a page read them, through the
// priority and alarm target files as they are now: what the device settings
// page tells of each row's "Priority". Both files are read at every call, and
// parsed again only where their bytes differ from the last call's.
class DeviceRoutes {
public:
    DeviceRoutes() = default;
    DeviceRoutes(const DeviceRoutes &) = delete;
    DeviceRoutes &operator=(const DeviceRoutes &) = delete;
    // Waits for a preparation under way.
    ~DeviceRoutes();

    // Reads and parses both files on a thread of its own, so that the first
    // call finds them parsed where their bytes are still the ones read then.
    void prepareOnThread();

    // alarmLimits: the records' fields one record after the other, as the
    // store reads them. One route per record, row 1 first.
    std::vector<AlarmRoute> routesOf(const QString &unitName, const QString &deviceName,
                                     const QStringList &alarmLimits);

private:
    // Both files' bytes, and what was parsed of them.
    struct Parsed {
        QByteArray bytes;
        std::unique_ptr<InstallationReading> reading;
        std::unique_ptr<RouteCheck> check; // refers to *reading
    };
    static Parsed parse(QByteArray bytes);

    Parsed parsed;
    std::future<Parsed> preparing;
};
