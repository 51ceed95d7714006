// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/DeviceRoutes.h"

#include "store/RecordDefinition.h"

DeviceRoutes::DeviceRoutes(const QString &unitName, const QString &deviceName, const QStringList &alarmLimits)
    : reading(InstallationReading::readAlarmUnit()), check(reading)
{
    unit.name = unitName;
    device.name = deviceName;
    const RecordDefinition &limits = RecordDefinition::alarmLimit();
    const qsizetype fields = limits.fieldCount();
    for (qsizetype n = 0; n < alarmLimits.size() / fields; ++n)
        device.limits.push_back({alarmLimits.mid(n * fields, fields)});
}

AlarmRoute DeviceRoutes::route(int row) const
{
    return check.route(unit, device, row);
}
