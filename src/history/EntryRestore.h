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
// record count goes back to the old AlarmModes; records beyond those the
// page showed are read from the file, so that their keys keep their values.
// Alarm targets keep their count, which a save never lowers.
class EntryRestore {
public:
    struct DevicePage {
        QString interval;
        QList<QStringList> limitRows; // alarm limit records, fields in the store's order
    };
    // unitBytes: the unit file as it is now.
    static DevicePage devicePage(const HistoryEntry &entry, const ShownDevice &shown,
                                 const QByteArray &unitBytes);
    // The target page's rows, fields in the store's order.
    static QList<QStringList> targetRows(const HistoryEntry &entry, const AlarmTargetsReading &shown);
};
