// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "FileTreeSnapshot.h"

#include "FileTreeEntry.h"

FileTreeSnapshot::FileTreeSnapshot(const QString &root)
{
    record(root.toUtf8(), ".");
}

void FileTreeSnapshot::record(const QByteArray &root, const QByteArray &relativePath)
{
    const QByteArray path = root + '/' + relativePath;
    const std::optional<FileTreeEntry::Seen> seen = FileTreeEntry::look(path);
    if (!seen) {
        entries.insert(relativePath, QStringLiteral("not there"));
        return;
    }
    entries.insert(relativePath, seen->description);
    if (seen->isDirectory) {
        for (const QByteArray &name : FileTreeEntry::names(path))
            record(root, relativePath + '/' + name);
    }
}

QStringList FileTreeSnapshot::differencesTo(const FileTreeSnapshot &later) const
{
    QStringList differences;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const QString now = later.entries.value(it.key(), QStringLiteral("gone"));
        if (now != it.value())
            differences << QStringLiteral("%1: was %2, is %3").arg(QString::fromUtf8(it.key()), it.value(), now);
    }
    for (auto it = later.entries.cbegin(); it != later.entries.cend(); ++it) {
        if (!entries.contains(it.key()))
            differences << QStringLiteral("%1: new, %2").arg(QString::fromUtf8(it.key()), it.value());
    }
    return differences;
}
