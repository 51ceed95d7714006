// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The least a crash-safe save of a file must do: read the file, write the same
// bytes to a new file beside it, flush that to disk, rename it over the old
// one and sync the directory, so that the rename itself is on disk. No save can
// beat it without giving up crash safety. It renames over a scratch copy of
// the file, so the file itself is never changed; the copy is made beside it,
// on the same disk, and freeing the copy's blocks at each rename costs what
// freeing the old file's blocks costs a real save. The buffer is kept from one
// save to the next, as ReadingFloor keeps its own. A console's save also
// appends one line to its history file and flushes it: with a history line
// of that many bytes, the floor appends and flushes one to a scratch file in
// the history folder as well.
class SaveFloor {
public:
    explicit SaveFloor(QString path, QString historyFolder = QString(), qsizetype historyLineBytes = 0);
    ~SaveFloor();
    SaveFloor(const SaveFloor &) = delete;
    SaveFloor &operator=(const SaveFloor &) = delete;

    // One save of the file's bytes over the scratch copy; milliseconds.
    double measure();

    // The median of the ratios of saves to the floors timed in turn with
    // them, pair by pair: the disk's pace changes from minute to minute, and a
    // pair shares it where the medians of two series need not.
    static double medianRatio(const std::vector<double> &saves, const std::vector<double> &floors);

private:
    void save();

    QString source;
    QByteArray scratch;   // the copy that each save replaces
    QByteArray temporary; // the new file of each save
    QByteArray directory;
    QByteArray bytes;
    QByteArray historyFile;
    QByteArray historyLine;
};
