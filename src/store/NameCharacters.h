// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QtGlobal>

#include <utility>

// The characters by which section and key names compare, the same for names
// read from a file and names looked up: blanks around a name do not count,
// nor does the case of ASCII letters.
namespace NameCharacters {

constexpr bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

constexpr char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// The [begin, end) range of data without the blanks around it.
inline std::pair<qsizetype, qsizetype> trimmed(const char *data, qsizetype begin, qsizetype end)
{
    while (begin < end && isBlank(data[begin]))
        ++begin;
    while (end > begin && isBlank(data[end - 1]))
        --end;
    return {begin, end};
}

} // namespace NameCharacters
