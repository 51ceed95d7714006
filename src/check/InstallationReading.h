// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The installation below ./kelvora as the route check sees it: every unit
// file, the priority file and the alarm target file, each read once and whole
// through the store's reading rules. It reads and never writes. A file that
// is missing or cannot be read is kept with why, and holds nothing. The unit
// files are read one after the other as they are asked for, so that only one
// of them is held at a time.
class InstallationReading {
public:
    // A record of the priority or the alarm target file: every section of
    // the series that the file holds, also where its count does not reach.
    struct Record {
        QString section;
        qint64 number = 0; // the number after the section's word
        bool inSight = false; // numbered within the file's NumberOf
        QStringList fields; // as RecordDefinition lists them
    };
    struct RecordFile {
        QString displayName;
        QString error; // empty where the file was read
        QString numberOf;
        std::vector<Record> records; // in the order of the file's lines
    };
    struct Limit {
        QStringList fields; // as RecordDefinition::alarmLimit lists them
    };
    struct Device {
        qint32 number = 0; // of its [deviceN] section
        QString name;
        QString type;
        QString captionInterval;
        QString alarmModes;
        // The records 0 .. AlarmModes - 1 as the device settings page reads
        // them, absent sections read as their defaults; none where
        // AlarmModes is no count.
        std::vector<Limit> limits;
        bool alarmModesRead = false;
        // The limit sections named after it that AlarmModes does not reach.
        QStringList limitsOutOfSight;

        QString section() const;
        QString limitSection(qsizetype n) const;
    };
    struct Unit {
        QString fileName; // the listing's entry
        QString displayName;
        QString name; // as the unit tree shows it
        QString error;
        std::vector<Device> devices; // [device0] .. up to NumberOf
    };

    // The listing of the unit files, the priority file and the alarm target file.
    static InstallationReading readAll();

    // The two files of the alarm unit alone.
    static InstallationReading readAlarmUnit();
    // Their bytes as they are now, one after the other, each with its length
    // ahead: equal bytes read as equal records.
    static QByteArray alarmUnitBytes();

    // Whether ./kelvora is there at all.
    static bool rootExists();

    // Reads each listed unit file in the listing's order and hands it over.
    void readUnits(const std::function<void(const Unit &)> &each) const;
    qsizetype unitCount() const { return unitFiles.size(); }
    // Why the unit directory could not be listed, where it could not.
    const QString &unitListingError() const { return listingError; }
    const RecordFile &priorities() const { return priorityFile; }
    const RecordFile &alarmTargets() const { return alarmTargetFile; }

private:
    InstallationReading() = default;
    void readAlarmUnitFiles();

    QStringList unitFiles;
    QString listingError;
    RecordFile priorityFile;
    RecordFile alarmTargetFile;
};
