// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// Times the real main window on generated installations: start-up, a click on a
// device node, "Save new settings" and "Save" on the alarm unit page, each
// against the floor of reading the files concerned once and splitting them
// into lines; "Save new settings" against the floor of a crash-safe save of
// its unit file (SaveFloor). Installations of 100, 1,000 and 10,000 devices per unit (the same
// number of devices in all) stand side by side, so that a cost growing faster
// than the files shows as a growing ratio. Each run is a process of its own.
// The 10,000-device installation holds a generated history of 100,000 entries
// in four console files, so that its first click and save come while the
// console's first reading of it goes on. The History window opens on such a
// history, and "kelvora --history --format json" and "--verify" run on it and
// on one of 1,000,000 entries, each timed against the floor of reading every
// history file's bytes and finding their line ends (for --verify also the
// SHA-256 of every line). "Save new settings" is timed again with the Check
// Installation window open, and beside it the time until that window shows the
// save.
//
// Usage: bench_window [--devices 100,1000,10000] [--total-devices N] [--limits L] [--priorities P]
//                     [--targets T] [--alarm-targets A] [--history-entries H] [--command-entries LIST]
//                     [--program KELVORA] [--runs R] [--best] [--check]
#include "GenerateInstallation.h"
#include "HistoryCommandRun.h"
#include "HistoryWindowRun.h"
#include "MedianTimer.h"
#include "ReadingFloor.h"
#include "WindowRun.h"

#include "heap/MemoryReuse.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The targets the console is held to.
constexpr double kStartupRatio = 4;
constexpr double kStartupMilliseconds = 1000;
constexpr double kStartupPeakMegabytes = 200;
constexpr double kClickRatio = 3;
constexpr double kSaveRatio = 2; // to the save floor
// The history, against reading its files' bytes and finding their line ends.
constexpr double kHistoryFirstRatio = 10;
constexpr double kHistoryFirstMilliseconds = 300;
constexpr double kHistoryFilledRatio = 20;
constexpr double kHistoryPeakMegabytes = 200;
constexpr double kCommandRatio = 10;
constexpr double kCommandPeakMegabytes = 50;
constexpr double kSaveCheckingRatio = 3; // to the save floor, the Check Installation window open (1,000 x 100)

struct Options {
    QList<int> devicesPerUnit = {100, 1000, 10000};
    int totalDevices = 100000;
    int limits = 3;
    int priorities = 1000;
    int targets = 1000;
    int alarmTargets = 100;
    int historyEntries = 100000;
    QList<int> commandEntries = {100000, 1000000};
    QString program = QStringLiteral(KELVORA_PROGRAM);
    int runs = 5;
    bool best = false;  // the best run's figures instead of the median
    bool check = false; // exit non-zero when a target is missed
};

// One installation, and the figures of its runs.
struct Column {
    InstallationSize size;
    std::unique_ptr<QTemporaryDir> dir;
    qint64 bytes = 0;
    std::vector<WindowRun::Figures> runs;

    std::vector<double> values(const QString &name) const
    {
        std::vector<double> all;
        for (const WindowRun::Figures &figures : runs)
            all.push_back(figures.value(name));
        return all;
    }
    double highest(const QString &name) const
    {
        const std::vector<double> all = values(name);
        return all.empty() ? 0 : *std::max_element(all.begin(), all.end());
    }
};

// Figures of several runs reduced to one: their median, or their best.
class Statistic {
public:
    explicit Statistic(bool best) : takesBest(best) {}
    QString name() const { return takesBest ? QStringLiteral("best") : QStringLiteral("median"); }
    double of(const Column &column, const QString &figure) const
    {
        const std::vector<double> all = column.values(figure);
        if (all.empty())
            return 0;
        return takesBest ? *std::min_element(all.begin(), all.end()) : MedianTimer::medianOf(all);
    }

private:
    bool takesBest;
};

QString thousands(qint64 n) { return QLocale(QLocale::English).toString(n); }

QString size(double bytes)
{
    return bytes >= 1e6 ? QString::number(bytes / 1e6, 'f', 1) + QStringLiteral(" MB")
                        : QString::number(bytes / 1e3, 'f', 1) + QStringLiteral(" KB");
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine()).section(u' ', 0, 2)
                                          : QStringLiteral("unknown");
}

