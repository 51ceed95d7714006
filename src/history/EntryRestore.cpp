// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/EntryRestore.h"

#include "store/IntegerText.h"
#include "store/ProfileFile.h"
#include "store/RecordDefinition.h"
#include "store/RecordReader.h"

#include <algorithm>

namespace {

bool sameName(const QString &a, QStringView b)
{
    return ProfileFile::foldedName(a) == ProfileFile::foldedName(b);
}

// The record number n of a section named prefix + number, or nothing.
std::optional<qint64> recordNumber(const RecordDefinition &definition, const QString &owner, const QString &section)
{
    const QByteArray folded = ProfileFile::foldedName(section);
    const QByteArray prefix = ProfileFile::foldedName(definition.sectionPrefix(owner));
    if (!folded.startsWith(prefix) || folded.size() == prefix.size())
        return std::nullopt;
    bool ok = false;
    const qint64 number = folded.mid(prefix.size()).toLongLong(&ok);
    if (!ok || !std::all_of(folded.begin() + prefix.size(), folded.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const qint64 n = number - definition.sectionNumber(0);
    return n >= 0 ? std::optional(n) : std::nullopt;
}

qsizetype fieldOf(const RecordDefinition &definition, const QString &key)
{
    for (qsizetype k = 0; k < definition.fieldCount(); ++k)
        if (sameName(key, QString(definition.fields()[size_t(k)].readKey)))
            return k;
    return -1;
}

QList<QStringList> split(const QStringList &flat, qsizetype fields)
{
    QList<QStringList> records;
    for (qsizetype at = 0; at + fields <= flat.size(); at += fields)
        records << flat.mid(at, fields);
    return records;
}

// Sets a field of record n, the records between filled by fill(n).
template <typename Fill>
void setField(QList<QStringList> &records, qint64 n, qsizetype k, const QString &text, Fill fill)
{
    while (records.size() <= n)
        records << fill(records.size());
    records[n][k] = text;
}

// Record n of an owner as the file holds it now; where its section is gone,
// as the entry recorded it.
QStringList recordNow(const RecordReader &reader, const ProfileFile &file, const QString &owner, qsizetype n,
                      const HistoryEntry &entry, qsizetype fields)
{
    QStringList record;
    const ProfileFile::Section *section = reader.find(file, owner, n);
    if (!section && n < entry.state.records.size() && entry.state.records[n].size() == fields)
        return entry.state.records[n];
    reader.read(file, section, record);
    return record;
}

} // namespace

EntryRestore::DevicePage EntryRestore::devicePage(const HistoryEntry &entry, const ShownDevice &shown,
                                                  const QByteArray &unitBytes)
{
    const RecordDefinition &limits = RecordDefinition::alarmLimit();
    const ProfileFile unit(unitBytes);
    const RecordReader reader(limits);
    const auto fromFile = [&](qsizetype n) {
        return recordNow(reader, unit, shown.deviceName, n, entry, limits.fieldCount());
    };
    DevicePage page{shown.record.value(3), split(shown.alarmLimits, limits.fieldCount())};
    std::optional<qint64> count;
    for (const KeyChange &change : entry.changes) {
        if (sameName(change.section, shown.section)) {
            if (sameName(change.key, u"CaptionInterval"))
                page.interval = change.oldText.value_or(QString()).trimmed();
            else if (sameName(change.key, u"AlarmModes"))
                count = change.oldText ? IntegerText::parse(change.oldText->trimmed()).value_or(0) : 0;
            continue;
        }
        const std::optional<qint64> n = recordNumber(limits, shown.deviceName, change.section);
        const qsizetype k = fieldOf(limits, change.key);
        if (n && k >= 0 && change.oldText)
            setField(page.limitRows, *n, k, change.oldText->trimmed(), fromFile);
    }
    if (count) {
        while (page.limitRows.size() < *count)
            page.limitRows << fromFile(page.limitRows.size());
        page.limitRows.resize(std::max<qint64>(*count, 0));
    }
    return page;
}

EntryRestore::TargetPage EntryRestore::targetPage(const HistoryEntry &entry, const AlarmTargetsReading &shown,
                                                  const QByteArray &targetBytes)
{
    const RecordDefinition &targets = RecordDefinition::alarmTarget();
    const ProfileFile file(targetBytes);
    const RecordReader reader(targets);
    const auto fromFile = [&](qsizetype n) {
        return recordNow(reader, file, QString(), n, entry, targets.fieldCount());
    };
    TargetPage page{shown.records, {}};
    QList<qsizetype> restored;
    for (const KeyChange &change : entry.changes) {
        const std::optional<qint64> n = recordNumber(targets, QString(), change.section);
        const qsizetype k = fieldOf(targets, change.key);
        if (n && k >= 0 && change.oldText) {
            setField(page.rows, *n, k, change.oldText->trimmed(), fromFile);
            if (!restored.contains(*n))
                restored << *n;
        }
    }
    std::sort(restored.begin(), restored.end());
    // A row whose old values have no target number is one that "Save" could
    // not write: the page keeps what it shows of it now rather than show
    // values that no save would put back.
    qsizetype lastRestored = -1;
    for (const qsizetype n : restored) {
        const QStringList &row = page.rows[n];
        if (!row.value(0).trimmed().isEmpty()) {
            lastRestored = n;
            continue;
        }
        page.rowsWithoutNumber << n + 1;
        page.rows[n] = n < shown.records.size() ? shown.records[n] : fromFile(n);
    }
    page.rows.resize(std::max(shown.records.size(), lastRestored + 1));
    return page;
}
