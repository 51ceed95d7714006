// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <functional>

#include <sys/types.h>

// Writers that cycle through the known save states (tests/tools/store_writer),
// one at a time, each to be killed at a moment of the test's choosing. They are
// forked by one serving process, so that a new writer costs no program start.
class KillableWriters {
public:
    KillableWriters(const QString &program, const QString &workingDirectory);
    ~KillableWriters();
    KillableWriters(const KillableWriters &) = delete;
    KillableWriters &operator=(const KillableWriters &) = delete;

    // Starts a new writer; true once it is about to make its first save.
    bool start();
    // Waits until the writer has completed this many saves; false when it
    // stopped before.
    bool waitForSaves(qsizetype count);
    // Kills the writer with SIGKILL and waits for its end; true when it was
    // still writing until then (not stopped by itself, e.g. on an error).
    bool kill();
    // How many saves the writer completed; after kill(), all of them.
    qsizetype savesMade() const { return printed.count('.'); }
    // What the serving process printed for this writer, for failure messages.
    QString output() const { return QString::fromUtf8(printed); }

private:
    bool readWhile(const std::function<bool()> &incomplete);

    QProcess server;
    QByteArray printed;
    pid_t writer = 0;
};
