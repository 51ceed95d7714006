// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

#include <array>
#include <string>
#include <string_view>

// A hash as an entry names a file's state, compared byte for byte in UTF-8.
// The 64 hex digits of a SHA-256 are held in place, so that the merge of a
// long history makes no block of memory for each; any longer text beside.
class EntryDigest {
public:
    EntryDigest() = default;
    explicit EntryDigest(std::string_view utf8);
    explicit EntryDigest(const QString &text);

    bool isEmpty() const { return size == 0 && longer.empty(); }
    bool operator==(const EntryDigest &other) const = default;

private:
    static constexpr size_t kInPlace = 64;
    std::array<char, kInPlace> inPlace{};
    unsigned char size = 0; // of the text in place
    std::string longer;     // a text longer than kInPlace, where inPlace stays empty
};
