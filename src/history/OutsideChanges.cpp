// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/OutsideChanges.h"

#include "store/RecordDefinition.h"

#include "history/LineDigest.h"

namespace {

const RecordDefinition &recordsOf(const ShownState &state)
{
    return state.section.isEmpty() ? RecordDefinition::alarmTarget() : RecordDefinition::alarmLimit();
}

// The device record's keys as the files name them, or NumberOf alone.
QStringList recordKeys(const ShownState &state)
{
    if (state.section.isEmpty())
        return {QStringLiteral("NumberOf")};
    return {QStringLiteral("sensorID"), QStringLiteral("DeviceName"), QStringLiteral("Type"),
            QStringLiteral("CaptionInterval"), QStringLiteral("AlarmModes")};
}

std::optional<QString> field(const QList<QStringList> &records, qsizetype n, qsizetype k)
{
    return n < records.size() ? std::optional(records[n].value(k)) : std::nullopt;
}

} // namespace

QString OutsideChanges::subjectKey(const QString &file, const QString &deviceName)
{
    // The alarm target file is one, whatever letter case names it.
    return deviceName.isEmpty() ? QStringLiteral("alarm targets") : file + u'\n' + deviceName;
}

QByteArray OutsideChanges::digestOf(const ShownState &state)
{
    QByteArray fields;
    const auto add = [&](const QString &text) {
        const qint64 length = text.size();
        fields.append(reinterpret_cast<const char *>(&length), sizeof length);
        fields.append(reinterpret_cast<const char *>(text.constData()), text.size() * 2);
    };
    const auto addList = [&](const QStringList &texts) {
        add(QString::number(texts.size()));
        for (const QString &text : texts)
            add(text);
    };
    add(state.section);
    addList(state.record);
    add(QString::number(state.records.size()));
    for (const QStringList &record : state.records)
        addList(record);
    thread_local LineDigest digest;
    return digest.bytesOf(fields);
}

void OutsideChanges::add(const HistoryEntry &entry)
{
    if (entry.kind == HistoryEntry::Kind::Gap)
        return;
    Subject &subject = subjects[subjectKey(entry.file, entry.deviceName)];
    subject.newest = entry.state;
    subject.recent << digestOf(entry.state);
    if (subject.recent.size() > kRecent)
        subject.recent.removeFirst();
}

std::optional<QList<KeyChange>> OutsideChanges::changeSeen(const QString &file, const QString &deviceName,
                                                           const ShownState &shown) const
{
    const auto found = subjects.constFind(subjectKey(file, deviceName));
    if (found == subjects.constEnd() || found->recent.contains(digestOf(shown)))
        return std::nullopt;
    return differences(found->newest, shown);
}

QList<KeyChange> OutsideChanges::differences(const ShownState &recorded, const ShownState &shown)
{
    QList<KeyChange> changes;
    const QString section = shown.section.isEmpty() ? QStringLiteral("general") : shown.section;
    const QStringList keys = recordKeys(shown);
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const std::optional<QString> old = k < recorded.record.size() ? std::optional(recorded.record[k]) : std::nullopt;
        const std::optional<QString> now = k < shown.record.size() ? std::optional(shown.record[k]) : std::nullopt;
        if (old != now)
            changes << KeyChange{section, keys[k], old, now};
    }
    const RecordDefinition &definition = recordsOf(shown);
    const QString owner = shown.section.isEmpty() ? QString() : shown.record.value(1);
    const qsizetype records = std::max(recorded.records.size(), shown.records.size());
    for (qsizetype n = 0; n < records; ++n) {
        for (qsizetype k = 0; k < definition.fieldCount(); ++k) {
            const std::optional<QString> old = field(recorded.records, n, k);
            const std::optional<QString> now = field(shown.records, n, k);
            if (old != now)
                changes << KeyChange{definition.sectionName(owner, n),
                                     QString(definition.fields()[size_t(k)].readKey), old, now};
        }
    }
    return changes;
}
