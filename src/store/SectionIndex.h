// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/NameHash.h"

#include <QByteArrayView>

#include <optional>
#include <vector>

// The first section of each name, found by the hash of its folded name: open
// addressing in one array, filled while a file is parsed. Unlike a hash of
// copied names, it allocates nothing per section. Sections are known by their
// number in the file; whether two names are the same is the caller's to say.
class SectionIndex {
public:
    // Sized for a file of that many bytes with sections of a few lines each,
    // as unit files have them; a file of more sections makes it grow.
    explicit SectionIndex(qsizetype fileSize);

    // The hash of a name as it is in the file: a plain ASCII name is hashed as
    // it is, another folded first by fold(raw).
    template <typename Fold>
    static size_t hashOf(QByteArrayView raw, Fold fold)
    {
        if (const std::optional<size_t> hash = NameHash::ofAscii(raw))
            return *hash;
        return NameHash::of(fold(raw));
    }

    // Fetches the slot that a name of the hash asks for ahead of add(), so
    // that it is in the cache by the time add() asks for it.
    void prefetch(size_t hash) const
    {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(&table[hash & (table.size() - 1)]);
#else
        Q_UNUSED(hash)
#endif
    }
    // Adds the section unless one of the same name is there, as sameName(other)
    // says of each section other of the same hash. True when it was added,
    // being the first of its name.
    template <typename SameName>
    bool add(size_t section, size_t hash, SameName sameName)
    {
        // At most three quarters full, where linear probing stays short.
        if ((section + 1) * 4 > table.size() * 3)
            grow();
        const size_t mask = table.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            Slot &taken = table[slot];
            if (taken.section == 0) {
                taken = Slot{section + 1, hash};
                return true;
            }
            if (taken.hash == hash && sameName(taken.section - 1))
                return false; // the first section of a name wins
        }
    }
    // The section of the hash for which matches(section) holds.
    template <typename Matches>
    std::optional<size_t> find(size_t hash, Matches matches) const
    {
        const size_t mask = table.size() - 1;
        for (size_t slot = hash & mask; table[slot].section != 0; slot = (slot + 1) & mask) {
            if (table[slot].hash == hash && matches(table[slot].section - 1))
                return table[slot].section - 1;
        }
        return std::nullopt;
    }

private:
    struct Slot {
        size_t section = 0; // 1 + its number, or 0 for a free slot
        size_t hash = 0;
    };

    void grow();

    std::vector<Slot> table;
};
