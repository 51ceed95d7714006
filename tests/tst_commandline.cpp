// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The program's command line, run as a process: --help and --version without
// a display, --directory choosing the installation that the console reads
// beside Qt's own options, and a wrong command line refused without a display.
#include "history/HistoryReader.h"
#include "history/HistoryReport.h"
#include "history/HistoryWriter.h"
#ifdef Q_OS_UNIX
#include "support/DirectoryOpenWatch.h"
#endif
#include "support/ProgramRun.h"
#include "support/ScratchInstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <QCryptographicHash>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <array>
#include <memory>
#include <vector>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void refusesWrongCommandLine_data();
    void refusesWrongCommandLine();
#ifdef Q_OS_UNIX
    // The console's working directory read from /proc, its reading told by inotify.
    void readsInstallationBelowDirectory_data();
    void readsInstallationBelowDirectory();
#endif
    void printsHistory_data();
    void printsHistory();
    void verifiesHistory_data();
    void verifiesHistory();
    void historyEscapesControls_data();
    void historyEscapesControls();
    void historyBesideWhatIsNoRegularFile_data();
    void historyBesideWhatIsNoRegularFile();
    void streamingMatchesWholeReading();
#ifdef Q_OS_UNIX
    void historyOfManyFilesWithFewDescriptors(); // a limit on the descriptors (setrlimit)
#endif
    void historySinceTakesTheTime_data();
    void historySinceTakesTheTime();
};

namespace {

constexpr int kFinishMs = 60000;

struct Run {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
};

QProcessEnvironment environment(bool withPlatform)
{
    QProcessEnvironment environment = ProgramRun::environmentWithoutDisplay();
    if (withPlatform)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Runs the program without a display.
Run runProgram(const QStringList &arguments, const QString &workingDirectory)
{
    const ProgramRun ran = ProgramRun::of(QStringLiteral(KELVORA_PROGRAM), arguments, workingDirectory, kFinishMs);
    return Run{ran.exitCode, ran.finished, QString::fromUtf8(ran.out), QString::fromUtf8(ran.err)};
}

} // namespace

void TestCommandLine::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("printed");
    const QStringList help{QStringLiteral("Usage: kelvora [options]"), QStringLiteral("-C, --directory <DIR>"),
                           QStringLiteral("-h, --help"), QStringLiteral("-v, --version"), QStringLiteral("--check"),
                           QStringLiteral("--format <FORMAT>"), QStringLiteral("Exit status")};
    const QStringList version{QStringLiteral("kelvora " KELVORA_VERSION "\n")};
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    QTest::newRow("--help beside Qt's own option") << QStringList{"-platform", "xcb", "--help"} << help;
    QTest::newRow("--help beside a missing directory") << QStringList{"-C", "/nonexistent", "--help"} << help;
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
    QTest::newRow("--help names the history") << QStringList{"--help"}
                                              << QStringList{"--history", "--verify", "--unit <U>", "--device <D>",
                                                             "--since <DATE>", "--format <FORMAT>"};
}

void TestCommandLine::answersWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, printed);
    const Run run = runProgram(arguments, QDir::tempPath());
    QVERIFY2(run.finished, qPrintable(run.err));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    for (const QString &text : printed)
        QVERIFY2(run.out.contains(text), qPrintable(run.out));
    if (printed.size() == 1)
        QCOMPARE(run.out, printed.first());
}

