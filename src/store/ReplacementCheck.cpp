// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/ReplacementCheck.h"

#include "store/RegularFileReader.h"
#include "store/ReplacementMessages.h"

QString ReplacementCheck::sinceTheReading(const NameNow &now, const FileReading &read, bool keepsIdentities,
                                          const std::function<std::optional<QByteArray>()> &readAgain)
{
    if (!read.bytes)
        return now.there ? ReplacementMessages::createdMeanwhile() : QString();
    if (!now.lookFailed.isEmpty())
        return now.lookFailed;
    if (!now.there)
        return ReplacementMessages::removedMeanwhile();
    if (!now.regular)
        return ReplacementMessages::replacedMeanwhile();
    if (now.identity == read.identity)
        return now.modified == read.modified && now.size == read.bytes->size() ? QString()
                                                                                : ReplacementMessages::changedMeanwhile();
    if (keepsIdentities)
        return ReplacementMessages::replacedMeanwhile();
    if (!readAgain)
        return QString();
    return readAgain() == read.bytes ? QString() : ReplacementMessages::changedMeanwhile();
}

std::optional<QString> ReplacementCheck::afterFailedRename(const std::optional<QByteArray> &holds,
                                                           const QByteArray &bytes, const FileReading &read,
                                                           const QString &refused)
{
    if (holds == bytes)
        return std::nullopt;
    if (holds && holds == read.bytes)
        return refused;
    return ReplacementMessages::otherBytesKept(ReplacementMessages::shareRefused(refused));
}

QString ReplacementCheck::afterRemoval(const QString &share, const QString &notPutBack, bool takenMeanwhile,
                                       const std::function<QString()> &keepCopy)
{
    if (notPutBack.isEmpty())
        return ReplacementMessages::putBack(share);
    if (takenMeanwhile)
        return ReplacementMessages::otherSaveFilledTheGap(share);
    try {
        return ReplacementMessages::keptInCopy(share, notPutBack, keepCopy());
    } catch (const KeepFailed &failure) {
        return ReplacementMessages::neitherPutBackNorKept(share, notPutBack, failure.reason);
    }
}