Options parseOptions(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the main window on generated installations."));
    parser.addHelpOption();
    const QCommandLineOption devices(QStringLiteral("devices"), QStringLiteral("Devices per unit, one column each."),
                                     QStringLiteral("LIST"), QStringLiteral("100,1000,10000"));
    const QCommandLineOption total(QStringLiteral("total-devices"), QStringLiteral("Devices in each installation."),
                                   QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption limits(QStringLiteral("limits"), QStringLiteral("Alarm limit records per device."),
                                    QStringLiteral("L"), QStringLiteral("3"));
    const QCommandLineOption priorities(QStringLiteral("priorities"), QStringLiteral("Priorities."),
                                        QStringLiteral("P"), QStringLiteral("1000"));
    const QCommandLineOption targets(QStringLiteral("targets"), QStringLiteral("Alarm targets."),
                                     QStringLiteral("T"), QStringLiteral("1000"));
    const QCommandLineOption alarmTargets(QStringLiteral("alarm-targets"),
                                          QStringLiteral("Alarm targets on the alarm unit page that is saved."),
                                          QStringLiteral("A"), QStringLiteral("100"));
    const QCommandLineOption historyEntries(QStringLiteral("history-entries"),
                                            QStringLiteral("Entries of the history that the History window opens on."),
                                            QStringLiteral("H"), QStringLiteral("100000"));
    const QCommandLineOption commandEntries(QStringLiteral("command-entries"),
                                            QStringLiteral("Entries of the histories that --history runs on."),
                                            QStringLiteral("LIST"), QStringLiteral("100000,1000000"));
    const QCommandLineOption program(QStringLiteral("program"),
                                     QStringLiteral("The kelvora program whose --history is timed."),
                                     QStringLiteral("KELVORA"), QStringLiteral(KELVORA_PROGRAM));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Runs per installation."),
                                  QStringLiteral("R"), QStringLiteral("5"));
    const QCommandLineOption best(QStringLiteral("best"),
                                  QStringLiteral("Report the best run's times instead of the median."));
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("Exit non-zero when a target is missed."));
    parser.addOptions({devices, total, limits, priorities, targets, alarmTargets, historyEntries, commandEntries, program,
                       runs, best, check});
    parser.process(app);

    Options options;
    const auto count = [&](const QCommandLineOption &option, int least) {
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        if (!ok || value < least)
            throw std::runtime_error(QStringLiteral("--%1 needs a whole number of %2 or more")
                                         .arg(option.names().first()).arg(least).toStdString());
        return value;
    };
    options.devicesPerUnit.clear();
    for (const QString &item : parser.value(devices).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = item.toInt(&ok);
        if (!ok || value < 2)
            throw std::runtime_error("--devices needs numbers of 2 or more, separated by commas");
        options.devicesPerUnit << value;
    }
    if (options.devicesPerUnit.isEmpty())
        throw std::runtime_error("--devices needs at least one number");
    options.totalDevices = count(total, 2);
    options.limits = count(limits, 1);
    options.priorities = count(priorities, 0);
    options.targets = count(targets, 0);
    options.alarmTargets = count(alarmTargets, 1);
    options.historyEntries = count(historyEntries, 1);
    options.commandEntries.clear();
    for (const QString &item : parser.value(commandEntries).split(u',', Qt::SkipEmptyParts))
        options.commandEntries << item.toInt();
    options.program = parser.value(program);
    options.runs = count(runs, 1);
    options.best = parser.isSet(best);
    options.check = parser.isSet(check);
    return options;
}

Column generate(const InstallationSize &size)
{
    Column column;
    column.size = size;
    column.dir = std::make_unique<QTemporaryDir>();
    QString error;
    if (!column.dir->isValid() || !GenerateInstallation(size).writeTo(column.dir->path(), &error))
        throw std::runtime_error(("cannot generate an installation: " + error).toStdString());
    column.bytes = ReadingFloor::totalSize(ReadingFloor::filesBelow(column.dir->path()));
    return column;
}

// A run on the column's installation, in a process of its own; the alarm
// unit page is saved too where an installation is given for it.
WindowRun::Figures runInOwnProcess(const Column &column, const QString &alarmInstallation)
{
    const int unit = column.size.unitFiles - 1; // the last unit, as large as any
    const int devices = column.size.devicesPerUnit;
    QStringList arguments = {QStringLiteral("--run"), column.dir->path(), GenerateInstallation::unitFileName(unit),
                             QStringLiteral("5"), alarmInstallation,
                             GenerateInstallation::deviceName(unit, devices - 2),
                             GenerateInstallation::deviceName(unit, devices - 1)};
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("a run failed on " + column.dir->path().toStdString());
    return WindowRun::parse(process.readAllStandardOutput());
}

