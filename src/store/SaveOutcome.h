// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Whether a save of a page checks the file for another program's changes to
// what the page shows, and what came of it.
enum class ConflictCheck { Check, Overwrite };
// FileRemoved: the file that the page read is gone.
enum class SaveResult { Saved, Conflict, FileRemoved };

// What a save did to its file, for those who keep a record of it.
struct SavedFile {
    QString path;
    std::optional<QByteArray> before; // nothing where the save created the file
    QByteArray after;
    bool written = false; // false: nothing differed, the file was left alone
};

// Told of a save once every check has passed and its new bytes are known,
// just before the file is replaced: a record of the change can be prepared
// while the file is written. The file may still end up unchanged where the
// replacement fails.
using BeforeReplacing = std::function<void(const SavedFile &)>;

// What a save of a page came to: with Saved, what the page now shows of the
// file (what the save wrote, or what the file held where nothing differed),
// and what was done to the file.
template <typename Shown>
struct PageSave {
    SaveResult result = SaveResult::Saved;
    std::optional<Shown> written;
    SavedFile file;
};
