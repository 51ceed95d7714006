// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// "kelvora --check", run as a process without a display: one small
// installation per finding, each checked for its findings in the text report,
// the JSON document and the plugin line, for the exit codes and for --quiet;
// a unit directory that cannot be listed; the demo and the findings example;
// the sections that a save left beyond a count, as the change history tells;
// control characters from the files in each output; the command lines that
// end with exit code 2, and in the plugin form with 3; and, in this process,
// that the check gives one report whatever the number of threads that read
// the units, and a bounded one for hostile counts; the findings kept up to
// date after a save when another program writes the file right after it.
#include "support/FileTimes.h"
#include "support/ProgramRun.h"
#include "support/ShownPaths.h"
#include "support/ScratchInstallation.h"

#include "check/CheckReport.h"
#include "check/InstallationFindings.h"
#include "check/InstallationReading.h"
#include "check/RemovedLimitRows.h"
#include "check/RouteCheck.h"
#include "history/HistoryWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#ifdef Q_OS_UNIX
#include "support/OtherUser.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Checks small installations, mostly derived from one clean set of three files, and compares what
// the check says with the findings that each row names. The slots that run kelvora as a process go
// through runCheck(); summaryOf() and pluginOf() work out the expected summary and plugin line
// from the names of the findings, so a row gives no counts but that of its routes. The other slots
// call InstallationReading, RouteCheck, InstallationFindings and RemovedLimitRows in this process.
// There, a result that was kept and renewed is held against one read afresh from the same files.
class TestRouteCheck : public QObject {
    Q_OBJECT
private slots:
    void findings_data();
    void findings();
    void examples_data();
    void examples();
    void sectionsLeftByASave_data();
    void sectionsLeftByASave();
    void controlCharactersAreEscaped_data();
    void controlCharactersAreEscaped();
    void endsWithoutChecking_data();
    void endsWithoutChecking();
    void oneReportOnAnyNumberOfThreads();
    void hostileCountsStayBounded();
    void refreshReadsWhatCameAfterASave_data();
    void refreshReadsWhatCameAfterASave();
    void keptHistoryReadsAsAWholeOne_data();
    void keptHistoryReadsAsAWholeOne();
    void removalsOfTwoConsolesFiles_data();
    void removalsOfTwoConsolesFiles();
    // POSIX only (links, named pipes, modes, other users, processes).
#ifdef Q_OS_UNIX
    void unitDirectoryThatCannotBeListed_data();
    void unitDirectoryThatCannotBeListed();
    void unitDirectoryUnreadableToAnotherMember();
#endif
};

namespace {

// Handed to ProgramRun::of with each run; in milliseconds it makes one minute.
constexpr int kFinishMs = 60000;

// The output stays as bytes, since the tests search it for raw control characters and parse it as
// JSON; the messages are decoded for comparing as text. The exit code starts at -1, which no row
// expects.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

#ifdef Q_OS_UNIX
// A member of the installation's group other than the file's owner, who runs
// the check where a row asks for one.
constexpr uid_t kOtherMember = 4242;
#endif

// Runs the built program in the given directory. With asOtherMember the child first gives up root,
// which only works when the test itself runs as root; the callers see to that by skipping the row
// otherwise.
Run runCheck(const QStringList &arguments, const QString &workingDirectory, bool asOtherMember = false)
{
    // Stays empty unless another member is asked for, and is handed on like that.
    std::function<void()> inChild;
#ifdef Q_OS_UNIX
    if (asOtherMember) {
        // The order matters: the list of groups and the group go first and the user last, because
        // a process that is no longer root may not change its groups. Group 0 stays as a further
        // group, so that the child is a member of root's group without being root.
        inChild = [] {
            const gid_t group = 0;
            // If one of the calls fails the child must not go on as root, for whom a file of mode
            // 000 reads like any other. _exit() leaves without running the exit handlers copied
            // from the test, and 99 is a code that no row expects.
            if (::setgroups(1, &group) != 0 || ::setresgid(kOtherMember, kOtherMember, kOtherMember) != 0
                || ::setresuid(kOtherMember, kOtherMember, kOtherMember) != 0)
                ::_exit(99);
        };
    }
#else
    // The rows that need another member are POSIX only (tests/windows/posix-only.txt).
    Q_UNUSED(asOtherMember)
#endif
    const ProgramRun ran = ProgramRun::of(QStringLiteral(KELVORA_PROGRAM), arguments, workingDirectory, kFinishMs, inChild);
    return Run{ran.exitCode, ran.out, QString::fromUtf8(ran.err)};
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

// These three names have to be spelt like the keys of kClean: a name that is not among them is
// taken for a new file.
const QString kUnit = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
const QString kPriorities = QStringLiteral("kelvora/config/priority.ini");
const QString kTargets = QStringLiteral("kelvora/config/alarmtarget.ini");

// A change to the clean installation: in the file, the text replaced by
// another (appended where it is empty); a null text removes the file. Where
// `unreadable` is given, the file is made into something that cannot be read
// once it is written: "mode 000" (the check then runs as another member of
// the group, as root reads anything), "pipe", "folder" or "link loop".
struct Change {
    // A name that kClean does not hold adds a file to the installation.
    QString file;
    // Has to occur exactly once in the text as the earlier changes of the row left it; the test
    // stops where it does not.
    QByteArray from;
    // Null and empty are two things: QByteArray() removes the file, while "" replaces by nothing
    // or, with an empty `from`, leaves the text as it is.
    QByteArray to;
    // With a default, so that the many rows that change only text can leave it out.
    QString unreadable = {};
};
using Changes = QList<Change>;

// "kind section key", as the JSON document gives a finding.
QStringList findingsOf(const QJsonDocument &document)
{
    // A finding without section and key gives its kind followed by two blanks, hence the
    // "file-unreadable  " in the rows. The order is that of the document, so a comparison with the
    // list covers the order as well.
    QStringList found;
    for (const QJsonValue &finding : document[QStringLiteral("findings")].toArray())
        found << QStringLiteral("%1 %2 %3")
                     .arg(finding[QStringLiteral("kind")].toString(), finding[QStringLiteral("section")].toString(),
                          finding[QStringLiteral("key")].toString());
    return found;
}

// Counts the findings of one severity by the first word of each: "empty-address Target1 GSM" is
// looked up as "empty-address" and counts as broken. The table holds the broken kinds and the
// notes.
int severityCount(const QStringList &findings, const QString &severity)
{
    // A kind that is not listed here counts as suspect. A new kind of another severity has to be
    // added, or the expected summary, plugin line and exit codes of its rows come out wrong.
    static const QMap<QString, QString> severities{
        {"file-unreadable", "broken"},       {"no-priority-record", "broken"}, {"several-priority-records", "broken"},
        {"priority-without-means", "broken"}, {"no-target", "broken"},         {"target-beyond-count", "broken"},
        {"empty-address", "broken"},         {"several-target-records", "broken"},
        {"count-too-large", "broken"},       {"absent-limit-record", "broken"}, {"absent-device-section", "broken"},
        {"count-not-a-number", "broken"},
        {"uncovered-hours", "note"},         {"removed-limit-rows", "note"},
    };
    return int(std::count_if(findings.begin(), findings.end(), [&](const QString &finding) {
        return severities.value(finding.section(u' ', 0, 0), QStringLiteral("suspect")) == severity;
    }));
}

// The summary line that the text report ends with.
QString summaryOf(int routes, const QStringList &findings)
{
    // Only the last word changes with its number: one note is "1 note", while none and several are
    // "notes". The line ends with its line break, which pluginOf() cuts off again.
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
#ifndef Q_OS_UNIX
    // The rows of the other kinds are POSIX only (tests/windows/posix-only.txt).
    return entry.unreadable == u"folder" && QFile::remove(installation.path(entry.file))
        && QDir().mkdir(installation.path(entry.file));
#else
    // The calls below are plain C and take the name as bytes in the encoding of the file system.
    const QByteArray path = QFile::encodeName(installation.path(entry.file));
    // The file keeps its content and loses all rights. The scratch folder is opened to others as
    // well, since the other member has to get as far as the file: stopped at the folder, the check
    // would tell of another place.
    if (entry.unreadable == u"mode 000")
        return ::chmod(path.constData(), 0) == 0
            && ::chmod(QFile::encodeName(installation.path()).constData(), 0755) == 0;
    // The other kinds need the name for themselves, so the file written under it goes first.
    if (::unlink(path.constData()) != 0)
        return false;
    if (entry.unreadable == u"pipe")
        return ::mkfifo(path.constData(), 0644) == 0;
    if (entry.unreadable == u"folder")
        return ::mkdir(path.constData(), 0755) == 0;
    // The link names itself: Hall.ini leads to Hall.ini in the same folder, and following it never
    // ends. A word that none of the branches knows gives false, and the row fails.
    return entry.unreadable == u"link loop" && ::symlink(QFile::encodeName(QFileInfo(entry.file).fileName()).constData(),
                                                   path.constData()) == 0;
#endif
}

// The plugin line that a result of those findings gives, and its exit code.
std::pair<QString, int> pluginOf(int routes, const QStringList &findings)
{
    // Works out the line and the code that the plugin form has to give. One broken finding makes
    // it CRITICAL with 2, else one suspect makes it WARNING with 1, and notes alone leave it OK
    // with 0. The text form has just 1 for both of the first two.
    const int broken = severityCount(findings, QStringLiteral("broken"));
    const int suspect = severityCount(findings, QStringLiteral("suspect"));
    const QString status = broken > 0 ? QStringLiteral("CRITICAL") : suspect > 0 ? QStringLiteral("WARNING") : QStringLiteral("OK");
    // The summary is put in without its line break, and the counts follow behind the bar. For the
    // clean installation this gives "KELVORA OK - 2 routes checked: 0 broken, 0 suspect, 0 notes |
    // routes=2 broken=0 suspect=0 notes=0".
    return {QStringLiteral("KELVORA %1 - %2 | routes=%3 broken=%4 suspect=%5 notes=%6\n")
                .arg(status, summaryOf(routes, findings).chopped(1))
                .arg(routes)
                .arg(broken)
                .arg(suspect)
                .arg(severityCount(findings, QStringLiteral("note"))),
            broken > 0 ? 2 : suspect > 0 ? 1 : 0};
}

// Copies a folder of the source tree below the working directory.
void copyTree(const QString &from, const QString &to)
{
    // Kept to turn each file's path into one relative to the source, which is then set below the
    // target folder.
    const QDir source(from);
    // Goes over files, dot files included; a folder without files in it is not made in the copy.
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = to + u'/' + source.relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy() does not replace a file that is there, so the target has to be new. A
        // failure here ends this function alone: the test is marked as failed but goes on to its
        // next line.
        QVERIFY(QFile::copy(file, target));
    }
}

} // namespace