// The History window's run, in a process of its own.
WindowRun::Figures runHistoryInOwnProcess(const QString &installation)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run-history"), installation});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("the history run failed on " + installation.toStdString());
    return WindowRun::parse(process.readAllStandardOutput());
}

// The history's command-line run, in a process of its own: a child's peak
// memory starts from its parent's.
WindowRun::Figures runCommandInOwnProcess(const QString &program, const QString &installation)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--run-command"), program, installation});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("the command-line run failed on " + installation.toStdString());
    return WindowRun::parse(process.readAllStandardOutput());
}

// The child's side: --run-command PROGRAM INSTALLATION
int runCommandChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    try {
        const QByteArray text =
            WindowRun::format(HistoryCommandRun::measure(app.arguments().value(2), app.arguments().value(3)));
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_window: %s\n", error.what());
        return 1;
    }
    return 0;
}

// A history generated in a process of its own: the memory it takes is never
// counted as a run's, whose peak a child started from this process inherits.
void generateHistory(const QString &folder, int entries, int consoles)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--generate-history"), folder, QString::number(entries), QString::number(consoles)});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("cannot generate a history in " + folder.toStdString());
}

// The child's side: --generate-history FOLDER ENTRIES CONSOLES
int generateHistoryChild(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    try {
        HistoryWindowRun::generate(arguments.value(2), arguments.value(3).toInt(), arguments.value(4).toInt());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_window: %s\n", error.what());
        return 1;
    }
    return 0;
}

// The child's side: --run-history INSTALLATION
int runHistoryChild(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MemoryReuse::apply();
    QApplication app(argc, argv);
    try {
        const QByteArray text = WindowRun::format(HistoryWindowRun::measure(app.arguments().value(2)));
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_window: %s\n", error.what());
        return 1;
    }
    return 0;
}

// The child's side: --run INSTALLATION UNIT REPEATS ALARM_INSTALLATION DEVICE...
int runChild(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MemoryReuse::apply(); // as the program's main() does
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 7) {
        std::fprintf(stderr, "bench_window --run: too few arguments\n");
        return 2;
    }
    WindowRunPlan plan;
    plan.installation = arguments[2];
    plan.unitFileName = arguments[3];
    plan.repeats = qMax(1, arguments[4].toInt());
    plan.alarmInstallation = arguments[5];
    plan.deviceNames = arguments.mid(6);
    try {
        const QByteArray text = WindowRun::format(WindowRun(plan).measure());
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_window: %s\n", error.what());
        return 1;
    }
    return 0;
}

// The figures of the installations side by side, one row per figure.
class Table {
public:
    Table(const std::vector<Column> &columns, Statistic statistic) : columns(columns), statistic(statistic) {}

    void header() const
    {
        std::printf("%-42s", "");
        for (const Column &column : columns)
            std::printf("%22s", qPrintable(thousands(column.size.devicesPerUnit) + QStringLiteral(" devices/unit")));
        std::printf("\n%-42s", "");
        for (const Column &column : columns)
            std::printf("%22s", qPrintable(thousands(column.size.unitFiles) + QStringLiteral(" units, ")
                                           + size(double(column.bytes))));
        std::printf("\n");
    }
    // Milliseconds, and their ratio to the floor where one is named; or the
    // ratio figure where one is named instead.
    void time(const char *label, const QString &figure, const QString &floor = QString(),
              const QString &ratio = QString()) const
    {
        std::printf("%-42s", label);
        for (const Column &column : columns) {
            const double value = statistic.of(column, figure);
            QString cell = QString::number(value, 'f', 2) + QStringLiteral(" ms");
            if (!floor.isEmpty() || !ratio.isEmpty())
                cell += QStringLiteral(" %1x").arg(ratio.isEmpty() ? value / statistic.of(column, floor)
                                                                   : statistic.of(column, ratio), 6, 'f', 2);
            std::printf("%22s", qPrintable(cell));
        }
        std::printf("\n");
    }
    void count(const char *label, const QString &figure) const
    {
        std::printf("%-42s", label);
        for (const Column &column : columns)
            std::printf("%22s", qPrintable(thousands(qRound64(statistic.of(column, figure)))));
        std::printf("\n");
    }
    void peakMemory(const char *label) const
    {
        std::printf("%-42s", label);
        for (const Column &column : columns)
            std::printf("%22s", qPrintable(size(column.highest(QStringLiteral("peak_kb")) * 1024)));
        std::printf("\n");
    }

private:
    const std::vector<Column> &columns;
    Statistic statistic;
};

