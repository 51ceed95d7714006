// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryEntry.h"

#include <QByteArrayView>

#include <memory>
#include <optional>

// Reads the fields of a history line that listings and merges look at, with
// simdjson, which reads these lines far faster than Qt's JSON classes (the
// README has the figures). The whole entry, with the state a page showed,
// is still HistoryEntry::fromJsonLine's; each field is read exactly as there.
// A line is an entry only where it is JSON to the letter (Qt's reading would
// also take a control character raw in a string), and the readers ask this
// parser first. One parser per thread: it keeps its buffers from line to line.
class EntryLineParser {
public:
    enum class Fields {
        Merging,     // kind, time, file, unit, device and hashes: what merging and filtering need
        Heading,     // the entry without its changes, sections and state
        WithChanges, // and its changes and sections too, as a list shows them
        WithState,   // what merging needs, and the state the page showed: what OutsideChanges keeps
    };

    EntryLineParser();
    ~EntryLineParser();
    EntryLineParser(const EntryLineParser &) = delete;
    EntryLineParser &operator=(const EntryLineParser &) = delete;

    // Nothing for a line that is no entry.
    std::optional<HistoryEntry> parse(QByteArrayView line, Fields fields);

private:
    struct Parser;
    std::unique_ptr<Parser> parser;
};
