// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QDir>
#include <QList>
#include <QRegularExpression>
#include <QString>

// A message with the installation's paths in it ("kelvora/config/...") as
// the console shows them: with the platform's separators, backslashes on
// Windows. Other slashes ("Hall / Pump") stay.
inline QString withShownPaths(QString message)
{
    static const QRegularExpression path(QStringLiteral("kelvora(/[^\\s:/)]+)+"));
    QRegularExpressionMatchIterator found = path.globalMatch(message);
    QList<QRegularExpressionMatch> matches;
    while (found.hasNext())
        matches.prepend(found.next());
    for (const QRegularExpressionMatch &match : matches)
        message.replace(match.capturedStart(), match.capturedLength(), QDir::toNativeSeparators(match.captured()));
    return message;
}
