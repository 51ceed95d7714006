// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/TextArena.h"

#include <QList>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <span>
#include <utility>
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
        // The error is that NumberOf counts more records than the console
        // reads (ConfigFile::maxRecords), so it refuses the file.
        bool countRefused = false;
        QByteArray sha256; // of its bytes, where digests were asked for and it is there
        QString numberOf;
        std::vector<Record> records; // in the order of the file's lines
    };
    struct Device {
        qint32 number = 0; // of its [deviceN] section
        // The texts as the store reads them, held by the unit.
        QStringView name;
        QStringView type;
        QStringView captionInterval;
        QStringView alarmModes;
        // The records 0 .. AlarmModes - 1 that the file holds, as the device
        // settings page reads them; none where AlarmModes is no count. Their
        // fields are the unit's limitFields from firstField on, record after
        // record, as RecordDefinition::alarmLimit lists them.
        qsizetype firstField = 0;
        qsizetype limitCount = 0;
        bool alarmModesRead = false;
        // AlarmModes is a count beyond what the console reads
        // (ConfigFile::maxRecords): it refuses the device's records.
        bool alarmModesTooLarge = false;
        // The records that AlarmModes counts but the file holds no section
        // of, as runs [first, end) in order: they are no records, and have
        // no fields among the unit's limitFields.
        std::vector<std::pair<qint64, qint64>> absentLimits;
        // The earlier device whose name reaches the same limit sections
        // (letter case and blanks aside), or -1.
        qsizetype sharesLimitsWith = -1;
        // The limit sections named after it that AlarmModes does not reach.
        struct NumberedSection {
            qint64 number = 0;
            QString name;
        };
        QList<NumberedSection> limitsOutOfSight;

        QString section() const;
        QString limitSection(qsizetype n) const;
        // Whether record n (from 0) of the AlarmModes counted has a section.
        bool holdsLimit(qsizetype n) const;
        // Calls each(n) for every record that has one, in order.
        template <typename Each>
        void forEachLimit(Each each) const
        {
            qsizetype n = 0;
            for (const auto &[first, end] : absentLimits) {
                for (; n < first; ++n)
                    each(n);
                n = end;
            }
            for (; n < limitCount; ++n)
                each(n);
        }
    };
    struct Unit {
        QString fileName; // the listing's entry
        QString displayName;
        QString name; // as the unit tree shows it
        QString error;
        bool countRefused = false; // as RecordFile's
        QString numberOf;
        QByteArray sha256; // of its bytes, where digests were asked for and it is there
        std::vector<Device> devices; // those of [device0] .. up to NumberOf that the file holds
        std::vector<qint64> absentDevices; // the numbers of those it does not
        std::vector<QStringView> limitFields;
        TextArena texts; // holds the devices' texts

        // The fields of limit record n (from 0) of a device, which holdsLimit(n).
        std::span<const QStringView> limit(const Device &device, qsizetype n) const;
        // Empties it for another file, keeping its memory.
        void clear();
    };

    // Whether each file's SHA-256 is taken from the bytes read, for a report
    // that names the files it describes.
    enum class Digests { None, Take };
    // The listing of the unit files, the priority file and the alarm target file.
    static InstallationReading readAll(Digests digests = Digests::None);
    // The two files of the alarm unit and the unit files named (entries of
    // the unit directory's listing), in that order.
    static InstallationReading readSome(const QStringList &unitFiles, Digests digests = Digests::None);

    // The two files of the alarm unit alone.
    static InstallationReading readAlarmUnit();
    // Their bytes as they are now, one after the other, each with its length
    // ahead: equal bytes read as equal records.
    static QByteArray alarmUnitBytes();

    // A file's bytes as a save just wrote them, taken in place of reading it
    // again: on a share, a reading holds the file open, and another console
    // cannot replace it meanwhile.
    struct KnownFile {
        QString path;
        QByteArray bytes;
    };
    // This reading's priority and alarm target files (the latter parsed from
    // the bytes given, where they are) with the unit files named, those of
    // knownUnits (by listing entry) parsed from their bytes, the others read
    // as they are asked for.
    InstallationReading withUnits(const QStringList &unitFiles, const QHash<QString, KnownFile> &knownUnits = {},
                                  const std::optional<KnownFile> &alarmTargets = std::nullopt) const;

    // Whether ./kelvora is there at all.
    static bool rootExists();

    // Reads each listed unit file in the listing's order and hands it over;
    // what it holds is valid until the call returns.
    void readUnits(const std::function<void(const Unit &)> &each) const;
    // Reads unit file i of the listing into the unit given, which keeps its
    // memory for the next; readers on several threads may each read one.
    void readUnit(qsizetype i, Unit &into) const;
    qsizetype unitCount() const { return unitFiles.size(); }
    const QString &unitFile(qsizetype i) const { return unitFiles[i]; }
    // Why the unit directory could not be listed (it is missing, no folder,
    // unreadable or ambiguous), where it could not.
    const QString &unitListingError() const { return listingError; }
    const RecordFile &priorities() const { return priorityFile; }
    const RecordFile &alarmTargets() const { return alarmTargetFile; }

private:
    InstallationReading() = default;
    void readAlarmUnitFiles();

    QStringList unitFiles;
    QHash<QString, KnownFile> known;
    bool takesDigests = false;
    QString listingError;
    RecordFile priorityFile;
    RecordFile alarmTargetFile;
};
