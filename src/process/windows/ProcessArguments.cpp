// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "process/ProcessArguments.h"

#include <QFileInfo>

#include <windows.h>
#include <shellapi.h>

QStringList ProcessArguments::of(int argc, char **argv)
{
    // The C library's argv holds the arguments in the ANSI code page, with
    // every character it lacks turned into "?".
    int count = 0;
    wchar_t **const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) {
        QStringList list;
        for (int i = 0; i < argc; ++i)
            list.append(QString::fromLocal8Bit(argv[i]));
        return list;
    }
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QString::fromWCharArray(wide[i]));
    LocalFree(wide);
    return list;
}

QString ProcessArguments::programName(const QString &started)
{
    const QString name = QFileInfo(started).fileName();
    for (const QLatin1StringView suffix : {QLatin1StringView(".exe"), QLatin1StringView(".com")})
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return name.chopped(suffix.size());
    return name;
}
