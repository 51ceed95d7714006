// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

// A directory's entries of every kind, with the temporary files that
// interrupted writes of the store left there told apart from the rest by the
// name the store gives them.
class LeftoverFiles {
public:
    explicit LeftoverFiles(const QString &dir)
    {
        static const QRegularExpression temporaryName(QStringLiteral("^\\.kelvora-write-[A-Za-z0-9]{6}$"));
        const QStringList entries = QDir(dir).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &entry : entries)
            (temporaryName.match(entry).hasMatch() ? leftovers : others) << entry;
    }

    // The leftovers in the configuration root ./kelvora and its two
    // directories, as paths below the working directory.
    static QStringList inConfiguration()
    {
        QStringList paths;
        for (const char *dir : {"kelvora", "kelvora/surveillanceunits", "kelvora/config"}) {
            for (const QString &name : LeftoverFiles(QString::fromLatin1(dir)).leftovers)
                paths << QString::fromLatin1(dir) + u'/' + name;
        }
        return paths;
    }

    QStringList leftovers;
    QStringList others;
};
