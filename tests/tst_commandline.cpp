// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The program's command line, run as a process: --help and --version without
// a display, --directory choosing the installation that the console reads
// beside Qt's own options, and a wrong command line refused without a display.
#include "support/DirectoryOpenWatch.h"
#include "support/ScratchInstallation.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void refusesWrongCommandLine_data();
    void refusesWrongCommandLine();
    void readsInstallationBelowDirectory_data();
    void readsInstallationBelowDirectory();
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (withPlatform)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Runs the program without a display.
Run runProgram(const QStringList &arguments, const QString &workingDirectory)
{
    QProcess process;
    process.setProcessEnvironment(environment(false));
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(KELVORA_PROGRAM), arguments);
    Run run;
    run.finished = process.waitForFinished(kFinishMs) && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

void TestCommandLine::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("printed");
    const QStringList help{QStringLiteral("Usage: kelvora [options]"), QStringLiteral("-C, --directory <DIR>"),
                           QStringLiteral("-h, --help"), QStringLiteral("-v, --version"), QStringLiteral("Exit status")};
    const QStringList version{QStringLiteral("kelvora " KELVORA_VERSION "\n")};
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    QTest::newRow("--help beside Qt's own option") << QStringList{"-platform", "xcb", "--help"} << help;
    QTest::newRow("--help beside a missing directory") << QStringList{"-C", "/nonexistent", "--help"} << help;
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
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
    DirectoryOpenWatch installationRead(installation.path(QStringLiteral("kelvora/surveillanceunits")));
    QVERIFY(installationRead.isValid());

    const Run run = runProgram(arguments, installation.path());
    QVERIFY2(run.finished, qPrintable(run.err));
    QCOMPARE(run.exitCode, 2);
    const QString usage = QStringLiteral("Usage: kelvora [-C DIR | --directory DIR]\n"
                                         "       kelvora --help | --version\n"
                                         "       kelvora --history [-C DIR] [--unit U] [--device D] [--since DATE] "
                                         "[--format text|json]\n"
                                         "       kelvora --history --verify [-C DIR]\n"
                                         "Try 'kelvora --help' for more information.\n");
    QCOMPARE(run.err, message + u'\n' + (withUsage ? usage : QString()));
    QCOMPARE(run.out, QString());
    QVERIFY(!installationRead.opened());
}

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

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
