// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The clock text: the date in the locale's short date format, one space, and
// the time in its long time format without the time zone that Qt's long
// format carries.
class RegionalClock {
public:
    static QString text(const QDateTime &moment, const QLocale &locale);
    static QString longTimeFormatWithoutZone(const QLocale &locale);
};
