// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The character set of one configuration file, decided from its bytes: a file
// that starts with a UTF-16 byte-order mark is UTF-16 of that byte order; else
// valid UTF-8 is read as UTF-8, anything else as Windows-1252. The Windows-1252
// mapping is lossless (its five unassigned bytes map to the C1 controls of the
// same number), so text that is read and written back keeps its bytes.
// A UTF-16 file is parsed in its UTF-8 form, which holds the same characters:
// decode and encode work on that form, parsedForm and fileForm convert
// between it and the file's bytes.
class TextEncoding {
public:
    enum class Kind { Utf8, Windows1252, Utf16LE, Utf16BE };

    explicit TextEncoding(Kind kind) : encodingKind(kind) {}
    // The encoding of a file's bytes that follow no UTF-16 mark.
    static TextEncoding detect(QByteArrayView bytes);
    // UTF-16 of the byte order that the file's first two bytes mark, if they do.
    static std::optional<TextEncoding> ofUtf16Mark(QByteArrayView fileBytes);
    // ASCII text is written alike in every encoding here (UTF-16 in its parsed form).
    static bool isAscii(QStringView text);
    // UTF-8 bytes as the characters they hold, a byte-order mark at their
    // start included: QString::fromUtf8 drops one, where a name or a text
    // that is carried on must keep it.
    static QString everyCharacterOf(QByteArrayView utf8);

    Kind kind() const { return encodingKind; }
    bool isUtf16() const { return encodingKind == Kind::Utf16LE || encodingKind == Kind::Utf16BE; }
    QString decode(QByteArrayView bytes) const;
    // Empty when the text holds a character that this encoding cannot hold.
    std::optional<QByteArray> encode(QStringView text) const;

    // For UTF-16: the UTF-8 form of a file's text after its mark; nothing
    // where the bytes are no UTF-16 (an odd number of them, or a surrogate
    // without its other half).
    std::optional<QByteArray> parsedForm(QByteArrayView fileBytes) const;
    // For UTF-16: the file's bytes, the mark first, of valid UTF-8 text.
    QByteArray fileForm(QByteArrayView parsed) const;

private:
    Kind encodingKind;
};
