// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The names of every entry of a directory (files, directories, hidden ones,
// links of every kind), "." and ".." left out, in the order the file system
// gives them. A name that is not valid UTF-8 is listed too, carried as
// NativeFileName carries it; Qt's own listing passes over such names.
class DirectoryListing {
public:
    // Nothing when the directory is missing, is no directory or cannot be read.
    static std::optional<QStringList> names(const QString &dir);
};
