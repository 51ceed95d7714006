// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "win32/FileHandle.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

#include <windows.h>

// Names opened relative to an open folder's handle, as openat() does on
// POSIX: the folder is the one held, whatever another program renames or
// replaces on the path that led to it. Win32 has no such call; NtCreateFile
// has, through the root folder of its object attributes.
class RelativeFile {
public:
    // How the name is opened.
    enum class Kind {
        Any,          // a file or a folder
        File,         // a file only (FILE_NON_DIRECTORY_FILE)
        Folder,       // a folder only (FILE_DIRECTORY_FILE)
    };
    enum class Disposition {
        OpenExisting, // FILE_OPEN
        CreateNew,    // FILE_CREATE: never a name that is taken
    };

    // A reparse point at the name (a symbolic link, a junction) is opened
    // itself, never followed. "." opens the folder itself. Returns an open handle, or a closed one with
    // the Windows error in *error.
    static FileHandle open(HANDLE folder, const QString &name, ACCESS_MASK access, ULONG share, Disposition disposition,
                           Kind kind, DWORD *error);
    // Every sharing: this console never stands in another program's way.
    static constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

    // Gives the open file the name `to` in folder (it must lie there); where
    // replaceExisting is false, fails with ERROR_ALREADY_EXISTS where `to`
    // is taken. The file must be open with DELETE access. Where the system
    // takes no name relative to a folder's handle for a rename (Wine does
    // not), the name goes as a path in folderPath, once that path is seen to
    // lead to the very folder held (ERROR_PATH_NOT_FOUND where it does not).
    static bool rename(HANDLE file, HANDLE folder, const QString &folderPath, const QString &to, bool replaceExisting);
    // Whether the path leads to the open folder: the same volume and index.
    static bool leadsTo(const QString &path, HANDLE folder);
    // Removes the open file (open with DELETE access) once every handle of it is closed.
    static bool remove(HANDLE file);

    // The names of every entry of the open folder (opened with
    // FILE_LIST_DIRECTORY), "." and ".." left out, read in large batches;
    // nothing where it cannot be listed.
    static std::optional<QStringList> namesIn(HANDLE folder);

    // A file's reparse tag, 0 where it is no reparse point.
    static ULONG reparseTag(HANDLE file);
    // Whether it is a reparse point that stands for another name (a
    // symbolic link, a junction); other reparse points (a file kept in the
    // cloud, a deduplicated one) are the file itself.
    static bool isLink(HANDLE file);
    // The time of the last write, in nanoseconds since 1970.
    static qint64 nanosecondsSince1970(const FILETIME &time);
};
