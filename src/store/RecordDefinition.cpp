// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/RecordDefinition.h"

namespace {

using namespace Qt::StringLiterals;

// Reads and writes spell some keys and section words differently, as the
// files written in the field hold both spellings. Names match without regard
// to letter case, so each pair names one key; a write that creates a key or a
// section gives it the written spelling, which is why both are kept.

const RecordField alarmLimitFields[] = {
    {"Priority"_L1, 0, "priority"_L1, "priority"_L1, "Limits"_L1, "0"_L1},
    {"Start Time"_L1, 1, "Starttime"_L1, "Starttime"_L1, "limits"_L1, "0:00"_L1},
    {"End Time"_L1, 2, "Endtime"_L1, "endtime"_L1, "limits"_L1, "0:00"_L1},
    {"Min. Limit"_L1, 3, "Minlimit"_L1, "minlimit"_L1, "limits"_L1, "0"_L1},
    {"Max. Limit"_L1, 4, "Maxlimit"_L1, "maxlimit"_L1, "limits"_L1, "0"_L1},
};

// Nothing writes the priority file: its written spellings are its read ones.
// The record lists SMS before Email; the grid shows Email first.
const RecordField priorityFields[] = {
    {"Priority"_L1, 0, "PriorityValue"_L1, "PriorityValue"_L1, "Priority"_L1, "0"_L1},
    {"GSM"_L1, 2, "UseSMS"_L1, "UseSMS"_L1, "Priority"_L1, "0"_L1, true},
    {"Email"_L1, 1, "UseEmail"_L1, "UseEmail"_L1, "Priority"_L1, "0"_L1, true},
    {"Local device"_L1, 3, "UseLocalDevice"_L1, "UseLocalDevice"_L1, "Priority"_L1, "0"_L1, true},
    {"Repeat Interval"_L1, 4, "RepeatInterval"_L1, "RepeatInterval"_L1, "Priority"_L1, "0"_L1},
    {"Target"_L1, 5, "Target"_L1, "Target"_L1, "Priority"_L1, "0"_L1},
};

const RecordField alarmTargetFields[] = {
    {"Target Number"_L1, 0, "Target"_L1, "Target"_L1, "Target"_L1, "0"_L1},
    {"Name"_L1, 1, "targetname"_L1, "TargetName"_L1, "Target"_L1, {}},
    {"Email Address"_L1, 2, "Email"_L1, "Email"_L1, "Target"_L1, {}},
    {"GSM Number"_L1, 3, "GSM"_L1, "GSM"_L1, "Target"_L1, {}},
};

} // namespace

const RecordDefinition &RecordDefinition::alarmLimit()
{
    static const RecordDefinition definition("Limits"_L1, 0, alarmLimitFields);
    return definition;
}

const RecordDefinition &RecordDefinition::priority()
{
    static const RecordDefinition definition("Priority"_L1, 0, priorityFields);
    return definition;
}

const RecordDefinition &RecordDefinition::alarmTarget()
{
    static const RecordDefinition definition("Target"_L1, 1, alarmTargetFields);
    return definition;
}

QString RecordDefinition::sectionName(const QString &owner, qint64 n) const
{
    return sectionPrefix(owner) + QString::number(sectionNumber(n));
}

QString RecordDefinition::writtenSectionName(const RecordField &field, const QString &owner, qint64 n) const
{
    return owner + field.writtenSection + QString::number(sectionNumber(n));
}

QStringList RecordDefinition::headers() const
{
    QStringList row(fieldCount());
    for (const RecordField &field : fieldList)
        row[field.column] = field.header;
    return row;
}

QStringList RecordDefinition::inColumnOrder(const QStringList &record) const
{
    QStringList row(fieldCount());
    for (qsizetype k = 0; k < fieldCount(); ++k)
        row[fieldList[size_t(k)].column] = record.value(k);
    return row;
}

QStringList RecordDefinition::inRecordOrder(const QStringList &columns) const
{
    QStringList record(fieldCount());
    for (qsizetype k = 0; k < fieldCount(); ++k)
        record[k] = columns.value(fieldList[size_t(k)].column);
    return record;
}
