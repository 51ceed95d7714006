// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/AlarmRoute.h"
#include "check/InstallationReading.h"
#include "check/RouteCheck.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The routes of one device's limit records as a page read them, through the
// priority and alarm target files as they are now: what the device settings
// page tells of each row's "Priority". Both files are read at every call, and
// parsed again only where their bytes differ from the last call's.
class DeviceRoutes {
public:
    // alarmLimits: the records' fields one record after the other, as the
    // store reads them. One route per record, row 1 first.
    std::vector<AlarmRoute> routesOf(const QString &unitName, const QString &deviceName,
                                     const QStringList &alarmLimits);

private:
    QByteArray parsedBytes;
    std::optional<InstallationReading> reading;
    std::unique_ptr<RouteCheck> check; // refers to reading
};
