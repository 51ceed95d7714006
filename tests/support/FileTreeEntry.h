// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One entry of a file tree as the system sees it, for FileTreeSnapshot: what
// it is, in one line that changes where the entry was written, replaced,
// renamed or given other rights, and the names in it where it is a
// directory. Links are described, never followed, and only regular files are
// opened. Paths are UTF-8, names the bytes they are.
class FileTreeEntry {
public:
    struct Seen {
        QString description;
        bool isDirectory = false;
    };
    // Nothing where there is no entry.
    static std::optional<Seen> look(const QByteArray &path);
    static QList<QByteArray> names(const QByteArray &directory);
};
