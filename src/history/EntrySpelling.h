// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

struct HistoryEntry;

// One spelling for each key and section name in the entries the history
// writes, the one the configuration layout gives (TargetName, Endtime,
// [HallTemperatureLimits0], [Target1]), whatever letter case the file or the
// store's reading used: the files hold several ("targetname" is read,
// "TargetName" written; "endtime" is written), and names match without
// regard to letter case, so each spelling names one key. Scripts that filter
// entries by key then find every entry of it. Keys and sections the layout
// does not know keep the file's spelling. Entries already written are read
// as they are.
class EntrySpelling {
public:
    static QString key(const QString &key);
    // deviceName: the device whose alarm limit sections the entry is about
    // (its spelling wins for them), or none.
    static QString section(const QString &section, const QString &deviceName);
    // Every key and section of the entry's changes and sections. The state
    // stays as the page showed it: its digest tells recorded states apart.
    static void apply(HistoryEntry &entry);
};
