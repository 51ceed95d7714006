// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/AlarmUnitFiles.h"

#include "store/ConfigFile.h"
#include "store/ConfigFileNames.h"
#include "store/ProfileEditor.h"
#include "store/RecordDefinition.h"
#include "store/RecordReader.h"
#include "store/RecordWriter.h"
#include "store/ReplacementMessages.h"
#include "store/StoreError.h"
#include "store/ValueDigest.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <span>

namespace {

const QString kFileNotFound = QStringLiteral("File Not Found");
const QString kTargetFileNotFound = QStringLiteral("File Not found");

QStringList priorityRecord(const RecordReader &priority, const ProfileFile &profile, qint32 i)
{
    QStringList record = priority.read(profile, QString(), i);
    const std::span<const RecordField> fields = RecordDefinition::priority().fields();
    for (size_t k = 0; k < fields.size(); ++k)
        if (fields[k].isFlag)
            record[qsizetype(k)] = AlarmUnitFiles::booleanText(record[qsizetype(k)]);
    return record;
}

// Record i is [Target i+1]: read in 64 bits, the record after the largest
// number is still a section name.
QStringList alarmTargetRecord(const RecordReader &target, const ProfileFile &profile, qint32 i)
{
    return target.read(profile, QString(), i);
}

template <typename RecordOf>
QList<QStringList> recordsOf(qint32 count, const RecordDefinition &definition, ConfigFile (*readFile)(),
                             RecordOf recordOf)
{
    QList<QStringList> records;
    if (count <= 0)
        return records;
    const ConfigFile file = readFile();
    records.reserve(file.recordCount(count, QStringLiteral("NumberOf")));
    const RecordReader reader(definition);
    for (qint32 i = 0; i < count; ++i)
        records << recordOf(reader, file.profile(), i);
    return records;
}

QByteArray alarmTargetsFingerprint(const ConfigFile &file)
{
    ValueDigest digest;
    const qint32 count = std::clamp(file.numberOf(), 0, ConfigFile::maxRecords);
    digest.add(QString::number(count));
    RecordReader(RecordDefinition::alarmTarget()).digestShown(digest, file.profile(), QString(), count);
    return digest.result();
}

AlarmTargetsReading alarmTargetsReading(const ConfigFile &file, qint32 count)
{
    AlarmTargetsReading reading;
    reading.fingerprint = alarmTargetsFingerprint(file);
    reading.fileFound = file.found();
    if (count > 0) {
        reading.records.reserve(count);
        const RecordReader target(RecordDefinition::alarmTarget());
        for (qint32 i = 0; i < count; ++i)
            reading.records << alarmTargetRecord(target, file.profile(), i);
    }
    return reading;
}

// The alarm target file as a save finds it, or as the save will create it:
// a file that a write creates takes the letter case of the written name.
ConfigFile alarmTargetFileToWrite()
{
    const QString fileName = ConfigFileNames::kAlarmTargetFileWritten;
    const std::optional<QString> dir = ConfigPath::find({ConfigFileNames::kConfigDirectory});
    if (!dir || !QFileInfo(*dir).isDir()) {
        throw WriteError::unwritable(
            QDir::toNativeSeparators(
                QStringList{ConfigPath::kRootName, ConfigFileNames::kConfigDirectory, fileName}.join(u'/')),
            ReplacementMessages::noFolder());
    }
    const QString path =
        ConfigPath::findEntry(*dir, fileName, ConfigPath::CaseRule::AnyCaseAlike).value_or(*dir + u'/' + fileName);
    return ConfigFile::readToSave(path);
}

// shown: none for a row added on the page. A value the operator left alone
// keeps its bytes, also where the reading cut it or took its quotes off.
void setChangedAlarmTarget(ProfileEditor &editor, const RecordReader &reader, const ProfileFile &profile,
                           const QStringList &values, const QStringList *shown, qint32 j)
{
    const RecordDefinition &definition = RecordDefinition::alarmTarget();
    if (values.size() < definition.fieldCount())
        throw ListIndexError::at(values.size());
    const ProfileFile::Section *section = reader.find(profile, QString(), qint64(j) - 1);
    QStringList held;
    reader.read(profile, section, held);
    QList<qsizetype> changed;
    for (qsizetype k = 0; k < definition.fieldCount(); ++k)
        if (!shown || shown->value(k) != values[k] || held[k] != values[k])
            changed << k;
    if (changed.isEmpty())
        return;
    const RecordWriter target(editor, definition);
    if (!section) {
        target.write(QString(), qint64(j) - 1, values);
        return;
    }
    for (const qsizetype k : changed)
        target.writeField(QString(), qint64(j) - 1, k, values[k]);
}

} // namespace

ConfigFile AlarmUnitFiles::readPriorityFile()
{
    return ConfigFile::read({ConfigFileNames::kConfigDirectory, ConfigFileNames::kPriorityFile}, kFileNotFound);
}

ConfigFile AlarmUnitFiles::readAlarmTargetFile()
{
    return ConfigFile::read({ConfigFileNames::kConfigDirectory, ConfigFileNames::kAlarmTargetFileRead},
                            kTargetFileNotFound, ConfigPath::CaseRule::AnyCaseAlike);
}

QString AlarmUnitFiles::booleanText(const QString &text)
{
    return text == u"0" ? QStringLiteral("false") : QStringLiteral("true");
}

