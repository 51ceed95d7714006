// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/RouteCheck.h"

#include <QByteArray>
#include <QString>

// The result of a route check as the command line prints it: as text for
// the operator, grouped by unit and device, as one JSON document for
// scripts, or as the one line of a monitoring plugin. Text from the files
// reaches none of them raw: control characters are escaped.
class CheckReport {
public:
    // Ends with the summary.
    static QString text(const RouteCheck::Result &result);
    static QByteArray json(const RouteCheck::Result &result);

    // The plugin's exit codes, and the word of each in its line.
    enum class PluginStatus { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };
    // Critical where a finding is broken, Warning where one is suspect, else Ok.
    static PluginStatus pluginStatus(const RouteCheck::Result &result);
    // "KELVORA CRITICAL - 17 routes checked: 7 broken, 8 suspect, 1 note |
    // routes=17 broken=7 suspect=8 notes=1" and a line end.
    static QString pluginLine(const RouteCheck::Result &result);
    // "KELVORA UNKNOWN - " and why the check could not run, without
    // performance data, as there is none.
    static QString pluginUnknownLine(const QString &reason);
    // Where a finding is: "kelvora/config/priority.ini [Priority3] UseSMS".
    static QString placeOf(const CheckFinding &finding);
};
