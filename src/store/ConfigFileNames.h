// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

// The names of the folders and files below ./kelvora as the store's
// operations spell them, and the rule that joins a unit's name to its file.
class ConfigFileNames {
public:
    static constexpr QLatin1StringView kUnitDirectory{"surveillanceunits"};
    static constexpr QLatin1StringView kConfigDirectory{"config"};
    static constexpr QLatin1StringView kPriorityFile{"priority.ini"};
    // The alarm target file is read as "alarmtarget.ini", counted as
    // "AlarmTarget.ini" and written as "AlarmTarget.Ini": the three must name
    // one file, so entries that differ only in letter case are ambiguous to all three.
    static constexpr QLatin1StringView kAlarmTargetFileRead{"alarmtarget.ini"};
    static constexpr QLatin1StringView kAlarmTargetFileCounted{"AlarmTarget.ini"};
    static constexpr QLatin1StringView kAlarmTargetFileWritten{"AlarmTarget.Ini"};

    // Whether a path's components below ./kelvora name the alarm target file.
    static bool isAlarmTargetFile(const QStringList &components);
    // The file of a unit named without it: the name followed by ".ini".
    static QString unitFile(const QString &unitName);
    // A unit file's name without its extension: as many characters as ".ini"
    // has are cut off, whatever they are; a shorter name stays as it is.
    static QString unitName(const QString &fileName);

private:
    static constexpr QLatin1StringView kUnitExtension{".ini"};
};
