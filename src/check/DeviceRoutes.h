// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/AlarmRoute.h"
#include "check/InstallationReading.h"
#include "check/RouteCheck.h"

#include <QString>
#include <QStringList>

// The routes of one device's limit records as a page read them from its unit
// file, through the priority and alarm target files as they are now: what
// the device settings page tells of each row's "Priority".
class DeviceRoutes {
public:
    // alarmLimits: the records' fields one record after the other, as the
    // store reads them.
    DeviceRoutes(const QString &unitName, const QString &deviceName, const QStringList &alarmLimits);
    DeviceRoutes(const DeviceRoutes &) = delete; // check refers to reading
    DeviceRoutes &operator=(const DeviceRoutes &) = delete;

    int rows() const { return int(device.limits.size()); }
    // The route of limit row n, from 1.
    AlarmRoute route(int row) const;

private:
    InstallationReading reading;
    InstallationReading::Unit unit;
    InstallationReading::Device device;
    RouteCheck check;
};
