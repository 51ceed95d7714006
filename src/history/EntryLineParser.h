// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryEntry.h"
#include "history/HistoryMerge.h"

#include <QByteArrayView>

#include <memory>
#include <optional>

// Reads the fields of a history line that a reading needs, with simdjson,
// which reads these lines far faster than Qt's JSON classes (the README has
// the figures); each field is read exactly as HistoryEntry::fromJsonLine
// reads it. A line is an entry only where it is JSON to the letter (Qt's
// reading would also take a control character raw in a string), and the
// readers ask this parser alone. One parser per thread: it keeps its
// buffers from line to line.
class EntryLineParser {
public:
    enum class Fields {
        // Kind, time, file, unit, device and hashes: what merging and
        // filtering need. The time is its moment, in UTC.
        Merging,
        Heading,     // the entry without its changes, sections and state
        WithChanges, // and its changes and sections too, as a list shows them
        WithState,   // what merging needs, and the state the page showed: what OutsideChanges keeps
        Whole,       // every field
        // The heading, the device record the page showed, and the changes of
        // AlarmModes alone: what tells the limit rows that a save removed.
        CountChanges,
    };

    EntryLineParser();
    ~EntryLineParser();
    EntryLineParser(const EntryLineParser &) = delete;
    EntryLineParser &operator=(const EntryLineParser &) = delete;

    // Nothing for a line that is no entry.
    std::optional<HistoryEntry> parse(QByteArrayView line, Fields fields);
    // The same into an entry made empty, which is left as it is where the line
    // is no entry: a reader that keeps its entries in place moves none.
    bool parse(QByteArrayView line, Fields fields, HistoryEntry &entry);
    // The kind, sequence number and time (its moment) into the entry, and
    // what the merge orders it by into the heading, made from the line's
    // bytes: its file's name, unit, device and hashes are not decoded into
    // the entry.
    bool parseOrdering(QByteArrayView line, HistoryEntry &entry, HistoryMerge::Heading &heading);

private:
    bool read(QByteArrayView line, Fields fields, HistoryEntry &entry, HistoryMerge::Heading *heading);

    struct Parser;
    std::unique_ptr<Parser> parser;
};
