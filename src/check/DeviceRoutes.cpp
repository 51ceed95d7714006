// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/DeviceRoutes.h"

#include "store/RecordDefinition.h"

std::vector<AlarmRoute> DeviceRoutes::routesOf(const QString &unitName, const QString &deviceName,
                                               const QStringList &alarmLimits)
{
    QByteArray bytes = InstallationReading::alarmUnitBytes();
    if (!check || bytes != parsedBytes) {
        check.reset();
        reading = InstallationReading::readAlarmUnit();
        check = std::make_unique<RouteCheck>(*reading);
        parsedBytes = std::move(bytes);
    }
    InstallationReading::Unit unit;
    unit.name = unitName;
    InstallationReading::Device device;
    device.name = deviceName;
    const qsizetype fields = RecordDefinition::alarmLimit().fieldCount();
    device.limitCount = alarmLimits.size() / fields;
    for (qsizetype i = 0; i < device.limitCount * fields; ++i)
        unit.limitFields.push_back(alarmLimits[i]);
    std::vector<AlarmRoute> routes;
    for (int row = 1; row <= int(device.limitCount); ++row)
        routes.push_back(check->route(unit, device, row));
    return routes;
}
