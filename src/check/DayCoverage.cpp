// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/DayCoverage.h"

#include <QStringList>

#include <algorithm>

namespace {

// Collects the times of limit records as half-open ranges of minutes and gives them back as closed
// spans. add() parses and stores; uncovered() sorts a copy and sweeps it for gaps; covered() is
// the complement of those gaps, which merges records that overlap or touch. An all-day record
// overrides the ranges.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int digit(QChar c)
{
    return c.unicode() - u'0';
}

} // namespace

std::optional<int> DayCoverage::minuteOf(QStringView text)
{
    // Counted from the end: "7:05" has its colon at 1, "07:05" at 2. Shorter text gives a value
    // below 1 and is refused before it is indexed.
    const qsizetype colon = text.size() - 3;
    if (colon < 1 || colon > 2 || text[colon] != u':')
        return std::nullopt;
    int hour = 0;
    for (qsizetype i = 0; i < colon; ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        hour = hour * 10 + digit(text[i]);
    }
    if (!isDigit(text[colon + 1]) || !isDigit(text[colon + 2]) || hour > 23 || text[colon + 1] > u'5')
        return std::nullopt;
    return hour * 60 + digit(text[colon + 1]) * 10 + digit(text[colon + 2]);
}

QString DayCoverage::timeText(int minute)
{
    return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

bool DayCoverage::add(QStringView startText, QStringView endText)
{
    const std::optional<int> start = minuteOf(startText);
    const std::optional<int> end = minuteOf(endText);
    if (!start || !end)
        return false;
    if (*start == *end) {
        allDay = true;
    } else if (*end > *start) {
        spans.emplace_back(*start, *end + 1);
    } else {
        // 22:00 to 06:00 becomes [1320, 1440) and [0, 361).
        spans.emplace_back(*start, minutesPerDay);
        spans.emplace_back(0, *end + 1);
    }
    return true;
}

bool DayCoverage::wholeDay() const
{
    return allDay || uncovered().empty();
}

std::vector<DayCoverage::Span> DayCoverage::uncovered() const
{
    if (allDay)
        return {};
    std::vector<Span> sorted = spans;
    std::sort(sorted.begin(), sorted.end());
    std::vector<Span> gaps;
    int coveredUpTo = 0;
    for (const auto &[first, end] : sorted) {
        if (first > coveredUpTo)
            gaps.emplace_back(coveredUpTo, first - 1);
        // A long span may enclose the next one, so the end must not move back.
        coveredUpTo = std::max(coveredUpTo, end);
    }
    // With 08:00 to 17:00 alone, the gaps are 0 to 479 and 1021 to 1439.
    if (coveredUpTo < minutesPerDay)
        gaps.emplace_back(coveredUpTo, minutesPerDay - 1);
    return gaps;
}

std::vector<DayCoverage::Span> DayCoverage::covered() const
{
    std::vector<Span> covered;
    int from = 0;
    for (const auto &[first, last] : uncovered()) {
        if (first > from)
            covered.emplace_back(from, first - 1);
        from = last + 1;
    }
    if (from < minutesPerDay)
        covered.emplace_back(from, minutesPerDay - 1);
    return covered;
}

QStringList DayCoverage::spanTexts(std::vector<Span> spans)
{
    // Those two gaps become "from 17:01 to 07:59". A single span over the whole day must not be
    // joined to itself.
    if (spans.size() > 1 && spans.front().first == 0 && spans.back().second == minutesPerDay - 1) {
        spans.back().second = spans.front().second;
        spans.erase(spans.begin());
    }
    QStringList texts;
    for (const auto &[first, last] : spans)
        texts << QStringLiteral("from %1 to %2").arg(timeText(first), timeText(last));
    return texts;
}
