// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "report/ReportFileMessages.h"

// Puts together the sentences that tell why a report file was refused or not written; the texts
// passed in are inserted as given, without any escaping here.
QString ReportFileMessages::namesNoFile(const QString &shown)
{
    return QStringLiteral("%1 names no file").arg(shown);
}

QString ReportFileMessages::folderNotOpened(const QString &shown, const QString &reason)
{
    return QStringLiteral("the folder of %1 cannot be opened: %2").arg(shown, reason);
}

QString ReportFileMessages::insideRoot(const QString &shown)
{
    return QStringLiteral("%1 lies inside the configuration root kelvora: a file there would be taken for part of "
                          "the installation; write the report elsewhere")
        .arg(shown);
}

// Adds the opening to a finished reason, such as insideRoot's, which already names the path.
QString ReportFileMessages::refused(const QString &refusal)
{
    return QStringLiteral("Unable to write the report: %1").arg(refusal);
}

QString ReportFileMessages::notWritten(const QString &shown, const QString &why)
{
    return QStringLiteral("Unable to write the report to %1: %2").arg(shown, why);
}

// Does not name the file, so it needs a sentence around it that does, as notWritten gives.
QString ReportFileMessages::alreadyThere()
{
    return QStringLiteral("a file of that name is there already, and a report replaces none unless told to (--force)");
}
