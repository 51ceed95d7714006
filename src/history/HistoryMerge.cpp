// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryMerge.h"

QString HistoryMerge::fileKey(const HistoryEntry &entry) const
{
    if (entry.kind == HistoryEntry::Kind::Gap)
        return QString();
    auto found = folded.constFind(entry.file);
    if (found == folded.cend())
        found = folded.insert(entry.file, entry.file.toCaseFolded());
    return *found;
}

const QString &HistoryMerge::from(const HistoryEntry &entry) const
{
    return direction == Direction::OldestFirst ? entry.digestBefore : entry.digestAfter;
}

const QString &HistoryMerge::to(const HistoryEntry &entry) const
{
    return direction == Direction::OldestFirst ? entry.digestAfter : entry.digestBefore;
}

bool HistoryMerge::comesFirst(const HistoryEntry &one, qsizetype oneAt, const HistoryEntry &other,
                              qsizetype otherAt) const
{
    // Equal times: the file first in name order goes first, oldest first,
    // so that the newest-first order is the same one turned round.
    if (direction == Direction::OldestFirst)
        return one.time < other.time || (one.time == other.time && oneAt < otherAt);
    return one.time > other.time || (one.time == other.time && oneAt > otherAt);
}

qsizetype HistoryMerge::choose(const std::vector<const HistoryEntry *> &heads) const
{
    qsizetype best = -1;
    for (qsizetype at = 0; at < qsizetype(heads.size()); ++at)
        if (heads[size_t(at)] && (best < 0 || comesFirst(*heads[size_t(at)], at, *heads[size_t(best)], best)))
            best = at;
    // Where the state the chosen entry comes from is another file's next
    // entry's result, and no entry taken led to it, that one goes first.
    for (qsizetype step = 0; best >= 0 && step < qsizetype(heads.size()); ++step) {
        const HistoryEntry &chosen = *heads[size_t(best)];
        if (from(chosen).isEmpty() || chosen.kind == HistoryEntry::Kind::Gap)
            break;
        qsizetype earlier = -1;
        for (qsizetype at = 0; at < qsizetype(heads.size()) && earlier < 0; ++at) {
            const HistoryEntry *head = heads[size_t(at)];
            if (at != best && head && to(*head) == from(chosen) && fileKey(*head) == fileKey(chosen))
                earlier = at;
        }
        if (earlier < 0)
            break;
        const auto taken = recent.constFind(fileKey(chosen));
        if (taken != recent.cend() && taken->contains(from(chosen)))
            break;
        best = earlier;
    }
    return best;
}

void HistoryMerge::taken(const HistoryEntry &entry)
{
    const QString key = fileKey(entry);
    if (key.isEmpty() || to(entry).isEmpty())
        return;
    QList<QString> &hashes = recent[key];
    hashes << to(entry);
    if (hashes.size() > kRecent)
        hashes.removeFirst();
}
