// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

class ReadProblem;

// Why a replacement of a file (FileReplacer) wrote nothing, or what became of
// the file where it failed part way: the texts after "Unable to write to
// FILE: ", the same on every platform.
class ReplacementMessages {
public:
    static QString readOnlyFile();
    static QString readOnlyFolder(const QString &folderShown);
    static QString linkLeadsNowhere();
    static QString noFolder();
    // Why a file that the save read, but found no regular file at, cannot be written.
    static QString notReadable(const ReadProblem &problem);

    // Windows: another program holds the file open without letting others
    // remove it (systemText: why), or the user may write it but not remove it.
    static QString heldOpen(const QString &systemText);
    static QString writableButNotRemovable(const QString &folderShown);

    // Another program's doings between the save's reading and its rename.
    static QString replacedMeanwhile();
    static QString changedMeanwhile();
    static QString removedMeanwhile();
    static QString createdMeanwhile();

    // A rename that the share refused (systemText: why).
    static QString shareRefused(const QString &systemText);
    // ... and what became of the file it removed.
    static QString putBack(const QString &refused);
    static QString otherSaveFilledTheGap(const QString &refused);
    static QString keptInCopy(const QString &refused, const QString &notPutBack, const QString &copyShown);
    static QString neitherPutBackNorKept(const QString &refused, const QString &notPutBack, const QString &notKept);
    static QString otherBytesKept(const QString &refused);
};
