// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "FileSizeLimitedSave.h"

#include <QProcess>

FileSizeLimitedSave::Outcome FileSizeLimitedSave::run(const QString &program, const QString &workingDirectory,
                                                      const QString &what, int state, qint64 sizeLimit,
                                                      const QStringList &launcher)
{
    QStringList arguments = {program, QStringLiteral("save"), what, QString::number(state)};
    if (sizeLimit >= 0)
        arguments << QString::number(sizeLimit);
    arguments = launcher.mid(1) + arguments;
    QProcess process;
    process.setProgram(launcher.isEmpty() ? arguments.takeFirst() : launcher.first());
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    if (!launcher.isEmpty()) {
        // LeakSanitizer stops the process with ptrace at its exit, which a
        // tracer already holds: in a sanitizer build it would fail the save.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           options + (options.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("detect_leaks=0"));
        process.setProcessEnvironment(environment);
    }
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    Outcome outcome;
    outcome.finished = process.waitForFinished(launcher.isEmpty() ? 60000 : 120000)
        && process.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = process.exitCode();
    outcome.printed = QString::fromUtf8(process.readAllStandardOutput());
    return outcome;
}
