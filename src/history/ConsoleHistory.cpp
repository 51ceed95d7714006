// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/ConsoleHistory.h"

#include "store/ConfigFileNames.h"
#include "store/ConfigPath.h"
#include "store/RecordDefinition.h"
#include "store/RegularFileReader.h"

#include <QDir>

#include <algorithm>
#include <utility>

namespace {

HistoryEntry::Kind entryKind(ConsoleHistory::SaveKind kind)
{
    switch (kind) {
    case ConsoleHistory::SaveKind::DeviceSave:
        return HistoryEntry::Kind::DeviceSave;
    case ConsoleHistory::SaveKind::AlarmTargetsSave:
        return HistoryEntry::Kind::AlarmTargetsSave;
    case ConsoleHistory::SaveKind::Overwrite:
        break;
    }
    return HistoryEntry::Kind::Overwrite;
}

// A path below the configuration root, relative to it, "/" between names.
QString belowRoot(const QString &path)
{
    const QString shown = QDir::fromNativeSeparators(ConfigPath::displayName(path));
    const qsizetype slash = shown.indexOf(u'/');
    return slash < 0 ? shown : shown.mid(slash + 1);
}

} // namespace

QString ConsoleHistory::defaultFolder()
{
    return QDir::current().absoluteFilePath(QStringLiteral("kelvora-history"));
}

ConsoleHistory::ConsoleHistory(QString folder, QString programVersion)
    : version(programVersion.isEmpty() ? QStringLiteral(KELVORA_VERSION) : std::move(programVersion)),
      writer(folder), reader(folder, HistoryReader::Options{false, false, HistoryReader::Detail::Shown}),
      login(HistoryWriter::loginName()), host(HistoryWriter::hostName())
{
    firstReading = std::thread([this] { readFirst(); });
}

ConsoleHistory::~ConsoleHistory()
{
    {
        // Pages shown need no check once the console closes; a save's entry
        // waits for its outside changes all the same.
        const std::lock_guard guard(lock);
        const bool entryQueued =
            std::any_of(queued.cbegin(), queued.cend(), [](const Queued &each) { return each.entry.has_value(); });
        if (!ready && !entryQueued)
            reader.stop();
    }
    firstReading.join();
}

void ConsoleHistory::readFirst()
{
    // The index is built without the lock: nothing else touches the reader
    // or the index until ready is set.
    try {
        reader.follow([this](HistoryReader::ReadEntry &&read) { recorded.add(read.entry); });
    } catch (const std::exception &) {
        // What was read stands; the saves queued are recorded all the same.
    }
    const std::lock_guard guard(lock);
    ready = true;
    for (const Queued &each : std::exchange(queued, {})) {
        if (each.shown) {
            noticeNow(*each.shown);
            continue;
        }
        const std::optional<QString> failure = appendNow(*each.entry);
        if (failure && lateFailureContext) {
            const auto show = lateFailure;
            QMetaObject::invokeMethod(lateFailureContext, [show, text = *failure] { show(text); },
                                      Qt::QueuedConnection);
        }
    }
}

void ConsoleHistory::onLateFailure(QObject *context, std::function<void(const QString &)> show)
{
    const std::lock_guard guard(lock);
    lateFailureContext = context;
    lateFailure = std::move(show);
}

bool ConsoleHistory::firstReadingDone()
{
    const std::lock_guard guard(lock);
    return ready;
}

QString ConsoleHistory::unitFilePath(const QString &unitFile)
{
    return QString(ConfigFileNames::kUnitDirectory) + u'/' + unitFile;
}

ShownState ConsoleHistory::stateOf(const ShownDevice &device)
{
    ShownState state{device.section, device.record, {}};
    const qsizetype fields = RecordDefinition::alarmLimit().fieldCount();
    for (qsizetype at = 0; at + fields <= device.alarmLimits.size(); at += fields)
        state.records << device.alarmLimits.mid(at, fields);
    return state;
}

ShownState ConsoleHistory::stateOf(const AlarmTargetsReading &targets)
{
    return ShownState{QString(), {QString::number(targets.records.size())}, targets.records};
}

HistoryEntry ConsoleHistory::newEntry(HistoryEntry::Kind kind, const QDateTime &time) const
{
    HistoryEntry entry;
    entry.kind = kind;
    entry.time = time;
    entry.operatorName = login;
    entry.host = host;
    entry.programVersion = version;
    return entry;
}

std::optional<QString> ConsoleHistory::append(const HistoryEntry &entry)
{
    const std::lock_guard guard(lock);
    if (!ready) {
        queued << Queued{std::nullopt, entry};
        return std::nullopt;
    }
    return appendNow(entry);
}

std::optional<QString> ConsoleHistory::appendNow(const HistoryEntry &entry)
{
    followNow();
    if (const std::optional<QString> failure = writer.append(entry))
        return QStringLiteral("The change was saved, but it was not recorded in the history: %1 cannot be "
                              "written (%2). The next entry that can be written records the gap")
            .arg(QDir::toNativeSeparators(writer.folder()), *failure);
    // Read back with the other consoles' lines, in the order of the files.
    followNow();
    return std::nullopt;
}

