// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryMerge.h"

namespace {

// Hashes of different states mostly differ in their first digit, which is
// told before the whole texts are compared.
bool sameHash(const QString &one, const QString &other)
{
    return one.size() == other.size() && (one.isEmpty() || one.front() == other.front()) && one == other;
}

} // namespace

qsizetype HistoryMerge::fileOf(const HistoryEntry &entry) const
{
    static const QString none;
    const QString &name = entry.kind == HistoryEntry::Kind::Gap ? none : entry.file;
    if (const auto found = byName.constFind(name); found != byName.cend())
        return *found;
    const QString folded = name.toCaseFolded();
    qsizetype at = byFolded.value(folded, -1);
    if (at < 0) {
        at = qsizetype(recent.size());
        recent.emplace_back();
        byFolded.insert(folded, at);
    }
    if (folded.isEmpty())
        emptyName = at;
    byName.insert(name, at);
    return at;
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
            if (at != best && head && sameHash(to(*head), from(chosen)) && fileOf(*head) == fileOf(chosen))
                earlier = at;
        }
        if (earlier < 0)
            break;
        if (recent[size_t(fileOf(chosen))].contains(from(chosen)))
            break;
        best = earlier;
    }
    return best;
}

void HistoryMerge::taken(const HistoryEntry &entry)
{
    if (to(entry).isEmpty())
        return;
    const qsizetype file = fileOf(entry);
    if (file == emptyName)
        return;
    QList<QString> &hashes = recent[size_t(file)];
    hashes << to(entry);
    if (hashes.size() > kRecent)
        hashes.removeFirst();
}
