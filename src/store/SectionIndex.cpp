// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/SectionIndex.h"

SectionIndex::SectionIndex(qsizetype fileSize)
{
    size_t slotCount = 16;
    while (slotCount < size_t(fileSize / 64))
        slotCount *= 2;
    table.assign(slotCount, Slot{});
}

void SectionIndex::grow()
{
    std::vector<Slot> old(table.size() * 2);
    old.swap(table);
    const size_t mask = table.size() - 1;
    // Every name is in it once, so the order in which they go back
    // into it does not matter.
    for (const Slot &taken : old) {
        if (taken.section == 0)
            continue;
        size_t slot = taken.hash & mask;
        while (table[slot].section != 0)
            slot = (slot + 1) & mask;
        table[slot] = taken;
    }
}
