// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

// Why a report's file (ReportFile) was not written, the same on every
// platform; shown is the path as the messages name it.
class ReportFileMessages {
public:
    // Why the path cannot take a report.
    static QString namesNoFile(const QString &shown);
    static QString folderNotOpened(const QString &shown, const QString &reason);
    static QString insideRoot(const QString &shown);

    // The whole message: the path's refusal, or what went wrong in the writing.
    static QString refused(const QString &refusal);
    static QString notWritten(const QString &shown, const QString &why);
    // The why of a report whose name another file holds.
    static QString alreadyThere();
};