// Each row is a change to kClean with the findings that it must cause, in the order of the JSON
// document, and the number of routes. The clean installation has two routes, one for each limit
// row of its pump. A route counts when its limit record is read, even where the way behind it is
// broken, so most rows keep the 2.
void TestRouteCheck::findings_data()
{
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message"); // a finding's sentence, where one is given
    QTest::addColumn<int>("routes");

    // A null text for the rows that do not look at a finding's sentence.
    const QString none;
    QTest::newRow("clean") << Changes{} << QStringList{} << none << 2;
    // Priorities are compared as numbers: the limit row's 02 has to find the record that holds 2.
    QTest::newRow("02 equals 2") << Changes{{kUnit, "priority=2", "priority=02"}} << QStringList{} << none << 2;
    // The two rows together cover the day, the first from 17:00 through midnight to 8:00 and the
    // second from there to 17:00. If the first were read as an empty span, a finding about
    // uncovered hours would appear.
    QTest::newRow("an end before the start runs past midnight")
        << Changes{{kUnit, "Starttime=0:00\nEndtime=0:00\nMinlimit=1", "Starttime=17:00\nEndtime=8:00\nMinlimit=1"},
                   {kUnit, "Starttime=0:00\nEndtime=0:00\nMinlimit=0", "Starttime=8:00\nEndtime=17:00\nMinlimit=0"}}
        << QStringList{} << none << 2;
    // One finding, although both routes need the file. The routes still count, as they come from
    // the limit rows of the unit file, which is there.
    QTest::newRow("file unreadable") << Changes{{kPriorities, "", QByteArray()}}
                                     << QStringList{"file-unreadable  "}
                                     << QStringLiteral("kelvora/config/priority.ini is missing: the routes through it "
                                                       "are unknown")
                                     << 2;
    // Files that are there but no file to read: the check names why.
    const auto unreadableRow = [](const char *name, const QString &file, const QString &kind, const QString &why,
                                  int routes) {
        // The texts of the change are empty, so the file is written whole and then made
        // unreadable. Only a unit's file has the unit's name before the sentence. Both places are
        // filled by one arg() call, so a "%1" inside the reason would not be taken for a place.
        QTest::newRow(name) << Changes{{file, "", "", kind}} << QStringList{"file-unreadable  "}
                            << (file == kUnit ? QStringLiteral("Hall: ") : QString())
                + QStringLiteral("%1 cannot be read: %2: the routes through it are unknown").arg(file, why)
                            << routes;
    };
    // The reason is the system's own, so the expected words are asked of strerror() here and not
    // written down. Without the unit file there is no limit row and thus no route.
    unreadableRow("unit file of mode 000, read by another member of the group", kUnit, "mode 000",
                  QString::fromLocal8Bit(std::strerror(EACCES)), 0);
    unreadableRow("unit file is a named pipe", kUnit, "pipe", "it is a named pipe, not a regular file", 0);
    unreadableRow("unit file is a folder", kUnit, "folder", "it is a folder", 0);
    unreadableRow("unit file is a link in a loop", kUnit, "link loop",
                  "it is a link in a loop of links that lead to each other", 0);
    // A configuration file that cannot be read leaves the two routes of the unit standing, hence 2
    // in this row and in the three after it.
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
    // The clean installation holds the priorities 1 and 2 only. The sentence counts limit rows
    // from one and the sections count from zero, so row 2 is [PumpLimits1].
    QTest::newRow("no priority record")
        << Changes{{kUnit, "priority=2", "priority=4"}} << QStringList{"no-priority-record PumpLimits1 priority"}
        << QStringLiteral("Hall / Pump, limit row 2: priority 4 exists in no priority record: this alarm reaches nobody")
        << 2;
    // The count is raised along with the new record, or the record would lie beyond it. Its 02
    // equals the 2 of [Priority1]. Only limit row 2 has this priority, hence one finding, placed
    // at the first of the two records.
    QTest::newRow("several priority records")
        << Changes{{kPriorities, "NumberOf=2", "NumberOf=3"},
                   {kPriorities, "", "\n[Priority2]\nPriorityValue=02\nUseEmail=1\nTarget=1\n"}}
        << QStringList{"several-priority-records Priority1 PriorityValue"}
        << QStringLiteral("Hall / Pump, limit row 2: priority 2 is held by several priority records ([Priority1], "
                          "[Priority2]): which one is followed is unknown")
        << 2;
    // The text to replace fits [Priority1] alone, as [Priority0] has UseSMS=1. Once e-mail is off
    // as well, nothing is left by which priority 2 could send.
    QTest::newRow("priority without means")
        << Changes{{kPriorities, "UseSMS=0\nUseEmail=1", "UseSMS=0\nUseEmail=0"}}
        << QStringList{"priority-without-means Priority1 UseSMS"} << none << 2;
    // The blank line at the end of the text picks [Priority0]: the same two lines stand in
    // [Priority1] too, but there the file ends after them.
    QTest::newRow("no target") << Changes{{kPriorities, "RepeatInterval=60\nTarget=1\n\n", "RepeatInterval=60\nTarget=5\n\n"}}
                               << QStringList{"no-target Priority0 Target"} << none << 2;
    // Priority 2 is sent to target 2, whose record is appended while NumberOf stays 1. The record
    // is in the file but not counted, which is told apart from a target that does not exist at
    // all.
    QTest::newRow("target beyond NumberOf")
        << Changes{{kPriorities, "UseSMS=0\nUseEmail=1\nUseLocalDevice=0\nRepeatInterval=60\nTarget=1",
                    "UseSMS=0\nUseEmail=1\nUseLocalDevice=0\nRepeatInterval=60\nTarget=2"},
                   {kTargets, "", "\n[Target2]\nTarget=2\nTargetName=Pager\nEmail=pager@example.org\n"}}
        << QStringList{"target-beyond-count Target2 Target"} << none << 2;
    // Both priorities lead to this target, but only priority 1 sends SMS, so the empty number
    // concerns limit row 1 alone.
    QTest::newRow("empty address") << Changes{{kTargets, "GSM=+41 44 000 00 00", "GSM="}}
                                   << QStringList{"empty-address Target1 GSM"}
                                   << QStringLiteral("Hall / Pump, limit row 1: priority 1 sends SMS to target 1 'Desk', "
                                                     "which has no GSM number: this SMS reaches nobody")
                                   << 2;
    // Both rows send e-mail to it: each route names it.
    QTest::newRow("malformed e-mail") << Changes{{kTargets, "Email=desk@example.org", "Email=desk.example.org"}}
                                      << QStringList{"malformed-email Target1 Email", "malformed-email Target1 Email"}
                                      << none << 2;
    // Only the route that sends SMS names the number, so this gives one finding where the address
    // above gave two.
    QTest::newRow("malformed GSM") << Changes{{kTargets, "GSM=+41 44 000 00 00", "GSM=044/000-00"}}
                                   << QStringList{"malformed-gsm Target1 GSM"} << none << 2;
    // "Minlimit=1" occurs once, as the other record has 0. Its 9 then stands against the Maxlimit
    // 8 of the same record.
    QTest::newRow("Minlimit above Maxlimit") << Changes{{kUnit, "Minlimit=1", "Minlimit=9"}}
                                             << QStringList{"min-above-max PumpLimits0 Minlimit"}
                                             << QStringLiteral("Hall / Pump, limit row 1: Minlimit 9 is greater than "
                                                               "Maxlimit 8")
                                             << 2;
    // The record with the unreadable end drops out of the covered times, but limit row 1 covers
    // the whole day by itself, so no note about hours is added.
    QTest::newRow("unreadable value") << Changes{{kUnit, "Endtime=0:00\nMinlimit=0", "Endtime=noon\nMinlimit=0"}}
                                      << QStringList{"unreadable-value PumpLimits1 Endtime"} << none << 2;
    // A number that can be read but is below zero; the words and infinite values come in rows
    // further down.
    QTest::newRow("CaptionInterval not positive") << Changes{{kUnit, "CaptionInterval=30", "CaptionInterval=-5"}}
                                                  << QStringList{"caption-interval-not-positive device0 CaptionInterval"}
                                                  << none << 2;
    // The count decides what is read: with AlarmModes 1 the second record stays in the file
    // unread, and one route is left.
    QTest::newRow("records out of sight") << Changes{{kUnit, "AlarmModes=2", "AlarmModes=1"}}
                                          << QStringList{"records-out-of-sight device0 AlarmModes"}
                                          << QStringLiteral("Hall / Pump: AlarmModes 1 is lower than the limit records "
                                                            "present: [PumpLimits1] is out of sight")
                                          << 1;
    // Without a count no limit record can be read, so the device has no route; the finding stands
    // at the device and not at its records.
    QTest::newRow("AlarmModes no whole number") << Changes{{kUnit, "AlarmModes=2", "AlarmModes=two"}}
                                                << QStringList{"count-not-a-number device0 AlarmModes"}
                                                << QStringLiteral("Hall / Pump: AlarmModes 'two' is no whole number: "
                                                                  "the console refuses to read the limit records of "
                                                                  "this device, and its alarms are unknown")
                                                << 0;
    // An empty value is judged like a word and not taken as a count of zero.
    QTest::newRow("AlarmModes empty") << Changes{{kUnit, "AlarmModes=2", "AlarmModes="}}
                                      << QStringList{"count-not-a-number device0 AlarmModes"} << QString() << 0;
    // A second device to be appended, with the place of its name still open. QByteArray has no
    // arg(), so the rows fill it with replace() on a copy.
    const QByteArray secondPump = "\n[device1]\nDeviceName=%1\nType=Pressure\nCaptionInterval=30\nAlarmModes=2\n";
    // Limit sections are named after the device, so two devices of the name Pump both read
    // [PumpLimits0] and [PumpLimits1]: two rows for each make four routes.
    QTest::newRow("shared device name")
        << Changes{{kUnit, "NumberOf=1", "NumberOf=2"}, {kUnit, "", QByteArray(secondPump).replace("%1", "Pump")}}
        << QStringList{"shared-device-name device1 DeviceName"} << none << 4;
    // The second device finds the sections of the first although their names are spelt in another
    // letter case, so there are four routes again and no record is reported as absent.
    QTest::newRow("names differ in case")
        << Changes{{kUnit, "NumberOf=1", "NumberOf=2"}, {kUnit, "", QByteArray(secondPump).replace("%1", "PUMP")}}
        << QStringList{"names-differ-in-case device1 DeviceName"} << none << 4;
    // 6:00 to 12:00 and 12:00 to 17:00 join at noon. What is left begins at 17:01 and ends at
    // 05:59, past midnight. It is a note, so the check still ends with 0.
    QTest::newRow("uncovered hours")
        << Changes{{kUnit, "Starttime=0:00\nEndtime=0:00\nMinlimit=1", "Starttime=6:00\nEndtime=12:00\nMinlimit=1"},
                   {kUnit, "Starttime=0:00\nEndtime=0:00\nMinlimit=0", "Starttime=12:00\nEndtime=17:00\nMinlimit=0"}}
        << QStringList{"uncovered-hours PumpLimits0 Starttime"}
        << QStringLiteral("Hall / Pump: no limit from 17:01 to 05:59") << 2;

    // The unit directory as the store finds it.
    QTest::newRow("no unit directory") << Changes{{kUnit, "", QByteArray()}} << QStringList{"file-unreadable  "}
                                       << QStringLiteral("kelvora/surveillanceunits is missing: the routes of every "
                                                         "unit are unknown")
                                       << 0;
    // Counts that the file does not bear out.
    QTest::newRow("AlarmModes beyond the records held")
        << Changes{{kUnit, "AlarmModes=2", "AlarmModes=3"}} << QStringList{"absent-limit-record device0 AlarmModes"}
        << QStringLiteral("Hall / Pump, limit row 3: AlarmModes 3 counts the limit record [PumpLimits2], which the "
                          "file does not hold: the alarm unit would read it as priority 0 from 0:00 to 0:00, a limit "
                          "that nobody set")
        << 2;
    // The numbers 0 to 4 are counted, and the file holds 0 and 3 after the renaming. The absent
    // ones are 1, 2 and 4, one finding each, and the sentence looked for is the one about the last
    // of them, limit row 5.
    QTest::newRow("each absent record apart")
        << Changes{{kUnit, "AlarmModes=2", "AlarmModes=5"}, {kUnit, "[PumpLimits1]", "[PumpLimits3]"}}
        << QStringList{"absent-limit-record device0 AlarmModes", "absent-limit-record device0 AlarmModes",
                       "absent-limit-record device0 AlarmModes"}
        << QStringLiteral("Hall / Pump, limit row 5: AlarmModes 5 counts the limit record [PumpLimits4], which the "
                          "file does not hold: the alarm unit would read it as priority 0 from 0:00 to 0:00, a limit "
                          "that nobody set")
        << 2;
    // The absent record would read 0:00 to 0:00, the whole day.
    QTest::newRow("an absent record covers no hours")
        << Changes{{kUnit, "AlarmModes=2", "AlarmModes=3"},
                   {kUnit, "Starttime=0:00\nEndtime=0:00\nMinlimit=1", "Starttime=6:00\nEndtime=12:00\nMinlimit=1"},
                   {kUnit, "Starttime=0:00\nEndtime=0:00\nMinlimit=0", "Starttime=12:00\nEndtime=17:00\nMinlimit=0"}}
        << QStringList{"absent-limit-record device0 AlarmModes", "uncovered-hours PumpLimits0 Starttime"}
        << QStringLiteral("Hall / Pump: no limit from 17:01 to 05:59") << 2;
    // Renamed, the two sections belong to no device, so both counted records are absent and no
    // route is left. The note about the hours has no limit record to stand at and is placed at the
    // device's AlarmModes.
    QTest::newRow("no record held at all")
        << Changes{{kUnit, "[PumpLimits0]", "[OldPumpLimits0]"}, {kUnit, "[PumpLimits1]", "[OldPumpLimits1]"}}
        << QStringList{"absent-limit-record device0 AlarmModes", "absent-limit-record device0 AlarmModes",
                       "uncovered-hours device0 AlarmModes"}
        << QStringLiteral("Hall / Pump: no limit at any hour of the day") << 0;
    // Devices that are counted but absent share one finding for the unit, unlike absent limit
    // records. The pump itself is read as before and keeps its two routes.
    QTest::newRow("NumberOf beyond the devices held")
        << Changes{{kUnit, "NumberOf=1", "NumberOf=3"}} << QStringList{"absent-device-section general NumberOf"}
        << QStringLiteral("Hall: NumberOf 3 counts 2 devices that the file does not hold ([device1], [device2]): the "
                          "file may be cut short or damaged, and the alarms of those devices are unknown")
        << 2;
    // Cut in the middle of the header of the device that NumberOf counts last.
    QTest::newRow("a file cut short") << Changes{{kUnit, "NumberOf=1", "NumberOf=2"}, {kUnit, "", "\n[dev"}}
                                      << QStringList{"absent-device-section general NumberOf"} << none << 2;
    // The first change takes the clean file away and the second begins a new one under the same
    // name. QByteArrayLiteral keeps the zero byte inside the noise: a conversion from a plain
    // string would stop there and lose the rest.
    QTest::newRow("binary noise after the count")
        << Changes{{kUnit, "", QByteArray()},
                   {kUnit, "", QByteArrayLiteral("[general]\nNumberOf=2\n\x01\xfe\x00[\x9c\xff=\x02")}}
        << QStringList{"absent-device-section general NumberOf"}
        << QStringLiteral("Hall: NumberOf 2 counts 2 devices that the file does not hold ([device0], [device1]): the "
                          "file may be cut short or damaged, and the alarms of those devices are unknown")
        << 0;
    // The console refuses a count beyond a million records: so does the check.
    QTest::newRow("unit NumberOf beyond what the console reads")
        << Changes{{kUnit, "NumberOf=1", "NumberOf=1000001"}} << QStringList{"count-too-large general NumberOf"}
        << QStringLiteral("Hall: NumberOf of kelvora/surveillanceunits/Hall.ini is too large: 1000001 (the console "
                          "reads 1000000 records at most): the console refuses the file, and the routes through it "
                          "are unknown")
        << 0;
    // A file name is text of the message, never a place for the count.
    QTest::newRow("NumberOf beyond, in a file named with %1")
        << Changes{{kUnit, "", QByteArray()},
                   {QStringLiteral("kelvora/surveillanceunits/Ha%1ll.ini"), "", "[general]\nNumberOf=1000001\n"}}
        << QStringList{"count-too-large general NumberOf"}
        << QStringLiteral("Ha%1ll: NumberOf of kelvora/surveillanceunits/Ha%1ll.ini is too large: 1000001 (the "
                          "console reads 1000000 records at most): the console refuses the file, and the routes "
                          "through it are unknown")
        << 0;
    // The value with a dollar sign is read as a hexadecimal number: $7FFFFFFF is 2147483647, the
    // form in which the sentence gives it.
    QTest::newRow("priority NumberOf beyond what the console reads")
        << Changes{{kPriorities, "NumberOf=2", "NumberOf=$7FFFFFFF"}} << QStringList{"count-too-large general NumberOf"}
        << QStringLiteral("NumberOf of kelvora/config/priority.ini is too large: 2147483647 (the console reads "
                          "1000000 records at most): the console refuses the file, and the routes through it are "
                          "unknown")
        << 2;
    // The count of the shared file is told once, not once for each of the two routes that need it.
    QTest::newRow("target NumberOf beyond what the console reads")
        << Changes{{kTargets, "NumberOf=1", "NumberOf=1000001"}} << QStringList{"count-too-large general NumberOf"}
        << none << 2;
    // Here the count belongs to one device: its limit records are refused, and with them go its
    // routes, while the rest of the file is still read.
    QTest::newRow("AlarmModes beyond what the console reads")
        << Changes{{kUnit, "AlarmModes=2", "AlarmModes=1000001"}} << QStringList{"count-too-large device0 AlarmModes"}
        << QStringLiteral("Hall / Pump: AlarmModes 1000001 counts more limit records than the console reads "
                          "(1000000 at most): the console refuses them, and the alarms of this device are unknown")
        << 0;
    // A camera's limit records are neither shown nor followed.
    QTest::newRow("a camera's count is not read")
        << Changes{{kUnit, "AlarmModes=2", "AlarmModes=1000001"}, {kUnit, "Type=Pressure", "Type=Camera"}}
        << QStringList{} << none << 0;
    // One million itself is still allowed, one more is not. Unlike devices and limit rows, target
    // records that are counted but absent are no finding.
    QTest::newRow("NumberOf at what the console reads")
        << Changes{{kTargets, "NumberOf=1", "NumberOf=1000000"}} << QStringList{} << none << 2;
    // Forms that convert to a double but are no number of a limit.
    const auto notANumber = [](const char *key, const QByteArray &value) {
        // Picks the text to replace by the value that the clean file has, 1 for Minlimit and 8 for
        // Maxlimit: for Maxlimit and "-nan" it is "Maxlimit=8" that becomes "Maxlimit=-nan". The
        // key is compared through QByteArray, as two char pointers would be compared by address.
        return Changes{{kUnit, QByteArray(key) + (key == QByteArray("Minlimit") ? "=1" : "=8"), QByteArray(key) + '=' + value}};
    };
    // One row for each spelling, since a conversion to double may take them all, in either letter
    // case and with a sign.
    for (const QByteArray &value : {QByteArray("nan"), QByteArray("NaN"), QByteArray("inf"), QByteArray("-inf"),
                                    QByteArray("+inf"), QByteArray("INF")}) {
        QTest::addRow("Minlimit %s", value.constData())
            << notANumber("Minlimit", value) << QStringList{"unreadable-value PumpLimits0 Minlimit"}
            << QStringLiteral("Hall / Pump, limit row 1: Minlimit '%1' does not read as a number").arg(QString::fromLatin1(value))
            << 2;
    }
    QTest::newRow("Maxlimit -nan") << notANumber("Maxlimit", "-nan") << QStringList{"unreadable-value PumpLimits0 Maxlimit"}
                                   << none << 2;
    // Infinity is greater than zero and NaN fails every comparison, so a test of the sign alone
    // could let one of them through; the value has to be finite too.
    for (const QByteArray &value : {QByteArray("inf"), QByteArray("+inf"), QByteArray("nan")})
        QTest::addRow("CaptionInterval %s", value.constData())
            << Changes{{kUnit, "CaptionInterval=30", "CaptionInterval=" + value}}
            << QStringList{"caption-interval-not-positive device0 CaptionInterval"}
            << QStringLiteral("Hall / Pump: CaptionInterval '%1' is not a positive number").arg(QString::fromLatin1(value))
            << 2;
    // The exponent form stays allowed: 1e3 reads as 1000, which is above the Minlimit of 1.
    QTest::newRow("1e3 is a number") << Changes{{kUnit, "Maxlimit=8", "Maxlimit=1e3"}} << QStringList{} << none << 2;
    // Both rows send to target 1: each route names the twin records.
    QTest::newRow("several target records")
        << Changes{{kTargets, "NumberOf=1", "NumberOf=2"},
                   {kTargets, "", "\n[Target2]\nTarget=01\nTargetName=Old desk\nEmail=old@example.org\nGSM=+41 44 000 00 01\n"}}
        << QStringList{"several-target-records Target1 Target", "several-target-records Target1 Target"}
        << QStringLiteral("Hall / Pump, limit row 2: priority 2 sends to target 1, which several alarm target records "
                          "hold ([Target1], [Target2]): which one the alarm unit follows is unknown")
        << 2;
    // The same twin as in the row before, but NumberOf stays at 1, so nothing reads it and it
    // cannot make target 1 ambiguous.
    QTest::newRow("a twin target beyond NumberOf is never read")
        << Changes{{kTargets, "", "\n[Target2]\nTarget=1\nTargetName=Old desk\nEmail=old@example.org\n"}}
        << QStringList{} << none << 2;
}

