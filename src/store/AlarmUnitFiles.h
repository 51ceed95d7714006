// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/SaveOutcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The alarm target records 0 .. count - 1 of one reading of their file, with
// a digest of what the page then shows of the file (NumberOf and the target
// sections). A reading made by default is that of an absent file: no targets.
struct AlarmTargetsReading {
    QList<QStringList> records;
    QByteArray fingerprint;
    bool fileFound = false;
};

// The alarm unit's files below ./kelvora/config: the priority file, read
// only, and the alarm target file, read and saved. Each operation reads its
// file afresh, once.
class AlarmUnitFiles {
public:
    // "false" for "0", "true" for any other text: how a priority's flags read.
    static QString booleanText(const QString &text);

    // NumberOf of the file at those components below ./kelvora.
    static qint32 numberOf(const QStringList &components);
    qint32 numberOfPriorities() const;
    qint32 numberOfAlarmTargets() const;

    QStringList priority(qint32 i) const;
    QStringList alarmTarget(qint32 i) const;
    // Records 0 .. count - 1, all from one reading of the file; the file is
    // not read where no record is asked for.
    QList<QStringList> priorities(qint32 count) const;
    QList<QStringList> alarmTargets(qint32 count) const;
    AlarmTargetsReading readAlarmTargets(qint32 count) const;

    // The record's values into [Target j] and NumberOf as given; the values
    // given so far stay written where the record lacks some (ListIndexError).
    void saveAlarmTarget(const QStringList &values, const QString &count, qint32 j) const;
    // The alarm target page's rows (page row r at index r - 1) in one
    // replacement of the file: every row with a target number goes to the
    // section numbered after its row, and NumberOf is raised to the last such
    // row, never lowered below what the file holds. Rows are compared with the
    // records shown key by key: a key whose text differs neither from the
    // shown record nor from the file keeps its line; a row shown without a
    // record, or whose section the file lacks, is written whole where it
    // differs. With Check, where the page read the file and it is gone,
    // FileRemoved comes back, and where what the file holds of the targets
    // differs from the reading, Conflict; nothing is written then. Nothing is
    // written where no row has a target number.
    PageSave<AlarmTargetsReading> saveShownAlarmTargets(const QList<QStringList> &rows,
                                                        const AlarmTargetsReading &shown,
                                                        ConflictCheck check) const;
    // The same for rows that no page showed: they overwrite what they differ from.
    void saveAlarmTargets(const QList<QStringList> &rows) const;
};
