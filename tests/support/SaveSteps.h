// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "SyscallTrace.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

// What a traced save did to the file that it replaces and to the other files
// of that file's directory, and of further directories that it follows (such
// as the folder of a record that the save appends to), step by step in the
// order of its calls, and where that strays from the save's protocol.
class SaveSteps {
public:
    enum class Kind {
        Create,        // a new file made (open with O_CREAT, or O_TMPFILE: without a name)
        Link,          // a file given the name `to` besides its own (path)
        Write,         // bytes written at an offset
        Sync,          // a file flushed to disk (fsync, fdatasync)
        Rename,        // path renamed to `to`
        SyncDirectory, // a followed directory, or the one a followed directory is in, flushed to disk
        MakeDirectory, // a followed directory made
        Change,        // anything else that changes a file: an open for writing,
                       // a truncation, an unlink, a shared writable mapping
    };
    struct Step {
        Kind kind;
        QByteArray path;
        QByteArray to;          // of a rename
        qint64 offset = 0;      // of a write
        QByteArray bytes;       // of a write
        bool exclusive = false; // of a creation: O_EXCL, or O_TMPFILE (a new file that a link names
                                // later, and a link never replaces a file)
        QByteArray call;        // the call's name, for messages
        bool whileOpen = false; // of a rename: made while the renamed or the replaced file was open
    };

    // target: the absolute path of the file that the save replaces;
    // workingDirectory: the traced process's, for relative paths; others:
    // absolute paths of further directories whose files' steps are followed.
    SaveSteps(const QList<SyscallTrace::Call> &calls, const QByteArray &workingDirectory, QByteArray target,
              const QList<QByteArray> &others = {});

    const QList<Step> &steps() const { return all; }
    const QByteArray &target() const { return file; }

    // Where the save strayed from the protocol: the temporary file is created
    // exclusively beside the file, all the new bytes are written to it, it is
    // flushed before the rename, the rename replaces the file while neither
    // is open (an SMB server refuses it), the directory is flushed after it,
    // and nothing else changes the file. No call changes the file creation
    // mask of the whole process (umask), as the save runs beside another
    // thread. saved: the new content when the save succeeded; when it failed,
    // nothing may be renamed.
    QStringList violations(const std::optional<QByteArray> &saved) const;

    // Where an append to a file of another followed directory strays from
    // the protocol of a record of the save: its bytes are written only once
    // the rename and the flush of the directory after it have put the new
    // file on disk, the file is flushed after its last write, and where the
    // append created the file, its directory is flushed after that, and
    // where it made that directory, the one the directory is in.
    QStringList appendViolations(const QByteArray &appended, bool created) const;

    static QByteArray directoryOf(const QByteArray &path);

    // The bytes that the writes to path made, where they cover the file from
    // its start without a gap.
    static std::optional<QByteArray> written(const QList<Step> &writes);

    // The paths by which the steps before step `before` reached the file that
    // is named `name` then: that name, and the path of an unnamed file (as
    // strace names it) that a link gave that name.
    QList<QByteArray> namesOf(const QByteArray &name, qsizetype before) const;

private:
    void add(const SyscallTrace::Call &call);
    QByteArray resolve(const QByteArray &directory, const QByteArray &printedPath) const;
    bool concerns(const QByteArray &path) const;

    QByteArray cwd;
    QByteArray file;
    QByteArray directory;
    QList<QByteArray> followed; // the directories whose files' steps are recorded
    QList<Step> all;
    QHash<qint64, qint64> positions;     // by descriptor: where the next write goes
    QHash<qint64, QByteArray> openPaths; // by descriptor: the path it was opened as
    qsizetype maskChanges = 0;           // umask calls
};
