// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class HistoryFolder;

// The entries a console could not write, kept where they survive it: that
// operator's next console on the host records the gap where this one ended
// before it could. The gap goes beside the console's own files in the history
// folder (a file of its own there, made and appended to as the history files
// are); where the folder cannot take it (it cannot be written, which is why
// most gaps happen), into the operator's own data folder, keyed by the
// history folder. A console takes up only the gaps of its own user: those of
// consoles that were closed, and those of consoles on its own host that no
// longer run (a crash, a kill).
class PendingGaps {
public:
    struct Gap {
        QString console;   // the console that missed them: HOST-LOGIN-PID-...
        QString host;
        QString operatorName;
        qint64 processId = 0;
        qint64 missing = 0;
        QDateTime from;    // the last entry written before them, or the first missed
        QDateTime to;      // the last missed
        QString reason;
        // Its console was closed: no console writes the gap but the next one.
        bool closed = false;

        QString text() const; // the gap entry's words
    };

    // console: this console's name; consoles' names never repeat.
    PendingGaps(HistoryFolder &folder, QString console);

    // This console's gap as it stands now, kept (its console is this one).
    void keep(Gap gap);
    // This console's gap is recorded: its copies go.
    void recorded();

    // The gaps that ended consoles of this user left behind, merged where
    // both places hold one console's.
    QList<Gap> leftBehind() const;
    // A gap left behind is recorded: its copies go.
    void forget(const Gap &gap);

    // The bound on a gap's file read: its last line is the gap as it stood.
    static constexpr qint64 maxTailBytes = 64 * 1024;

private:
    QString ownDataFile(const QString &console) const;
    QString folderName(const QString &console) const;

    HistoryFolder &folder;
    QString console;
    bool folderFileMade = false;
    bool ownDataFileMade = false;
};
