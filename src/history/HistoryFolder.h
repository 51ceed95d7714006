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
// operator, and every rule about which file to write next, is the writer's
// (HistoryWriter): this class only says what it found.
//
// The contract that each implementation keeps:
// - open() opens the folder once, never through a link at its own name, and
//   keeps it open; the files are then named relative to it. Where there is
//   no folder it makes one: with the group of the configuration root, group
//   write, the setgid and the sticky bits (members add files, and none may
//   remove or rename another's), others' access as the configuration root
//   gives it, flushed into the folder it is in. Later calls check that the
//   name still leads to the folder held; where another folder stands there,
//   that one is opened in its place and `replaced` says so.
// - createFile() makes a new file exclusively (never one that was there,
//   never through a link), readable by every console and writable by this
//   one alone (mode exactly 0644 on POSIX, whatever the umask), and
//   remembers which file it is (device and inode on POSIX; a handle that
//   lets no other process write it on Windows).
// - append() writes at the end of a file that createFile() made only where
//   the name still leads to that very file, a regular file of this user's,
//   opened without following a link and without blocking; the bytes are on
//   disk (fsync, FlushFileBuffers) before it returns.
// - readTail() reads another console's file of this same user (never a link,
//   never anything but a regular file, never blocking), at most its last
//   maxBytes.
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
