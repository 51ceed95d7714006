// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/TextArena.h"

#include <algorithm>

QStringView TextArena::widened(QByteArrayView bytes)
{
    char16_t *to = room(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        to[i] = static_cast<unsigned char>(bytes[i]);
    return QStringView(to, bytes.size());
}

QStringView TextArena::copied(QStringView text)
{
    char16_t *to = room(text.size());
    std::copy(text.utf16(), text.utf16() + text.size(), to);
    return QStringView(to, text.size());
}

void TextArena::clear()
{
    if (blocks.size() > 1)
        blocks.resize(1);
    used = 0;
    if (blocks.empty())
        used = kBlock + 1;
}

char16_t *TextArena::newRoom(qsizetype size)
{
    if (size > kBlock) {
        // A text too long for a block gets one of its own, ahead of the last,
        // so that the last block's room stays in use.
        blocks.insert(blocks.end() - (blocks.empty() ? 0 : 1), std::make_unique<char16_t[]>(size_t(size)));
        return blocks[blocks.size() - (blocks.size() == 1 ? 1 : 2)].get();
    }
    if (used + size > kBlock) {
        blocks.push_back(std::make_unique<char16_t[]>(size_t(kBlock)));
        used = 0;
    }
    char16_t *at = blocks.back().get() + used;
    used += size;
    return at;
}
