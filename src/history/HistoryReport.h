// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The merged history as the command line prints it, and the check of every
// file's chain. Both stream: each entry is printed as it is read, in memory
// that does not grow with their number. Text from the files reaches the
// output with its control characters escaped (PrintableText).
class HistoryReport {
public:
    struct Filter {
        QString unit;
        QString device;
        std::optional<QDateTime> since;
    };
    enum class Format { Text, Json };
    using Output = std::function<void(const QByteArray &)>;
    using Entry = std::function<void(const HistoryReader::ReadEntry &)>;

    // The merged entries of the history folder that pass the filter, oldest
    // first, each handed on as it is read; each file that is not read and
    // each torn line to notice. Heading reads no changes, sections or state.
    static void forEachEntry(const QString &folder, const Filter &filter, HistoryReader::Detail detail,
                             const Entry &entry, const HistoryReader::Notice &notice = {});

    // Prints those entries: one block of text per entry, or each entry's line
    // as its file holds it. Returns the number printed.
    static qint64 list(const QString &folder, const Filter &filter, Format format, const Output &out,
                       const HistoryReader::Notice &notice = {});

    // Checks every file's chain, printing one line per break, torn line and
    // file not read, and then "N entries; every chain is whole." where there
    // was none. Returns whether every chain is whole.
    static bool verify(const QString &folder, const Output &out);

    static bool passes(const HistoryEntry &entry, const Filter &filter);
    // One entry as the text listing shows it, with its line end.
    static QString textBlock(const HistoryEntry &entry);
    // "FILE: what", the file's name escaped.
    static QString problemLine(const HistoryReader::Problem &problem);

    // A date (2026-12-15, from the start of that day in local time) or a
    // date and time (2026-12-15T08:30, seconds optional), with an offset
    // (Z, +02:00) or, without one, in local time.
    static std::optional<QDateTime> parseSince(const QString &text);
};