qint32 AlarmUnitFiles::numberOf(const QStringList &components)
{
    const ConfigFile file = ConfigFile::read(components, kFileNotFound,
                                             ConfigFileNames::isAlarmTargetFile(components)
                                                 ? ConfigPath::CaseRule::AnyCaseAlike
                                                 : ConfigPath::CaseRule::ExactWins);
    return file.recordCount(file.numberOf(), QStringLiteral("NumberOf"));
}

qint32 AlarmUnitFiles::numberOfPriorities() const
{
    return numberOf({ConfigFileNames::kConfigDirectory, ConfigFileNames::kPriorityFile});
}

qint32 AlarmUnitFiles::numberOfAlarmTargets() const
{
    return numberOf({ConfigFileNames::kConfigDirectory, ConfigFileNames::kAlarmTargetFileCounted});
}

QStringList AlarmUnitFiles::priority(qint32 i) const
{
    return priorityRecord(RecordReader(RecordDefinition::priority()), readPriorityFile().profile(), i);
}

QStringList AlarmUnitFiles::alarmTarget(qint32 i) const
{
    return alarmTargetRecord(RecordReader(RecordDefinition::alarmTarget()), readAlarmTargetFile().profile(), i);
}

QList<QStringList> AlarmUnitFiles::priorities(qint32 count) const
{
    return recordsOf(count, RecordDefinition::priority(), readPriorityFile, priorityRecord);
}

QList<QStringList> AlarmUnitFiles::alarmTargets(qint32 count) const
{
    return recordsOf(count, RecordDefinition::alarmTarget(), readAlarmTargetFile, alarmTargetRecord);
}

AlarmTargetsReading AlarmUnitFiles::readAlarmTargets(qint32 count) const
{
    const ConfigFile file = readAlarmTargetFile();
    return alarmTargetsReading(file, count > 0 ? file.recordCount(count, QStringLiteral("NumberOf")) : count);
}

void AlarmUnitFiles::saveAlarmTarget(const QStringList &values, const QString &count, qint32 j) const
{
    if (values.isEmpty())
        throw ListIndexError::at(0);
    if (values.first().isEmpty())
        return;
    const ConfigFile file = alarmTargetFileToWrite();
    ProfileEditor editor(file.profile(), file.displayName());
    editor.setValue(QStringLiteral("general"), QStringLiteral("NumberOf"), count);
    const RecordWriter target(editor, RecordDefinition::alarmTarget());
    const qsizetype written = target.write(QString(), qint64(j) - 1, values);
    // The values given so far stay written, as each write is made at once.
    if (editor.hasChanges())
        file.replace(editor.result());
    if (written < RecordDefinition::alarmTarget().fieldCount())
        throw ListIndexError::at(written);
}

void AlarmUnitFiles::saveAlarmTargets(const QList<QStringList> &rows) const
{
    saveShownAlarmTargets(rows, AlarmTargetsReading(), ConflictCheck::Overwrite);
}

PageSave<AlarmTargetsReading> AlarmUnitFiles::saveShownAlarmTargets(const QList<QStringList> &rows,
                                                                    const AlarmTargetsReading &shown,
                                                                    ConflictCheck check,
                                                                    const BeforeReplacing &beforeReplacing) const
{
    PageSave<AlarmTargetsReading> save;
    qsizetype lastTarget = 0;
    for (qsizetype r = 1; r <= rows.size(); ++r) {
        if (!rows[r - 1].value(0).isEmpty())
            lastTarget = r;
    }
    if (lastTarget == 0) {
        save.written = shown;
        return save;
    }
    const ConfigFile file = alarmTargetFileToWrite();
    if (check == ConflictCheck::Check) {
        if (shown.fileFound && !file.found()) {
            save.result = SaveResult::FileRemoved;
            return save;
        }
        // A page that showed nothing of the file showed it without targets.
        const QByteArray expected = shown.fingerprint.isEmpty()
            ? alarmTargetsFingerprint(ConfigFile(file.path(), std::nullopt))
            : shown.fingerprint;
        if (alarmTargetsFingerprint(file) != expected) {
            save.result = SaveResult::Conflict;
            return save;
        }
    }
    ProfileEditor editor(file.profile(), file.displayName());
    // Targets that the page does not show (another program may just have
    // added one) stay counted: the count only grows.
    if (lastTarget > file.numberOf())
        editor.setValue(QStringLiteral("general"), QStringLiteral("NumberOf"), QString::number(lastTarget));
    const RecordReader reader(RecordDefinition::alarmTarget());
    for (qsizetype r = 1; r <= lastTarget; ++r) {
        const QStringList &values = rows[r - 1];
        if (values.value(0).isEmpty())
            continue; // the file keeps that section as it is
        const QStringList *shownRecord = r <= shown.records.size() ? &shown.records[r - 1] : nullptr;
        setChangedAlarmTarget(editor, reader, file.profile(), values, shownRecord, qint32(r));
    }
    // From now on the page shows its rows as the file holds them.
    const qint32 shownCount = qint32(std::max(shown.records.size(), lastTarget));
    save.file.path = file.path();
    save.file.before = file.bytesRead();
    if (!editor.hasChanges()) {
        save.file.after = file.bytesRead().value_or(QByteArray());
        save.written = alarmTargetsReading(file, shownCount);
        return save;
    }
    const QByteArray bytes = editor.result();
    save.file.after = bytes;
    save.file.written = true;
    if (beforeReplacing)
        beforeReplacing(save.file);
    file.replace(bytes);
    save.written = alarmTargetsReading(ConfigFile(file.path(), bytes), shownCount);
    return save;
}
