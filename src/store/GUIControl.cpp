// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/GUIControl.h"

#include "store/AlarmUnitFiles.h"
#include "store/ConfigFileNames.h"
#include "store/ConfigPath.h"
#include "store/DirectoryListing.h"
#include "store/StoreError.h"
#include "store/TemporaryFileName.h"
#include "store/UnitFile.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

QString TGUIControl::CutFileExtension(const QString &text) const
{
    return ConfigFileNames::unitName(text);
}

QString TGUIControl::StringToBooleanString(const QString &text) const
{
    return AlarmUnitFiles::booleanText(text);
}

QStringList TGUIControl::GetSurveillanceUnitFiles()
{
    const std::optional<QString> dir = ConfigPath::find({ConfigFileNames::kUnitDirectory});
    // Our own listing: Qt's passes over names that are not valid UTF-8.
    std::optional<QStringList> listed = dir ? DirectoryListing::names(*dir) : std::nullopt;
    if (!listed)
        return {};
    QStringList names = std::move(*listed);
    // Unit files are written through temporary files beside them; one that a
    // crash left there is no unit.
    names.removeIf(&TemporaryFileName::isTemporary);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    const qint64 total = qint64(UnitCount) + names.size();
    UnitCount = qint32(std::min<qint64>(total, std::numeric_limits<qint32>::max()));
    return names;
}

qint32 TGUIControl::GetNumberOf(const QString &path) const
{
    const QStringList components =
        path.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    if (components.isEmpty())
        throw FileNotFoundError(QStringLiteral("File Not Found"));
    return AlarmUnitFiles::numberOf(components);
}

QStringList TGUIControl::GetPriority(qint32 i) const
{
    return AlarmUnitFiles().priority(i);
}

QStringList TGUIControl::GetAlarmTarget(qint32 i) const
{
    return AlarmUnitFiles().alarmTarget(i);
}

void TGUIControl::SaveAlarmTarget(const QStringList &values, const QString &count, qint32 j) const
{
    AlarmUnitFiles().saveAlarmTarget(values, count, j);
}

QStringList TGUIControl::GetDevices(const QString &unitFileName) const
{
    return UnitFile(unitFileName).devices();
}

QStringList TGUIControl::GetDeviceDatas(const QString &unitFileName, const QString &deviceName) const
{
    return UnitFile(unitFileName).deviceDatas(deviceName);
}

QString TGUIControl::GetDeviceSectionName(const QString &unitFileName, const QString &deviceName) const
{
    return UnitFile(unitFileName).deviceSectionName(deviceName);
}

QStringList TGUIControl::GetAlarmLimits(const QString &unitFileName, const QString &deviceName) const
{
    return UnitFile(unitFileName).alarmLimits(deviceName);
}

void TGUIControl::SaveDeviceSettings(const QString &unitName, const QString &deviceName,
                                     const QStringList &values) const
{
    UnitFile::ofUnit(unitName).saveDeviceSettings(deviceName, values);
}

void TGUIControl::SaveCaptionInterval(const QString &unitName, const QString &deviceName,
                                      const QString &interval) const
{
    UnitFile::ofUnit(unitName).saveCaptionInterval(deviceName, interval);
}
