// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/ConfigFile.h"
#include "store/SaveOutcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A device as the device settings page shows it: its unit file (the
// listing's entry), its name, its section, a digest of what the page shows of
// it (that section's record and the alarm limit records named after it), by
// which its save tells whether another program has changed them since, and
// the record and alarm limits shown, against which the save tells what the
// operator changed.
struct ShownDevice {
    QString unitFile;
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
    // The alarm limits by AlarmModes of the last device of the name, as the
    // unit's other readers take them.
    QStringList alarmLimits() const;
    // The record's device alone, as the page shows it: its alarm limits by its
    // own AlarmModes, and the device the page then shows, with the alarm
    // limits it shows of it (shownAlarmLimits, or none). shownDevice needs a
    // record.
    QStringList shownAlarmLimits() const;
    ShownDevice shownDevice(const QStringList &alarmLimitsShown) const;

private:
    friend class UnitFile;
    DeviceReading(ConfigFile file, QString unitFileName, QString deviceName);

    ConfigFile unit;
    QString unitFileName;
    QString deviceName;
    QStringList record;
    qint32 firstDevice = -1;
    qint32 lastDevice = -1;
};

// A surveillance unit file below ./kelvora/surveillanceunits: its devices,
// their records and alarm limit records, and the saves of a device's alarm
// limits and interval. Each operation reads the file afresh, once, so that
// another program's changes are seen by the next one.
class UnitFile {
public:
    // fileName: the unit's entry in the listing of the unit directory.
    explicit UnitFile(QString fileName);

    // The file of a unit named without its file: the name followed by ".ini".
    static UnitFile ofUnit(const QString &unitName);
    // A listed file's name, and its unit's name, as the operator reads them: a
    // name that is not UTF-8 shows its bytes as Windows-1252 characters.
    static QString shownFileName(const QString &fileName);
    static QString shownUnitName(const QString &fileName);

    const QString &fileName() const { return name; }

    // sensorID, DeviceName, Type and CaptionInterval of every device.
    QStringList devices() const;
    QStringList deviceNames() const;
    QStringList deviceDatas(const QString &deviceName) const;
    QString deviceSectionName(const QString &deviceName) const;
    QStringList alarmLimits(const QString &deviceName) const;
    // The device's record and, when asked for, its alarm limits from one
    // reading of the file.
    DeviceReading readDevice(const QString &deviceName) const;

    // AlarmModes (the values' last) into the last section of the name, and the
    // alarm limit records before it named after the device.
    void saveDeviceSettings(const QString &deviceName, const QStringList &values) const;
    void saveCaptionInterval(const QString &deviceName, const QString &interval) const;
    // Both writes as one replacement of the file, or, where either is refused,
    // none. The file is judged as it ends up: where the settings alone would
    // leave a legacy file whose characters read otherwise, and the interval
    // replaces the bytes that caused it, this still writes a sound file.
    void saveDeviceSettingsAndInterval(const QString &deviceName, const QStringList &values,
                                       const QString &interval) const;

    // "Save new settings": writes only what differs from what the page showed
    // (a key whose value is what the page showed, and what the file still
    // holds, keeps its line; AlarmModes where the number of records changes).
    // Refused (WriteError), nothing written, where another section carries a
    // name that reaches the same alarm limit sections (names that differ only
    // in letter case or blanks), or, on Overwrite, no section carries the
    // device's name. With Check, where what the file holds of the device
    // differs from the page's fingerprint, nothing is written: Conflict.
    PageSave<DeviceReading> saveShownDevice(const ShownDevice &shown, const QStringList &values,
                                            const QString &interval, ConflictCheck check) const;

private:
    ConfigFile read() const;

    QString name;
};
