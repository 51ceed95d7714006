// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/ConfigFile.h"
#include "store/SaveOutcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A device as the device settings page shows it. The save compares the file
// with the fingerprint to find another program's changes, and the page's
// values with record and alarmLimits to find the operator's.
struct ShownDevice {
    QString unitFile; // the listing's entry
    QString deviceName;
    QString section;
    QByteArray fingerprint;
    QStringList record;      // as deviceDatas reads it
    QStringList alarmLimits; // as shownAlarmLimits reads them; none where the page shows none
};

// One device of one reading of its unit file.
class DeviceReading {
public:
    // The record of the first device of the name; empty where there is none.
    const QStringList &deviceDatas() const { return record; }
    // By AlarmModes of the last device of the name, as GetAlarmLimits reads them.
    QStringList alarmLimits() const;
    // By the record's own AlarmModes: a twin of the name must not lend the
    // page its count. shownDevice needs a record.
    QStringList shownAlarmLimits() const;
    ShownDevice shownDevice(const QStringList &alarmLimitsShown) const;

private:
    friend class UnitFile;
    DeviceReading(ConfigFile file, QString unitFileName, QString deviceName);
    // Where the device's section number is known: the only one of its name.
    DeviceReading(ConfigFile file, QString unitFileName, QString deviceName, qint32 device);

    ConfigFile unit;
    QString unitFileName;
    QString deviceName;
    QStringList record;
    qint32 firstDevice = -1;
    qint32 lastDevice = -1;
};

// A surveillance unit file below ./kelvora/surveillanceunits. Each operation
// reads the file afresh, once, so that another program's changes are seen by
// the next one.
class UnitFile {
public:
    // fileName: the unit's entry in the listing of the unit directory.
    explicit UnitFile(QString fileName);

    // The name followed by ".ini".
    static UnitFile ofUnit(const QString &unitName);
    // A name that is not UTF-8 shows its bytes as Windows-1252 characters.
    static QString shownFileName(const QString &fileName);
    static QString shownUnitName(const QString &fileName);

    const QString &fileName() const { return name; }

    // sensorID, DeviceName, Type and CaptionInterval of every device.
    QStringList devices() const;
    QStringList deviceNames() const;
    QStringList deviceDatas(const QString &deviceName) const;
    QString deviceSectionName(const QString &deviceName) const;
    QStringList alarmLimits(const QString &deviceName) const;
    DeviceReading readDevice(const QString &deviceName) const;

    // values: the alarm limit records, then AlarmModes.
    void saveDeviceSettings(const QString &deviceName, const QStringList &values) const;
    void saveCaptionInterval(const QString &deviceName, const QString &interval) const;
    // Both saves in one replacement of the file, or none where either is
    // refused. A legacy file is judged as both writes leave it.
    void saveDeviceSettingsAndInterval(const QString &deviceName, const QStringList &values,
                                       const QString &interval) const;

    // "Save new settings": only keys whose value differs from what the page
    // showed, or from what the file holds, are written, so the others keep
    // their bytes. Refused (WriteError), nothing written, where another device
    // name reaches the same alarm limit sections (letter case, blanks), or, on
    // Overwrite, the name is gone.
    PageSave<DeviceReading> saveShownDevice(const ShownDevice &shown, const QStringList &values,
                                            const QString &interval, ConflictCheck check,
                                            const BeforeReplacing &beforeReplacing = {}) const;

    // The file read once and whole, for readers that look at every section.
    ConfigFile read() const;

private:
    // The file read where a save will write it.
    ConfigFile readToSave() const;
    // Why a listed entry cannot be read where its name could not name a file.
    [[noreturn]] void refuseName() const;
    // The file as messages name it, found or not.
    QString shownPath() const;

    QString name;
};