// Builds the row's installation in memory, writes it, and runs the program five times over the
// same files: as text, as plugin line, both of these with --quiet, and as JSON. The forms have to
// agree with the row and with each other, and the files must be the same before and after.
void TestRouteCheck::findings()
{
    QFETCH(Changes, changes);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    QFETCH(int, routes);
    // A file without rights still opens for root, so a row that has one needs the check to run as
    // somebody else.
    const bool asOtherMember = std::any_of(changes.cbegin(), changes.cend(),
                                           [](const Change &change) { return change.unreadable == u"mode 000"; });
#ifdef Q_OS_UNIX
    // Without root the test cannot become another user, and the row is skipped, not passed.
    if (asOtherMember && ::geteuid() != 0)
        QSKIP("the check runs as another member of the group, which needs root");
#endif

    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    // The changes are made on this copy while its lines still end in a plain \n, as the texts of
    // the rows that span several lines count on that; the files are written afterwards.
    QMap<QString, QByteArray> files = kClean;
    for (const Change &change : changes) {
        // Makes an empty entry where the file is not there yet. This is how a row adds a file, and
        // how it starts one anew that an earlier change of the row removed.
        QByteArray &text = files[change.file];
        // Asked first, because the rows that remove a file give an empty `from` as well: in the
        // other order nothing would be appended to the file and it would stay. After the removal
        // `text` refers to nothing and is not touched again.
        if (change.to.isNull())
            files.remove(change.file);
        else if (change.from.isEmpty())
            text += change.to;
        else {
            // A text that is not found would leave the installation clean, and one found twice
            // would change a second record; either way the row would test something other than its
            // name says.
            QVERIFY2(text.count(change.from) == 1, change.from.constData());
            text.replace(change.from, change.to);
        }
    }
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        installation.write(file.key(), file.value());
    QStringList unreadableFiles;
    // A loop of its own after all the files are written, as a pipe, a folder or a link in a file's
    // place could no longer be written as one.
    for (const Change &change : changes) {
        if (!change.unreadable.isEmpty()) {
            QVERIFY2(makeUnreadable(installation, change), qPrintable(change.file));
            unreadableFiles << change.file;
        }
    }
    // What the readable files hold (a pipe is not opened).
    const auto contents = [&] {
        // Opening a pipe that nobody writes to would block, so a file that was made unreadable is
        // replaced by a fixed word on both sides of the comparison.
        QByteArray bytes;
        for (const QString &file : {kUnit, kPriorities, kTargets})
            bytes += unreadableFiles.contains(file) ? QByteArray("<unreadable>") : installation.read(file);
        return bytes;
    };
    const QByteArray before = contents();

    const Run text = runCheck({QStringLiteral("--check")}, installation.path(), asOtherMember);
    // Notes do not count against an installation: one finding that is a note makes 1 == 1, so the
    // run is clean and ends with 0. One broken or suspect finding makes it 1.
    const bool clean = expected.isEmpty() || severityCount(expected, QStringLiteral("note")) == expected.size();
    QCOMPARE(text.exitCode, clean ? 0 : 1);
    // The summary has to be the very end of the report, so nothing may be printed after it.
    QVERIFY2(QString::fromUtf8(text.out).endsWith(summaryOf(routes, expected)), text.out.constData());
    if (!message.isEmpty())
        QVERIFY2(QString::fromUtf8(text.out).contains(withShownPaths(message)), text.out.constData());

    // The monitoring plugin's one line, and --quiet, which prints only where
    // something is broken or suspect.
    const auto [line, status] = pluginOf(routes, expected);
    // The plugin form must also leave the error output empty, since its one line is all that it
    // has to say.
    const Run plugin = runCheck({QStringLiteral("--check"), QStringLiteral("--format"), QStringLiteral("plugin")},
                                installation.path(), asOtherMember);
    QCOMPARE(QString::fromUtf8(plugin.out), line);
    QCOMPARE(plugin.exitCode, status);
    QCOMPARE(plugin.err, QString());
    const Run quiet = runCheck({QStringLiteral("--check"), QStringLiteral("--quiet")}, installation.path(), asOtherMember);
    QCOMPARE(quiet.exitCode, text.exitCode);
    // With something to tell, --quiet must give the full report, byte for byte the one of the run
    // before it; this also asks that two runs over the same files do not differ.
    QCOMPARE(quiet.out, clean ? QByteArray() : text.out);
    const Run quietPlugin = runCheck({QStringLiteral("--check"), QStringLiteral("--quiet"), QStringLiteral("--format"),
                                      QStringLiteral("plugin")},
                                     installation.path(), asOtherMember);
    // The exit code must be the same with and without --quiet: what is left out is the line and
    // not the verdict.
    QCOMPARE(quietPlugin.exitCode, status);
    QCOMPARE(QString::fromUtf8(quietPlugin.out), clean ? QString() : line);

    const Run json = runCheck({QStringLiteral("--check"), QStringLiteral("--format"), QStringLiteral("json")},
                              installation.path(), asOtherMember);
    QCOMPARE(json.exitCode, text.exitCode);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.out, &error);
    // Checked before the content, as a document that failed to parse has no findings and would
    // match the rows that expect none.
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Compares kinds, places and order at once, and an additional finding fails the row as well.
    QCOMPARE(findingsOf(document), expected);
    QCOMPARE(document[QStringLiteral("routes")].toArray().size(), routes);
    if (!message.isEmpty()) {
        QStringList messages;
        for (const QJsonValue &finding : document[QStringLiteral("findings")].toArray())
            messages << finding[QStringLiteral("message")].toString();
        // The sentence may belong to any finding of the row, so it is looked for among all the
        // messages; on failure these are printed.
        QVERIFY2(messages.contains(withShownPaths(message)), qPrintable(messages.join(u'\n')));
    }
    // The check only reads.
    QCOMPARE(contents(), before);
}