void ConsoleHistory::followNow()
{
    reader.follow([this](HistoryReader::ReadEntry &&read) { recorded.add(read.entry); });
}

void ConsoleHistory::notice(const Shown &shown)
{
    const std::lock_guard guard(lock);
    if (!ready) {
        queued << Queued{shown, std::nullopt};
        return;
    }
    noticeNow(shown);
}

void ConsoleHistory::noticeNow(const Shown &shown)
{
    followNow();
    const std::optional<QList<KeyChange>> changes = recorded.changeSeen(shown.file, shown.deviceName, shown.state);
    if (!changes)
        return;
    HistoryEntry entry = newEntry(HistoryEntry::Kind::OutsideChange, shown.time);
    entry.file = shown.file;
    entry.unit = shown.unit;
    entry.deviceName = shown.deviceName;
    entry.changes = *changes;
    entry.state = shown.state;
    // It does not interrupt the operator: a failure shows in the next save's gap.
    appendNow(entry);
}

void ConsoleHistory::saveStarting(const SavedFile &saved)
{
    startedSave.reset(); // a save that never replaced its file
    const auto changes = [before = saved.before, after = saved.after] { return FileChanges(before, after); };
    startedSave.emplace(
        StartedSave{saved.before, saved.after, std::async(std::launch::async | std::launch::deferred, changes)});
}

FileChanges ConsoleHistory::changesOf(const SavedFile &saved)
{
    std::optional<StartedSave> started = std::exchange(startedSave, std::nullopt);
    // The bytes that saveStarting was given are the very ones saved, not
    // merely equal ones (a byte array's copies share its data): a save whose
    // replacement failed left its start behind.
    const auto same = [](const QByteArray &first, const QByteArray &second) {
        return first.constData() == second.constData() && first.size() == second.size();
    };
    if (started && same(started->after, saved.after) && started->before.has_value() == saved.before.has_value()
        && (!saved.before || same(*started->before, *saved.before)))
        return started->changes.get();
    return FileChanges(saved.before, saved.after);
}

std::optional<QString> ConsoleHistory::recordDeviceSave(SaveKind kind, const SavedFile &saved,
                                                        const QString &unitName, const QString &unitFile,
                                                        const QString &deviceName,
                                                        const ShownDevice *after)
{
    HistoryEntry entry = newEntry(entryKind(kind));
    entry.file = unitFilePath(unitFile);
    entry.unit = unitName;
    entry.deviceName = deviceName;
    changesOf(saved).fill(entry);
    if (after)
        entry.state = stateOf(*after);
    return append(entry);
}

std::optional<QString> ConsoleHistory::recordAlarmTargetsSave(SaveKind kind, const SavedFile &saved,
                                                              const AlarmTargetsReading &after)
{
    HistoryEntry entry = newEntry(entryKind(kind));
    entry.file = belowRoot(saved.path);
    changesOf(saved).fill(entry);
    entry.state = stateOf(after);
    return append(entry);
}

void ConsoleHistory::noticeDevice(const QString &unitName, const ShownDevice &shown)
{
    notice(Shown{unitFilePath(shown.unitFile), unitName, shown.deviceName, stateOf(shown),
                 QDateTime::currentDateTime()});
}

void ConsoleHistory::noticeAlarmTargets(const AlarmTargetsReading &shown)
{
    // Named as the file is found, as a save's entry names it.
    const std::optional<QString> path = ConfigPath::find(
        {ConfigFileNames::kConfigDirectory, ConfigFileNames::kAlarmTargetFileRead}, ConfigPath::CaseRule::AnyCaseAlike);
    notice(Shown{path ? belowRoot(*path)
                      : QString(ConfigFileNames::kConfigDirectory) + u'/' + ConfigFileNames::kAlarmTargetFileWritten,
                 QString(), QString(), stateOf(shown), QDateTime::currentDateTime()});
}

QString ConsoleHistory::unitFileOf(const HistoryEntry &entry)
{
    const QString prefix = QString(ConfigFileNames::kUnitDirectory) + u'/';
    return entry.file.startsWith(prefix) ? entry.file.mid(prefix.size()) : QString();
}

EntryRestore::DevicePage ConsoleHistory::restoreDevice(const HistoryEntry &entry,
                                                       const ShownDevice &shown) const
{
    const std::optional<QString> path = ConfigPath::find({ConfigFileNames::kUnitDirectory, shown.unitFile});
    const std::optional<QByteArray> bytes = path ? RegularFileReader::read(*path) : std::nullopt;
    return EntryRestore::devicePage(entry, shown, bytes.value_or(QByteArray()));
}

EntryRestore::TargetPage ConsoleHistory::restoreTargets(const HistoryEntry &entry,
                                                        const AlarmTargetsReading &shown) const
{
    // The file as it is now: it may hold targets beyond the count shown.
    const std::optional<QString> path = ConfigPath::find(
        {ConfigFileNames::kConfigDirectory, ConfigFileNames::kAlarmTargetFileRead}, ConfigPath::CaseRule::AnyCaseAlike);
    const std::optional<QByteArray> bytes = path ? RegularFileReader::read(*path) : std::nullopt;
    return EntryRestore::targetPage(entry, shown, bytes.value_or(QByteArray()));
}
