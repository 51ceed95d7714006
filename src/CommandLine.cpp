// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "CommandLine.h"

#include "QtOwnOptions.h"
#include "history/ConsoleHistory.h"
#include "history/HistoryReport.h"
#include "process/StandardStream.h"
#include "process/WorkingDirectory.h"

#include <QFileInfo>

#include <cstdio>

namespace {

void print(FILE *stream, const QString &text)
{
    StandardStream::write(stream, text.toUtf8());
}

} // namespace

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
      historyOption(QStringLiteral("history"),
                    QStringLiteral("Prints the change history of the installation (kelvora-history beside "
                                   "./kelvora), every console's entries merged by time, and ends.")),
      verifyOption(QStringLiteral("verify"),
                   QStringLiteral("With --history: checks every history file's chain of entries instead, and ends "
                                  "with 1, naming each break and torn line, where one is not whole.")),
      unitOption(QStringLiteral("unit"), QStringLiteral("With --history: only the entries of unit U."),
                 QStringLiteral("U")),
      deviceOption(QStringLiteral("device"),
                   QStringLiteral("With --history: only the entries of device D (\"alarm targets\" for the alarm "
                                  "targets)."),
                   QStringLiteral("D")),
      sinceOption(QStringLiteral("since"),
                  QStringLiteral("With --history: only the entries from DATE on (2026-12-15 or "
                                 "2026-12-15T08:30)."),
                  QStringLiteral("DATE")),
      formatOption(QStringLiteral("format"),
                   QStringLiteral("With --check: 'text' (the default) or 'json', one JSON document with the "
                                  "findings and the routes. With --history: 'text' (the default) or 'json', one "
                                  "entry per line."),
                   QStringLiteral("FORMAT"))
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
    parser.addOptions({historyOption, verifyOption, unitOption, deviceOption, sinceOption, formatOption});
}

std::optional<int> CommandLine::read(const QStringList &arguments)
{
    const QtOwnOptions qtOptions(arguments);
    const bool parsed = parser.parse(qtOptions.rest());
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
    if (const std::optional<int> refused = readCheck())
        return refused;
    const QStringList directories = parser.values(directoryOption);
    if (directories.size() > 1)
        return refuse(QStringLiteral("--directory is given more than once; give the one directory to use."));
    for (const QCommandLineOption *option : {&verifyOption, &unitOption, &deviceOption, &sinceOption})
        if (parser.isSet(*option) && !parser.isSet(historyOption))
            return refuse(QStringLiteral("--%1 is given without --history.").arg(option->names().constLast()));
    if (directories.isEmpty())
        return parser.isSet(historyOption) ? runHistory() : std::nullopt;
    if (const std::optional<QString> reason = WorkingDirectory::change(directories.first())) {
        print(stderr, QStringLiteral("%1: cannot change to directory '%2': %3\n").arg(program, directories.first(), *reason));
        return usageError;
    }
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
            return refuse(QStringLiteral("--since takes a date such as 2026-12-15, not '%1'.")
                              .arg(parser.value(sinceOption)));
    }
    HistoryReader reader(ConsoleHistory::defaultFolder());
    reader.follow();
    if (parser.isSet(verifyOption)) {
        const QString problems = HistoryReport::verification(reader);
        if (problems.isEmpty()) {
            print(stdout, QStringLiteral("%1 entries; every chain is whole.\n").arg(reader.entries().size()));
            return 0;
        }
        print(stdout, problems);
        return 1;
    }
    print(stdout, HistoryReport::listing(reader.entries(), filter,
                                         format == u"json" ? HistoryReport::Format::Json : HistoryReport::Format::Text));
    // A torn last line is shown, never taken for an entry.
    for (const HistoryReader::Problem &problem : reader.problems())
        print(stderr, QStringLiteral("%1: %2: %3\n").arg(program, problem.file, problem.what));
    return 0;
}

std::optional<int> CommandLine::readCheck()
{
    const QStringList formats = parser.values(formatOption);
    if (!parser.isSet(checkOption))
        return formats.isEmpty() || parser.isSet(historyOption)
            ? std::nullopt
            : refuse(QStringLiteral("--format is given without --check or --history."));
    if (formats.size() > 1)
        return refuse(QStringLiteral("--format is given more than once."));
    const QString format = formats.value(0, QStringLiteral("text"));
    if (format != u"text" && format != u"json")
        return refuse(QStringLiteral("Unknown format '%1': give 'text' or 'json'.").arg(format));
    checkFormat = format == u"json" ? CheckFormat::Json : CheckFormat::Text;
    return std::nullopt;
}

std::optional<int> CommandLine::refuse(const QString &message) const
{
    print(stderr, QStringLiteral("%1: %2\n"
                                 "Usage: %1 [-C DIR | --directory DIR]\n"
                                 "       %1 --check [-C DIR] [--format text|json]\n"
                                 "       %1 --help | --version\n"
                                 "       %1 --history [-C DIR] [--unit U] [--device D] [--since DATE] [--format text|json]\n"
                                 "       %1 --history --verify [-C DIR]\n"
                                 "Try '%1 --help' for more information.\n")
                      .arg(program, message));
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
                                 "missing. After --history --verify: 1 where a history file's chain is not whole.\n")
                      .arg(usageError);
}
