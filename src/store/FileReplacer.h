// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Replaces a file's content as a whole: the new bytes go to a temporary file,
// which is flushed to disk, closed and then renamed over the file, so a crash
// leaves the old or the new content and nothing between. The temporary file
// is made beside the file, so that the rename stays within one directory of
// one file system and the directory that must be writable is the file's own;
// it is named by TemporaryFileName, and the ones that crashed writers left
// there are removed (StaleTemporaryFiles). It is closed before the rename, as
// an SMB server refuses to rename an open file. It gets the file's rights
// (AccessRightsCopy) before its first byte is written; a new file gets the
// umask and the folder's default access list. A file whose write permission
// bits are all clear is refused, even for a user who could write it. A link
// is followed and stays a link.
//
// A rename that fails may have removed the file all the same (an SMB client
// does): the file then gets back the bytes that the caller read, through a
// temporary file again, or where that fails too, they are kept in a copy
// beside it that the error names. Other bytes than were read (another
// console's save) are left as they are.
class FileReplacer {
public:
    // Gives the written file the file's name: rename(2), or where
    // replaceExisting is false, a rename that fails with EEXIST where the
    // name exists. Returns 0, or -1 with errno set.
    using Rename = std::function<int(const QByteArray &from, const QByteArray &to, bool replaceExisting)>;

    FileReplacer();
    // For tests that fail renames as a file system can.
    explicit FileReplacer(Rename rename);

    // read: the file's bytes as the caller read them, or nothing where it
    // found no file. Throws WriteError naming the file.
    void replace(const QString &path, const QByteArray &bytes, const std::optional<QByteArray> &read) const;

private:
    Rename renameFile;
};
