// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// "kelvora --check", run as a process without a display: one small
// installation per finding, each checked for its findings in the text report
// and the JSON document and for the exit code; the demo and the findings
// example; the command lines that end with exit code 2; and, in this
// process, that the check gives one report whatever the number of threads that
// read the units.
#include "support/ScratchInstallation.h"

#include "check/CheckReport.h"
#include "check/InstallationReading.h"
#include "check/RouteCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

class TestRouteCheck : public QObject {
    Q_OBJECT
private slots:
    void findings_data();
    void findings();
    void examples_data();
    void examples();
    void endsWithUsageError_data();
    void endsWithUsageError();
    void oneReportOnAnyNumberOfThreads();
};

namespace {

constexpr int kFinishMs = 60000;

struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// A member of the installation's group other than the file's owner, who runs
// the check where a row asks for one.
constexpr uid_t kOtherMember = 4242;

Run runCheck(const QStringList &arguments, const QString &workingDirectory, bool asOtherMember = false)
{
    QProcess process;
    if (asOtherMember) {
        process.setChildProcessModifier([] {
            const gid_t group = 0;
            if (::setgroups(1, &group) != 0 || ::setresgid(kOtherMember, kOtherMember, kOtherMember) != 0
                || ::setresuid(kOtherMember, kOtherMember, kOtherMember) != 0)
                ::_exit(99);
        });
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(KELVORA_PROGRAM), arguments);
    Run run;
    if (!process.waitForFinished(kFinishMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A clean installation: one pump with two limit rows, priority 1 by SMS and
// e-mail and priority 2 by e-mail, both to the one target.
const QMap<QString, QByteArray> kClean{
    {QStringLiteral("kelvora/surveillanceunits/Hall.ini"),
     "[general]\nNumberOf=1\n\n"
     "[device0]\nsensorID=1\nDeviceName=Pump\nType=Pressure\nCaptionInterval=30\nAlarmModes=2\n\n"
     "[PumpLimits0]\npriority=1\nStarttime=0:00\nEndtime=0:00\nMinlimit=1\nMaxlimit=8\n\n"
     "[PumpLimits1]\npriority=2\nStarttime=0:00\nEndtime=0:00\nMinlimit=0\nMaxlimit=10\n"},
    {QStringLiteral("kelvora/config/priority.ini"),
     "[general]\nNumberOf=2\n\n"
     "[Priority0]\nPriorityValue=1\nUseSMS=1\nUseEmail=1\nUseLocalDevice=0\nRepeatInterval=60\nTarget=1\n\n"
     "[Priority1]\nPriorityValue=2\nUseSMS=0\nUseEmail=1\nUseLocalDevice=0\nRepeatInterval=60\nTarget=1\n"},
    {QStringLiteral("kelvora/config/alarmtarget.ini"),
     "[general]\nNumberOf=1\n\n"
     "[Target1]\nTarget=1\nTargetName=Desk\nEmail=desk@example.org\nGSM=+41 44 000 00 00\n"},
};

const QString kUnit = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
const QString kPriorities = QStringLiteral("kelvora/config/priority.ini");
const QString kTargets = QStringLiteral("kelvora/config/alarmtarget.ini");

// A change to the clean installation: in the file, the text replaced by
// another (appended where it is empty); a null text removes the file. Where
// `unreadable` is given, the file is made into something that cannot be read
// once it is written: "mode 000" (the check then runs as another member of
// the group, as root reads anything), "pipe", "folder" or "link loop".
struct Change {
    QString file;
    QByteArray from;
    QByteArray to;
    QString unreadable = {};
};
using Changes = QList<Change>;

// "kind section key", as the JSON document gives a finding.
QStringList findingsOf(const QJsonDocument &document)
{
    QStringList found;
    for (const QJsonValue &finding : document[QStringLiteral("findings")].toArray())
        found << QStringLiteral("%1 %2 %3")
                     .arg(finding[QStringLiteral("kind")].toString(), finding[QStringLiteral("section")].toString(),
                          finding[QStringLiteral("key")].toString());
    return found;
}

int severityCount(const QStringList &findings, const QString &severity)
{
    static const QMap<QString, QString> severities{
        {"file-unreadable", "broken"},       {"no-priority-record", "broken"}, {"several-priority-records", "broken"},
        {"priority-without-means", "broken"}, {"no-target", "broken"},         {"target-beyond-count", "broken"},
        {"empty-address", "broken"},         {"uncovered-hours", "note"},
    };
    return int(std::count_if(findings.begin(), findings.end(), [&](const QString &finding) {
        return severities.value(finding.section(u' ', 0, 0), QStringLiteral("suspect")) == severity;
    }));
}

// The summary line that the text report ends with.
QString summaryOf(int routes, const QStringList &findings)
{
    const int notes = severityCount(findings, QStringLiteral("note"));
    return QStringLiteral("%1 routes checked: %2 broken, %3 suspect, %4 %5\n")
        .arg(routes)
        .arg(severityCount(findings, QStringLiteral("broken")))
        .arg(severityCount(findings, QStringLiteral("suspect")))
        .arg(notes)
        .arg(notes == 1 ? "note" : "notes");
}

// Makes the entry as the row says; false where it could not be made.
bool makeUnreadable(const ScratchInstallation &installation, const Change &entry)
{
    const QByteArray path = QFile::encodeName(installation.path(entry.file));
    if (entry.unreadable == u"mode 000")
        return ::chmod(path.constData(), 0) == 0
            && ::chmod(QFile::encodeName(installation.path()).constData(), 0755) == 0;
    if (::unlink(path.constData()) != 0)
        return false;
    if (entry.unreadable == u"pipe")
        return ::mkfifo(path.constData(), 0644) == 0;
    if (entry.unreadable == u"folder")
        return ::mkdir(path.constData(), 0755) == 0;
    return entry.unreadable == u"link loop" && ::symlink(QFile::encodeName(QFileInfo(entry.file).fileName()).constData(),
                                                   path.constData()) == 0;
}

} // namespace

void TestRouteCheck::findings_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message"); // a finding's sentence, where one is given
    QTest::addColumn<int>("routes");

    const QString none;
    QTest::newRow("clean") << Changes{} << QStringList{} << none << 2;
    QTest::newRow("02 equals 2") << Changes{{kUnit, "priority=2", "priority=02"}} << QStringList{} << none << 2;
    QTest::newRow("an end before the start runs past midnight")
        << Changes{{kUnit, "Starttime=0:00\nEndtime=0:00\nMinlimit=1", "Starttime=17:00\nEndtime=8:00\nMinlimit=1"},
                   {kUnit, "Starttime=0:00\nEndtime=0:00\nMinlimit=0", "Starttime=8:00\nEndtime=17:00\nMinlimit=0"}}
        << QStringList{} << none << 2;
    QTest::newRow("file unreadable") << Changes{{kPriorities, "", QByteArray()}}
                                     << QStringList{"file-unreadable  "}
                                     << QStringLiteral("kelvora/config/priority.ini is missing: the routes through it "
                                                       "are unknown")
                                     << 2;
    // Files that are there but no file to read: the check names why.
    const auto unreadableRow = [](const char *name, const QString &file, const QString &kind, const QString &why,
                                  int routes) {
        QTest::newRow(name) << Changes{{file, "", "", kind}} << QStringList{"file-unreadable  "}
                            << (file == kUnit ? QStringLiteral("Hall: ") : QString())
                + QStringLiteral("%1 cannot be read: %2: the routes through it are unknown").arg(file, why)
                            << routes;
    };
    unreadableRow("unit file of mode 000, read by another member of the group", kUnit, "mode 000",
                  QString::fromLocal8Bit(std::strerror(EACCES)), 0);
    unreadableRow("unit file is a named pipe", kUnit, "pipe", "it is a named pipe, not a regular file", 0);
    unreadableRow("unit file is a folder", kUnit, "folder", "it is a folder", 0);
    unreadableRow("unit file is a link in a loop", kUnit, "link loop",
                  "it is a link in a loop of links that lead to each other", 0);
    unreadableRow("priority file of mode 000, read by another member of the group", kPriorities, "mode 000",
                  QString::fromLocal8Bit(std::strerror(EACCES)), 2);
    unreadableRow("priority file is a named pipe", kPriorities, "pipe", "it is a named pipe, not a regular file", 2);
    unreadableRow("alarm target file is a folder", kTargets, "folder", "it is a folder", 2);
    unreadableRow("alarm target file is a link in a loop", kTargets, "link loop",
                  "it is a link in a loop of links that lead to each other", 2);
    // Two spellings of the unit directory: none can be listed, and the check says so.
    QTest::newRow("unit directory ambiguous")
        << Changes{{kUnit, "", QByteArray()},
                   {QStringLiteral("kelvora/SurveillanceUnits/Hall.ini"), "", "[general]\nNumberOf=0\n"},
                   {QStringLiteral("kelvora/surveillanceUNITS/Hall.ini"), "", "[general]\nNumberOf=0\n"}}
        << QStringList{"file-unreadable  "} << none << 0;
    QTest::newRow("no priority record")
        << Changes{{kUnit, "priority=2", "priority=4"}} << QStringList{"no-priority-record PumpLimits1 priority"}
        << QStringLiteral("Hall / Pump, limit row 2: priority 4 exists in no priority record: this alarm reaches nobody")
        << 2;
    QTest::newRow("several priority records")
        << Changes{{kPriorities, "NumberOf=2", "NumberOf=3"},
                   {kPriorities, "", "\n[Priority2]\nPriorityValue=02\nUseEmail=1\nTarget=1\n"}}
        << QStringList{"several-priority-records Priority1 PriorityValue"}
        << QStringLiteral("Hall / Pump, limit row 2: priority 2 is held by several priority records ([Priority1], "
                          "[Priority2]): which one is followed is unknown")
        << 2;
    QTest::newRow("priority without means")
        << Changes{{kPriorities, "UseSMS=0\nUseEmail=1", "UseSMS=0\nUseEmail=0"}}
        << QStringList{"priority-without-means Priority1 UseSMS"} << none << 2;
    QTest::newRow("no target") << Changes{{kPriorities, "RepeatInterval=60\nTarget=1\n\n", "RepeatInterval=60\nTarget=5\n\n"}}
                               << QStringList{"no-target Priority0 Target"} << none << 2;
    QTest::newRow("target beyond NumberOf")
        << Changes{{kPriorities, "UseSMS=0\nUseEmail=1\nUseLocalDevice=0\nRepeatInterval=60\nTarget=1",
                    "UseSMS=0\nUseEmail=1\nUseLocalDevice=0\nRepeatInterval=60\nTarget=2"},
                   {kTargets, "", "\n[Target2]\nTarget=2\nTargetName=Pager\nEmail=pager@example.org\n"}}
        << QStringList{"target-beyond-count Target2 Target"} << none << 2;
    QTest::newRow("empty address") << Changes{{kTargets, "GSM=+41 44 000 00 00", "GSM="}}
                                   << QStringList{"empty-address Target1 GSM"}
                                   << QStringLiteral("Hall / Pump, limit row 1: priority 1 sends SMS to target 1 'Desk', "
                                                     "which has no GSM number: this SMS reaches nobody")
                                   << 2;
    // Both rows send e-mail to it: each route names it.
    QTest::newRow("malformed e-mail") << Changes{{kTargets, "Email=desk@example.org", "Email=desk.example.org"}}
                                      << QStringList{"malformed-email Target1 Email", "malformed-email Target1 Email"}
                                      << none << 2;
    QTest::newRow("malformed GSM") << Changes{{kTargets, "GSM=+41 44 000 00 00", "GSM=044/000-00"}}
                                   << QStringList{"malformed-gsm Target1 GSM"} << none << 2;
    QTest::newRow("Minlimit above Maxlimit") << Changes{{kUnit, "Minlimit=1", "Minlimit=9"}}
                                             << QStringList{"min-above-max PumpLimits0 Minlimit"}
                                             << QStringLiteral("Hall / Pump, limit row 1: Minlimit 9 is greater than "
                                                               "Maxlimit 8")
                                             << 2;
    QTest::newRow("unreadable value") << Changes{{kUnit, "Endtime=0:00\nMinlimit=0", "Endtime=noon\nMinlimit=0"}}
                                      << QStringList{"unreadable-value PumpLimits1 Endtime"} << none << 2;
    QTest::newRow("CaptionInterval not positive") << Changes{{kUnit, "CaptionInterval=30", "CaptionInterval=-5"}}
                                                  << QStringList{"caption-interval-not-positive device0 CaptionInterval"}
                                                  << none << 2;
    QTest::newRow("records out of sight") << Changes{{kUnit, "AlarmModes=2", "AlarmModes=1"}}
                                          << QStringList{"records-out-of-sight device0 AlarmModes"}
                                          << QStringLiteral("Hall / Pump: AlarmModes 1 is lower than the limit records "
                                                            "present: [PumpLimits1] is out of sight")
                                          << 1;
    const QByteArray secondPump = "\n[device1]\nDeviceName=%1\nType=Pressure\nCaptionInterval=30\nAlarmModes=2\n";
    QTest::newRow("shared device name")
        << Changes{{kUnit, "NumberOf=1", "NumberOf=2"}, {kUnit, "", QByteArray(secondPump).replace("%1", "Pump")}}
        << QStringList{"shared-device-name device1 DeviceName"} << none << 4;
    QTest::newRow("names differ in case")
        << Changes{{kUnit, "NumberOf=1", "NumberOf=2"}, {kUnit, "", QByteArray(secondPump).replace("%1", "PUMP")}}
        << QStringList{"names-differ-in-case device1 DeviceName"} << none << 4;
    QTest::newRow("uncovered hours")
        << Changes{{kUnit, "Starttime=0:00\nEndtime=0:00\nMinlimit=1", "Starttime=6:00\nEndtime=12:00\nMinlimit=1"},
                   {kUnit, "Starttime=0:00\nEndtime=0:00\nMinlimit=0", "Starttime=12:00\nEndtime=17:00\nMinlimit=0"}}
        << QStringList{"uncovered-hours PumpLimits0 Starttime"}
        << QStringLiteral("Hall / Pump: no limit from 17:01 to 05:59") << 2;
}

void TestRouteCheck::findings()
{
    QFETCH(Changes, changes);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    QFETCH(int, routes);
    const bool asOtherMember = std::any_of(changes.cbegin(), changes.cend(),
                                           [](const Change &change) { return change.unreadable == u"mode 000"; });
    if (asOtherMember && ::geteuid() != 0)
        QSKIP("the check runs as another member of the group, which needs root");

    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    QMap<QString, QByteArray> files = kClean;
    for (const Change &change : changes) {
        QByteArray &text = files[change.file];
        if (change.to.isNull())
            files.remove(change.file);
        else if (change.from.isEmpty())
            text += change.to;
        else {
            QVERIFY2(text.count(change.from) == 1, change.from.constData());
            text.replace(change.from, change.to);
        }
    }
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        installation.write(file.key(), file.value());
    QStringList unreadableFiles;
    for (const Change &change : changes) {
        if (!change.unreadable.isEmpty()) {
            QVERIFY2(makeUnreadable(installation, change), qPrintable(change.file));
            unreadableFiles << change.file;
        }
    }
    // What the readable files hold (a pipe is not opened).
    const auto contents = [&] {
        QByteArray bytes;
        for (const QString &file : {kUnit, kPriorities, kTargets})
            bytes += unreadableFiles.contains(file) ? QByteArray("<unreadable>") : installation.read(file);
        return bytes;
    };
    const QByteArray before = contents();

    const Run text = runCheck({QStringLiteral("--check")}, installation.path(), asOtherMember);
    QCOMPARE(text.exitCode, expected.isEmpty() || severityCount(expected, QStringLiteral("note")) == expected.size() ? 0 : 1);
    QVERIFY2(QString::fromUtf8(text.out).endsWith(summaryOf(routes, expected)), text.out.constData());
    if (!message.isEmpty())
        QVERIFY2(QString::fromUtf8(text.out).contains(message), text.out.constData());

    const Run json = runCheck({QStringLiteral("--check"), QStringLiteral("--format"), QStringLiteral("json")},
                              installation.path(), asOtherMember);
    QCOMPARE(json.exitCode, text.exitCode);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(findingsOf(document), expected);
    QCOMPARE(document[QStringLiteral("routes")].toArray().size(), routes);
    if (!message.isEmpty()) {
        QStringList messages;
        for (const QJsonValue &finding : document[QStringLiteral("findings")].toArray())
            messages << finding[QStringLiteral("message")].toString();
        QVERIFY2(messages.contains(message), qPrintable(messages.join(u'\n')));
    }
    // The check only reads.
    QCOMPARE(contents(), before);
}

void TestRouteCheck::examples_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("demo") << QStringLiteral(KELVORA_SOURCE_DIR "/examples/demo") << 0 << QStringList{};
    QTest::newRow("findings") << QStringLiteral(KELVORA_SOURCE_DIR "/examples/findings") << 1
                              << QStringList{
                                     "file-unreadable  ",
                                     "shared-device-name device1 DeviceName",
                                     "names-differ-in-case device2 DeviceName",
                                     "uncovered-hours CoolerLimits0 Starttime",
                                     "no-priority-record BoilerLimits1 priority",
                                     "several-priority-records Priority1 PriorityValue",
                                     "priority-without-means Priority3 UseSMS",
                                     "no-target Priority4 Target",
                                     "target-beyond-count Target4 Target",
                                     "empty-address Target2 GSM",
                                     "malformed-email Target2 Email",
                                     "malformed-gsm Target3 GSM",
                                     "min-above-max TankLimits2 Minlimit",
                                     "caption-interval-not-positive device4 CaptionInterval",
                                     "unreadable-value FanLimits1 Starttime",
                                     "records-out-of-sight device5 AlarmModes",
                                 };
}

void TestRouteCheck::examples()
{
    QFETCH(QString, directory);
    QFETCH(int, exitCode);
    QFETCH(QStringList, expected);

    // -C from elsewhere: the check reads the installation below DIR.
    const Run json = runCheck({QStringLiteral("-C"), directory, QStringLiteral("--check"), QStringLiteral("--format"),
                               QStringLiteral("json")},
                              QDir::tempPath());
    QCOMPARE(json.exitCode, exitCode);
    QStringList found = findingsOf(QJsonDocument::fromJson(json.out));
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
}

void TestRouteCheck::endsWithUsageError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withRoot");
    QTest::addColumn<QString>("said");

