// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "QtOwnOptions.h"

#include <QSet>

namespace {

// By their names with one dash. Those from -display to -dograb are the X11
// platform's; Qt passes them over on the others, and so does the console.
const QSet<QString> &optionsWithValue()
{
    static const QSet<QString> names{
        QStringLiteral("-platform"),   QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"),
        QStringLiteral("-plugin"),     QStringLiteral("-qwindowgeometry"),    QStringLiteral("-qwindowtitle"),
        QStringLiteral("-qwindowicon"), QStringLiteral("-session"),           QStringLiteral("-style"),
        QStringLiteral("-stylesheet"), QStringLiteral("-qmljsdebugger"),      QStringLiteral("-display"),
        QStringLiteral("-name"),       QStringLiteral("-visual"),             QStringLiteral("-geometry"),
        QStringLiteral("-title"),      QStringLiteral("-icon")};
    return names;
}

const QSet<QString> &flags()
{
    static const QSet<QString> names{QStringLiteral("-reverse"),     QStringLiteral("-testability"),
                                     QStringLiteral("-widgetcount"), QStringLiteral("-qdevel"),
                                     QStringLiteral("-qdebug"),      QStringLiteral("-nograb"),
                                     QStringLiteral("-dograb")};
    return names;
}

bool isOptionWithInlineValue(const QString &option)
{
    for (const QLatin1StringView name : {QLatin1StringView("-style="), QLatin1StringView("-stylesheet="),
                                         QLatin1StringView("-qmljsdebugger=")})
        if (option.startsWith(name))
            return true;
    return false;
}

} // namespace

QtOwnOptions::QtOwnOptions(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return;
    remaining << arguments.first();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Qt reads "--platform" as "-platform"; "--" alone stays.
        const QString option = argument.startsWith(QLatin1String("--")) ? argument.mid(1) : argument;
        if (flags().contains(option) || isOptionWithInlineValue(option))
            continue;
        if (optionsWithValue().contains(option)) {
            if (i + 1 == arguments.size())
                missingValue = argument;
            ++i; // the value, whatever it looks like, as Qt takes it
            continue;
        }
        remaining << argument;
    }
}
