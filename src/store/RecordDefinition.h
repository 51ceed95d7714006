// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <span>

// One field of a record: how the files hold it and how a grid shows it.
struct RecordField {
    QLatin1StringView header;         // its grid column's header
    int column;                       // its grid column
    QLatin1StringView readKey;        // the key as reads spell it
    QLatin1StringView writtenKey;     // the key as writes spell it
    QLatin1StringView writtenSection; // the word of its section's name as writes spell it
    QLatin1StringView absentValue;    // what it reads as where the key is absent
    bool isFlag = false;              // read as "true" or "false"
};

// A kind of record in the configuration files: an alarm limit record, a
// priority record or an alarm target record. Record n of an owner lives in the
// section named owner + word + (n + firstNumber), its fields as keys in it; the
// flat lists of the store's operations hold the fields in the order given here.
// This is the one place that knows a record's fields: reads, writes, digests
// and the window's grids all ask it.
class RecordDefinition {
public:
    RecordDefinition(QLatin1StringView word, qint64 firstNumber, std::span<const RecordField> fieldList)
        : word(word), firstNumber(firstNumber), fieldList(fieldList)
    {
    }

    // [<device>LimitsN] of a unit file: what alarms a device raises, and when.
    static const RecordDefinition &alarmLimit();
    // [PriorityN] of the priority file: how an alarm of each priority is sent.
    static const RecordDefinition &priority();
    // [TargetN] of the alarm target file, from N = 1: who is alerted.
    static const RecordDefinition &alarmTarget();

    std::span<const RecordField> fields() const { return fieldList; }
    qsizetype fieldCount() const { return qsizetype(fieldList.size()); }

    // The section of record n of an owner (a device's name, or none), as
    // reads spell it, and as writes spell it for a field.
    QString sectionName(const QString &owner, qint64 n) const;
    QString writtenSectionName(const RecordField &field, const QString &owner, qint64 n) const;
    // owner + word: record n's section is this followed by n + firstNumber.
    QString sectionPrefix(const QString &owner) const { return owner + word; }
    QLatin1StringView sectionWord() const { return word; }
    qint64 sectionNumber(qint64 n) const { return n + firstNumber; }

    // The grid's header row, and a record's fields as the grid's columns.
    QStringList headers() const;
    QStringList inColumnOrder(const QStringList &record) const;
    QStringList inRecordOrder(const QStringList &columns) const;

private:
    QLatin1StringView word;
    qint64 firstNumber;
    std::span<const RecordField> fieldList;
};
