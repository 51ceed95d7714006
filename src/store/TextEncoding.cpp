// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/TextEncoding.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

// Windows-1252 bytes 0x80..0x9F; the unassigned ones map to the C1 control of
// the same value so that every byte survives a round trip.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::optional<char> windows1252Byte(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return char(unit);
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit)
            return char(0x80 + i);
    }
    return std::nullopt;
}

// Such a character has no UTF-8 form, nor a form that a UTF-16 reader takes.
bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

constexpr qsizetype kUtf16MarkSize = 2;

} // namespace

TextEncoding TextEncoding::detect(QByteArrayView bytes)
{
    return TextEncoding(bytes.isValidUtf8() ? Kind::Utf8 : Kind::Windows1252);
}

std::optional<TextEncoding> TextEncoding::ofUtf16Mark(QByteArrayView fileBytes)
{
    if (fileBytes.startsWith("\xFF\xFE"))
        return TextEncoding(Kind::Utf16LE);
    if (fileBytes.startsWith("\xFE\xFF"))
        return TextEncoding(Kind::Utf16BE);
    return std::nullopt;
}

QString TextEncoding::decode(QByteArrayView bytes) const
{
    if (encodingKind != Kind::Windows1252)
        return QString::fromUtf8(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = (byte >= 0x80 && byte < 0xA0) ? QChar(kHighControls[byte - 0x80]) : QChar(byte);
    }
    return text;
}

bool TextEncoding::isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

std::optional<QByteArray> TextEncoding::encode(QStringView text) const
{
    if (encodingKind != Kind::Windows1252) {
        // Qt would write a replacement character for a lone surrogate.
        if (hasLoneSurrogate(text))
            return std::nullopt;
        return text.toUtf8();
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const auto byte = windows1252Byte(c.unicode());
        if (!byte)
            return std::nullopt;
        bytes.append(*byte);
    }
    return bytes;
}

std::optional<QByteArray> TextEncoding::parsedForm(QByteArrayView fileBytes) const
{
    const QByteArrayView body = fileBytes.sliced(kUtf16MarkSize);
    if (body.size() % 2 != 0)
        return std::nullopt;
    QString text(body.size() / 2, Qt::Uninitialized);
    if (encodingKind == Kind::Utf16LE)
        qFromLittleEndian<char16_t>(body.data(), text.size(), text.data());
    else
        qFromBigEndian<char16_t>(body.data(), text.size(), text.data());
    if (hasLoneSurrogate(text))
        return std::nullopt;
    return text.toUtf8();
}

QString TextEncoding::everyCharacterOf(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(utf8);
}

QByteArray TextEncoding::fileForm(QByteArrayView parsed) const
{
    // A mark the text itself starts with is a character of it, kept.
    const QString text = everyCharacterOf(parsed);
    QByteArray bytes(kUtf16MarkSize + 2 * text.size(), Qt::Uninitialized);
    if (encodingKind == Kind::Utf16LE) {
        qToLittleEndian<char16_t>(u'\uFEFF', bytes.data());
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data() + kUtf16MarkSize);
    } else {
        qToBigEndian<char16_t>(u'\uFEFF', bytes.data());
        qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data() + kUtf16MarkSize);
    }
    return bytes;
}
