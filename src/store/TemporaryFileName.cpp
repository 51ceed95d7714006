// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/TemporaryFileName.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

constexpr qsizetype kRandomLength = 6;
constexpr QLatin1StringView kRandomCharacters{"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"};

} // namespace

QString TemporaryFileName::random()
{
    QString name = kPrefix;
    for (qsizetype i = 0; i < kRandomLength; ++i)
        name += kRandomCharacters.at(QRandomGenerator::global()->bounded(int(kRandomCharacters.size())));
    return name;
}

QString TemporaryFileName::keptCopy(const QString &fileName, int attempt)
{
    return kKeptPrefix + fileName + (attempt == 0 ? QString() : u'.' + QString::number(attempt + 1));
}

bool TemporaryFileName::isTemporary(const QString &name)
{
    return isWriteFile(name) || (name.startsWith(kKeptPrefix) && name.size() > kKeptPrefix.size());
}

bool TemporaryFileName::isWriteFile(const QString &name)
{
    if (name.size() != kPrefix.size() + kRandomLength || !name.startsWith(kPrefix))
        return false;
    const QStringView random = QStringView(name).sliced(kPrefix.size());
    return std::all_of(random.begin(), random.end(), [](QChar c) { return kRandomCharacters.contains(c); });
}
