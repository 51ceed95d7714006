// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/RouteCheck.h"

#include <QByteArray>
#include <QString>

// The result of a route check as the command line prints it: as text for
// the operator, grouped by unit and device, or as one JSON document for
// monitoring systems and scripts. Both end with the summary.
class CheckReport {
public:
    static QString text(const RouteCheck::Result &result);
    static QByteArray json(const RouteCheck::Result &result);
    // Where a finding is: "kelvora/config/priority.ini [Priority3] UseSMS".
    static QString placeOf(const CheckFinding &finding);
};
