// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

// Why a name could not be read as a file of the installation, in the words
// that every message and report shows after the file's name. The platforms
// tell the kind; the texts are the same on all of them.
class ReadProblem {
public:
    enum class Kind {
        None,             // the file was read
        Missing,          // nothing has that name
        NoFolderOnTheWay, // a part of the path before the name is no folder
        Folder,
        NamedPipe,
        Socket,
        Device,
        OtherKind,        // no regular file, of a kind the console does not know
        LinkLoop,         // links that lead round to each other
        LinkToNothing,    // a link whose target is missing
        LinkAtName,       // a link where a reading that follows none found one
        PermissionDenied,
        TooLarge,         // more than RegularFileReader::maxBytes
        OutOfMemory,
        SystemError,      // anything else the system reported (an I/O error, say)
    };

    ReadProblem() = default;
    // throughLink: the name is a link, and kind is what the link leads to.
    static ReadProblem of(Kind kind, bool throughLink = false);
    // An error the system reported, in its own words (the permission denied
    // and the I/O error among them), or a reason of the store's own.
    static ReadProblem system(Kind kind, const QString &systemText);
    // size: the bytes the file holds, or -1 where it grew past the bound while read.
    static ReadProblem tooLarge(qint64 size);
    static ReadProblem outOfMemory(qint64 size);

    Kind kind() const { return what; }
    bool isNone() const { return what == Kind::None; }
    // Whether the name holds no regular file at all (nothing, a folder, a
    // pipe, a device, a broken or looping link): the store's operations say
    // "File Not Found" for these, as the original console did. Every other
    // problem is a file that is there but cannot be read.
    bool meansNoFile() const;
    // "it is a folder", "Permission denied", ...
    const QString &reason() const { return text; }

private:
    ReadProblem(Kind kind, QString reason) : what(kind), text(std::move(reason)) {}

    Kind what = Kind::None;
    QString text;
};
