// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QLatin1StringView>
#include <QString>

// One break or doubt on an alarm's way, as the route check reports it.
struct CheckFinding {
    enum class Severity { Broken, Suspect, Note };
    enum class Kind {
        // Broken: an alarm reaches nobody or misses a means.
        FileUnreadable,
        NoPriorityRecord,
        SeveralPriorityRecords,
        PriorityWithoutMeans,
        NoTarget,
        TargetBeyondCount,
        EmptyAddress,
        SeveralTargetRecords,
        CountTooLarge,        // a count the console refuses to follow
        CountNotANumber,      // an AlarmModes the console cannot read as a count
        AbsentLimitRecord,    // AlarmModes counts a record that the file does not hold
        AbsentDeviceSection,  // NumberOf counts a device that the file does not hold
        // Suspect: an alarm may misfire.
        MalformedEmail,
        MalformedGsm,
        MinAboveMax,
        UnreadableValue,
        CaptionIntervalNotPositive,
        RecordsOutOfSight,
        SharedDeviceName,
        NamesDifferInCase,
        // Note.
        UncoveredHours,
        RemovedLimitRows, // sections beyond AlarmModes that a save of the console left there
    };
    // The file a finding is about, which decides the page that shows it.
    enum class File { Unit, Priority, AlarmTarget };

    Severity severity = Severity::Broken;
    Kind kind = Kind::FileUnreadable;
    File fileKind = File::Unit;
    QString file;    // as the messages show paths
    QString section; // without brackets; empty for the file as a whole
    QString key;
    QString message;
    // Where the operator sees it: the unit's listing entry and name, the
    // device's section number and name, and the limit row (from 1; 0 for the
    // device as a whole). recordRow is the row of a priority or target record
    // on the alarm unit page (from 1; 0 for none).
    QString unitFile;
    QString unit;
    qint32 deviceNumber = -1;
    QString device;
    int limitRow = 0;
    int recordRow = 0;

    static Severity severityOf(Kind kind);
    static QLatin1StringView severityName(Severity severity);
    static QLatin1StringView kindName(Kind kind);
};
