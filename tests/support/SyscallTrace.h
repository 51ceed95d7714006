// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// The system calls of a process and its children as strace prints them with
// the options below: one call per entry, with its arguments and its result as
// printed. Strings are printed byte by byte in hex and file descriptors with
// the path that they stand for, so a write's data and its file can be read
// back exactly.
class SyscallTrace {
public:
    struct Call {
        int pid = 0;
        QByteArray name;
        QList<QByteArray> arguments; // as printed, split at the top-level commas
        QByteArray result;           // as printed: "0", "3</dir/file>", "-1 EFBIG (File too large)"

        qint64 returned() const;
        bool failed() const { return returned() < 0; }
    };

    // strace and its options, writing the trace to output; the traced
    // program and its arguments follow.
    static QStringList tracer(const QString &output);
    static QList<Call> parse(const QByteArray &text);

    // The text of a printed string ("\x41\x42" gives AB), or of a printed
    // file descriptor's path ("3</a/b>" gives /a/b); empty where there is none.
    static QByteArray string(const QByteArray &printed);
    static QByteArray descriptorPath(const QByteArray &printed);
    // The leading number of a printed value ("3</a/b>" gives 3).
    static qint64 number(const QByteArray &printed);
};