// The findings example has each of the 21 kinds named here once. tst_report.cpp counts the same
// 21, so a change to the example has to be followed in both.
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
                                     "target-beyond-count Target6 Target",
                                     "empty-address Target2 GSM",
                                     "malformed-email Target2 Email",
                                     "malformed-gsm Target3 GSM",
                                     "min-above-max TankLimits2 Minlimit",
                                     "caption-interval-not-positive device4 CaptionInterval",
                                     "unreadable-value FanLimits1 Starttime",
                                     "records-out-of-sight device5 AlarmModes",
                                     "absent-device-section general NumberOf",
                                     "several-target-records Target4 Target",
                                     "absent-limit-record device0 AlarmModes",
                                     "count-too-large device1 AlarmModes",
                                     "removed-limit-rows device2 AlarmModes",
                                 };
}

// Starts in the folder for temporary files and reaches the example through -C alone, so a program
// that ignored the option would not find it.
void TestRouteCheck::examples()
{
    QFETCH(QString, directory);
    QFETCH(int, exitCode);
    QFETCH(QStringList, expected);

    // -C from elsewhere: the check reads the installation below DIR.
    const Run json = runCheck({QStringLiteral("-C"), directory, QStringLiteral("--check"), QStringLiteral("--format"),
                               QStringLiteral("json")},
                              QDir::tempPath());
    // Compared before the lists, so that a run that failed altogether is seen by its code and not
    // by a long difference of findings.
    QCOMPARE(json.exitCode, exitCode);
    QStringList found = findingsOf(QJsonDocument::fromJson(json.out));
    // Both lists are sorted, because the one above is not in the order of the report; sorting
    // keeps duplicates, so a finding that came twice would still be noticed.
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
}

#ifdef Q_OS_UNIX
// The first column says what takes the directory's place, where an empty text leaves the name
// free; the second is the beginning of the sentence that has to name the cause.
void TestRouteCheck::unitDirectoryThatCannotBeListed_data()
{
    QTest::addColumn<QString>("made"); // what stands at the unit directory's name
    QTest::addColumn<QString>("why");

    QTest::newRow("missing") << QString() << QStringLiteral("kelvora/surveillanceunits is missing");
    QTest::newRow("a file") << QStringLiteral("file") << QStringLiteral("kelvora/surveillanceunits is not a folder");
    QTest::newRow("a link that leads nowhere")
        << QStringLiteral("dangling") << QStringLiteral("kelvora/surveillanceunits is a link that leads nowhere");
    QTest::newRow("a link loop") << QStringLiteral("loop")
                                 << QStringLiteral("kelvora/surveillanceunits cannot be read: Too many levels of "
                                                   "symbolic links");
}

