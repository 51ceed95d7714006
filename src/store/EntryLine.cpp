// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/EntryLine.h"

#include "store/NameCharacters.h"

#include <cstring>

std::optional<EntryLine> EntryLine::of(QByteArrayView data, const LineCursor::Line &line)
{
    const char *bytes = data.data();
    const void *equals = std::memchr(bytes + line.begin, '=', size_t(line.contentEnd - line.begin));
    if (!equals)
        return std::nullopt;
    const qsizetype at = static_cast<const char *>(equals) - bytes;
    const auto [keyBegin, keyEnd] = NameCharacters::trimmed(bytes, line.begin, at);
    const auto [valueBegin, valueEnd] = NameCharacters::trimmed(bytes, at + 1, line.contentEnd);
    return EntryLine{keyBegin, keyEnd, valueBegin, valueEnd};
}
