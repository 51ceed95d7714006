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
    longTexts.clear();
    if (blocks.size() > 1)
        blocks.resize(1);
    used = blocks.empty() ? kBlock + 1 : 0;
}

char16_t *TextArena::newRoom(qsizetype size)
{
    if (size > kBlock)
        return longTexts.emplace_back(std::make_unique<char16_t[]>(size_t(size))).get();
    blocks.push_back(std::make_unique<char16_t[]>(size_t(kBlock)));
    used = size;
    return blocks.back().get();
}
