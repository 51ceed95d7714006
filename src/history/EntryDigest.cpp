// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/EntryDigest.h"

#include <algorithm>

EntryDigest::EntryDigest(std::string_view utf8)
{
    if (utf8.size() > kInPlace) {
        longer = utf8;
        return;
    }
    std::copy(utf8.begin(), utf8.end(), inPlace.begin());
    size = static_cast<unsigned char>(utf8.size());
}

EntryDigest::EntryDigest(const QString &text)
{
    // Hex digits, as a console writes them, are their own UTF-8.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii || size_t(text.size()) > kInPlace) {
        const std::string utf8 = text.toUtf8().toStdString();
        *this = EntryDigest(std::string_view(utf8));
        return;
    }
    std::transform(text.cbegin(), text.cend(), inPlace.begin(), [](QChar c) { return char(c.unicode()); });
    size = static_cast<unsigned char>(text.size());
}
