// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

// The minutes of the day that a device's limit records cover. A record
// covers the minutes from its start to its end, both included; an end before
// the start runs past midnight, and an end equal to the start is the whole day.
class DayCoverage {
public:
    static constexpr int minutesPerDay = 24 * 60;
    // From the first minute to the last, both included.
    using Span = std::pair<int, int>;

    // "H:MM" or "HH:MM", from 0:00 to 23:59, in minutes.
    static std::optional<int> minuteOf(QStringView text);
    // "07:05".
    static QString timeText(int minute);

    // A record's times; false, and nothing covered, where either is no time.
    bool add(QStringView start, QStringView end);
    bool wholeDay() const;
    // In order from 0:00, a span up to midnight and one from it apart.
    std::vector<Span> covered() const;
    std::vector<Span> uncovered() const;
    // The spans as "from 17:01 to 07:59", a span up to midnight and the one
    // from it joined into one across midnight.
    static QStringList spanTexts(std::vector<Span> spans);

private:
    std::vector<Span> spans; // [first, last + 1)
    bool allDay = false;
};
