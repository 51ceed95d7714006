// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class HeldFile;
class HeldFolder;
struct FileReading;

// Replaces a file's content as a whole: the new bytes go to a temporary file,
// which is flushed to disk, closed and then renamed over the file, so a crash
// leaves the old or the new content and nothing between. The temporary file
// is made in the folder that holds the file (HeldFile), so that the rename
// stays within one directory of one file system and the directory that must
// be writable is the file's own; it is named by TemporaryFileName, and the
// ones that crashed writers left there are removed (StaleTemporaryFiles). It
// is closed before the rename, as an SMB server refuses to rename an open
// file. It gets the file's rights (AccessRightsCopy on POSIX) before its first
// byte is written; a new file gets the umask and the folder's default access
// list. A file whose write permission bits are all clear is refused, even for
// a user who could write it. A link that HeldFile followed stays a link. A
// file with other names (hard links) is replaced under this name only: the
// other names keep the old content, and nothing is ever written into the file
// behind them.
//
// Every step works in the folder that HeldFile holds, by the file's name
// there, and never follows a link at that name. Just before the rename the
// name must still hold the very file that was read: the same identity and
// the same time of its last write (where the file system keeps no identities,
// the same bytes), or for a new file, nothing. Otherwise another program
// replaced, changed, removed or created the file since the reading, and the
// save writes nothing and says so.
//
// On POSIX a rename refused as busy (an SMB server while a FUSE client still
// holds the file that the last look opened) is tried again a few times, while
// a look that opens nothing finds the name unchanged.
//
// A rename that fails may have removed the file all the same (an SMB client
// does): the file then gets back the bytes that were read, through a
// temporary file again, or where that fails too, they are kept in a copy
// beside it that the error names. Other bytes than were read (another
// console's save) are left as they are.
class FileReplacer {
public:
    // Gives the written file the file's name in the folder: by default
    // HeldFolder::rename. Returns 0, or -1 with errno set.
    using Rename = std::function<int(const HeldFolder &folder, const QString &from, const QString &to,
                                     bool replaceExisting)>;
    // Called once the new bytes are in the temporary file, just before the
    // check that the name still holds the file read.
    using BeforeRename = std::function<void()>;

    FileReplacer();
    // For tests: renames that fail as a file system can, and another
    // program's doings between the reading and the rename.
    explicit FileReplacer(Rename rename, BeforeRename beforeRename = {});
    explicit FileReplacer(BeforeRename beforeRename);

    // read: what the reading of file found; where it found no file
    // (ReadProblem::Kind::Missing), the save creates one. Throws WriteError
    // naming the file.
    void replace(const HeldFile &file, const QByteArray &bytes, const FileReading &read) const;

private:
    Rename renameFile;
    BeforeRename beforeRename;
};