// Prints one target and whether it is met.
bool verdict(const QString &what, double value, double limit, const char *unit)
{
    const bool met = value <= limit;
    std::printf("  %-60s %9.2f%-3s (target <= %g%s) %s\n", qPrintable(what), value, unit, limit, unit,
                met ? "ok" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--run") == 0)
        return runChild(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--run-history") == 0)
        return runHistoryChild(argc, argv);
    if (argc > 3 && qstrcmp(argv[1], "--run-command") == 0)
        return runCommandChild(argc, argv);
    if (argc > 4 && qstrcmp(argv[1], "--generate-history") == 0)
        return generateHistoryChild(argc, argv);

    QCoreApplication app(argc, argv);
    try {
        const Options options = parseOptions(app);
        const Statistic statistic(options.best);

        std::vector<Column> columns;
        for (const int devices : options.devicesPerUnit) {
            InstallationSize installation;
            installation.unitFiles = qMax(1, options.totalDevices / devices);
            installation.devicesPerUnit = devices;
            installation.limitsPerDevice = options.limits;
            installation.priorities = options.priorities;
            installation.alarmTargets = options.targets;
            columns.push_back(generate(installation));
        }
        // The window alone: the start-up's part that no installation adds.
        InstallationSize tiny;
        tiny.unitFiles = 1;
        tiny.devicesPerUnit = 2;
        tiny.limitsPerDevice = options.limits;
        tiny.priorities = 1;
        tiny.alarmTargets = 1;
        Column windowAlone = generate(tiny);
        InstallationSize alarm = tiny;
        alarm.devicesPerUnit = 10;
        alarm.priorities = options.priorities;
        alarm.alarmTargets = options.alarmTargets;
        const Column alarmPage = generate(alarm);

        // A small installation beside a history of many entries, of four
        // consoles; the same history beside the largest units.
        Column history = generate(tiny);
        generateHistory(history.dir->path() + QStringLiteral("/kelvora-history"), options.historyEntries, 4);
        generateHistory(columns.back().dir->path() + QStringLiteral("/kelvora-history"), options.historyEntries, 4);
        std::vector<Column> commandColumns;
        for (const int entries : options.commandEntries) {
            commandColumns.push_back(generate(tiny));
            generateHistory(commandColumns.back().dir->path() + QStringLiteral("/kelvora-history"), entries, 4);
        }

        const QString loadBefore = loadAverage();
        // Runs take turns between the installations, so that a passing load
        // on the machine falls on all of them alike.
        for (int run = 0; run < options.runs; ++run) {
            windowAlone.runs.push_back(runInOwnProcess(windowAlone, alarmPage.dir->path()));
            for (Column &column : columns)
                column.runs.push_back(runInOwnProcess(column, QString()));
            history.runs.push_back(runHistoryInOwnProcess(history.dir->path()));
            for (Column &column : commandColumns)
                column.runs.push_back(runCommandInOwnProcess(options.program, column.dir->path()));
        }

        std::printf("Main window, offscreen, each run a process of its own: %s devices in each installation, "
                    "%d alarm limit records each; %s priorities, %s alarm targets.\n",
                    qPrintable(thousands(options.totalDevices)), options.limits,
                    qPrintable(thousands(options.priorities)), qPrintable(thousands(options.targets)));
        std::printf("Times: %s of %d runs; peak memory: the highest run's. Load average before %s, after %s.\n\n",
                    qPrintable(statistic.name()), options.runs, qPrintable(loadBefore), qPrintable(loadAverage()));
        const Table table(columns, statistic);
        table.header();
        table.time("floor: read every file, split lines", QStringLiteral("floor_all"));
        table.time("start-up: window created, filled, shown", QStringLiteral("startup"), QStringLiteral("floor_all"));
        table.time("  of which created and filled", QStringLiteral("created"), QStringLiteral("floor_all"));
        table.time("  processor time of the start-up", QStringLiteral("startup_cpu"), QStringLiteral("floor_all"));
        table.peakMemory("peak memory after start-up");
        table.count("  fresh memory pages touched", QStringLiteral("startup_pages"));
        table.time("floor: read the unit file, split lines", QStringLiteral("floor_unit"));
        table.time("device click in the last unit", QStringLiteral("click"), QStringLiteral("floor_unit"));
        table.count("  fresh memory pages touched", QStringLiteral("click_pages"));
        table.time("first click right after the start-up", QStringLiteral("click_first"), QStringLiteral("floor_unit"));
        table.time("floor: save the unit file crash-safe", QStringLiteral("floor_save"));
        // Each save against the save floor timed just before it.
        table.time("\"Save new settings\" on that device", QStringLiteral("save"), QString(),
                   QStringLiteral("save_to_floor"));
        table.count("  fresh memory pages touched", QStringLiteral("save_pages"));
        table.time("  the same, Check Installation open", QStringLiteral("save_checking"), QString(),
                   QStringLiteral("save_checking_to_floor"));
        table.time("  until that window shows the save", QStringLiteral("save_checked"));
        table.time("tree marks shown after the start-up", QStringLiteral("marks"));
        table.count("  peak memory then, KB", QStringLiteral("marks_peak_kb"));
        table.time("first save right after the start-up", QStringLiteral("save_first"), QString(),
                   QStringLiteral("save_first_to_floor"));
        std::printf("(the last installation holds a history of %s entries, which the console reads meanwhile)\n",
                    qPrintable(thousands(options.historyEntries)));

        const double alone = statistic.of(windowAlone, QStringLiteral("startup"));
        std::printf("\nThe window alone (1 unit of 2 devices, 1 priority, 1 alarm target): start-up %.2f ms, "
                    "peak memory %s\n",
                    alone, qPrintable(size(windowAlone.highest(QStringLiteral("peak_kb")) * 1024)));
        const double alarmSave = statistic.of(windowAlone, QStringLiteral("alarm_save"));
        const double alarmFloor = statistic.of(windowAlone, QStringLiteral("floor_alarm"));
        std::printf("Alarm unit page with %s alarm targets: floor (read alarmtarget.ini, split lines) %.3f ms; "
                    "\"Save\" %.2f ms, %.0fx floor\n",
                    qPrintable(thousands(qint64(statistic.of(windowAlone, QStringLiteral("alarm_targets"))))),
                    alarmFloor, alarmSave, alarmSave / alarmFloor);

        const double historyFloor = statistic.of(history, QStringLiteral("history_floor"));
        const double historyFirst = statistic.of(history, QStringLiteral("history_first"));
        const double historyFilled = statistic.of(history, QStringLiteral("history_filled"));
        const double historyEntryCount = statistic.of(history, QStringLiteral("history_entries"));
        const QString historyEntriesText = thousands(qint64(historyEntryCount));
        const double historyPeak = history.highest(QStringLiteral("history_peak_kb")) / 1024;
        std::printf("\nHistory of %s entries in 4 console files, %s (%.0f bytes per entry): floor (read every file, "
                    "find the line ends) %.2f ms\n",
                    qPrintable(historyEntriesText), qPrintable(size(statistic.of(history, QStringLiteral("history_bytes")))),
                    statistic.of(history, QStringLiteral("history_bytes")) / historyEntryCount, historyFloor);
        std::printf("  History window: newest rows shown %.2f ms, %.2fx floor; every row in %.2f ms, %.2fx floor; peak "
                    "memory of the console %.1f MB; start-up beside it %.2f ms\n",
                    historyFirst, historyFirst / historyFloor, historyFilled, historyFilled / historyFloor, historyPeak,
                    statistic.of(history, QStringLiteral("history_startup")));
        for (const Column &column : commandColumns) {
            const double lines = statistic.of(column, QStringLiteral("floor_lines"));
            const double hashes = statistic.of(column, QStringLiteral("floor_hashes"));
            std::printf("  %s entries on the command line: floor %.2f ms (with every line's SHA-256 %.2f ms); "
                        "--history --format json %.2f ms, %.2fx, %.1f MB; --verify %.2f ms, %.2fx, %.1f MB\n",
                        qPrintable(thousands(options.commandEntries[&column - &commandColumns.front()])), lines, hashes,
                        statistic.of(column, QStringLiteral("json")), statistic.of(column, QStringLiteral("json")) / lines,
                        column.highest(QStringLiteral("json_kb")) / 1024, statistic.of(column, QStringLiteral("verify")),
                        statistic.of(column, QStringLiteral("verify")) / hashes,
                        column.highest(QStringLiteral("verify_kb")) / 1024);
        }

        const Column &first = columns.front();
        const Column &last = columns.back();
        const double startup = statistic.of(first, QStringLiteral("startup"));
        const double floor = statistic.of(first, QStringLiteral("floor_all"));
        const QString small = thousands(first.size.unitFiles) + QStringLiteral(" x ")
            + thousands(first.size.devicesPerUnit);
        const QString large = thousands(last.size.devicesPerUnit) + QStringLiteral("-device unit");
        std::printf("\nTargets:\n");
        bool met = true;
        met &= verdict(QStringLiteral("start-up of %1, to floor").arg(small), startup / floor, kStartupRatio, "x");
        met &= verdict(QStringLiteral("start-up of %1").arg(small), startup, kStartupMilliseconds, " ms");
        met &= verdict(QStringLiteral("peak memory of the start-up of %1").arg(small),
                       first.highest(QStringLiteral("peak_kb")) * 1024 / 1e6, kStartupPeakMegabytes, " MB");
        met &= verdict(QStringLiteral("device click on the %1, to floor").arg(large),
                       statistic.of(last, QStringLiteral("click")) / statistic.of(last, QStringLiteral("floor_unit")),
                       kClickRatio, "x");
        met &= verdict(QStringLiteral("\"Save new settings\" on the %1, to save floor").arg(large),
                       statistic.of(last, QStringLiteral("save_to_floor")), kSaveRatio, "x");
        met &= verdict(QStringLiteral("\"Save new settings\" on %1, Check Installation open, to save floor").arg(small),
                       statistic.of(first, QStringLiteral("save_checking_to_floor")), kSaveCheckingRatio, "x");
        met &= verdict(QStringLiteral("first click after the start-up on the %1, to floor").arg(large),
                       statistic.of(last, QStringLiteral("click_first")) / statistic.of(last, QStringLiteral("floor_unit")),
                       kClickRatio, "x");
        met &= verdict(QStringLiteral("first save after the start-up on the %1, to save floor").arg(large),
                       statistic.of(last, QStringLiteral("save_first_to_floor")), kSaveRatio, "x");
        met &= verdict(QStringLiteral("History window on %1 entries: newest rows, to floor").arg(historyEntriesText),
                       historyFirst / historyFloor, kHistoryFirstRatio, "x");
        met &= verdict(QStringLiteral("History window: newest rows"), historyFirst, kHistoryFirstMilliseconds, " ms");
        met &= verdict(QStringLiteral("History window: every row, to floor"), historyFilled / historyFloor,
                       kHistoryFilledRatio, "x");
        met &= verdict(QStringLiteral("History window: peak memory of the console"), historyPeak,
                       kHistoryPeakMegabytes, " MB");
        for (const Column &column : commandColumns) {
            const QString entries = thousands(options.commandEntries[&column - &commandColumns.front()]);
            if (&column == &commandColumns.front()) {
                met &= verdict(QStringLiteral("--history --format json on %1, to floor").arg(entries),
                               statistic.of(column, QStringLiteral("json")) / statistic.of(column, QStringLiteral("floor_lines")),
                               kCommandRatio, "x");
                met &= verdict(QStringLiteral("--verify on %1, to floor").arg(entries),
                               statistic.of(column, QStringLiteral("verify"))
                                   / statistic.of(column, QStringLiteral("floor_hashes")),
                               kCommandRatio, "x");
            }
            met &= verdict(QStringLiteral("--history --format json on %1, peak memory").arg(entries),
                           column.highest(QStringLiteral("json_kb")) / 1024, kCommandPeakMegabytes, " MB");
            met &= verdict(QStringLiteral("--verify on %1, peak memory").arg(entries),
                           column.highest(QStringLiteral("verify_kb")) / 1024, kCommandPeakMegabytes, " MB");
        }
        std::printf("  (start-up of %s less the window alone, to floor: %.2fx)\n", qPrintable(small),
                    (startup - alone) / floor);
        return options.check && !met ? 1 : 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_window: %s\n", error.what());
        return 1;
    }
}