void TestCommandLine::refusesWrongCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // A mistake in the command line itself is followed by the usage; a DIR
    // that cannot be entered is not.
    QTest::addColumn<bool>("withUsage");
    // Each runs without a display, in a scratch folder that holds an
    // installation, a file "plain" and two folders "a" and "b": no wrong
    // command line may fall back to it.
    QTest::newRow("missing directory") << QStringList{"-C", "missing"}
                                       << "kelvora: cannot change to directory 'missing': No such file or directory" << false;
    QTest::newRow("missing directory, long form")
        << QStringList{"--directory=missing/deeper"}
        << "kelvora: cannot change to directory 'missing/deeper': No such file or directory" << false;
    QTest::newRow("empty directory name") << QStringList{"--directory", ""}
                                          << "kelvora: cannot change to directory '': No such file or directory" << false;
    QTest::newRow("a file, not a directory") << QStringList{"-C", "plain"}
                                             << "kelvora: cannot change to directory 'plain': Not a directory" << false;
    QTest::newRow("missing directory after Qt's own option")
        << QStringList{"-platform", "offscreen", "-C", "missing"}
        << "kelvora: cannot change to directory 'missing': No such file or directory" << false;
    QTest::newRow("no value") << QStringList{"-C"} << "kelvora: Missing value after '-C'." << true;
    QTest::newRow("two directories") << QStringList{"-C", "a", "--directory", "b"}
                                     << "kelvora: --directory is given more than once; give the one directory to use." << true;
    QTest::newRow("unknown option") << QStringList{"--directroy", "a"} << "kelvora: Unknown option 'directroy'." << true;
    QTest::newRow("unknown long option") << QStringList{"--bogus"} << "kelvora: Unknown option 'bogus'." << true;
    QTest::newRow("unknown short option") << QStringList{"-x"} << "kelvora: Unknown option 'x'." << true;
    QTest::newRow("unknown option before a directory")
        << QStringList{"--bogus", "-C", "a"} << "kelvora: Unknown option 'bogus'." << true;
    QTest::newRow("unknown option after Qt's own platform")
        << QStringList{"-platform", "xcb", "--bogus"} << "kelvora: Unknown option 'bogus'." << true;
    QTest::newRow("unknown option after a platform without display")
        << QStringList{"--platform", "offscreen", "--bogus"} << "kelvora: Unknown option 'bogus'." << true;
    QTest::newRow("unknown option among Qt's own")
        << QStringList{"-reverse", "-style=Fusion", "-bogus", "-qwindowtitle", "T"}
        << "kelvora: Unknown options: b, o, g, u, s." << true;
    QTest::newRow("Qt's own option without value") << QStringList{"-C", "a", "-platform"}
                                                   << "kelvora: Missing value after '-platform'." << true;
    QTest::newRow("stray argument") << QStringList{"a"} << "kelvora: Unexpected argument 'a'." << true;
}

void TestCommandLine::refusesWrongCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(bool, withUsage);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    installation.write(QStringLiteral("plain"), "not a directory\n");
    QVERIFY(QDir(installation.path()).mkpath(QStringLiteral("a/kelvora")));
    QVERIFY(QDir(installation.path()).mkpath(QStringLiteral("b/kelvora")));
#ifdef Q_OS_UNIX
    // That a wrong command line reads nothing of the installation, inotify tells.
    DirectoryOpenWatch installationRead(installation.path(QStringLiteral("kelvora/surveillanceunits")));
    QVERIFY(installationRead.isValid());
#endif

    const Run run = runProgram(arguments, installation.path());
    QVERIFY2(run.finished, qPrintable(run.err));
    QCOMPARE(run.exitCode, 2);
    const QString usage = QStringLiteral("Usage: kelvora [-C DIR | --directory DIR]\n"
                                         "       kelvora --check [-C DIR] [--format text|json|plugin] [--quiet]\n"
                                         "       kelvora --help | --version\n"
                                         "       kelvora --history [-C DIR] [--unit U] [--device D] [--since DATE] "
                                         "[--format text|json]\n"
                                         "       kelvora --history --verify [-C DIR]\n"
                                         "       kelvora --report FILE.pdf|FILE.html [-C DIR] [--unit U] [--since DATE] [--force]\n"
                                         "Try 'kelvora --help' for more information.\n");
    QCOMPARE(run.err, message + u'\n' + (withUsage ? usage : QString()));
    QCOMPARE(run.out, QString());
#ifdef Q_OS_UNIX
    QVERIFY(!installationRead.opened());
#endif
}

namespace {

// Two history files of two consoles, written as the console writes them: one
// line per entry, each naming the SHA-256 of the line before it.
QByteArray historyLine(int sequence, const QByteArray &previous, const char *time, const char *unit,
                       const char *device, const char *change)
{
    const QByteArray previousDigest =
        previous.isEmpty() ? QByteArray() : QCryptographicHash::hash(previous, QCryptographicHash::Sha256).toHex();
    return QByteArray(R"({"seq":)") + QByteArray::number(sequence) + R"(,"prev":")" + previousDigest
        + R"(","time":")" + time + R"(","operator":"anna","host":"desk1","version":"1.0","kind":"Save new settings",)"
        + R"("file":"surveillanceunits/)" + unit + R"(.ini","unit":")" + unit + R"(","device":")" + device
        + R"(","changes":[)" + change + R"(],"sectionsAdded":[],"sectionsRemoved":[],"sha256Before":"","sha256After":"",)"
        + R"("state":{"section":"device1","record":[],"records":[]}})";
}

