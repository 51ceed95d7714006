// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryEntry.h"

#include <QHash>
#include <QString>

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

    explicit HistoryMerge(Direction direction = Direction::OldestFirst) : direction(direction) {}

    // heads[i]: the next entry of file i, or nullptr where it has none left.
    // Files are given in name order. Returns the index of the entry to take
    // next, or -1 where none is left.
    qsizetype choose(const std::vector<const HistoryEntry *> &heads) const;
    // The entry chosen was taken.
    void taken(const HistoryEntry &entry);

private:
    static constexpr qsizetype kRecent = 16;
    bool comesFirst(const HistoryEntry &one, qsizetype oneAt, const HistoryEntry &other, qsizetype otherAt) const;
    // The hash of the state an entry comes from in this direction, and the
    // one it leads to.
    const QString &from(const HistoryEntry &entry) const;
    const QString &to(const HistoryEntry &entry) const;
    // The configuration file's name folded, taken from a cache: a merge asks
    // for it twice per entry.
    QString fileKey(const HistoryEntry &entry) const;

    Direction direction;
    mutable QHash<QString, QString> folded;
    QHash<QString, QList<QString>> recent; // per configuration file, newest last
};
