// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/NativeFileName.h"

#include "store/TextEncoding.h"

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isEscapedByte(QChar c)
{
    return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF;
}

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the start of bytes, or 0.
qsizetype validSequenceLength(QByteArrayView bytes)
{
    const uchar lead = uchar(bytes[0]);
    qsizetype length = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || bytes.size() < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i)
        if (!isContinuation(uchar(bytes[i])))
            return 0;
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    const uchar second = uchar(bytes[1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90)
        || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

} // namespace

QString NativeFileName::decode(QByteArrayView bytes)
{
    // A mark at the start of a name, or of one of its sequences, is part of it.
    if (bytes.isValidUtf8())
        return TextEncoding::everyCharacterOf(bytes);
    QString name;
    name.reserve(bytes.size());
    while (!bytes.isEmpty()) {
        const qsizetype length = validSequenceLength(bytes);
        if (length == 0) {
            name += QChar(char16_t(kEscapeBase + uchar(bytes[0])));
            bytes = bytes.sliced(1);
            continue;
        }
        name += TextEncoding::everyCharacterOf(bytes.first(length));
        bytes = bytes.sliced(length);
    }
    return name;
}

QByteArray NativeFileName::encode(QStringView name)
{
    QByteArray bytes;
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isEscapedByte(name[i]))
            continue;
        bytes += name.sliced(plainFrom, i - plainFrom).toUtf8();
        bytes += char(name[i].unicode() - kEscapeBase);
        plainFrom = i + 1;
    }
    if (plainFrom == 0)
        return name.toUtf8();
    return bytes + name.sliced(plainFrom).toUtf8();
}

QString NativeFileName::forDisplay(QStringView name)
{
    const TextEncoding windows1252(TextEncoding::Kind::Windows1252);
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        if (isEscapedByte(c)) {
            const char byte = char(c.unicode() - kEscapeBase);
            shown += windows1252.decode(QByteArrayView(&byte, 1));
        } else {
            shown += c;
        }
    }
    return shown;
}
