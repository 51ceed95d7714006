// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryReport.h"

#include "text/PrintableText.h"

namespace {

QString shown(const QString &text)
{
    return PrintableText::forTerminal(text);
}

QString quotedOrNone(const std::optional<QString> &text)
{
    return text ? u'\u00ab' + shown(*text) + u'\u00bb' : QStringLiteral("(none)");
}

} // namespace

bool HistoryReport::passes(const HistoryEntry &entry, const Filter &filter)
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

QString HistoryReport::textBlock(const HistoryEntry &entry)
{
    QString text = QStringLiteral("%1  %2@%3  %4\n")
                       .arg(withOffset(entry.time).toString(Qt::ISODate), shown(entry.operatorName), shown(entry.host),
                            HistoryEntry::kindName(entry.kind));
    if (entry.kind == HistoryEntry::Kind::Gap)
        return text + QStringLiteral("    %1\n").arg(shown(entry.gap));
    text += QStringLiteral("    %1 (%2)\n").arg(shown(entry.subject()), shown(entry.file));
    for (const QString &section : entry.sectionsAdded)
        text += QStringLiteral("    [%1] added\n").arg(shown(section));
    for (const QString &section : entry.sectionsRemoved)
        text += QStringLiteral("    [%1] removed\n").arg(shown(section));
    for (const KeyChange &change : entry.changes)
        text += QStringLiteral("    [%1] %2: %3 -> %4\n")
                    .arg(shown(change.section), shown(change.key), quotedOrNone(change.oldText),
                         quotedOrNone(change.newText));
    if (entry.changes.isEmpty() && entry.sectionsAdded.isEmpty() && entry.sectionsRemoved.isEmpty())
        text += QStringLiteral("    no change\n");
    return text;
}

QString HistoryReport::problemLine(const HistoryReader::Problem &problem)
{
    const QString file = problem.file.isEmpty() ? QStringLiteral("kelvora-history") : problem.file;
    return shown(file) + QStringLiteral(": ") + shown(problem.what);
}

void HistoryReport::forEachEntry(const QString &folder, const Filter &filter, HistoryReader::Detail detail,
                                 const Entry &entry, const HistoryReader::Notice &notice)
{
    HistoryReader reader(folder, HistoryReader::Options{false, false, detail});
    reader.follow(
        [&](HistoryReader::ReadEntry &&read) {
            if (passes(read.entry, filter))
                entry(read);
        },
        notice);
}

qint64 HistoryReport::list(const QString &folder, const Filter &filter, Format format, const Output &out,
                           const HistoryReader::Notice &notice)
{
    qint64 printed = 0;
    // Printed as their lines: only what orders and filters the entries is decoded.
    const bool byName = !filter.unit.isEmpty() || !filter.device.isEmpty();
    const HistoryReader::Detail detail = format == Format::Text ? HistoryReader::Detail::Changes
        : byName                                                ? HistoryReader::Detail::Merging
                                                                : HistoryReader::Detail::Ordering;
    forEachEntry(
        folder, filter, detail,
        [&](const HistoryReader::ReadEntry &read) {
            ++printed;
            if (format == Format::Json)
                out(PrintableText::jsonWithoutRawControls(read.line) + '\n');
            else
                out(textBlock(read.entry).toUtf8());
        },
        notice);
    return printed;
}

bool HistoryReport::verify(const QString &folder, const Output &out)
{
    HistoryReader reader(folder, HistoryReader::Options{false, true, HistoryReader::Detail::Heading});
    bool whole = true;
    reader.readEachFile([](HistoryReader::ReadEntry &&) {},
                        [&](const HistoryReader::Problem &problem) {
                            whole = false;
                            out((problemLine(problem) + u'\n').toUtf8());
                        });
    if (whole)
        out(QStringLiteral("%1 entries; every chain is whole.\n").arg(reader.entriesRead()).toUtf8());
    return whole;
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
