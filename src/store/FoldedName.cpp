// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/FoldedName.h"

#include "store/NameCharacters.h"
#include "store/TextEncoding.h"

#include <QString>

#include <utility>

namespace {

using NameCharacters::asciiLower;
using NameCharacters::isBlank;

QStringView withoutLeadingBlanks(QStringView name)
{
    while (!name.isEmpty() && isBlank(name.front().unicode()))
        name = name.sliced(1);
    return name;
}

} // namespace

FoldedName::FoldedName(QStringView name)
{
    name = withoutLeadingBlanks(name);
    while (!name.isEmpty() && isBlank(name.back().unicode()))
        name.chop(1);
    fold(name);
}

FoldedName FoldedName::start(QStringView name)
{
    FoldedName result;
    result.fold(withoutLeadingBlanks(name));
    return result;
}

void FoldedName::fold(QStringView name)
{
    if (name.size() > kShort) {
        setFolded(name.toString().toCaseFolded().toUtf8());
        return;
    }
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].unicode() >= 0x80) {
            setFolded(name.toString().toCaseFolded().toUtf8());
            return;
        }
        shortName[i] = asciiLower(char(name[i].unicode()));
    }
    shortSize = name.size();
}

FoldedName FoldedName::numbered(QStringView name, qint64 number)
{
    // Digits end the whole name: only the blanks before the name are dropped.
    const QStringView trimmedName = withoutLeadingBlanks(name);
    constexpr qsizetype kLongestNumber = 20; // "-9223372036854775808"
    const bool plain = trimmedName.size() + kLongestNumber <= kShort
        && TextEncoding::isAscii(trimmedName);
    if (!plain)
        return FoldedName(name.toString() + QString::number(number));
    FoldedName result;
    qsizetype size = 0;
    const auto append = [&](char c) { result.shortName[size++] = c; };
    for (const QChar c : trimmedName)
        append(asciiLower(char(c.unicode())));
    if (number < 0)
        append('-');
    // The magnitude of the least number fits unsigned.
    quint64 magnitude = number < 0 ? 0 - quint64(number) : quint64(number);
    char digits[kLongestNumber];
    qsizetype count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0)
        append(digits[--count]);
    result.shortSize = size;
    return result;
}

void FoldedName::setFolded(QByteArray bytes)
{
    folded = std::move(bytes);
    if (folded.isNull())
        folded = QByteArray(""); // empty, but not null: view() tells the two forms apart by it
}