void writeHistory(const ScratchInstallation &installation, const QString &name, const QList<QByteArray> &lines,
                  const QByteArray &tail = QByteArray())
{
    QDir().mkpath(installation.path(QStringLiteral("kelvora-history")));
    QFile file(installation.path(QStringLiteral("kelvora-history/") + name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (const QByteArray &line : lines)
        file.write(line + '\n');
    file.write(tail);
}

QList<QByteArray> chain(const QList<std::array<const char *, 4>> &entries)
{
    QList<QByteArray> lines;
    for (const auto &[time, unit, device, change] : entries)
        lines << historyLine(int(lines.size()) + 1, lines.isEmpty() ? QByteArray() : lines.last(), time, unit, device,
                             change);
    return lines;
}

const char *const kIntervalChange = R"({"section":"device1","key":"CaptionInterval","old":"60","new":" 90"})";
const char *const kAddedKey = R"({"section":"device1","key":"Note","old":null,"new":"\"x\""})";

} // namespace

void TestCommandLine::printsHistory_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("printed");
    const QString first = QStringLiteral("2026-12-01T08:00:00+01:00  anna@desk1  Save new settings\n"
                                         "    Hall / HallTemperature (surveillanceunits/Hall.ini)\n"
                                         "    [device1] CaptionInterval: \u00ab60\u00bb -> \u00ab 90\u00bb\n");
    const QString second = QStringLiteral("2026-12-02T08:00:00Z  anna@desk1  Save new settings\n"
                                          "    Office / Lamp (surveillanceunits/Office.ini)\n"
                                          "    [device1] Note: (none) -> \u00ab\"x\"\u00bb\n");
    const QString third = QStringLiteral("2026-12-03T08:00:00+01:00  anna@desk1  Save new settings\n"
                                         "    Hall / HallCamera (surveillanceunits/Hall.ini)\n"
                                         "    [device1] CaptionInterval: \u00ab60\u00bb -> \u00ab 90\u00bb\n");
    QTest::newRow("merged by time") << QStringList{"--history"} << first + second + third;
    QTest::newRow("--unit") << QStringList{"--history", "--unit", "hall"} << first + third;
    QTest::newRow("--device") << QStringList{"--history", "--device", "Lamp"} << second;
    QTest::newRow("--since a date") << QStringList{"--history", "--since", "2026-12-02"} << second + third;
    QTest::newRow("-C DIR") << QStringList{"--history", "-C", "SITE", "--since", "2026-12-03T00:00"} << third;
}

void TestCommandLine::printsHistory()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, printed);
    ScratchInstallation site(ScratchInstallation::LineEnds::AsGiven);
    writeHistory(site, "desk1-anna-1-a.jsonl",
                 chain({{"2026-12-01T08:00:00+01:00", "Hall", "HallTemperature", kIntervalChange},
                        {"2026-12-03T08:00:00+01:00", "Hall", "HallCamera", kIntervalChange}}));
    QList<QByteArray> lamp = chain({{"2026-12-02T08:00:00Z", "Office", "Lamp", kAddedKey}});
    lamp.first().replace(R"("kind":)", R"("signedBy":{"scheme":"later","keys":[1,2]},"kind":)");
    const QByteArray lampLine = lamp.first();
    writeHistory(site, "desk2-anna-2-b.jsonl", lamp);
    const bool elsewhere = arguments.contains(u"SITE");
    arguments.replaceInStrings(QStringLiteral("SITE"), site.path());
    const Run run = runProgram(arguments, elsewhere ? QDir::tempPath() : site.path());
    QVERIFY2(run.finished, qPrintable(run.err));
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, printed);

    // Each entry's line as its file holds it, its key order and the fields
    // this version does not know kept.
    const Run json = runProgram(QStringList{"--history", "--format", "json", "--device", "Lamp"}, site.path());
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(json.out.toUtf8(), lampLine + '\n');
}

void TestCommandLine::verifiesHistory_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("printed");
    QTest::newRow("whole") << "" << 0 << "3 entries; every chain is whole.\n";
    QTest::newRow("an entry removed")
        << "remove" << 1 << "desk1-anna-1-a.jsonl: line 2 has sequence number 3 where 2 was due: entries are missing or out of order\n";
    QTest::newRow("an entry altered")
        << "alter" << 1 << "desk1-anna-1-a.jsonl: line 2 does not follow the line before it: an entry before it was altered, removed or reordered\n";
    QTest::newRow("a torn last line") << "tear" << 1 << "desk1-anna-1-a.jsonl: line 4 is torn (a write cut short)\n";
}