// In each case no unit can be found, and the danger is a report with no findings over no routes,
// which would read as a good result. The check has to give one broken finding and a failing exit
// code in all three forms.
void TestRouteCheck::unitDirectoryThatCannotBeListed()
{
    QFETCH(QString, made);
    QFETCH(QString, why);

    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    // No unit file is written, so the name of the unit directory stays free for what the row puts
    // there.
    for (const QString &file : {kPriorities, kTargets})
        installation.write(file, kClean.value(file));
    const QByteArray unitDirectory = QFile::encodeName(installation.path(QStringLiteral("kelvora/surveillanceunits")));
    // The three branches put a plain file, a link to a name that does not exist, or a link to its
    // own name in the directory's place.
    if (made == u"file")
        installation.write(QStringLiteral("kelvora/surveillanceunits"), "[general]\nNumberOf=1\n");
    else if (made == u"dangling")
        QCOMPARE(::symlink("units-that-are-gone", unitDirectory.constData()), 0);
    else if (made == u"loop")
        QCOMPARE(::symlink("surveillanceunits", unitDirectory.constData()), 0);

    // Nothing was checked, and a monitoring system must not hear "all well".
    const QString message = why + QStringLiteral(": the routes of every unit are unknown");
    const Run text = runCheck({QStringLiteral("--check")}, installation.path());
    QCOMPARE(text.exitCode, 1);
    // Compares the whole output, so no second finding and no other heading may be there.
    QCOMPARE(QString::fromUtf8(text.out),
             QStringLiteral("Surveillance units\n  broken: %1\n    (kelvora/surveillanceunits)\n"
                            "0 routes checked: 1 broken, 0 suspect, 0 notes\n")
                 .arg(message));
    const Run json = runCheck({QStringLiteral("--check"), QStringLiteral("--format"), QStringLiteral("json")},
                              installation.path());
    QCOMPARE(json.exitCode, 1);
    const QJsonArray findings = QJsonDocument::fromJson(json.out)[QStringLiteral("findings")].toArray();
    // The size is compared first, since the lines below reach for the first element.
    QCOMPARE(findings.size(), 1);
    QCOMPARE(findings[0][QStringLiteral("kind")].toString(), QStringLiteral("file-unreadable"));
    QCOMPARE(findings[0][QStringLiteral("file")].toString(), QStringLiteral("kelvora/surveillanceunits"));
    QCOMPARE(findings[0][QStringLiteral("message")].toString(), message);
    const Run plugin = runCheck({QStringLiteral("--check"), QStringLiteral("--format"), QStringLiteral("plugin")},
                                installation.path());
    // The plugin form ends with 2 for the same state for which the text form ends with 1.
    QCOMPARE(plugin.exitCode, 2);
    QCOMPARE(plugin.out, QByteArray("KELVORA CRITICAL - 0 routes checked: 1 broken, 0 suspect, 0 notes | routes=0 "
                                    "broken=1 suspect=0 notes=0\n"));
}

// Does its reading in this process under another user's rights. The directory may be entered but
// not listed, so a file whose name is known could be opened, yet the units cannot be found; this
// has to be told like a directory that is missing.
void TestRouteCheck::unitDirectoryUnreadableToAnotherMember()
{
    if (::geteuid() != 0)
        QSKIP("the test switches to another user, which needs root");
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    for (auto file = kClean.cbegin(); file != kClean.cend(); ++file)
        installation.write(file.key(), file.value());
    // The scratch folder itself has to be open to others, so that the refusal comes from the unit
    // directory and not from a folder above it.
    QCOMPARE(::chmod(QFile::encodeName(installation.path()).constData(), 0755), 0);
    // Searchable, so that its files could be opened by name, but not listable.
    QCOMPARE(::chmod("kelvora/surveillanceunits", 0311), 0);

    // A user with a group of its own and no further ones: neither owner nor group of the
    // directory, so the last digit of its mode, 1 for entering without reading, is the one that
    // counts.
    const OtherUser member{4242, 4242, {}};
    // The text of the exception is what run() hands back, so the report travels out as one. It
    // joins the text form, the exit code and the plugin line, and the comparison below covers all
    // three.
    const QString report = member.run([] {
        const InstallationReading reading = InstallationReading::readAll();
        const RouteCheck::Result result = RouteCheck(reading).run(1);
        throw std::runtime_error((CheckReport::text(result) + QString::number(result.exitCode()) + u' '
                                  + CheckReport::pluginLine(result))
                                     .toStdString());
    });
    QCOMPARE(report, QStringLiteral("Surveillance units\n  broken: kelvora/surveillanceunits cannot be read: Permission "
                                    "denied: the routes of every unit are unknown\n    (kelvora/surveillanceunits)\n"
                                    "0 routes checked: 1 broken, 0 suspect, 0 notes\n1 KELVORA CRITICAL - 0 routes "
                                    "checked: 1 broken, 0 suspect, 0 notes | routes=0 broken=1 suspect=0 notes=0\n"));
    // Gives the directory its usual rights back before the scratch installation ends.
    QCOMPARE(::chmod("kelvora/surveillanceunits", 0755), 0);
}
#endif

// The count of the Chiller's limit rows was lowered to 1 by a save that the example's history
// records, and [ChillerLimits1] stayed in the file. With the history to prove it, the leftover is
// a note; without, it is suspect. The rows alter the history or the unit file after that save.
void TestRouteCheck::sectionsLeftByASave_data()
{
    QTest::addColumn<QString>("after"); // what happened after the save that the example's history records
    QTest::addColumn<QStringList>("expected"); // the findings of the Chiller's [device2]
    QTest::addColumn<QString>("message");

    QTest::newRow("the console's save alone")
        << QString() << QStringList{"removed-limit-rows"}
        << QStringLiteral("Depot / Chiller: the row of [ChillerLimits1] was removed by the save of anna@desk1 at "
                          "2027-01-02T09:30:00Z (change history): the section stays beyond AlarmModes 1, and nothing "
                          "reads it");
    // The control for the row above: the unit file is the same, and only the proof is gone.
    QTest::newRow("no history") << QStringLiteral("history removed") << QStringList{"records-out-of-sight"}
                                << QStringLiteral("Depot / Chiller: AlarmModes 1 is lower than the limit records "
                                                  "present: [ChillerLimits1] is out of sight");
    // The first entry is still in the file, but an entry that does not fit it follows, and the
    // history no longer counts as proof.
    QTest::newRow("an altered history")
        << QStringLiteral("entry altered") << QStringList{"records-out-of-sight"} << QString();
    // The two sections are told apart. [ChillerLimits0] lies beyond the count because of the other
    // program and is suspect, while [ChillerLimits1] is still the one that the save left. With a
    // count of 0 nothing covers the day, which adds the third finding.
    QTest::newRow("another program lowered the count since")
        << QStringLiteral("count lowered") << QStringList{"records-out-of-sight", "removed-limit-rows", "uncovered-hours"}
        << QStringLiteral("Depot / Chiller: AlarmModes 0 is lower than the limit records present: [ChillerLimits0] is "
                          "out of sight");
    // With the count back at 2 both sections are read again, so there is nothing left to tell.
    QTest::newRow("another program raised the count since")
        << QStringLiteral("count raised") << QStringList{} << QString();
    // Renamed outside the console: the history knows no save of that name.
    QTest::newRow("another device name") << QStringLiteral("renamed") << QStringList{"records-out-of-sight"}
                                         << QString();
}

void TestRouteCheck::sectionsLeftByASave()
{
    QFETCH(QString, after);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);

    // The bytes are kept as the example has them: the checks below look for its line ends, and the
    // history is a chain of lines that must not be altered by the copying.
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    copyTree(QStringLiteral(KELVORA_SOURCE_DIR "/examples/findings"), installation.path());
    const QString depot = QStringLiteral("kelvora/surveillanceunits/Depot.ini");
    QByteArray unit = installation.read(depot);
    QDir history(installation.path(QStringLiteral("kelvora-history")));
    const QStringList historyFiles = history.entryList(QDir::Files);
    // The steps below work on the first file of the list, so there must be no second one that
    // could keep the proof alive.
    QCOMPARE(historyFiles.size(), 1);
    const QString historyFile = QStringLiteral("kelvora-history/") + historyFiles.first();
    if (after == u"history removed") {
        QVERIFY(history.removeRecursively());
    } else if (after == u"entry altered") {
        // A second entry that names a first line other than the one there.
        QByteArray line = installation.read(historyFile).trimmed();
        // Makes a second entry of the first: its number becomes 2, and the line before it is named
        // by 64 letters that do not belong to that line. This counts on the example's history
        // being one entry that has the number 1 and nothing before it.
        line.replace("\"seq\":1", "\"seq\":2").replace("\"prev\":\"\"", "\"prev\":\"" + QByteArray(64, 'a') + '"');
        installation.write(historyFile, installation.read(historyFile) + line + '\n');
    } else if (after == u"count lowered" || after == u"count raised") {
        // replace() says nothing where it finds nothing, so the place is made sure of first;
        // otherwise the unit would stay as it was and the row would fail for an unclear reason.
        QVERIFY(unit.contains("DeviceName=Chiller\r\nType=Temperature\r\nCaptionInterval=60\r\nAlarmModes=1\r\n"));
        unit.replace("CaptionInterval=60\r\nAlarmModes=1\r\n",
                     after == u"count lowered" ? "CaptionInterval=60\r\nAlarmModes=0\r\n"
                                               : "CaptionInterval=60\r\nAlarmModes=2\r\n");
    } else if (after == u"renamed") {
        // The limit sections are renamed together with the device, so the records still belong to
        // it; what differs is the name under which the history knows the save.
        unit.replace("DeviceName=Chiller", "DeviceName=Cooler").replace("[ChillerLimits", "[CoolerLimits");
    }
    // Written in each case; where the row altered only the history these are the bytes just read.
    installation.write(depot, unit);

    const Run json = runCheck({QStringLiteral("--check"), QStringLiteral("--format"), QStringLiteral("json")},
                              installation.path());
    QStringList found;
    QStringList messages;
    // The example has many findings besides, so only those placed at the Depot's [device2] are
    // kept, in their order. Findings at the Chiller's limit sections would not be seen here.
    for (const QJsonValue &finding : QJsonDocument::fromJson(json.out)[QStringLiteral("findings")].toArray())
        if (finding[QStringLiteral("unit")].toString() == u"Depot" && finding[QStringLiteral("section")].toString() == u"device2") {
            found << finding[QStringLiteral("kind")].toString();
            messages << finding[QStringLiteral("message")].toString();
        }
    QCOMPARE(found, expected);
    if (!message.isEmpty())
        QVERIFY2(messages.contains(withShownPaths(message)), qPrintable(messages.join(u'\n')));
}