    QTest::newRow("no ./kelvora") << QStringList{"--check"} << false << QStringLiteral("no configuration root");
    QTest::newRow("unknown format") << QStringList{"--check", "--format", "xml"} << true
                                    << QStringLiteral("Unknown format 'xml'");
    QTest::newRow("format without check") << QStringList{"--format", "json"} << true
                                          << QStringLiteral("--format is given without --check");
}

void TestRouteCheck::endsWithUsageError()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withRoot);
    QFETCH(QString, said);

    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf,
                                     withRoot ? ScratchInstallation::Start::EmptyConfiguration
                                              : ScratchInstallation::Start::Nothing);
    const Run run = runCheck(arguments, installation.path());
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
}

void TestRouteCheck::oneReportOnAnyNumberOfThreads()
{
    // Units with findings and without, in a listing order unlike the order
    // in which threads finish them: a large unit first, small ones after.
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    for (const QString &file : {kPriorities, kTargets})
        installation.write(file, kClean.value(file));
    QByteArray large = "[general]\nNumberOf=400\n";
    for (int k = 0; k < 400; ++k)
        large += QStringLiteral("[device%1]\nDeviceName=D%1\nType=Flow\nCaptionInterval=5\nAlarmModes=1\n"
                                "[D%1Limits0]\npriority=%2\nStarttime=0:00\nEndtime=0:00\nMinlimit=0\nMaxlimit=9\n")
                     .arg(k)
                     .arg(k % 7 == 0 ? 9 : 1)
                     .toUtf8();
    installation.writeUnit(QStringLiteral("A.ini"), large);
    for (int unit = 0; unit < 12; ++unit) {
        QByteArray text = kClean.value(kUnit);
        if (unit % 3 == 1)
            text.replace("Minlimit=1", "Minlimit=11"); // above its Maxlimit
        installation.writeUnit(QStringLiteral("U%1.ini").arg(unit, 2, 10, QLatin1Char('0')), text);
    }
    installation.writeUnit(QStringLiteral("V.ini"), QByteArray("\xFF\xFE\x00", 3)); // no valid UTF-16

    const InstallationReading reading = InstallationReading::readAll();
    const RouteCheck::Result alone = RouteCheck(reading).run(1);
    QCOMPARE(alone.summary(), QStringLiteral("424 routes checked: 59 broken, 4 suspect, 0 notes"));
    const QByteArray report = CheckReport::json(alone);
    for (const int threads : {2, 5, 16})
        QCOMPARE(CheckReport::json(RouteCheck(reading).run(threads)), report);
}

QTEST_GUILESS_MAIN(TestRouteCheck)
#include "tst_routecheck.moc"
