// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>
#include <QStringList>

// The configuration store's operations by value, each reading (or writing)
// the files it needs afresh, so that another program's changes are seen by
// the next call. The work is done by UnitFile and AlarmUnitFiles, which also
// serve the window's pages. Failures throw StoreError.
class TGUIControl {
public:
    qint32 UnitCount = 0;

    QString CutFileExtension(const QString &text) const;
    QString StringToBooleanString(const QString &text) const;
    QStringList GetSurveillanceUnitFiles();
    // NumberOf of the file at a path below ./kelvora ("\\config\\priority.ini").
    qint32 GetNumberOf(const QString &path) const;
    QStringList GetPriority(qint32 i) const;
    QStringList GetAlarmTarget(qint32 i) const;
    void SaveAlarmTarget(const QStringList &values, const QString &count, qint32 j) const;
    QStringList GetDevices(const QString &unitFileName) const;
    QStringList GetDeviceDatas(const QString &unitFileName, const QString &deviceName) const;
    QString GetDeviceSectionName(const QString &unitFileName, const QString &deviceName) const;
    QStringList GetAlarmLimits(const QString &unitFileName, const QString &deviceName) const;
    void SaveDeviceSettings(const QString &unitName, const QString &deviceName, const QStringList &values) const;
    void SaveCaptionInterval(const QString &unitName, const QString &deviceName, const QString &interval) const;
};
