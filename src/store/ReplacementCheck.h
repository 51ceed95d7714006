// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

struct FileReading;

// The judgements of a replacement (FileReplacer) that are the same on every
// platform: each platform's file says what it found, in its own calls, and
// these say what that means and which message the operator reads.
class ReplacementCheck {
public:
    // What a file's name holds at a look that follows no link there.
    struct NameNow {
        bool there = false;  // something has the name
        QString lookFailed;  // why the look failed, where it did for another reason than a missing name
        bool regular = false; // a regular file (no link, folder, pipe, ...)
        FileIdentity identity;
        qint64 modified = 0; // as FileReading::modified
        qint64 size = 0;
        bool operator==(const NameNow &other) const = default;
    };

    // Empty where the name still holds the file that read found (or, where
    // read found none, nothing), else why not. Where the file system keeps
    // no identities (HeldFolder::keepsIdentities) and the identity differs,
    // only the bytes tell: readAgain reads the name anew for the last look
    // before the rename, and is empty where that look comes later.
    static QString sinceTheReading(const NameNow &now, const FileReading &read, bool keepsIdentities,
                                   const std::function<std::optional<QByteArray>()> &readAgain);

    // After a rename that failed (refused: the system's words) and left a
    // file at the name: nothing where it holds the new bytes all the same
    // (the rename was made after all), else why the save failed.
    static std::optional<QString> afterFailedRename(const std::optional<QByteArray> &holds, const QByteArray &bytes,
                                                    const FileReading &read, const QString &refused);

    // After a rename that failed (share: ReplacementMessages::shareRefused)
    // and removed the file: why the save failed and what became of the file.
    // notPutBack: why the bytes read could not be put back (empty: they
    // were); takenMeanwhile: another save took the name first; keepCopy
    // keeps the bytes beside the file, giving the copy's name as messages
    // show it, or throws a KeepFailed with why not.
    struct KeepFailed {
        QString reason;
    };
    static QString afterRemoval(const QString &share, const QString &notPutBack, bool takenMeanwhile,
                                const std::function<QString()> &keepCopy);

    // The first of the names nameOf(0), nameOf(1), ... that make() can take
    // (it fails with a "name taken" error for the rest): the name, or nothing
    // where it failed otherwise or the names ran out.
    template <typename Name, typename NameOf, typename Make, typename IsTaken>
    static std::optional<Name> underFreeName(NameOf nameOf, Make make, IsTaken isTaken)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const Name name = nameOf(attempt);
            if (make(name))
                return name;
            if (!isTaken())
                return std::nullopt;
        }
        return std::nullopt;
    }
};
