// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryEntry.h"

#include <QByteArray>

#include <optional>

// What a change did to a configuration file, from its bytes before and after:
// each key whose text changed, with the file's own text of its value (all
// after the first "=", blanks and quotes kept, never cut), the sections added
// and removed, and the SHA-256 of the whole file on either side. Keys and
// sections are those the reading rules read: the first section of a name
// (letter case aside), and the first key of a name in it; only the sections
// whose bytes differ are compared, so a section whose name an earlier one
// outside them already carries counts as changed where its bytes are.
class FileChanges {
public:
    // before: nothing where there was no file.
    FileChanges(const std::optional<QByteArray> &before, const QByteArray &after);

    const QList<KeyChange> &changes() const { return keyChanges; }
    const QStringList &sectionsAdded() const { return added; }
    const QStringList &sectionsRemoved() const { return removed; }
    QString digestBefore() const { return before; }
    QString digestAfter() const { return after; }

    // Fills those fields of an entry.
    void fill(HistoryEntry &entry) const;

    static QString fileDigest(const QByteArray &bytes);

private:
    QList<KeyChange> keyChanges;
    QStringList added;
    QStringList removed;
    QString before;
    QString after;
};
