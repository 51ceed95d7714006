// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// What every entry below a directory is, as the system sees it (FileTreeEntry),
// with a digest of each regular file's bytes. Two snapshots differ when an
// entry was created, removed, written, replaced, renamed or given another
// mode, even when its size stayed. Links are recorded, never followed, and
// only regular files are opened, so that pipes, sockets and links to devices
// cannot block it. Names are taken as the bytes they are, whatever their
// encoding.
class FileTreeSnapshot {
public:
    explicit FileTreeSnapshot(const QString &root);

    // One line per entry that is not as it was, saying what changed.
    QStringList differencesTo(const FileTreeSnapshot &later) const;

private:
    void record(const QByteArray &root, const QByteArray &relativePath);

    QMap<QByteArray, QString> entries; // path below the root -> description
};