void TestCommandLine::verifiesHistory()
{
    QFETCH(QString, damage);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);
    ScratchInstallation site(ScratchInstallation::LineEnds::AsGiven);
    QList<QByteArray> lines = chain({{"2026-12-01T08:00:00Z", "Hall", "A", kIntervalChange},
                                     {"2026-12-01T09:00:00Z", "Hall", "B", kIntervalChange},
                                     {"2026-12-01T10:00:00Z", "Hall", "C", kIntervalChange}});
    QByteArray tail;
    if (damage == u"remove")
        lines.removeAt(1);
    else if (damage == u"alter")
        lines[0].replace("\"60\"", "\"61\"");
    else if (damage == u"tear")
        tail = lines.last().left(20);
    writeHistory(site, "desk1-anna-1-a.jsonl", lines, tail);
    const Run run = runProgram({"--history", "--verify"}, site.path());
    QVERIFY2(run.finished, qPrintable(run.err));
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, printed);
    // The listing shows the torn line, never as an entry.
    if (damage == u"tear") {
        const Run listing = runProgram({"--history"}, site.path());
        QCOMPARE(listing.exitCode, 0);
        QCOMPARE(listing.out.count(QStringLiteral("Save new settings")), 3);
        QCOMPARE(listing.err, QStringLiteral("kelvora: desk1-anna-1-a.jsonl: line 4 is torn (a write cut short)\n"));
    }
}

namespace {

// Whether text holds a control character raw: C0 but none, DEL or C1.
bool holdsRawControl(const QString &text, QChar allowed = u'\n')
{
    return std::any_of(text.cbegin(), text.cend(), [&](QChar c) {
        return c != allowed && (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f));
    });
}

} // namespace

void TestCommandLine::historyEscapesControls_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("ESC: a screen clear") << QStringLiteral("\x1b[2J\x1b[H") << QStringLiteral("\\x1b[2J\\x1b[H");
    QTest::newRow("BEL") << QStringLiteral("ring\a") << QStringLiteral("ring\\x07");
    QTest::newRow("CR: a line overwritten") << QStringLiteral("60\rforged") << QStringLiteral("60\\rforged");
    QTest::newRow("a line break: a forged line") << QStringLiteral("60\n2026-12-01  root@x  Save")
                                                << QStringLiteral("60\\n2026-12-01  root@x  Save");
    QTest::newRow("DEL") << QStringLiteral("a\x7f" "b") << QStringLiteral("a\\x7fb");
    QTest::newRow("C1: NEL and CSI") << QString(QChar(0x85)) + QChar(0x9b) + QStringLiteral("31m")
                                    << QStringLiteral("\\x85\\x9b31m");
    QTest::newRow("a line separator") << QString(QChar(0x2028)) << QStringLiteral("\\u2028");
}

void TestCommandLine::historyEscapesControls()
{
    QFETCH(QString, value);
    QFETCH(QString, escaped);
    ScratchInstallation site(ScratchInstallation::LineEnds::AsGiven);
    const QString folder = site.path(QStringLiteral("kelvora-history"));
    HistoryEntry entry;
    entry.time = QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
    entry.operatorName = QStringLiteral("anna") + value;
    entry.host = QStringLiteral("desk1");
    entry.file = QStringLiteral("surveillanceunits/Hall.ini");
    entry.unit = QStringLiteral("Hall");
    entry.deviceName = QStringLiteral("Pump") + value;
    entry.changes = {KeyChange{QStringLiteral("device1"), QStringLiteral("CaptionInterval"), QStringLiteral("60"), value}};
    {
        HistoryWriter writer(folder);
        QCOMPARE(writer.append(entry), std::nullopt);
        QCOMPARE(writer.append(entry), std::nullopt);
    }
    const Run text = runProgram({"--history"}, site.path());
    QCOMPARE(text.exitCode, 0);
    QVERIFY2(!holdsRawControl(text.out), qPrintable(text.out));
    QVERIFY2(text.out.contains(QStringLiteral("anna") + escaped + QStringLiteral("@desk1")), qPrintable(text.out));
    QVERIFY2(text.out.contains(QStringLiteral("Hall / Pump") + escaped), qPrintable(text.out));
    QVERIFY2(text.out.contains(QStringLiteral("-> \u00ab") + escaped + QStringLiteral("\u00bb")), qPrintable(text.out));
    QCOMPARE(text.out.count(u'\n'), 6); // two blocks of three lines: no forged one

    // JSON: DEL and C1 escaped too, and every line the same entry still.
    const Run json = runProgram({"--history", "--format", "json"}, site.path());
    QCOMPARE(json.exitCode, 0);
    QVERIFY2(!holdsRawControl(json.out), qPrintable(json.out));
    const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    for (const QString &line : lines) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        QCOMPARE(object.value("operator").toString(), entry.operatorName);
        QCOMPARE(object.value("device").toString(), entry.deviceName);
    }

    // --verify names a history file whose name holds the characters, escaped.
    const QString name = QStringLiteral("desk2-") + value + QStringLiteral(".jsonl");
    if (!value.contains(u'/')) {
        QFile broken(folder + u'/' + name);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("no entry\n");
    }
    const Run verify = runProgram({"--history", "--verify"}, site.path());
    QCOMPARE(verify.exitCode, 1);
    QVERIFY2(!holdsRawControl(verify.out), qPrintable(verify.out));
    QCOMPARE(verify.out, QStringLiteral("desk2-") + escaped + QStringLiteral(".jsonl: line 1 is no history entry\n"));
    const Run listing = runProgram({"--history"}, site.path());
    QVERIFY2(!holdsRawControl(listing.err), qPrintable(listing.err));
}

