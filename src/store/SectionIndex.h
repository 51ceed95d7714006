#pragma once

#include "store/FoldedName.h"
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
    static quint32 hashOf(QByteArrayView raw, Fold fold)
    {
        if (const std::optional<size_t> hash = NameHash::ofAscii(raw))
            return quint32(*hash);
        return quint32(NameHash::of(fold(raw)));
    }
    static quint32 hashOf(const FoldedName &name) { return quint32(name.hash()); }

    // Fetches the slot that a name of the hash asks for ahead of add().
    void prefetch(quint32 hash) const;
    // Adds the section unless one of the same name is there, as sameName(other)
    // says of each section other of the same hash. True when it was added,
    // being the first of its name.
    template <typename SameName>
    bool add(quint32 section, quint32 hash, SameName sameName)
    {
        // At most three quarters full, where linear probing stays short.
        if ((size_t(section) + 1) * 4 > table.size() * 3)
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
    std::optional<quint32> find(quint32 hash, Matches matches) const
    {
        const size_t mask = table.size() - 1;
        for (size_t slot = hash & mask; table[slot].section != 0; slot = (slot + 1) & mask) {
            if (table[slot].hash == hash && matches(table[slot].section - 1))
                return table[slot].section - 1;
        }
        return std::nullopt;
    }

private:
    // Half the size of a pointer-wide pair: more table stay in the cache. A
    // section takes at least three bytes, so 32 bits number the sections of
    // any file that fits in memory.
    struct Slot {
        quint32 section = 0; // 1 + its number, or 0 for a free slot
        quint32 hash = 0;    // the low bits of its folded name's hash
    };

    void grow();

    std::vector<Slot> table;
};
