// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "CommandLine.h"

#include "QtOwnOptions.h"
#include "check/CheckReport.h"
#include "history/ConsoleHistory.h"
#include "history/HistoryReport.h"
#include "process/StandardStream.h"
#include "process/WorkingDirectory.h"

#include <QFileInfo>

#include <cstdio>
#include <new>

namespace {

QString sinceRefusal(const QString &given)
{
    return QStringLiteral("--since takes a date such as 2026-12-15 or a time such as 2026-12-15T08:30, "
                          "2026-12-15T08:30Z or 2026-12-15T10:30+02:00, not '%1'.")
        .arg(given);
}

void print(FILE *stream, const QString &text)
{
    StandardStream::write(stream, text.toUtf8());
}

} // namespace

QString CommandLine::noConfigurationRoot()
{
    return QStringLiteral("There is no configuration root ./kelvora here; give the directory that holds it with -C DIR.");
}

CommandLine::CommandLine(const QString &program)
    : program(QFileInfo(program).fileName()),
      helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Displays help on command-line options.")),
      versionOption({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Displays version information.")),
      directoryOption({QStringLiteral("C"), QStringLiteral("directory")},
                      QStringLiteral("Changes to DIR before start-up, so that the configuration is read from "
                                     "DIR/kelvora and saved there. Without it, ./kelvora below the current "
                                     "directory is used."),
                      QStringLiteral("DIR")),
      checkOption(QStringLiteral("check"),
                  QStringLiteral("Checks the route of every alarm through the files below ./kelvora, without a "
                                 "window and without writing anything: each alarm limit's priority, the priority "
                                 "record with that value, its target and the address that each of its means needs. "
                                 "Prints the findings (broken, suspect, note) by unit and device and a summary "
                                 "line, and exits 0 when nothing is broken or suspect, 1 when something is.")),
      quietOption(QStringLiteral("quiet"),
                  QStringLiteral("With --check: prints nothing when nothing is broken or suspect (notes aside), "
                                 "so that a job run by cron mails only what matters; the exit status is the "
                                 "same.")),
      historyOption(QStringLiteral("history"),
                    QStringLiteral("Prints the change history of the installation (kelvora-history beside "
                                   "./kelvora), every console's entries merged by time, and ends.")),
      verifyOption(QStringLiteral("verify"),
                   QStringLiteral("With --history: checks every history file's chain of entries instead, and ends "
                                  "with 1, naming each break, torn line and file not read, where one is not whole.")),
      unitOption(QStringLiteral("unit"),
                 QStringLiteral("With --history: only the entries of unit U. With --report: only unit U (and the "
                                "alarm unit's files)."),
                 QStringLiteral("U")),
      deviceOption(QStringLiteral("device"),
                   QStringLiteral("With --history: only the entries of device D (\"alarm targets\" for the alarm "
                                  "targets)."),
                   QStringLiteral("D")),
      sinceOption(QStringLiteral("since"),
                  QStringLiteral("With --history: only the entries from DATE on: a day (2026-12-15) or a "
                                 "time, in local time (2026-12-15T08:30) or with its offset (2026-12-15T08:30Z, "
                                 "2026-12-15T10:30+02:00). With --report: adds the history's entries from DATE on."),
                  QStringLiteral("DATE")),
      formatOption(QStringLiteral("format"),
                   QStringLiteral("With --check: 'text' (the default), 'json', one JSON document with the "
                                  "findings and the routes, or 'plugin', the one line of a monitoring plugin "
                                  "(KELVORA OK, WARNING, CRITICAL or UNKNOWN, the summary and the counts as "
                                  "performance data; exit status 0, 1, 2 or 3). With --history: 'text' (the "
                                  "default) or 'json', one entry per line."),
                   QStringLiteral("FORMAT")),
      reportOption(QStringLiteral("report"),
                   QStringLiteral("Writes a report of the installation to FILE and ends, without a window: a PDF "
                                  "where FILE ends in .pdf, a self-contained HTML page where it ends in .html. It "
                                  "holds the SHA-256 of every file it describes, each unit's devices with their "
                                  "limit records, routes and the hours they cover, the route check's findings, the "
                                  "alarm unit's priorities and targets, and fields for a signature and a date. FILE "
                                  "is taken relative to the directory the program was started in; it is created new, "
                                  "and never inside ./kelvora."),
                   QStringLiteral("FILE")),
      forceOption(QStringLiteral("force"),
                  QStringLiteral("With --report: replaces a FILE that is there already (crash-safe: the new report "
                                 "is written beside it and renamed over it)."))
{
    parser.setApplicationDescription(
        QStringLiteral("The console of the Kelvora Alarm System: browses the surveillance units and their devices, "
                       "and edits the devices' alarm limits and the alarm unit's targets in the INI files below "
                       "./kelvora."));
    // The help is written here rather than by addHelpOption(), whose --help-all
    // would need the application object that --help must do without.
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    parser.addOption(directoryOption);
    parser.addOption(checkOption);
    parser.addOption(quietOption);
    parser.addOptions({historyOption, verifyOption, unitOption, deviceOption, sinceOption, formatOption});
    parser.addOptions({reportOption, forceOption});
}

std::optional<int> CommandLine::read(const QStringList &arguments)
{
    const QtOwnOptions qtOptions(arguments);
    const bool parsed = parser.parse(qtOptions.rest());
    // Known also where the rest of the command line is wrong.
    pluginForm = parser.values(formatOption).contains(u"plugin");
    if (parser.isSet(helpOption)) {
        print(stdout, helpText());
        return 0;
    }
    if (parser.isSet(versionOption)) {
        print(stdout, program + QLatin1Char(' ') + QStringLiteral(KELVORA_VERSION) + QLatin1Char('\n'));
        return 0;
    }
    if (!qtOptions.withoutValue().isEmpty())
        return refuse(QStringLiteral("Missing value after '%1'.").arg(qtOptions.withoutValue()));
    if (!parsed)
        return refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    if (parser.isSet(checkOption) && parser.isSet(historyOption))
        return refuse(QStringLiteral("--check and --history are given together; give one of them."));
    if (parser.isSet(reportOption) && (parser.isSet(checkOption) || parser.isSet(historyOption)))
        return refuse(QStringLiteral("--report is given with --%1; give one of them.")
                          .arg(parser.isSet(checkOption) ? QStringLiteral("check") : QStringLiteral("history")));
    if (const std::optional<int> refused = readCheck())
        return refused;
    if (const std::optional<int> refused = readReport())
        return refused;
    const QStringList directories = parser.values(directoryOption);
    if (directories.size() > 1)
        return refuse(QStringLiteral("--directory is given more than once; give the one directory to use."));
    for (const QCommandLineOption *option : {&verifyOption, &unitOption, &deviceOption, &sinceOption})
        if (parser.isSet(*option) && !parser.isSet(historyOption)
            && !(parser.isSet(reportOption) && (option == &unitOption || option == &sinceOption)))
            return refuse(QStringLiteral("--%1 is given without --history%2.")
                              .arg(option->names().constLast(),
                                   option == &unitOption || option == &sinceOption ? QStringLiteral(" or --report")
                                                                                   : QString()));
    if (directories.isEmpty())
        return parser.isSet(historyOption) ? runHistory() : std::nullopt;
    if (const std::optional<QString> reason = WorkingDirectory::change(directories.first()))
        return fail(QStringLiteral("%1: cannot change to directory '%2': %3").arg(program, directories.first(), *reason));
    return parser.isSet(historyOption) ? runHistory() : std::nullopt;
}

std::optional<int> CommandLine::runHistory() const
{
    const QString format = parser.value(formatOption);
    if (!format.isEmpty() && format != u"text" && format != u"json")
        return refuse(QStringLiteral("--format is text or json, not '%1'.").arg(format));
    HistoryReport::Filter filter{parser.value(unitOption), parser.value(deviceOption), std::nullopt};
    if (parser.isSet(sinceOption)) {
        filter.since = HistoryReport::parseSince(parser.value(sinceOption));
        if (!filter.since)
            return refuse(sinceRefusal(parser.value(sinceOption)));
    }
    // Printed as read, in pieces that stdout's own buffer gathers.
    const HistoryReport::Output out = [](const QByteArray &bytes) { StandardStream::writePiece(stdout, bytes); };
    const QString folder = ConsoleHistory::defaultFolder();
    // A torn last line and a file that is not read are named, never taken
    // for entries; what could not be read makes the listing end with 1.
    bool wholeListed = true;
    const HistoryReader::Notice notice = [this, &wholeListed](const HistoryReader::Problem &problem) {
        wholeListed = wholeListed && !problem.unread;
        print(stderr, program + QStringLiteral(": ") + HistoryReport::problemLine(problem) + u'\n');
    };
    try {
        if (parser.isSet(verifyOption)) {
            const bool whole = HistoryReport::verify(folder, out);
            std::fflush(stdout);
            return whole ? 0 : 1;
        }
        HistoryReport::list(folder, filter,
                            format == u"json" ? HistoryReport::Format::Json : HistoryReport::Format::Text, out, notice);
    } catch (const std::bad_alloc &) {
        // What was printed stands; the reading ends here, said as such.
        std::fflush(stdout);
        print(stderr, program + QStringLiteral(": the history could not be read to its end: there is not enough memory\n"));
        return 1;
    }
    std::fflush(stdout);
    return wholeListed ? 0 : 1;
}

std::optional<int> CommandLine::readCheck()
{
    const QStringList formats = parser.values(formatOption);
    if (!parser.isSet(checkOption)) {
        if (parser.isSet(quietOption))
            return refuse(QStringLiteral("--quiet is given without --check."));
        return formats.isEmpty() || parser.isSet(historyOption)
            ? std::nullopt
            : refuse(QStringLiteral("--format is given without --check or --history."));
    }
    if (formats.size() > 1)
        return refuse(QStringLiteral("--format is given more than once."));
    const QString format = formats.value(0, QStringLiteral("text"));
    if (format != u"text" && format != u"json" && format != u"plugin")
        return refuse(QStringLiteral("Unknown format '%1': give 'text', 'json' or 'plugin'.").arg(format));
    checkFormat = format == u"json" ? CheckFormat::Json : format == u"plugin" ? CheckFormat::Plugin : CheckFormat::Text;
    quietCheck = parser.isSet(quietOption);
    return std::nullopt;
}

std::optional<int> CommandLine::readReport()
{
    if (parser.isSet(forceOption) && !parser.isSet(reportOption))
        return refuse(QStringLiteral("--force is given without --report."));
    if (!parser.isSet(reportOption))
        return std::nullopt;
    for (const QCommandLineOption *option : {&reportOption, &unitOption, &sinceOption})
        if (parser.values(*option).size() > 1)
            return refuse(QStringLiteral("--%1 is given more than once.").arg(option->names().constLast()));
    Report report;
    const QString file = parser.value(reportOption);
    const std::optional<ReportJob::Format> format = ReportJob::formatOf(file);
    if (file.isEmpty() || !format)
        return refuse(QStringLiteral("--report writes a file ending in .pdf or .html, not '%1'.").arg(file));
    // Where the operator typed it, before -C changes the directory.
    report.path = QFileInfo(file).absoluteFilePath();
    report.format = *format;
    report.force = parser.isSet(forceOption);
    report.request.unit = parser.value(unitOption);
    if (parser.isSet(sinceOption)) {
        report.request.since = HistoryReport::parseSince(parser.value(sinceOption));
        if (!report.request.since)
            return refuse(sinceRefusal(parser.value(sinceOption)));
    }
    reportOptions = std::move(report);
    return std::nullopt;
}

std::optional<int> CommandLine::refuse(const QString &message) const
{
    const QString usage = QStringLiteral("Usage: %1 [-C DIR | --directory DIR]\n"
                                         "       %1 --check [-C DIR] [--format text|json|plugin] [--quiet]\n"
                                         "       %1 --help | --version\n"
                                         "       %1 --history [-C DIR] [--unit U] [--device D] [--since DATE] [--format text|json]\n"
                                         "       %1 --history --verify [-C DIR]\n"
                                         "       %1 --report FILE.pdf|FILE.html [-C DIR] [--unit U] [--since DATE] [--force]\n"
                                         "Try '%1 --help' for more information.\n")
                              .arg(program);
    const int exitCode = fail(QStringLiteral("%1: %2").arg(program, message));
    print(stderr, usage);
    return exitCode;
}

int CommandLine::fail(const QString &message) const
{
    // A monitoring system shows the plugin's line and knows 3 as "unknown".
    if (pluginForm) {
        print(stdout, CheckReport::pluginUnknownLine(message));
        print(stderr, message + u'\n');
        return int(CheckReport::PluginStatus::Unknown);
    }
    print(stderr, message + u'\n');
    return usageError;
}

QString CommandLine::helpText() const
{
    // Without an application object Qt writes a placeholder for the program's
    // name in the usage line.
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), program);
    return text + QStringLiteral("\nExit status: 0 when the window is closed or after --help and --version, "
                                 "%1 for a wrong command line or a DIR that cannot be entered. With --check: 0 "
                                 "when no route is broken or suspect, 1 when one is, %1 when DIR/kelvora is "
                                 "missing or the check cannot run. With --check --format plugin: 0 (OK) when "
                                 "nothing is broken or suspect, 1 (WARNING) when something is suspect, 2 "
                                 "(CRITICAL) when something is broken, 3 (UNKNOWN) when the check cannot run: "
                                 "no DIR/kelvora, or a wrong command line. With --history: 1 where a history "
                                 "file, or part of one, could not be read (its entries there are not listed). "
                                 "After --history --verify: 1 where a history file's chain is not whole. With "
                                 "--report: 0 once the report is written, "
                                 "1 where it cannot be written (FILE inside ./kelvora, a FILE that is there without "
                                 "--force, a folder that cannot be written), %1 when DIR/kelvora is missing.\n")
                      .arg(usageError);
}
