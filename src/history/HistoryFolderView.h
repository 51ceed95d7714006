// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryFile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>

// The history folder as a reader sees it: opened once, never through a link,
// and its files opened relative to it, so that a name another member of the
// group swaps meanwhile cannot lead the reading elsewhere. Each platform has
// its implementation beside this header.
class HistoryFolderView {
public:
    explicit HistoryFolderView(const QString &path);
    HistoryFolderView(const HistoryFolderView &) = delete;
    HistoryFolderView &operator=(const HistoryFolderView &) = delete;
    ~HistoryFolderView();

    // Why the folder is not read ("is a symbolic link, not a folder"); nothing
    // where it is read, or where there is none yet.
    const std::optional<QString> &problem() const { return refusal; }

    // The names of its entries that end in ".jsonl", of whatever kind, in
    // name order.
    QStringList historyNames() const;

    // The named entry, where it is a regular file; otherwise why it is not
    // read ("is a named pipe, not a regular file").
    std::variant<HistoryFile, QString> open(const QString &name) const;

private:
    std::intptr_t handle = -1;
    std::optional<QString> refusal;
};