// Each character is given together with the form that a reader has to see in its place. Those from
// the C1 range and the line separator are more than one byte in UTF-8, so looking for single bytes
// would not find them.
void TestRouteCheck::controlCharactersAreEscaped_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("escaped");
    // Line ends end a value in the files; they can only be in a file's name.
    QTest::addColumn<bool>("inValues");

    QTest::newRow("ESC") << QStringLiteral("\x1b[2J") << QStringLiteral("\\x1b[2J") << true;
    QTest::newRow("BEL") << QStringLiteral("\x07") << QStringLiteral("\\x07") << true;
    QTest::newRow("DEL") << QStringLiteral("\x7f") << QStringLiteral("\\x7f") << true;
    QTest::newRow("C1 NEL") << QStringLiteral("\u0085") << QStringLiteral("\\x85") << true;
    QTest::newRow("C1 CSI") << QStringLiteral("\u009b2J") << QStringLiteral("\\x9b2J") << true;
    QTest::newRow("line separator") << QStringLiteral("\u2028") << QStringLiteral("\\u2028") << true;
    // A value ends where its line ends, so this row and the next put the character into the file's
    // name only, and the installation is otherwise clean.
    QTest::newRow("CR") << QStringLiteral("\r") << QStringLiteral("\\r") << false;
    // Printed raw, the name would begin a new line that looks like one of the report's own.
    QTest::newRow("LF") << QStringLiteral("\nforged: 0 routes checked") << QStringLiteral("\\nforged: 0 routes checked")
                        << false;
}

void TestRouteCheck::controlCharactersAreEscaped()
{
    QFETCH(QString, character);
    QFETCH(QString, escaped);
    QFETCH(bool, inValues);

    // The character in the unit's file name, and where it can be in a value,
    // in the device's name and a limit that is no number.
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    for (const QString &file : {kPriorities, kTargets})
        installation.write(file, kClean.value(file));
    QByteArray unit = kClean.value(kUnit);
    // Without the character in values the name is simply "Pump", and the unit is the clean one.
    const QString name = QStringLiteral("Pu%1mp").arg(inValues ? character : QString());
    // The limit sections have to follow the device's name, or the records would be absent. In the
    // Minlimit the character goes between 1 and 0, which makes the value no number and gives the
    // finding whose sentence is checked below.
    if (inValues)
        unit.replace("DeviceName=Pump", "DeviceName=" + name.toUtf8())
            .replace("[PumpLimits", "[" + name.toUtf8() + "Limits")
            .replace("Minlimit=1", "Minlimit=1" + character.toUtf8() + '0');
    installation.writeUnit(QStringLiteral("Ha%1ll.ini").arg(character), unit);

    // Raw control characters; JSON may hold the line separator, which is no control.
    const auto raw = [&](const QByteArray &out, bool json = false) {
        // JSON has to escape only the characters below U+0020, and the line separator is not one
        // of them, so in that row the document is searched for a carriage return alone.
        if (json && character == u"\u2028")
            return out.contains('\r');
        // Looks for the row's own text and for the control characters of all the rows, the longer
        // ones as their UTF-8 bytes. A plain line feed is not among them, as the report ends its
        // own lines with it.
        return out.contains(character.toUtf8()) || out.contains('\x1b') || out.contains('\x07') || out.contains('\x7f')
            || out.contains("\xc2\x85") || out.contains("\xc2\x9b") || out.contains("\xe2\x80\xa8")
            || out.contains('\r');
    };
    const Run text = runCheck({QStringLiteral("--check")}, installation.path());
    // A control character in a file's name is no finding in itself: the rows that leave the values
    // alone end with 0.
    QCOMPARE(text.exitCode, inValues ? 1 : 0);
    QVERIFY2(!raw(text.out), text.out.constData());
    const QString report = QString::fromUtf8(text.out);
    if (inValues) {
        // One arg() fills all three places, in the unit's name, the device's name and the value:
        // the ESC row looks for "Minlimit '1\x1b[2J0'", with the backslash printed as a character.
        QVERIFY2(report.contains(QStringLiteral("Ha%1ll / Pu%1mp, limit row 1: Minlimit '1%1").arg(escaped)
                                 + QStringLiteral("0' does not read as a number")),
                 text.out.constData());
        // withShownPaths() works on the pattern before the escaped text is put in, so a backslash
        // of the escape does not pass through it.
        QVERIFY2(report.contains(
                     withShownPaths(QStringLiteral("(kelvora/surveillanceunits/Ha%1ll.ini [Pu%1mpLimits0] Minlimit)"))
                         .arg(escaped)),
                 text.out.constData());
    }
    // One line per finding and place, and the summary: no line was forged.
    QCOMPARE(report.count(u'\n'), inValues ? 5 : 1);

    const Run json = runCheck({QStringLiteral("--check"), QStringLiteral("--format"), QStringLiteral("json")},
                              installation.path());
    QVERIFY2(!raw(json.out, true), json.out.constData());
    const QJsonDocument document = QJsonDocument::fromJson(json.out);
    const QJsonArray routes = document[QStringLiteral("routes")].toArray();
    QCOMPARE(routes.size(), 2);
    // Once parsed, the document gives the names with their real characters: a program that reads
    // it gets the true file name and not the form made for the eye.
    QCOMPARE(routes[0][QStringLiteral("unit")].toString(), QStringLiteral("Ha%1ll").arg(character));
    QCOMPARE(routes[0][QStringLiteral("device")].toString(), name);

    // The plugin's line holds no file's text; where the check cannot run, it
    // names the directory given.
    const Run plugin = runCheck({QStringLiteral("-C"), QStringLiteral("site|%1").arg(character), QStringLiteral("--check"),
                                 QStringLiteral("--format"), QStringLiteral("plugin")},
                                installation.path());
    // The directory does not exist, so the check cannot start, and in the plugin form this is
    // UNKNOWN with 3. The bar in the directory's name has to be escaped too, because in a plugin
    // line it begins the performance data.
    QCOMPARE(plugin.exitCode, 3);
#ifdef Q_OS_WIN
    // '|' is no character of a Windows file name: the system's words say so.
    const QString prefix = QStringLiteral("KELVORA UNKNOWN - kelvora: cannot change to directory 'site\\x7c%1': ").arg(escaped);
    // The system's words are not fixed here, so the line is checked for its beginning, for some
    // text after it and for being one line.
    const QString line = QString::fromUtf8(plugin.out);
    QVERIFY2(line.startsWith(prefix) && line.endsWith(u'\n') && line.size() > prefix.size() + 1
                 && line.count(u'\n') == 1,
             qPrintable(line));
#else
    QCOMPARE(QString::fromUtf8(plugin.out),
             QStringLiteral("KELVORA UNKNOWN - kelvora: cannot change to directory 'site\\x7c%1': No such file or "
                            "directory\n")
                 .arg(escaped));
#endif
}

// The last column tells the two forms of refusal apart: in the plugin form the words go into a
// line of UNKNOWN with 3, otherwise the output stays empty and the code is 2.
void TestRouteCheck::endsWithoutChecking_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withRoot");
    QTest::addColumn<QString>("said");
    // Asked for in the plugin's form: its UNKNOWN line and exit code 3.
    QTest::addColumn<bool>("plugin");

    QTest::newRow("no ./kelvora") << QStringList{"--check"} << false << QStringLiteral("no configuration root") << false;
    QTest::newRow("unknown format") << QStringList{"--check", "--format", "xml"} << true
                                    << QStringLiteral("Unknown format 'xml'") << false;
    QTest::newRow("format without check") << QStringList{"--format", "json"} << true
                                          << QStringLiteral("--format is given without --check") << false;
    QTest::newRow("quiet without check") << QStringList{"--quiet"} << true
                                         << QStringLiteral("kelvora: --quiet is given without --check.") << false;
    // The whole sentence, as the plugin line is compared in full, while the first row looks for
    // its words in the error output only.
    const QString noRoot = QStringLiteral("There is no configuration root ./kelvora here; give the directory that "
                                          "holds it with -C DIR.");
    QTest::newRow("plugin: no ./kelvora") << QStringList{"--check", "--format", "plugin"} << false << noRoot << true;
    // --quiet must not silence UNKNOWN, as a monitoring system would then get no line at all. The
    // option is also given in its form with "=".
    QTest::newRow("plugin: no ./kelvora, quiet") << QStringList{"--check", "--quiet", "--format=plugin"} << false
                                                 << noRoot << true;
    QTest::newRow("plugin: unknown option") << QStringList{"--check", "--format", "plugin", "--bogus"} << true
                                            << QStringLiteral("kelvora: Unknown option 'bogus'.") << true;
    QTest::newRow("plugin: a DIR that cannot be entered")
        << QStringList{"-C", "missing", "--check", "--format", "plugin"} << true
        << QStringLiteral("kelvora: cannot change to directory 'missing': No such file or directory") << true;
    // The command line is refused just because of the second --format, and still the answer has to
    // come in the plugin's form.
    QTest::newRow("plugin: format given twice") << QStringList{"--check", "--format", "plugin", "--format", "text"}
                                                << true << QStringLiteral("kelvora: --format is given more than once.")
                                                << true;
    QTest::newRow("plugin: without --check")
        << QStringList{"--format", "plugin"} << true
        << QStringLiteral("kelvora: --format is given without --check or --history.") << true;
}

void TestRouteCheck::endsWithoutChecking()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withRoot);
    QFETCH(QString, said);
    QFETCH(bool, plugin);

    // The rows without a root get an empty directory; the others have a configuration, so that the
    // refusal can come from the command line alone.
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf,
                                     withRoot ? ScratchInstallation::Start::EmptyConfiguration
                                              : ScratchInstallation::Start::Nothing);
    const Run run = runCheck(arguments, installation.path());
    QCOMPARE(run.exitCode, plugin ? 3 : 2);
    // No performance data: nothing was counted.
    QCOMPARE(QString::fromUtf8(run.out), plugin ? QStringLiteral("KELVORA UNKNOWN - %1\n").arg(said) : QString());
    // The words stand in the error output in both forms, also where the plugin line has told them
    // already.
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
}

