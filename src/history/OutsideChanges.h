// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryEntry.h"

#include <QHash>
#include <QSet>

#include <optional>

// What the history last recorded of each device and of the alarm targets,
// kept up entry by entry, so that a page that shows one can tell at the cost
// of a lookup whether it was changed outside the console. Clocks of consoles
// may differ: a state equal to the after-state of any recent entry of its
// subject is no outside change.
class OutsideChanges {
public:
    // Entries in the order read (merged by time).
    void add(const HistoryEntry &entry);

    // The keys that differ from the newest recorded state where the state
    // shown is none of the recent recorded ones; nothing where it is one, or
    // where the history holds nothing of the subject yet.
    std::optional<QList<KeyChange>> changeSeen(const QString &file, const QString &deviceName,
                                               const ShownState &shown) const;

    // The keys of a state, named as the files name them, that differ between two.
    static QList<KeyChange> differences(const ShownState &recorded, const ShownState &shown);

private:
    static constexpr qsizetype kRecent = 16;
    struct Subject {
        ShownState newest;
        QList<QByteArray> recent; // after-state digests, newest last
    };
    static QString subjectKey(const QString &file, const QString &deviceName);
    // The same for equal states: the SHA-256 of their fields, each with its
    // length, with no JSON written for them.
    static QByteArray digestOf(const ShownState &state);

    QHash<QString, Subject> subjects;
};
