// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/ValueDigest.h"

void ValueDigest::add(QStringView text)
{
    // Each text with its length first, so that "ab" + "c" and "a" + "bc" differ.
    const qint64 length = text.size();
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(&length), sizeof length));
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(text.data()), text.size() * qsizetype(sizeof(QChar))));
}

void ValueDigest::add(const QStringList &texts)
{
    add(QString::number(texts.size()));
    for (const QString &text : texts)
        add(text);
}
