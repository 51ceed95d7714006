// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/AlarmRoute.h"
#include "check/CheckFinding.h"
#include "check/DayCoverage.h"
#include "check/InstallationReading.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// What a report of the installation says, gathered from one reading of its
// files: the texts as the files hold them (after the store's reading rules),
// not yet escaped for any form of output.
struct ReportContent {
    struct File {
        QString displayName;
        QString state; // empty where the file was read; else why not
        QByteArray sha256; // empty where there were no bytes
    };
    struct LimitRow {
        int row = 0; // as the device settings page shows it, from 1
        // Rows row .. lastRow that AlarmModes counts and the file does not
        // hold; their fields are empty, and they have no route.
        int lastRow = 0;
        bool absent = false;
        QString priority;
        QString startTime;
        QString endTime;
        QString minLimit;
        QString maxLimit;
        std::shared_ptr<const AlarmWay> way; // none for a camera's records
    };
    struct Device {
        QString name;
        QString section;
        QString type;
        QString captionInterval;
        QString alarmModes;
        bool camera = false;
        std::vector<LimitRow> rows;
        std::vector<DayCoverage::Span> covered; // the minutes its records cover
    };
    struct Unit {
        QString fileName;
        QString name;
        QString displayName;
        QString error;
        std::vector<Device> devices;
    };
    struct Record {
        QString section;
        bool inSight = false;
        QStringList fields; // as RecordDefinition lists them
    };

    QString installationFolder;
    QDateTime made;
    QString programVersion;
    QString operatorName;
    QString host;
    QString unitFilter; // empty for every unit
    QString summary;
    std::vector<File> files; // every file described, in the order of the reading
    std::vector<Unit> units;
    std::vector<CheckFinding> findings;
    QString priorityFile;
    QString priorityNumberOf;
    std::vector<Record> priorities;
    QString targetFile;
    QString targetNumberOf;
    std::vector<Record> targets;
    // With a date: the history's entries from then on, as the command line
    // prints them, one block each; problems: its torn lines and breaks.
    std::optional<QDateTime> since;
    QStringList historyEntries;
    QStringList historyProblems;
};
