// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "GenerateInstallation.h"

#include <QDir>
#include <QFile>

#include <array>

namespace {

constexpr std::array<const char *, 3> kSensorTypes = {"Temperature", "Moisture", "Smoke"};

QByteArray number(qint64 value) { return QByteArray::number(value); }

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size())
        return true;
    if (error)
        *error = path + QStringLiteral(": ") + file.errorString();
    return false;
}

} // namespace

QString GenerateInstallation::unitFileName(int unit)
{
    return QStringLiteral("Unit%1.ini").arg(unit, 4, 10, QLatin1Char('0'));
}

QString GenerateInstallation::deviceName(int unit, int device)
{
    return QStringLiteral("U%1Sensor%2").arg(unit).arg(device);
}

QByteArray GenerateInstallation::unitFile(int unit) const
{
    const int devices = installationSize.devicesPerUnit;
    QByteArray out;
    out.reserve(qsizetype(devices) * (110 + 100 * installationSize.limitsPerDevice) + 128);
    out += "; Surveillance unit " + number(unit) + ", generated\r\n\r\n";
    out += "[general]\r\nNumberOf=" + number(devices) + "\r\n";
    for (int device = 0; device < devices; ++device) {
        const bool camera = installationSize.cameraEvery > 0 && device % installationSize.cameraEvery == 0;
        const int limits = camera ? 0 : installationSize.limitsPerDevice;
        const QByteArray name = deviceName(unit, device).toLatin1();
        out += "\r\n[device" + number(device) + "]\r\n";
        out += "sensorID=" + number(qint64(unit) * 100000 + device) + "\r\n";
        out += "DeviceName=" + name + "\r\n";
        out += QByteArray("Type=") + (camera ? "Camera" : kSensorTypes[size_t(device) % kSensorTypes.size()]) + "\r\n";
        out += "CaptionInterval=" + number(60 + device % 5 * 30) + "\r\n";
        out += "AlarmModes=" + number(limits) + "\r\n";
        for (int limit = 0; limit < limits; ++limit) {
            out += "\r\n[" + name + "Limits" + number(limit) + "]\r\n";
            out += "priority=" + number(limit % 3 + 1) + "\r\n";
            out += "Starttime=" + number(limit * 8 % 24) + ":00\r\n";
            out += "Endtime=" + number((limit * 8 + 8) % 24) + ":00\r\n";
            out += "Minlimit=" + number(-5 - limit) + "\r\n";
            out += "Maxlimit=" + number(40 + limit) + "\r\n";
        }
    }
    return out;
}

QByteArray GenerateInstallation::priorityFile() const
{
    QByteArray out = "; Priorities, generated\r\n\r\n[general]\r\nNumberOf=" + number(installationSize.priorities) + "\r\n";
    for (int i = 0; i < installationSize.priorities; ++i) {
        out += "\r\n[Priority" + number(i) + "]\r\n";
        out += "PriorityValue=" + number(i + 1) + "\r\n";
        out += "UseSMS=" + number(i % 2) + "\r\n";
        out += "UseEmail=1\r\n";
        out += "UseLocalDevice=" + number((i + 1) % 2) + "\r\n";
        out += "RepeatInterval=" + number(300 * (i + 1)) + "\r\n";
        out += "Target=" + number(i % qMax(1, installationSize.alarmTargets) + 1) + "\r\n";
    }
    return out;
}

QByteArray GenerateInstallation::alarmTargetFile() const
{
    QByteArray out = "; Alarm targets, generated\r\n\r\n[general]\r\nNumberOf=" + number(installationSize.alarmTargets) + "\r\n";
    for (int j = 1; j <= installationSize.alarmTargets; ++j) {
        out += "\r\n[Target" + number(j) + "]\r\n";
        out += "Target=" + number(j) + "\r\n";
        out += "TargetName=Operator " + number(j) + "\r\n";
        out += "Email=operator" + number(j) + "@example.org\r\n";
        out += "GSM=+41 79 555 " + number(1000 + j) + "\r\n";
    }
    return out;
}

bool GenerateInstallation::writeTo(const QString &workingDirectory, QString *error) const
{
    const QDir root(workingDirectory + QStringLiteral("/kelvora"));
    if (!root.mkpath(QStringLiteral("surveillanceunits")) || !root.mkpath(QStringLiteral("config"))) {
        if (error)
            *error = root.path() + QStringLiteral(": cannot create the directories");
        return false;
    }
    for (int unit = 0; unit < installationSize.unitFiles; ++unit) {
        if (!writeFile(root.filePath(QStringLiteral("surveillanceunits/") + unitFileName(unit)), unitFile(unit), error))
            return false;
    }
    return writeFile(root.filePath(QStringLiteral("config/priority.ini")), priorityFile(), error)
        && writeFile(root.filePath(QStringLiteral("config/alarmtarget.ini")), alarmTargetFile(), error);
}
