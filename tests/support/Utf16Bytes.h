// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a UTF-16 file holding the text, its byte-order mark first, laid
// out unit by unit as a Windows editor saves "Unicode" (little-endian) and
// "Unicode big endian" files. Lone surrogates go in as they are.
enum class Utf16Order { LittleEndian, BigEndian };

inline QByteArray utf16Bytes(Utf16Order order, const QString &text)
{
    QByteArray bytes;
    for (const QChar c : QChar(0xFEFF) + text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        if (order == Utf16Order::LittleEndian)
            bytes.append(low).append(high);
        else
            bytes.append(high).append(low);
    }
    return bytes;
}

inline QByteArray utf16le(const QString &text)
{
    return utf16Bytes(Utf16Order::LittleEndian, text);
}

inline QByteArray utf16be(const QString &text)
{
    return utf16Bytes(Utf16Order::BigEndian, text);
}