// Checks one reading first on one thread and then on several, and asks for the same JSON bytes
// each time, so neither the order nor the content may depend on which unit is done first.
void TestRouteCheck::oneReportOnAnyNumberOfThreads()
{
    // Units with findings and without, in a listing order unlike the order
    // in which threads finish them: a large unit first, small ones after.
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    for (const QString &file : {kPriorities, kTargets})
        installation.write(file, kClean.value(file));
    // One unit with 400 devices, each with one limit row, so that the first unit of the listing
    // takes longest and the small ones behind it are done before it.
    QByteArray large = "[general]\nNumberOf=400\n";
    for (int k = 0; k < 400; ++k)
        large += QStringLiteral("[device%1]\nDeviceName=D%1\nType=Flow\nCaptionInterval=5\nAlarmModes=1\n"
                                "[D%1Limits0]\npriority=%2\nStarttime=0:00\nEndtime=0:00\nMinlimit=0\nMaxlimit=9\n")
                     .arg(k)
                     .arg(k % 7 == 0 ? 9 : 1)
                     .toUtf8();
    installation.writeUnit(QStringLiteral("A.ini"), large);
    // Twelve units with two routes each. Those with the numbers 1, 4, 7 and 10 get a Minlimit of
    // 11 over a Maxlimit of 8, one suspect finding each.
    for (int unit = 0; unit < 12; ++unit) {
        QByteArray text = kClean.value(kUnit);
        if (unit % 3 == 1)
            text.replace("Minlimit=1", "Minlimit=11"); // above its Maxlimit
        installation.writeUnit(QStringLiteral("U%1.ini").arg(unit, 2, 10, QLatin1Char('0')), text);
    }
    // The length is given because the text holds a zero byte. After the byte-order mark of UTF-16
    // a single byte is left, which is half a character; the file counts as unreadable.
    installation.writeUnit(QStringLiteral("V.ini"), QByteArray("\xFF\xFE\x00", 3)); // no valid UTF-16

    const InstallationReading reading = InstallationReading::readAll();
    const RouteCheck::Result alone = RouteCheck(reading).run(1);
    // The routes are 400 and 12 times 2, which makes 424. Broken are the 58 devices whose number
    // divides by 7, from 0 to 399, since no record holds priority 9, and the unreadable V.ini: 59.
    // The 4 suspect ones are the raised Minlimits.
    QCOMPARE(alone.summary(), QStringLiteral("424 routes checked: 59 broken, 4 suspect, 0 notes"));
    const QByteArray report = CheckReport::json(alone);
    // More threads than there are units are tried as well: 14 files against 16.
    for (const int threads : {2, 5, 16})
        QCOMPARE(CheckReport::json(RouteCheck(reading).run(threads)), report);
}

// The number of findings and of routes has to follow from what the file holds and not from the
// counts it claims, which here come to 40 million limit rows and a million devices.
void TestRouteCheck::hostileCountsStayBounded()
{
    // Counts near the limit over a file that holds a few records: each
    // absent record up to a hundred is named, the rest in one finding, and
    // the records held are read and followed.
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    for (const QString &file : {kPriorities, kTargets})
        installation.write(file, kClean.value(file));
    // Each of these devices claims a million limit rows and holds two, the numbers 0 and 500000,
    // the second far behind a long gap.
    constexpr int kDevices = 40;
    QByteArray unit = "[general]\nNumberOf=1000000\n";
    for (int k = 0; k < kDevices; ++k)
        unit += QStringLiteral("[device%1]\nDeviceName=D%1\nType=Flow\nCaptionInterval=5\nAlarmModes=1000000\n"
                               "[D%1Limits0]\npriority=1\n[D%1Limits500000]\npriority=2\n")
                    .arg(k)
                    .toUtf8();
    installation.writeUnit(QStringLiteral("Hall.ini"), unit);

    const InstallationReading reading = InstallationReading::readAll();
    const RouteCheck::Result result = RouteCheck(reading).run();
    // Two routes for each device, 80 in all. The second is found behind the gap as row 500001 and
    // has its own priority, so the reading does not stop at the first absent record.
    QCOMPARE(int(result.routes.size()), 2 * kDevices);
    QCOMPARE(result.routes[1].row, 500001);
    QCOMPARE(result.routes[1].way->priority, QStringLiteral("2"));
    QVERIFY(!result.routes[1].isBroken());
    // Pointers into the result's own list, which is constant and outlives them.
    std::vector<const CheckFinding *> absent;
    const CheckFinding *devices = nullptr;
    for (const CheckFinding &finding : result.findings) {
        if (finding.kind == CheckFinding::Kind::AbsentLimitRecord && finding.deviceNumber == 0)
            absent.push_back(&finding);
        if (finding.kind == CheckFinding::Kind::AbsentDeviceSection)
            devices = &finding;
    }
    // For each device a hundred absent records by name and one finding for the rest, and one more
    // for the absent devices of the unit: 40 times 101 and 1 make 4041.
    QCOMPARE(result.count(CheckFinding::Severity::Broken), kDevices * 101 + 1);
    QCOMPARE(absent.size(), size_t(101));
    // Row 1 is held, so the absent ones begin with row 2, and the hundredth is row 101. The last
    // finding then starts at row 102.
    QCOMPARE(absent.front()->limitRow, 2);
    QCOMPARE(absent.back()->limitRow, 102);
    // Of a million rows two are held and a hundred are named, which leaves 1000000 - 2 - 100 =
    // 999898 for the last sentence.
    QCOMPARE(absent.back()->message,
             QStringLiteral("Hall / D0, limit row 102: AlarmModes 1000000 counts 999898 more limit records from row "
                            "102 on that the file does not hold: the alarm unit would read each as priority 0 from "
                            "0:00 to 0:00, a limit that nobody set"));
    QVERIFY(devices);
    // A long run of absent devices is told by its two ends: the file holds device0 to device39, so
    // it goes from device40 to the last one counted.
    QVERIFY2(devices->message.contains(QStringLiteral("([device40] to [device999999])")), qPrintable(devices->message));
}

void TestRouteCheck::refreshReadsWhatCameAfterASave_data()
{
    // A save wrote its bytes, then another program wrote the file before
    // the findings were refreshed with the save's bytes: the refresh after
    // that must find what the file holds.
    QTest::addColumn<QString>("file");
    // Both columns of changes start from the clean file, so an empty second one means that the
    // other program put the clean file back.
    QTest::addColumn<Changes>("saved");   // what the save wrote, against the clean file
    QTest::addColumn<Changes>("outside"); // what the other program wrote after it
    QTest::newRow("unit broken by the save, mended outside")
        << kUnit << Changes{{kUnit, "priority=2", "priority=7"}} << Changes{};
    // Here the two writes have the same length, as one digit differs in each of two places; the
    // size alone would not show that the file has changed again.
    QTest::newRow("unit saved, broken outside")
        << kUnit << Changes{{kUnit, "Maxlimit=10", "Maxlimit=11"}} << Changes{{kUnit, "priority=2", "priority=7"}};
    // The same for the alarm targets, which all units share: the findings that change are those of
    // a unit whose own file nobody wrote.
    QTest::newRow("alarm targets emptied by the save, mended outside")
        << kTargets << Changes{{kTargets, "Email=desk@example.org", "Email="}} << Changes{};
    QTest::newRow("alarm targets saved, emptied outside")
        << kTargets << Changes{{kTargets, "TargetName=Desk", "TargetName=Hall desk"}}
        << Changes{{kTargets, "Email=desk@example.org", "Email="}};
}

// Plays a save that is overtaken: the save's bytes are written and then replaced before the
// findings hear of either. The first refresh gets the save's bytes and has to show their findings;
// the second gets nothing and has to see what is in the file.
void TestRouteCheck::refreshReadsWhatCameAfterASave()
{
    QFETCH(QString, file);
    QFETCH(Changes, saved);
    QFETCH(Changes, outside);
    // Applies a list of changes to the clean text of the row's file. Unlike findings(), it does
    // not count the matches; the comparison of the saved bytes below catches a change that found
    // nothing.
    const auto changed = [&](const Changes &changes) {
        QByteArray text = kClean.value(file);
        for (const Change &change : changes)
            text.replace(change.from, change.to);
        return text;
    };
    const auto messages = [](const std::vector<CheckFinding> &findings) {
        QStringList all;
        for (const CheckFinding &finding : findings)
            all << finding.message;
        return all;
    };
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    for (auto it = kClean.begin(); it != kClean.end(); ++it)
        installation.write(it.key(), it.value());
    InstallationFindings findings;
    // The findings are first made for the clean installation, so that the refreshes renew
    // something that is there.
    findings.checkAll();

    const QByteArray savedBytes = changed(saved);
    QVERIFY(savedBytes != kClean.value(file));
    installation.write(file, savedBytes);
    // Read while the save's bytes are still in the file: this is the only moment at which a whole
    // check can tell what the save alone would give.
    const QStringList ofTheSave = messages(RouteCheck(InstallationReading::readAll()).run().findings);
    installation.write(file, changed(outside));
    const RouteCheck::Result now = RouteCheck(InstallationReading::readAll()).run();
    // If both states gave the same findings, the test could not tell whether the second refresh
    // read the file again.
    QVERIFY(messages(now.findings) != ofTheSave);

    // A save of a unit names the file and leaves the flag false; a save of the alarm targets names
    // no unit and sets it. Both hand over the path and the bytes that were written.
    if (file == kUnit)
        findings.refresh({QStringLiteral("Hall.ini"), false, installation.path(file), savedBytes});
    else
        findings.refresh({QString(), true, installation.path(file), savedBytes});
    // The file holds other bytes already, yet the refresh has to go by the ones it was given. A
    // refresh that read the file here would show the later state as if it came from the save.
    QCOMPARE(messages(findings.findings()), ofTheSave);
    // With no save to speak of it has to compare with the file. If the first refresh had noted the
    // file as seen with the save's bytes, the later write would be missed here.
    findings.refresh({});
    QCOMPARE(messages(findings.findings()), messages(now.findings));
    QCOMPARE(findings.summary(), now.summary());
}

void TestRouteCheck::keptHistoryReadsAsAWholeOne_data()
{
    // What happened to the example's history after a first check, before
    // the Depot's unit is checked again by the same findings.
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("removalStays"); // the Chiller's section still told as left by the save
    // In the last two rows the history is taken away or another file stands at its name: the proof
    // must go in the one and stay in the other, as the copy holds the same entry.
    QTest::newRow("nothing") << QString() << true;
    QTest::newRow("an entry appended that breaks the chain") << QStringLiteral("entry altered") << false;
    QTest::newRow("the history file removed") << QStringLiteral("history removed") << false;
    QTest::newRow("the history file replaced by a copy of its first line")
        << QStringLiteral("replaced") << true;
}

