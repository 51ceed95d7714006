// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArrayView>
#include <QHashFunctions>
#include <QtEndian>

#include <optional>

// The hash by which sections are indexed and looked up: over a name's folded
// form, eight bytes at a time, seeded so that crafted names cannot collide on
// purpose. Inline, as parsing takes one per section.
class NameHash {
public:
    static size_t of(QByteArrayView folded)
    {
        quint64 value = start(folded.size());
        for (qsizetype at = 0; at < folded.size(); at += 8)
            value = add(value, wordAt(folded, at));
        return finish(value);
    }

    // The hash of a name's folded form, taken from the name as it is when it
    // is plain ASCII (its letters made small eight at a time); nothing for
    // any other name.
    static std::optional<size_t> ofAscii(QByteArrayView name)
    {
        quint64 value = start(name.size());
        for (qsizetype at = 0; at < name.size(); at += 8) {
            const quint64 word = wordAt(name, at);
            if (word & kHighBits)
                return std::nullopt;
            value = add(value, asciiLower(word));
        }
        return finish(value);
    }

private:
    static constexpr quint64 kHighBits = 0x8080808080808080ULL;
    static constexpr quint64 kMultiplier = 0x9E3779B97F4A7C15ULL;

    static quint64 start(qsizetype size)
    {
        // Taken once: every index and lookup of the process hash alike.
        static const quint64 seed = quint64(qGlobalQHashSeed());
        return seed ^ (quint64(size) * kMultiplier);
    }
    static quint64 add(quint64 value, quint64 word)
    {
        value = (value ^ word) * kMultiplier;
        return value ^ (value >> 32);
    }
    // The low bits pick a table slot: the high bits are mixed into them.
    static size_t finish(quint64 value)
    {
        const quint64 mixed = (value ^ (value >> 29)) * 0xBF58476D1CE4E5B9ULL;
        return size_t(mixed ^ (mixed >> 32));
    }

    // The eight bytes from at in little-endian order, those past the end taken
    // as zero. A whole word is one load; the few bytes of a last part are
    // gathered one by one, which costs less than copying them.
    static quint64 wordAt(QByteArrayView bytes, qsizetype at)
    {
        const char *data = bytes.data() + at;
        const qsizetype count = bytes.size() - at;
        if (count >= 8)
            return qFromLittleEndian<quint64>(data);
        quint64 word = 0;
        for (qsizetype i = 0; i < count; ++i)
            word |= quint64(static_cast<unsigned char>(data[i])) << (8 * i);
        return word;
    }

    // Eight ASCII bytes with their capital letters made small at once: a
    // byte's high bit is set by adding 0x3F when it is at least "A", and by
    // adding 0x25 when it is past "Z".
    static quint64 asciiLower(quint64 word)
    {
        const quint64 capitals = ((word + 0x3F3F3F3F3F3F3F3FULL) ^ (word + 0x2525252525252525ULL)) & kHighBits;
        return word | (capitals >> 2);
    }
};
