// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryMerge.h"

#include <algorithm>

// Picks, entry by entry, which history file a merge takes from next. Each entry is reduced to a
// heading; choose() takes the best front heading by time, then steps back along matching hashes
// within one configuration file. The caller hands the picked heading to taken(), whose remembered
// hashes the next choose() consults, so the two calls must alternate. from() and to() swap the two
// hashes with the direction, which lets the same walk serve both orders.
QString HistoryMerge::FoldedNames::of(const QString &file)
{
    if (const auto found = known.constFind(file); found != known.cend())
        return *found;
    const QString folded = file.toCaseFolded();
    if (known.size() < kMostNames)
        known.insert(file, folded);
    return folded;
}

HistoryMerge::Heading HistoryMerge::headingOf(const HistoryEntry &entry, FoldedNames &names)
{
    Heading heading;
    heading.time = entry.time.toMSecsSinceEpoch();
    heading.gap = entry.kind == HistoryEntry::Kind::Gap;
    if (!heading.gap)
        heading.file = names.of(entry.file);
    heading.before = EntryDigest(entry.digestBefore);
    heading.after = EntryDigest(entry.digestAfter);
    return heading;
}

bool HistoryMerge::Recent::holds(const EntryDigest &hash) const
{
    return std::find(hashes.cbegin(), hashes.cend(), hash) != hashes.cend();
}

const EntryDigest &HistoryMerge::from(const Heading &entry) const
{
    return direction == Direction::OldestFirst ? entry.before : entry.after;
}

const EntryDigest &HistoryMerge::to(const Heading &entry) const
{
    return direction == Direction::OldestFirst ? entry.after : entry.before;
}

bool HistoryMerge::comesFirst(const Heading &one, qsizetype oneAt, const Heading &other, qsizetype otherAt) const
{
    // Equal times: the file first in name order goes first, oldest first,
    // so that the newest-first order is the same one turned round.
    if (direction == Direction::OldestFirst)
        return one.time < other.time || (one.time == other.time && oneAt < otherAt);
    return one.time > other.time || (one.time == other.time && oneAt > otherAt);
}

qsizetype HistoryMerge::choose(const std::vector<const Heading *> &heads) const
{
    qsizetype best = -1;
    for (qsizetype at = 0; at < qsizetype(heads.size()); ++at)
        if (heads[size_t(at)] && (best < 0 || comesFirst(*heads[size_t(at)], at, *heads[size_t(best)], best)))
            best = at;
    // Where the state the chosen entry comes from is another file's next
    // entry's result, and no entry taken led to it, that one goes first.
    for (qsizetype step = 0; best >= 0 && step < qsizetype(heads.size()); ++step) {
        // One step per file at most, so hashes that lead round in a circle cannot keep the walk
        // going.
        const Heading &chosen = *heads[size_t(best)];
        if (from(chosen).isEmpty() || chosen.gap)
            break;
        qsizetype earlier = -1;
        for (qsizetype at = 0; at < qsizetype(heads.size()) && earlier < 0; ++at) {
            const Heading *head = heads[size_t(at)];
            // The file name must match too, since equal content in two configuration files has
            // equal hashes.
            if (at != best && head && to(*head) == from(chosen) && head->file == chosen.file)
                earlier = at;
        }
        if (earlier < 0)
            break;
        const auto taken = recent.constFind(chosen.file);
        // With A to B taken and B to C and C to B waiting, B is already reached, so the later
        // return to B is not pulled ahead of B to C.
        if (taken != recent.cend() && taken->holds(from(chosen)))
            break;
        best = earlier;
    }
    return best;
}

void HistoryMerge::taken(const Heading &entry)
{
    if (entry.file.isEmpty() || to(entry).isEmpty())
        return;
    Recent &hashes = recent[entry.file];
    // The seventeenth hash overwrites the first, after which that state counts as not taken.
    hashes.hashes[hashes.next] = to(entry);
    hashes.next = (hashes.next + 1) % kRecent;
}
