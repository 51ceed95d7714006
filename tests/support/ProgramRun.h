// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// The program run as a process, as an operator or a script runs it where
// there is no display.
struct ProgramRun {
    bool finished = false; // it ended by itself within the time given
    int exitCode = -1;     // -1 where it did not
    QByteArray out;
    QByteArray err;

    // The test's environment without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM.
    static QProcessEnvironment environmentWithoutDisplay()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        return environment;
    }

    // inChild runs in the child before the program does (to take another
    // user's identity, say).
    static ProgramRun of(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                         int timeoutMs, const std::function<void()> &inChild = {})
    {
        QProcess process;
#ifdef Q_OS_UNIX
        if (inChild)
            process.setChildProcessModifier(inChild);
#else
        // Windows starts no child that could run it before the program.
        if (inChild)
            qFatal("ProgramRun: a step in the child is POSIX only");
#endif
        process.setProcessEnvironment(environmentWithoutDisplay());
        process.setWorkingDirectory(workingDirectory);
        process.start(program, arguments);
        ProgramRun run;
        run.finished = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
        if (!run.finished) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }
};
