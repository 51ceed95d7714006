// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryReader.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The merged history as the command line prints it, and the check of every
// file's chain.
class HistoryReport {
public:
    struct Filter {
        QString unit;
        QString device;
        std::optional<QDateTime> since;
    };
    enum class Format { Text, Json };

    // The entries that pass the filter, oldest first: one block of text per
    // entry, or one JSON line per entry as the files hold it.
    static QString listing(const QList<HistoryReader::ReadEntry> &entries, const Filter &filter, Format format);
    // One line per break and per torn line; empty where every chain is whole.
    static QString verification(const HistoryReader &reader);
    // A date (2026-12-15, from the start of that day in local time) or a
    // date and time (2026-12-15T08:30, seconds optional), with an offset
    // (Z, +02:00) or, without one, in local time.
    static std::optional<QDateTime> parseSince(const QString &text);
};
