// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/RemovedLimitRows.h"

#include "history/ConsoleHistory.h"
#include "history/HistoryReader.h"
#include "store/ConfigFile.h"
#include "store/IntegerText.h"
#include "store/ProfileFile.h"

#include <QSet>

#include <algorithm>
#include <exception>
#include <limits>

namespace {

// A count as the store reads it from the text after the "=" of its line
// (blanks and quotes around it go); 0 for no integer, as no record is then in
// sight.
qint64 countOf(const QString &stored)
{
    const ProfileFile line(QByteArrayLiteral("[s]\nk=") + stored.toUtf8() + '\n');
    const QString text = line.readString(u"s", u"k", QStringLiteral("0"));
    return std::clamp<qint64>(IntegerText::parse(text).value_or(0), 0, ConfigFile::maxRecords);
}

QString deviceKey(const QString &unitFile, const QString &deviceName)
{
    return unitFile + u'\n' + deviceName;
}

bool isSave(HistoryEntry::Kind kind)
{
    return kind == HistoryEntry::Kind::DeviceSave || kind == HistoryEntry::Kind::Overwrite;
}

} // namespace

RemovedLimitRows::RemovedLimitRows(QString folder) : folder(std::move(folder)) {}

void RemovedLimitRows::read() const
{
    HistoryReader reader(folder);
    try {
        reader.follow();
    } catch (const std::exception &) {
        return; // a history that cannot be read tells of no save: the sections stay in doubt
    }
    // A file whose chain is broken was altered: none of its entries is taken.
    QSet<QString> altered;
    for (const HistoryReader::Problem &problem : reader.breaks())
        altered.insert(problem.file);
    for (const HistoryReader::ReadEntry &read : reader.entries()) {
        const HistoryEntry &entry = read.entry;
        const QString unitFile = ConsoleHistory::unitFileOf(entry);
        if (altered.contains(read.file) || !entry.isDeviceEntry() || unitFile.isEmpty())
            continue;
        Device &device = devices[deviceKey(unitFile, entry.deviceName)];
        if (entry.state.section.isEmpty() || entry.state.record.size() < 5) {
            // Saved without the state after it: the count is unknown from here.
            device.changes.append({0, std::numeric_limits<qint64>::max(), std::nullopt});
            device.lastCount.reset();
            continue;
        }
        const qint64 after = countOf(entry.state.record[4]);
        qint64 before = after;
        const QByteArray section = ProfileFile::foldedName(entry.state.section);
        for (const KeyChange &change : entry.changes)
            if (change.key.compare(u"AlarmModes", Qt::CaseInsensitive) == 0
                && ProfileFile::foldedName(change.section) == section)
                before = change.oldText ? countOf(*change.oldText) : 0;
        // A change between two entries that no entry records.
        if (device.lastCount && *device.lastCount != before)
            device.changes.append({*device.lastCount, before, std::nullopt});
        if (before != after) {
            Change change{before, after, std::nullopt};
            if (isSave(entry.kind))
                change.bySave = Removal{entry.operatorName, entry.host, entry.time};
            device.changes.append(change);
        }
        device.lastCount = after;
    }
}

std::vector<std::optional<RemovedLimitRows::Removal>>
RemovedLimitRows::removals(const QString &unitFile, const QString &deviceName, qint64 alarmModes,
                           const std::vector<qint64> &numbers) const
{
    std::call_once(readOnce, [this] { read(); });
    std::vector<std::optional<Removal>> found(numbers.size());
    const auto device = std::as_const(devices).find(deviceKey(unitFile, deviceName));
    if (device == devices.cend() || !device->lastCount)
        return found;
    QList<Change> changes = device->changes;
    // Changed since the last entry, by a program that no console has seen.
    if (*device->lastCount != alarmModes)
        changes.append({*device->lastCount, alarmModes, std::nullopt});
    for (size_t i = 0; i < numbers.size(); ++i) {
        // The last change of the count across the number decides: a save
        // that lowered it past the number removed its row; any other change
        // across it leaves the section in doubt.
        for (const Change &change : changes)
            if (numbers[i] >= std::min(change.from, change.to) && numbers[i] < std::max(change.from, change.to))
                found[i] = change.to < change.from ? change.bySave : std::nullopt;
    }
    return found;
}
