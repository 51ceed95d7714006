// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryReport.h"

namespace {

bool passes(const HistoryEntry &entry, const HistoryReport::Filter &filter)
{
    if (!filter.unit.isEmpty() && entry.unit.compare(filter.unit, Qt::CaseInsensitive) != 0)
        return false;
    if (!filter.device.isEmpty()) {
        const QString device = entry.isDeviceEntry() ? entry.deviceName : entry.subject();
        if (device.compare(filter.device, Qt::CaseInsensitive) != 0)
            return false;
    }
    return !filter.since || entry.time >= *filter.since;
}

QString quotedOrNone(const std::optional<QString> &text)
{
    return text ? u'\u00ab' + *text + u'\u00bb' : QStringLiteral("(none)");
}

QString textBlock(const HistoryEntry &entry)
{
    QString text = QStringLiteral("%1  %2@%3  %4\n")
                       .arg(withOffset(entry.time).toString(Qt::ISODate), entry.operatorName, entry.host,
                            HistoryEntry::kindName(entry.kind));
    if (entry.kind == HistoryEntry::Kind::Gap)
        return text + QStringLiteral("    %1\n").arg(entry.gap);
    text += QStringLiteral("    %1 (%2)\n").arg(entry.subject(), entry.file);
    for (const QString &section : entry.sectionsAdded)
        text += QStringLiteral("    [%1] added\n").arg(section);
    for (const QString &section : entry.sectionsRemoved)
        text += QStringLiteral("    [%1] removed\n").arg(section);
    for (const KeyChange &change : entry.changes)
        text += QStringLiteral("    [%1] %2: %3 -> %4\n")
                    .arg(change.section, change.key, quotedOrNone(change.oldText), quotedOrNone(change.newText));
    if (entry.changes.isEmpty() && entry.sectionsAdded.isEmpty() && entry.sectionsRemoved.isEmpty())
        text += QStringLiteral("    no change\n");
    return text;
}

} // namespace

QString HistoryReport::listing(const QList<HistoryReader::ReadEntry> &entries, const Filter &filter, Format format)
{
    QString text;
    for (const HistoryReader::ReadEntry &read : entries) {
        if (!passes(read.entry, filter))
            continue;
        text += format == Format::Json ? QString::fromUtf8(read.entry.jsonLine()) + u'\n' : textBlock(read.entry);
    }
    return text;
}

QString HistoryReport::verification(const HistoryReader &reader)
{
    QString text;
    for (const HistoryReader::Problem &problem : reader.problems())
        text += QStringLiteral("%1: %2\n").arg(problem.file, problem.what);
    return text;
}

std::optional<QDateTime> HistoryReport::parseSince(const QString &text)
{
    // A date alone is its ten characters: QDate's ISO reading would take the
    // date of any longer text and drop its time.
    constexpr qsizetype kDateLength = 10;
    if (text.size() == kDateLength) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? std::optional(date.startOfDay()) : std::nullopt;
    }
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    return text.size() > kDateLength && time.isValid() ? std::optional(time) : std::nullopt;
}
