// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

#include "report/ReportJob.h"

// The program's options: --help, --version, --directory DIR (-C DIR),
// --check [--format text|json|plugin] [--quiet], which checks the alarm
// routes and ends, --history with its own options, which prints the change
// history and ends, and --report FILE, which writes a report of the
// installation and ends.
// The command line is read whole before the application object connects to a
// display, so that --help, --version and every wrong command line are answered
// where there is none. Qt's own options (-platform, -style, ...) are known by
// QtOwnOptions and left to the application object.
class CommandLine {
public:
    static constexpr int usageError = 2;
    // What a command that reads the installation says where there is none.
    static QString noConfigurationRoot();

    explicit CommandLine(const QString &program);

    // The exit code when the program is to end here: 0 after --help or
    // --version, usageError after a wrong command line or a DIR that cannot be
    // entered (in the plugin form, --format plugin, the plugin's "unknown"
    // instead). Otherwise the working directory is DIR from then on.
    std::optional<int> read(const QStringList &arguments);

    // The route check was asked for, and in which form its report is printed.
    enum class CheckFormat { Text, Json, Plugin };
    std::optional<CheckFormat> check() const { return checkFormat; }
    // With --check: nothing is printed where nothing is broken or suspect.
    bool quiet() const { return quietCheck; }

    // The report was asked for: where it goes (made absolute against the
    // directory the program was started in), its form, and what it holds.
    struct Report {
        QString path;
        ReportJob::Format format = ReportJob::Format::Pdf;
        ReportRequest request;
        bool force = false;
    };
    const std::optional<Report> &report() const { return reportOptions; }

private:
    std::optional<int> readCheck();
    // A wrong command line, with the usage.
    std::optional<int> readReport();
    std::optional<int> refuse(const QString &message) const;
    // The end of a command line that cannot be followed, said as its form says it.
    int fail(const QString &message) const;
    QString helpText() const;

    QString program;
    QCommandLineParser parser;
    QCommandLineOption helpOption;
    QCommandLineOption versionOption;
    QCommandLineOption directoryOption;
    QCommandLineOption checkOption;
    QCommandLineOption quietOption;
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
    bool quietCheck = false;
    // --format plugin was given: a monitoring system reads the answer.
    bool pluginForm = false;
    // The report: kelvora --report FILE.
    QCommandLineOption reportOption;
    QCommandLineOption forceOption;
    std::optional<Report> reportOptions;
};