void TestCommandLine::historyBesideWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("problem");
    QTest::newRow("a named pipe") << "pipe" << "is a named pipe, not a regular file: not read";
    QTest::newRow("a link to a pipe") << "link" << "is a symbolic link, not a regular file: not read";
    QTest::newRow("a folder") << "folder" << "is a folder, not a regular file: not read";
    QTest::newRow("an over-long line")
        << "long" << "line 1 is longer than 64 MiB, longer than any entry: the file is read no further";
}

void TestCommandLine::historyBesideWhatIsNoRegularFile()
{
    QFETCH(QString, what);
    QFETCH(QString, problem);
    ScratchInstallation site(ScratchInstallation::LineEnds::AsGiven);
    writeHistory(site, "desk1-anna-1-a.jsonl",
                 chain({{"2026-12-01T08:00:00Z", "Hall", "A", kIntervalChange},
                        {"2026-12-01T09:00:00Z", "Hall", "B", kIntervalChange}}));
    const QString planted = site.path(QStringLiteral("kelvora-history/desk0-planted.jsonl"));
    const QByteArray native = QFile::encodeName(planted);
    if (what == u"pipe" || what == u"link") {
#ifdef Q_OS_UNIX
        const QString fifo = what == u"pipe" ? planted : site.path(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        if (what == u"link")
            QVERIFY(QFile::link(fifo, planted));
#else
        QSKIP("named pipes in a folder are POSIX's");
#endif
    } else if (what == u"folder") {
        QVERIFY(QDir().mkpath(planted));
    } else {
        QFile file(planted); // sparse: 200 MB of zeros and no line end
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(200) << 20));
    }
    const Run listing = runProgram({"--history"}, site.path());
    QVERIFY2(listing.finished, "--history hangs");
    // Listed without what the planted file may hold: a script is told so.
    QCOMPARE(listing.exitCode, 1);
    QCOMPARE(listing.out.count(QStringLiteral("Save new settings")), 2);
    QCOMPARE(listing.err, QStringLiteral("kelvora: desk0-planted.jsonl: ") + problem + u'\n');
    const Run verify = runProgram({"--history", "--verify"}, site.path());
    QVERIFY2(verify.finished, "--verify hangs");
    QCOMPARE(verify.exitCode, 1);
    QCOMPARE(verify.out, QStringLiteral("desk0-planted.jsonl: ") + problem + u'\n');
}

