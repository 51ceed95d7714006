// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryEntry.h"
#include "store/AlarmUnitFiles.h"
#include "store/UnitFile.h"

// The values a page shows for "Show these values": what it shows now, with
// every key that the entry changed put back to its old text. The blanks
// around a value are left out: a save writes between them, and the console's
// saves never change them, so the line gets its old bytes back. A device's
// record count goes back to the old AlarmModes. Records beyond those the
// page shows (another program may have lowered the count since) are read
// from the file, where it still holds their sections, else taken from the
// state the entry recorded, so that a row comes back whole: its keys keep
// their values, and a target row its number, so that "Save" writes it as a
// counted record. Alarm targets keep their count, which a save never lowers.
class EntryRestore {
public:
    struct DevicePage {
        QString interval;
        QList<QStringList> limitRows; // alarm limit records, fields in the store's order
    };
    // unitBytes: the unit file as it is now.
    static DevicePage devicePage(const HistoryEntry &entry, const ShownDevice &shown,
                                 const QByteArray &unitBytes);

    struct TargetPage {
        QList<QStringList> rows; // fields in the store's order
        // Rows (from 1) whose values before the change had no target number,
        // so that "Save" could not write them: they keep what the page
        // shows of them now.
        QList<qsizetype> rowsWithoutNumber;
    };
    // targetBytes: the alarm target file as it is now.
    static TargetPage targetPage(const HistoryEntry &entry, const AlarmTargetsReading &shown,
                                 const QByteArray &targetBytes);
};
