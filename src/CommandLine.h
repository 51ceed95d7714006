// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

// The program's options: --help, --version, --directory DIR (-C DIR),
// --check [--format text|json], which checks the alarm routes and ends, and
// --history with its own options, which prints the change history and ends.
// The command line is read whole before the application object connects to a
// display, so that --help, --version and every wrong command line are answered
// where there is none. Qt's own options (-platform, -style, ...) are known by
// QtOwnOptions and left to the application object.
class CommandLine {
public:
    static constexpr int usageError = 2;

    explicit CommandLine(const QString &program);

    // The exit code when the program is to end here: 0 after --help or
    // --version, usageError after a wrong command line or a DIR that cannot be
    // entered. Otherwise the working directory is DIR from then on.
    std::optional<int> read(const QStringList &arguments);

    // The route check was asked for, and in which form its report is printed.
    enum class CheckFormat { Text, Json };
    std::optional<CheckFormat> check() const { return checkFormat; }

private:
    std::optional<int> readCheck();
    std::optional<int> refuse(const QString &message) const;
    QString helpText() const;

    QString program;
    QCommandLineParser parser;
    QCommandLineOption helpOption;
    QCommandLineOption versionOption;
    QCommandLineOption directoryOption;
    QCommandLineOption checkOption;
    // The change history on the command line: kelvora --history.
    std::optional<int> runHistory() const;
    QCommandLineOption historyOption;
    QCommandLineOption verifyOption;
    QCommandLineOption unitOption;
    QCommandLineOption deviceOption;
    QCommandLineOption sinceOption;
    // With --check or --history.
    QCommandLineOption formatOption;
    std::optional<CheckFormat> checkFormat;
};
