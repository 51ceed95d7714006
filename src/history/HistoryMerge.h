// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/EntryDigest.h"
#include "history/HistoryEntry.h"

#include <QHash>
#include <QString>

#include <array>
#include <vector>

// The order in which the history files' entries are merged, choosing among
// the entry each file has next (one position per file). By time, each file's
// entries in their own order; but within one configuration file an entry
// whose SHA-256 before is another's SHA-256 after comes after it whatever the
// consoles' clocks say. A few recent hashes of each configuration file tell
// whether an entry's earlier state was already taken.
class HistoryMerge {
public:
    enum class Direction { OldestFirst, NewestFirst };

    // What the merge orders an entry by, made once for each entry.
    struct Heading {
        qint64 time = 0; // its moment, in milliseconds since 1970 UTC
        bool gap = false;
        QString file; // the configuration file's name, its letter case folded; empty for a gap
        EntryDigest before, after;
    };

    // Configuration files' names with their letter case folded, each folded
    // once, up to a bound on the names kept.
    class FoldedNames {
    public:
        QString of(const QString &file);

    private:
        static constexpr qsizetype kMostNames = 100000;
        QHash<QString, QString> known;
    };

    explicit HistoryMerge(Direction direction = Direction::OldestFirst) : direction(direction) {}

    // The heading of an entry, its file's name folded through names (one per
    // thread that makes headings), or through the merge's own.
    static Heading headingOf(const HistoryEntry &entry, FoldedNames &names);
    Heading headingOf(const HistoryEntry &entry) { return headingOf(entry, folded); }

    // heads[i]: the next entry of file i, or nullptr where it has none left.
    // Files are given in name order. Returns the index of the entry to take
    // next, or -1 where none is left.
    qsizetype choose(const std::vector<const Heading *> &heads) const;
    // The entry chosen was taken.
    void taken(const Heading &entry);

private:
    static constexpr size_t kRecent = 16;
    // The last hashes a configuration file's entries led to, as a ring.
    struct Recent {
        std::array<EntryDigest, kRecent> hashes;
        size_t next = 0;
        bool holds(const EntryDigest &hash) const;
    };
    bool comesFirst(const Heading &one, qsizetype oneAt, const Heading &other, qsizetype otherAt) const;
    // The hash of the state an entry comes from in this direction, and the
    // one it leads to.
    const EntryDigest &from(const Heading &entry) const;
    const EntryDigest &to(const Heading &entry) const;

    Direction direction;
    FoldedNames folded;
    QHash<QString, Recent> recent; // per configuration file
};