// The findings object has read the history once before the row changes it. After the refresh its
// findings for the Depot have to equal those of a new check that reads everything from the start.
void TestRouteCheck::keptHistoryReadsAsAWholeOne()
{
    QFETCH(QString, after);
    QFETCH(bool, removalStays);
    const auto depotFindings = [](const std::vector<CheckFinding> &findings) {
        QStringList found;
        for (const CheckFinding &finding : findings)
            if (finding.unit == u"Depot")
                found << finding.message;
        return found;
    };
    // Goes by the part of the sentence that names the section and the operator, and so tells the
    // note that rests on the history from the one that does without.
    const auto removal = [](const QStringList &messages) {
        return std::any_of(messages.begin(), messages.end(), [](const QString &message) {
            return message.contains(u"[ChillerLimits1] was removed by the save of anna@desk1");
        });
    };
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    copyTree(QStringLiteral(KELVORA_SOURCE_DIR "/examples/findings"), installation.path());
    InstallationFindings findings;
    findings.checkAll();
    // The note has to be there before the change, or its absence afterwards would prove nothing.
    QVERIFY(removal(depotFindings(findings.findings())));

    const QString depot = QStringLiteral("kelvora/surveillanceunits/Depot.ini");
    QDir history(installation.path(QStringLiteral("kelvora-history")));
    const QString historyFile = QStringLiteral("kelvora-history/") + history.entryList(QDir::Files).value(0);
    const QByteArray lines = installation.read(historyFile);
    if (after == u"entry altered") {
        QByteArray line = lines.trimmed();
        // Numbered as the second entry, but with a name for the line before it that does not
        // belong to the first, so the chain breaks at this line.
        line.replace("\"seq\":1", "\"seq\":2").replace("\"prev\":\"\"", "\"prev\":\"" + QByteArray(64, 'a') + '"');
        installation.write(historyFile, lines + line + '\n');
    } else if (after == u"history removed") {
        QVERIFY(history.removeRecursively());
    } else if (after == u"replaced") {
        // Another file at the name, holding the same first entry.
        const QString copy = installation.path(historyFile + QStringLiteral(".new"));
        // The new file is written beside the old one and then moved over its name. The bytes are
        // the same, but it is another file, so a place remembered in the old one does not belong
        // to it.
        installation.write(historyFile + QStringLiteral(".new"), lines);
        QVERIFY(FileTimes::renameOver(copy, installation.path(historyFile)));
    }
    // The Depot's unit touched, so that the refresh checks it again.
    QVERIFY(FileTimes::shiftModified(installation.path(depot), 2));

    findings.refresh({});
    // Without this the test could pass although the unit was not checked again, in the rows where
    // the findings stay as they were.
    QVERIFY(findings.renewedUnits().contains(QStringLiteral("Depot.ini")));
    const QStringList whole = depotFindings(RouteCheck(InstallationReading::readAll()).run().findings);
    // First makes sure that a new check comes out as the row says, then holds the kept findings
    // against it: a failure shows which of the two is wrong.
    QCOMPARE(removal(whole), removalStays);
    QCOMPARE(depotFindings(findings.findings()), whole);
}

void TestRouteCheck::removalsOfTwoConsolesFiles_data()
{
    // Entries of the Pump's count by two consoles, each in its own file:
    // "C kind FROM TO", C the console (1 or 2), kind "save" or "outside".
    // Asked for limit numbers 1 and 2 at AlarmModes 1: whose save left each
    // section, first as the files are, then once console 1's file is altered.
    QTest::addColumn<QStringList>("steps");
    // Going from 3 to 1 leaves the sections with the numbers 1 and 2 behind, since those kept are
    // numbered from 0. A later save that keeps the count at 1 does not become the one that left
    // them.
    QTest::addColumn<QStringList>("whole");   // for numbers 1 and 2: the operator who left it, or "-"
    QTest::addColumn<QStringList>("altered"); // the same once console 1's chain is broken
    QTest::newRow("one save, then the count kept by the same console")
        << QStringList{"1 save 3 1", "1 save 1 1", "1 save 1 1"} << QStringList{"one", "one"} << QStringList{"-", "-"};
    // Console 2 has only an entry that keeps the count at 1. Once the file of console 1 no longer
    // counts, this entry shows no lowering, and both sections are without an owner.
    QTest::newRow("one save, then the count kept by the other console")
        << QStringList{"1 save 3 1", "2 save 1 1"} << QStringList{"one", "one"} << QStringList{"-", "-"};
    // Console 2 goes from 3 to 2 and leaves number 2, then console 1 goes from 2 to 1 and leaves
    // number 1. Breaking the chain of console 1 takes away its answer and not that of the other.
    QTest::newRow("a save of each console")
        << QStringList{"2 save 3 2", "2 save 2 2", "1 save 2 1", "1 save 1 1"} << QStringList{"one", "two"}
        << QStringList{"-", "two"};
    // The first two saves keep the count at 3 and leave nothing; the third leaves both sections.
    // As it is in the file of console 2, the answers stay when the other file is altered.
    QTest::newRow("the other console's save after one kept the count")
        << QStringList{"1 save 3 3", "1 save 3 3", "2 save 3 1"} << QStringList{"two", "two"} << QStringList{"two", "two"};
    // Console 2's entry keeps the count that console 1 raised: once console
    // 1's file goes, it tells of a change that no entry left.
    QTest::newRow("the count one console raised kept by the other")
        << QStringList{"2 save 4 1", "1 save 1 3", "2 save 3 3"} << QStringList{"-", "-"} << QStringList{"-", "-"};
    // The save leaves number 2, and then a change outside the console takes the count from 2 to 1.
    // Number 1 was left by no save, so it has no operator, though the entry stands in the history.
    QTest::newRow("lowered outside after a save")
        << QStringList{"1 save 3 2", "2 outside 2 1"} << QStringList{"-", "one"} << QStringList{"-", "-"};
}

// Writes the steps of the row through two writers into one folder and follows them with a reading
// that is kept. After each step, and again after one file is altered, it must answer like a
// reading made new at that moment.
void TestRouteCheck::removalsOfTwoConsolesFiles()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, whole);
    QFETCH(QStringList, altered);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("kelvora-history"));
    // Held in an optional, so that this console can be ended in the middle of the test while the
    // other goes on.
    std::optional<HistoryWriter> one(std::in_place, folder);
    HistoryWriter two(folder);
    const QDateTime t0(QDate(2027, 1, 1), QTime(8, 0), Qt::UTC);
    // Turns a step into an entry: "2 save 3 1" is a save by console 2 that takes the count from 3
    // to 1.
    const auto append = [&](const QString &step, int n) {
        const QStringList words = step.split(u' ');
        HistoryEntry entry;
        entry.kind = words[1] == u"save" ? HistoryEntry::Kind::DeviceSave : HistoryEntry::Kind::OutsideChange;
        // Each entry is one minute later than the one before, so the order of the steps can be
        // told from the times although they are spread over two files.
        entry.time = t0.addSecs(60 * n);
        entry.operatorName = words[0] == u"1" ? QStringLiteral("one") : QStringLiteral("two");
        entry.host = QStringLiteral("desk");
        entry.programVersion = QStringLiteral("1.0");
        entry.file = QStringLiteral("surveillanceunits/Hall.ini");
        entry.unit = QStringLiteral("Hall");
        entry.deviceName = QStringLiteral("Pump");
        // A save that keeps the count records no change of it, yet its state below still tells the
        // count. The rows with "1 1" or "3 3" rest on that.
        if (words[2] != words[3])
            entry.changes = {KeyChange{QStringLiteral("device0"), QStringLiteral("AlarmModes"), words[2], words[3]}};
        // The device as it stands after the entry; the last of its values is the count of limit
        // rows.
        entry.state = ShownState{QStringLiteral("device0"),
                                 {QStringLiteral("1"), QStringLiteral("Pump"), QStringLiteral("Pressure"),
                                  QStringLiteral("30"), words[3]},
                                 {}};
        return (words[0] == u"1" ? *one : two).append(entry);
    };
    // Asks who left the sections with the numbers 1 and 2 while the count is 1, and writes "-" for
    // one that no save accounts for.
    const auto ask = [&](const RemovedLimitRows &rows) {
        QStringList said;
        for (const std::optional<RemovedLimitRows::Removal> &removal :
             rows.removals(QStringLiteral("Hall.ini"), QStringLiteral("Pump"), 1, {1, 2}))
            said << (removal ? removal->operatorName : QStringLiteral("-"));
        return said;
    };
    // One reading kept from the first entry on and followed, against whole ones.
    RemovedLimitRows kept(folder);
    // The comparison stands inside the loop, so an answer that is wrong only for a moment and
    // right again at the end is found too.
    for (qsizetype n = 0; n < steps.size(); ++n) {
        QCOMPARE(append(steps[n], int(n)), std::nullopt);
        kept.followLater();
        QCOMPARE(ask(kept), ask(RemovedLimitRows(folder)));
    }
    QCOMPARE(ask(kept), whole);

    // Console 1 ends (a running console's own file is closed to other
    // writers on Windows), and an entry in its file names a line before it
    // other than the one there.
    QFile file(one->currentFile());
    // The name of the file was taken the line before, since the writer is gone after this.
    one.reset();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first line serves as a pattern for an entry that has the right form.
    QByteArray line = file.readAll().split('\n').value(0);
    file.close();
    // The number differs from row to row, so it is looked up and then replaced by 99, which cannot
    // follow on the few lines of the file.
    line.replace(QRegularExpression(QStringLiteral("\"seq\":\\d+")).match(QString::fromLatin1(line)).captured().toLatin1(),
                 "\"seq\":99");
    // Appended and not written over: the entries before it stay as they were. The rows still
    // expect the answers that rested on this file to go, so one bad line takes the whole file out.
    QVERIFY(file.open(QIODevice::Append));
    file.write(line + '\n');
    file.close();
    kept.followLater();
    // The new reading is compared first, so that a failure in the line after it can only come from
    // the following.
    QCOMPARE(ask(RemovedLimitRows(folder)), altered);
    QCOMPARE(ask(kept), altered);
}

// Starts the tests with a QCoreApplication, so they need no display either. The moc file is
// included because the class is declared here and not in a header.
QTEST_GUILESS_MAIN(TestRouteCheck)
#include "tst_routecheck.moc"
