// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>
#include <QStringList>

// One save by the store writer (tests/tools/store_writer) in a child process
// that may write no file beyond a given size: a write past it fails as on a
// full disk. The writer sets the limit on itself (RLIMIT_FSIZE, with SIGXFSZ
// ignored, so the store sees an ordinary write error instead of the process
// dying).
class FileSizeLimitedSave {
public:
    struct Outcome {
        bool finished = false; // ended by itself, not by a signal or a timeout
        int exitCode = -1;     // 0 saved, 1 refused with a write error
        QString printed;       // the refused save's message
    };

    // what: "settings", "interval" or "target"; state: one of the known states;
    // sizeLimit: none when negative. The writer is started through the
    // launcher when one is given (a program and its arguments, such as a
    // tracer), which then gets 120 s instead of 60.
    static Outcome run(const QString &program, const QString &workingDirectory, const QString &what, int state,
                       qint64 sizeLimit, const QStringList &launcher = {});
};
