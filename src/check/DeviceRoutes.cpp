// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/DeviceRoutes.h"

#include "store/RecordDefinition.h"

#include <system_error>

DeviceRoutes::~DeviceRoutes()
{
    if (preparing.valid())
        preparing.wait();
}

DeviceRoutes::Parsed DeviceRoutes::parse(QByteArray bytes)
{
    Parsed fresh;
    fresh.bytes = std::move(bytes);
    fresh.reading = std::make_unique<InstallationReading>(InstallationReading::readAlarmUnit());
    fresh.check = std::make_unique<RouteCheck>(*fresh.reading);
    return fresh;
}

void DeviceRoutes::prepareOnThread()
{
    if (preparing.valid() || parsed.check)
        return;
    try {
        preparing = std::async(std::launch::async, [] { return parse(InstallationReading::alarmUnitBytes()); });
    } catch (const std::system_error &) {
        // no thread to be had: the first call parses them
    }
}

std::vector<AlarmRoute> DeviceRoutes::routesOf(const QString &unitName, const QString &deviceName,
                                               const QStringList &alarmLimits)
{
    if (preparing.valid()) {
        try {
            parsed = preparing.get();
        } catch (const std::exception &) {
            // read again below, where its error reaches the page
        }
    }
    QByteArray bytes = InstallationReading::alarmUnitBytes();
    if (!parsed.check || bytes != parsed.bytes)
        parsed = parse(std::move(bytes));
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
        routes.push_back(parsed.check->route(unit, device, row));
    return routes;
}
