// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/FileIdentity.h"
#include "store/ReadProblem.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class HeldFolder;

// What a reading of a name found: the file's bytes and which file it was, or
// why there are none.
struct FileReading {
    std::optional<QByteArray> bytes; // nothing where problem says why
    ReadProblem problem;
    FileIdentity identity;
    // When the file was last written, in nanoseconds since the epoch by the
    // file system's clock: a file rewritten in place keeps its identity.
    qint64 modified = 0;

    // A reading that found no bytes, for the reason given.
    static FileReading failed(ReadProblem problem);
};

// Reads a whole file that is a regular file, and nothing else: a folder, a
// named pipe, a socket, a device, a link loop or a link that leads nowhere is
// named as such, and never opened in a way that could block (a pipe is
// opened without blocking and judged by the open file). At most maxBytes are
// read: a larger file is refused with its size, and a file that grows past
// the bound while it is read is refused too. Running out of memory is a
// reason like any other; std::bad_alloc never leaves a reading.
class RegularFileReader {
public:
    // The largest file read. A real installation's files are far smaller
    // (a unit of 10,000 devices is about 4 MB); anyone who may write the
    // folder could otherwise make the console read a 50 GB sparse file.
    static constexpr qint64 maxBytes = qint64(256) << 20;

    // The file at a path below the working directory, links followed.
    static FileReading readFile(const QString &path);
    // The file named name in folder; a link at that name is not followed
    // (ReadProblem::Kind::LinkAtName), links before it were, by whoever held
    // the folder.
    static FileReading readIn(const HeldFolder &folder, const QString &name);

    // The file at a path, links followed: nothing where no regular file is
    // there (ReadProblem::meansNoFile); throws ReadError naming the file and
    // why where one is there but cannot be read.
    static std::optional<QByteArray> read(const QString &path);

    // For each platform's reading of an open regular file of size bytes:
    // reading with every byte that readSome gives, up to the bound. readSome
    // returns the number of bytes it put at into (at most length), 0 at the
    // end, or -1 with the reason in *failure.
    using ReadSome = std::function<qint64(char *into, qsizetype length, FileReading *failure)>;
    static FileReading readToTheEnd(qint64 size, FileReading reading, const ReadSome &readSome);
};