void TestCommandLine::streamingMatchesWholeReading()
{
    // Three consoles with clocks apart, torn tails and a line that is no
    // entry: what the command line prints as it reads is what a whole
    // reading gives, entry for entry.
    ScratchInstallation site(ScratchInstallation::LineEnds::AsGiven);
    const QString folder = site.path(QStringLiteral("kelvora-history"));
    const QDateTime t0(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
    {
        std::vector<std::unique_ptr<HistoryWriter>> writers;
        for (int c = 0; c < 3; ++c)
            writers.push_back(std::make_unique<HistoryWriter>(folder));
        for (int n = 0; n < 900; ++n) {
            HistoryEntry entry;
            const int c = (n * 7) % 3;
            entry.time = t0.addSecs(n * 60 - c * 1000);
            entry.operatorName = QStringLiteral("op%1").arg(c);
            entry.host = QStringLiteral("desk%1").arg(c);
            entry.file = QStringLiteral("surveillanceunits/U%1.ini").arg(n % 4);
            entry.unit = QStringLiteral("U%1").arg(n % 4);
            entry.deviceName = QStringLiteral("D%1").arg(n % 9);
            entry.changes = {KeyChange{QStringLiteral("device1"), QStringLiteral("CaptionInterval"),
                                       QString::number(n), QString::number(n + 1)}};
            entry.digestBefore = QString::number(n % 4) + u'-' + QString::number(n / 4);
            entry.digestAfter = QString::number(n % 4) + u'-' + QString::number(n / 4 + 1);
            QCOMPARE(writers[size_t(c)]->append(entry), std::nullopt);
        }
        // The second console ends (on Windows a running console's own file
        // is closed to other writers) and its file gets a torn tail.
        QFile torn(writers[1]->currentFile());
        writers[1].reset();
        QVERIFY(torn.open(QIODevice::Append));
        torn.write("{\"seq\":");
    }
    HistoryReader whole(folder);
    const QList<HistoryReader::ReadEntry> read = whole.follow();
    QCOMPARE(read.size(), 900);
    QByteArray json;
    QString text;
    const HistoryReport::Filter unitFilter{QStringLiteral("u2"), QString(), std::nullopt};
    const QDateTime since = t0.addSecs(400 * 60).toOffsetFromUtc(-5 * 3600);
    const HistoryReport::Filter sinceFilter{QString(), QString(), since};
    QString filtered;
    QByteArray unitJson, sinceJson;
    for (const HistoryReader::ReadEntry &each : read) {
        json += each.line + '\n';
        text += HistoryReport::textBlock(each.entry);
        if (HistoryReport::passes(each.entry, unitFilter)) {
            filtered += HistoryReport::textBlock(each.entry);
            unitJson += each.line + '\n';
        }
        if (HistoryReport::passes(each.entry, sinceFilter))
            sinceJson += each.line + '\n';
    }
    QVERIFY(!sinceJson.isEmpty() && sinceJson.size() < json.size());
    const Run printedUnitJson = runProgram({"--history", "--format", "json", "--unit", "U2"}, site.path());
    QCOMPARE(printedUnitJson.out.toUtf8(), unitJson);
    const Run printedSinceJson =
        runProgram({"--history", "--format", "json", "--since", since.toString(Qt::ISODate)}, site.path());
    QCOMPARE(printedSinceJson.out.toUtf8(), sinceJson);
    const Run printedJson = runProgram({"--history", "--format", "json"}, site.path());
    QCOMPARE(printedJson.exitCode, 0);
    QCOMPARE(printedJson.out.toUtf8(), json);
    QVERIFY2(printedJson.err.endsWith(u"line 301 is torn (a write cut short)\n"), qPrintable(printedJson.err));
    const Run printedText = runProgram({"--history"}, site.path());
    QCOMPARE(printedText.out, text);
    const Run printedUnit = runProgram({"--history", "--unit", "U2"}, site.path());
    QCOMPARE(printedUnit.out, filtered);
    const Run verify = runProgram({"--history", "--verify"}, site.path());
    QCOMPARE(verify.exitCode, 1);
    QVERIFY2(verify.out.endsWith(u"line 301 is torn (a write cut short)\n"), qPrintable(verify.out));
}

#ifdef Q_OS_UNIX
void TestCommandLine::historyOfManyFilesWithFewDescriptors()
{
    // Each console run makes a file: 400 of two entries, and one of 3,000
    // that is read in many turns, its name opened again for each. With 64
    // descriptors to the process, every entry is listed, every chain checked
    // and the report holds them all.
    ScratchInstallation site(ScratchInstallation::LineEnds::CrLf);
    site.copyDemo();
    constexpr int kFiles = 400;
    const QDateTime t0(QDate(2026, 5, 1), QTime(0, 0), Qt::UTC);
    const auto timeOf = [&](int minutes) { return t0.addSecs(qint64(minutes) * 60).toString(Qt::ISODate).toUtf8(); };
    for (int f = 0; f < kFiles; ++f) {
        const QByteArray first = timeOf(f), second = timeOf(kFiles + f);
        writeHistory(site, QStringLiteral("desk%1-anna-%1-a.jsonl").arg(f, 3, 10, QChar(u'0')),
                     chain({{first.constData(), "Hall", "A", kIntervalChange},
                            {second.constData(), "Hall", "B", kIntervalChange}}));
    }
    QList<QByteArray> times;
    for (int n = 0; n < 3000; ++n)
        times << timeOf(n);
    QList<std::array<const char *, 4>> entries;
    for (const QByteArray &time : times)
        entries.append({time.constData(), "Office", "Long", kIntervalChange});
    writeHistory(site, QStringLiteral("desk9-anna-9-long.jsonl"), chain(entries));
    QByteArray expected;
    for (const HistoryReader::ReadEntry &read : HistoryReader(site.path(QStringLiteral("kelvora-history"))).follow())
        expected += read.line + '\n';
    QCOMPARE(expected.count('\n'), 2 * kFiles + 3000);

    const auto fewDescriptors = [] {
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(99);
    };
    const auto run = [&](const QStringList &arguments) {
        const ProgramRun ran = ProgramRun::of(QStringLiteral(KELVORA_PROGRAM), arguments, site.path(), kFinishMs,
                                              fewDescriptors);
        return Run{ran.exitCode, ran.finished, QString::fromUtf8(ran.out), QString::fromUtf8(ran.err)};
    };
    const Run json = run({"--history", "--format", "json"});
    QVERIFY2(json.finished, "--history hangs");
    QCOMPARE(json.err, QString());
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(json.out.toUtf8(), expected);
    const Run verify = run({"--history", "--verify"});
    QCOMPARE(verify.err, QString());
    QCOMPARE(verify.out, QStringLiteral("%1 entries; every chain is whole.\n").arg(2 * kFiles + 3000));
    QCOMPARE(verify.exitCode, 0);
    const QString report = site.path(QStringLiteral("report.html"));
    const Run reported = run({"--report", report, "--since", "2026-01-01"});
    QVERIFY2(reported.exitCode == 0, qPrintable(reported.err));
    QFile page(report);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    QCOMPARE(html.count("Office / Long"), 3000);
    QCOMPARE(html.count("Hall / A"), kFiles);
    QVERIFY2(!html.contains("cannot be read"), html.right(2000).constData());
}
#endif

void TestCommandLine::historySinceTakesTheTime_data()
{
    // Four entries around 08:00 UTC on 2 January; TZ is the local time zone
    // of the program (POSIX form: XST-2 is two hours east of UTC).
    QTest::addColumn<QString>("since");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QStringList>("devices");
    QTest::newRow("a time in UTC") << "2027-01-02T08:00Z" << "UTC0" << QStringList{"B", "C", "D"};
    QTest::newRow("an offset") << "2027-01-02T10:00+02:00" << "UTC0" << QStringList{"B", "C", "D"};
    QTest::newRow("an offset, later") << "2027-01-02T10:30+02:00" << "UTC0" << QStringList{"C", "D"};
    QTest::newRow("a negative offset, with seconds") << "2027-01-02T02:59:59-05:00" << "XST-2"
                                                     << QStringList{"A", "B", "C", "D"};
    QTest::newRow("local time") << "2027-01-02T10:01" << "XST-2" << QStringList{"C", "D"};
    QTest::newRow("the same local time in UTC") << "2027-01-02T08:15" << "UTC0" << QStringList{"C", "D"};
    QTest::newRow("the same local time, two hours east") << "2027-01-02T08:15" << "XST-2"
                                                         << QStringList{"A", "B", "C", "D"};
    QTest::newRow("a day, from its local start") << "2027-01-02" << "XST-2" << QStringList{"A", "B", "C", "D"};
    QTest::newRow("a day, later") << "2027-01-03" << "XST-2" << QStringList();
}

void TestCommandLine::historySinceTakesTheTime()
{
    QFETCH(QString, since);
    QFETCH(QString, zone);
    QFETCH(QStringList, devices);
    ScratchInstallation site(ScratchInstallation::LineEnds::AsGiven);
    writeHistory(site, "desk1-anna-1-a.jsonl",
                 chain({{"2027-01-02T07:59:59Z", "Hall", "A", kIntervalChange},
                        {"2027-01-02T08:00:00Z", "Hall", "B", kIntervalChange},
                        {"2027-01-02T09:30:00+01:00", "Hall", "C", kIntervalChange},
                        {"2027-01-02T10:00:00Z", "Hall", "D", kIntervalChange}}));
    QProcess process;
    QProcessEnvironment env = environment(false);
    env.insert(QStringLiteral("TZ"), zone);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(site.path());
    process.start(QStringLiteral(KELVORA_PROGRAM), {"--history", "--format", "json", "--since", since});
    QVERIFY(process.waitForFinished(kFinishMs));
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(process.exitCode(), 0);
    QStringList listed;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            listed << QJsonDocument::fromJson(line).object().value(QStringLiteral("device")).toString();
    QCOMPARE(listed, devices);

    // A date with a time that is none is refused, not taken for the date.
    const Run wrong = runProgram({"--history", "--since", since.left(10) + QStringLiteral("Tnoon")}, site.path());
    QCOMPARE(wrong.exitCode, 2);
    QVERIFY2(wrong.err.startsWith(QStringLiteral("kelvora: --since takes a date such as 2026-12-15 or a time such as "
                                                 "2026-12-15T08:30, 2026-12-15T08:30Z or 2026-12-15T10:30+02:00, "
                                                 "not '%1Tnoon'.\n").arg(since.left(10))),
             qPrintable(wrong.err));
    QCOMPARE(wrong.out, QString());
}

#ifdef Q_OS_UNIX
void TestCommandLine::readsInstallationBelowDirectory_data()
{
    // The demo installation lies in three folders: "root", and "site" and
    // "elsewhere" below it. In the arguments, SITE stands for the site's path
    // relative to where the console starts and /SITE for its absolute path.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("startIn");
    QTest::addColumn<QString>("readsFrom");
    QTest::newRow("no options: the working directory") << QStringList{} << "site" << "site";
    QTest::newRow("-C relative to the working directory") << QStringList{"-C", "SITE"} << "root" << "site";
    QTest::newRow("-CDIR") << QStringList{"-CSITE"} << "root" << "site";
    QTest::newRow("--directory DIR") << QStringList{"--directory", "/SITE"} << "elsewhere" << "site";
    QTest::newRow("--directory=DIR") << QStringList{"--directory=SITE"} << "elsewhere" << "site";
    QTest::newRow("after Qt's own option") << QStringList{"-platform", "offscreen", "-C", "/SITE"} << "elsewhere"
                                           << "site";
    QTest::newRow("among Qt's own options")
        << QStringList{"-reverse", "--style", "Fusion", "-C", "SITE", "-qwindowtitle", "Kelvora", "-style=Fusion"}
        << "root" << "site";
}

void TestCommandLine::readsInstallationBelowDirectory()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, startIn);
    QFETCH(QString, readsFrom);
    using LineEnds = ScratchInstallation::LineEnds;
    using Start = ScratchInstallation::Start;
    ScratchInstallation root(LineEnds::CrLf);
    ScratchInstallation site(LineEnds::CrLf, Start::Nothing, root.path());
    ScratchInstallation elsewhere(LineEnds::CrLf, Start::Nothing, root.path());
    const QMap<QString, ScratchInstallation *> places{
        {QStringLiteral("root"), &root}, {QStringLiteral("site"), &site}, {QStringLiteral("elsewhere"), &elsewhere}};
    std::vector<std::unique_ptr<DirectoryOpenWatch>> others;
    for (auto place = places.begin(); place != places.end(); ++place) {
        place.value()->copyDemo();
        if (place.key() != readsFrom) {
            others.push_back(std::make_unique<DirectoryOpenWatch>(place.value()->path("kelvora/surveillanceunits")));
            QVERIFY(others.back()->isValid());
        }
    }
    DirectoryOpenWatch chosen(places[readsFrom]->path(QStringLiteral("kelvora/surveillanceunits")));
    QVERIFY(chosen.isValid());

    const QString start = places[startIn]->path();
    arguments.replaceInStrings(QStringLiteral("/SITE"), site.path());
    arguments.replaceInStrings(QStringLiteral("SITE"), QDir(start).relativeFilePath(site.path()));
    QProcess console;
    console.setProcessEnvironment(environment(true));
    console.setWorkingDirectory(start);
    console.setProcessChannelMode(QProcess::ForwardedChannels);
    console.start(QStringLiteral(KELVORA_PROGRAM), arguments);
    QVERIFY(console.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(chosen.opened() || console.state() == QProcess::NotRunning, kFinishMs);
    const bool running = console.state() == QProcess::Running;
    const QString workingDirectory =
        QFileInfo(QStringLiteral("/proc/%1/cwd").arg(console.processId())).symLinkTarget();
    console.kill();
    console.waitForFinished();
    QVERIFY2(running, "the console ended instead of reading its installation");
    QCOMPARE(workingDirectory, QDir(places[readsFrom]->path()).canonicalPath());
    for (auto &other : others)
        QVERIFY(!other->opened());
}
#endif

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
