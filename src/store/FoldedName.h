// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/NameHash.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// A section or key name in the form in which names compare: blanks around it
// dropped, letter case folded, with its NameHash. Every read looks up
// a section and a key by name, so short ASCII names, nearly all of them, are
// folded on the stack; a name made once can serve many lookups.
class FoldedName {
public:
    explicit FoldedName(QStringView name);
    // The name followed by the number in decimal, as name + QString::number(number)
    // would be folded; a plain ASCII name is not copied into a string for it,
    // which matters where every device section is looked up.
    static FoldedName numbered(QStringView name, qint64 number);
    // The name as the start of longer names (a device's name, which its
    // sections' names continue): only the blanks before it are dropped, as
    // the blanks after it are inside those names.
    static FoldedName start(QStringView name);

    QByteArrayView view() const
    {
        return folded.isNull() ? QByteArrayView(shortName, shortSize) : QByteArrayView(folded);
    }
    // Taken when first asked for: a name found without the index needs none.
    size_t hash() const
    {
        if (!hashed) {
            nameHash = NameHash::of(view());
            hashed = true;
        }
        return nameHash;
    }

private:
    static constexpr qsizetype kShort = 64;

    FoldedName() = default;
    void fold(QStringView trimmedName);
    void setFolded(QByteArray bytes);

    char shortName[kShort];
    qsizetype shortSize = 0;
    QByteArray folded;
    mutable size_t nameHash = 0;
    mutable bool hashed = false;
};
