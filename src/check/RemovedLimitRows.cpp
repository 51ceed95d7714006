// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/RemovedLimitRows.h"

#include "history/ConsoleHistory.h"
#include "store/ConfigFile.h"
#include "store/IntegerText.h"
#include "store/ProfileFile.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace {

// A count as the store reads it from the text after the "=" of its line
// (blanks and quotes around it go); 0 for no integer, as no record is then in
// sight.
qint32 countOf(const QString &stored)
{
    // Digits alone read as they are; only other texts need the store's reading.
    if (!stored.isEmpty() && stored.size() <= 9
        && std::all_of(stored.begin(), stored.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return qint32(std::clamp<qint64>(IntegerText::parse(stored).value_or(0), 0, ConfigFile::maxRecords));
    const ProfileFile line(QByteArrayLiteral("[s]\nk=") + stored.toUtf8() + '\n');
    const QString text = line.readString(u"s", u"k", QStringLiteral("0"));
    return qint32(std::clamp<qint64>(IntegerText::parse(text).value_or(0), 0, ConfigFile::maxRecords));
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

RemovedLimitRows::~RemovedLimitRows() = default;

void RemovedLimitRows::followLater()
{
    const std::lock_guard lock(guard);
    current = false;
}

void RemovedLimitRows::follow() const
{
    if (!reader)
        reader = std::make_unique<HistoryReader>(
            folder, HistoryReader::Options{false, true, HistoryReader::Detail::CountChanges});
    try {
        reader->follow([this](HistoryReader::ReadEntry &&read) { take(read); },
                       [this](const HistoryReader::Problem &problem) {
                           // A break of a file's chain, or a line that is no entry or could
                           // not be read: none of its facts is taken. A file replaced or cut
                           // is read again from its start: its facts are taken anew.
                           if (!problem.torn && !problem.file.isEmpty())
                               drop(problem.file, problem.restarted ? Drop::ReadAgain : Drop::ForGood);
                       });
    } catch (const std::exception &) {
        // What was not read may undo what was: a history that cannot be read
        // whole tells of no save, and the sections stay in doubt until the
        // next reading, from the start.
        reader.reset();
        fileNumbers.clear();
        altered.clear();
        devices.clear();
        removalsMade.clear();
        return;
    }
    // A file gone from the folder tells nothing any more, as a reading of
    // the history now would not find it.
    const QSet<QString> listed(reader->filesListed().cbegin(), reader->filesListed().cend());
    QStringList gone;
    for (auto file = fileNumbers.cbegin(); file != fileNumbers.cend(); ++file)
        if (!listed.contains(file.key()) && !altered.contains(*file))
            gone << file.key();
    for (const QString &file : std::as_const(gone))
        drop(file, Drop::ForGood);
}

qint32 RemovedLimitRows::numberOf(const QString &file) const
{
    const auto known = fileNumbers.constFind(file);
    return known != fileNumbers.cend() ? *known : *fileNumbers.insert(file, qint32(fileNumbers.size()));
}

void RemovedLimitRows::drop(const QString &file, Drop how) const
{
    const qint32 number = numberOf(file);
    for (std::vector<Fact> &facts : devices)
        std::erase_if(facts, [&](const Fact &fact) { return fact.file == number; });
    if (how == Drop::ForGood)
        altered.insert(number);
    else
        altered.remove(number);
}

void RemovedLimitRows::take(const HistoryReader::ReadEntry &read) const
{
    const HistoryEntry &entry = read.entry;
    const QString unitFile = ConsoleHistory::unitFileOf(entry);
    if (!entry.isDeviceEntry() || unitFile.isEmpty())
        return;
    const qint32 file = numberOf(read.file);
    if (altered.contains(file))
        return;
    Fact fact;
    fact.file = file;
    // Saved without the state after it, the count is unknown from there.
    if (!entry.state.section.isEmpty() && entry.state.record.size() >= 5) {
        fact.after = countOf(entry.state.record[4]);
        fact.before = fact.after;
        const QByteArray section = ProfileFile::foldedName(entry.state.section);
        for (const KeyChange &change : entry.changes)
            if (change.key.compare(u"AlarmModes", Qt::CaseInsensitive) == 0
                && ProfileFile::foldedName(change.section) == section)
                fact.before = change.oldText ? countOf(*change.oldText) : 0;
        if (isSave(entry.kind) && fact.after < fact.before) {
            fact.removal = qint32(removalsMade.size());
            removalsMade.push_back(Removal{entry.operatorName, entry.host, entry.time});
        }
    }
    std::vector<Fact> &facts = devices[deviceKey(unitFile, entry.deviceName)];
    // A count that stays what the fact before it, of the same file, left
    // tells nothing more, and goes wherever that one goes.
    if (!facts.empty() && fact.after != Fact::kUnknown && fact.removal < 0 && fact.before == fact.after
        && facts.back().file == file && facts.back().after == fact.before)
        return;
    facts.push_back(fact);
}

std::vector<std::optional<RemovedLimitRows::Removal>>
RemovedLimitRows::removals(const QString &unitFile, const QString &deviceName, qint64 alarmModes,
                           const std::vector<qint64> &numbers) const
{
    std::vector<std::optional<Removal>> found(numbers.size());
    const std::lock_guard lock(guard);
    if (!current) {
        follow();
        current = true;
    }
    const auto device = std::as_const(devices).find(deviceKey(unitFile, deviceName));
    if (device == devices.cend())
        return found;
    // The changes of the count, entry by entry, and those between two
    // entries that no entry records.
    std::vector<Change> changes;
    std::optional<qint64> lastCount;
    for (const Fact &fact : *device) {
        if (fact.after == Fact::kUnknown) {
            changes.push_back({0, std::numeric_limits<qint64>::max(), nullptr});
            lastCount.reset();
            continue;
        }
        if (lastCount && *lastCount != fact.before)
            changes.push_back({*lastCount, fact.before, nullptr});
        if (fact.before != fact.after)
            changes.push_back({fact.before, fact.after, fact.removal >= 0 ? &removalsMade[size_t(fact.removal)] : nullptr});
        lastCount = fact.after;
    }
    if (!lastCount)
        return found;
    // Changed since the last entry, by a program that no console has seen.
    if (*lastCount != alarmModes)
        changes.push_back({*lastCount, alarmModes, nullptr});
    for (size_t i = 0; i < numbers.size(); ++i) {
        // The last change of the count across the number decides: a save
        // that lowered it past the number removed its row; any other change
        // across it leaves the section in doubt.
        for (const Change &change : changes)
            if (numbers[i] >= std::min(change.from, change.to) && numbers[i] < std::max(change.from, change.to))
                found[i] = change.to < change.from && change.bySave ? std::optional(*change.bySave) : std::nullopt;
    }
    return found;
}
