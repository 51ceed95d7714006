// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/SaveOutcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The alarm target records 0 .. count - 1 of one reading of their file, and
// the fingerprint of NumberOf and every target section, by which a save finds
// another program's changes. Made by default: an absent file, no targets.
struct AlarmTargetsReading {
    QList<QStringList> records;
    QByteArray fingerprint;
    bool fileFound = false;
};

// The priority file (read only) and the alarm target file below
// ./kelvora/config. Each operation reads its file afresh, once.
class ConfigFile;

class AlarmUnitFiles {
public:
    // Each file read once and whole, for readers that look at every section.
    static ConfigFile readPriorityFile();
    static ConfigFile readAlarmTargetFile();

    // How a priority's flags read: "false" for "0", "true" for any other text.
    static QString booleanText(const QString &text);

    // NumberOf of the file at those components below ./kelvora.
    static qint32 numberOf(const QStringList &components);
    qint32 numberOfPriorities() const;
    qint32 numberOfAlarmTargets() const;

    QStringList priority(qint32 i) const;
    QStringList alarmTarget(qint32 i) const;
    // Records 0 .. count - 1 from one reading; none asked for, none read.
    QList<QStringList> priorities(qint32 count) const;
    QList<QStringList> alarmTargets(qint32 count) const;
    AlarmTargetsReading readAlarmTargets(qint32 count) const;

    // Where the record lacks values, those given stay written (ListIndexError).
    void saveAlarmTarget(const QStringList &values, const QString &count, qint32 j) const;
    // The page's rows (row r at index r - 1) in one replacement: a row with a
    // target number goes to [Target r]; NumberOf is raised to the last such
    // row, never lowered. Only keys whose text differs from the record shown
    // or from the file are written, so the others keep their bytes.
    PageSave<AlarmTargetsReading> saveShownAlarmTargets(const QList<QStringList> &rows,
                                                        const AlarmTargetsReading &shown, ConflictCheck check,
                                                        const BeforeReplacing &beforeReplacing = {}) const;
    // Rows that no page showed: they overwrite what they differ from.
    void saveAlarmTargets(const QList<QStringList> &rows) const;
};
