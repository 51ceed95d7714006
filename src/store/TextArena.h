// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

// Holds the characters of many short texts in a few large blocks, so that a
// reader of every value of a file makes no string for each. A text stays
// where it was put until the arena is cleared: blocks never move.
class TextArena {
public:
    // Latin-1 bytes (ASCII, as the caller knows) as characters.
    QStringView widened(QByteArrayView bytes);
    QStringView copied(QStringView text);
    // Forgets every text; the first block is kept for the next ones.
    void clear();

private:
    static constexpr qsizetype kBlock = 32 * 1024;

    char16_t *room(qsizetype size)
    {
        if (used + size <= kBlock) {
            char16_t *at = blocks.back().get() + used;
            used += size;
            return at;
        }
        return newRoom(size);
    }
    char16_t *newRoom(qsizetype size);

    std::vector<std::unique_ptr<char16_t[]>> blocks;
    qsizetype used = kBlock + 1; // of the last block; past the end where there is none
    std::vector<std::unique_ptr<char16_t[]>> longTexts; // each too long for a block
};
