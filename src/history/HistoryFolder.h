// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The history folder and the files this console writes in it, as the
// operating system gives them; one implementation per platform
// (posix/HistoryFolder.cpp, windows/HistoryFolder.cpp). Every other member of
// the operators' group may create, rename and replace names in the folder, so
// a name is never taken for the file this console made unless it was checked,
// and no name is followed where it is a link. What the outcomes mean to the
// operator, every message, and every rule about which file to write next are
// the writer's (HistoryWriter, PendingGaps): this class only says what it
// found, in an Outcome, and never throws.
//
// The contract that each implementation keeps:
// - open() opens the folder once, never through a link (or a junction) at
//   its own name, and keeps it open; the files are then named relative to
//   it. Where nothing has the name it makes the folder: with the group of the
//   configuration root, group write, the setgid and the sticky bits (members
//   add files, and none may remove or rename another's) and others' access as
//   the root gives it, set on the new folder's own descriptor once it is
//   checked to be the folder made, and flushed into the folder it is in;
//   where the system keeps no such bits, as it gives them. Later calls check
//   that the name still leads to the folder held; where another folder
//   stands there, that one is opened in its place, the files made before are
//   forgotten and `replaced` says so. Problems: Link, NotFolder, System.
// - createFile() makes a new file in the open folder exclusively (never one
//   that was there, never through a link), readable by every console and
//   writable by this one alone (mode exactly 0644 on POSIX whatever the
//   umask), and remembers which file it is: its device and inode on POSIX; on
//   Windows a handle kept open that lets other processes read it but neither
//   write, rename nor remove it. Problems: Missing (no folder open), System.
// - append() writes the bytes at the end of a file that createFile() made,
//   only where its name still leads to that very file, a regular file of this
//   user's, opened without following a link and without blocking (on
//   Windows, through the handle kept). The bytes are on disk (fsync,
//   FlushFileBuffers) before it returns; `written` counts those that reached
//   the file, also on failure, so that a torn line can be told from none.
//   Problems: Link, NotRegularFile, OtherFile, OtherOwner, Missing (the name
//   replaced or removed: nothing was written), System (written says how much).
// - readTail() reads a file of this same user's in the open folder (never
//   through a link, never anything but a regular file, never blocking): at
//   most its last maxBytes. names() lists the open folder's names with a
//   suffix; remove() removes one.
// - loginName() is the user the process runs as, from the system's account
//   (getpwuid on POSIX, the Windows user name), never from the environment;
//   processId() the process's id; processRunning() says whether a process of
//   that id runs on this host, counting a process it cannot tell about, or
//   one of another user's, as running.
class HistoryFolder {
public:
    struct Outcome {
        enum class Problem {
            None,
            Link,           // the name is a symbolic link (or another reparse point): not followed
            NotFolder,      // the folder's name is something other than a folder
            NotRegularFile, // the file's name is a folder, a pipe, a device or a socket
            OtherFile,      // a regular file, but not the one this console made
            OtherOwner,     // the file belongs to another user
            Missing,        // nothing has the name
            System,         // the system refused: systemError says why
        };
        Problem problem = Problem::None;
        QString systemError;
        // append(): the bytes that reached the file, also where it failed.
        qint64 written = 0;

        bool ok() const { return problem == Problem::None; }
    };

    // configurationRoot: the folder whose group, and whose access for
    // others, a folder that open() makes takes (where it exists).
    HistoryFolder(QString path, QString configurationRoot);
    ~HistoryFolder();
    HistoryFolder(const HistoryFolder &) = delete;
    HistoryFolder &operator=(const HistoryFolder &) = delete;

    QString path() const { return folderPath; }

    // Opens the folder (or checks the one held, see above). made: set where
    // this call made it; replaced: where another folder took the name of
    // the one held.
    Outcome open(bool *made = nullptr, bool *replaced = nullptr);

    // A new file of this console's own in the open folder.
    Outcome createFile(const QString &name);
    // Appends bytes to a file that createFile() made, as the contract says.
    Outcome append(const QString &name, QByteArrayView bytes);
    // The file is written no more (a handle held for it is closed).
    void release(const QString &name);
    // The names newly made in the folder become durable. Shares may refuse;
    // nothing written is lost where they do.
    void flush();

    // At most the last maxBytes of a file of this user's in the open folder.
    std::optional<QByteArray> readTail(const QString &name, qint64 maxBytes, Outcome &outcome) const;
    // The names in the open folder that end in suffix.
    QStringList names(QStringView suffix) const;
    Outcome remove(const QString &name);

    // The user the process runs as (never the environment's idea of it).
    static QString loginName();
    static qint64 processId();
    // Whether a process of that id runs on this host now; where the system
    // cannot tell, or another process took the id since, it counts as running.
    static bool processRunning(qint64 id);

private:
    struct Handles;
    QString folderPath;
    QString rootPath;
    std::unique_ptr<Handles> handles;
};
