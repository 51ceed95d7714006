// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "support/ScratchInstallation.h"
#include "support/FileAge.h"
#include "support/FileSizeLimitedSave.h"
#include "support/KillableWriters.h"
#include "support/KnownSaveStates.h"
#include "support/LeftoverFiles.h"
#include "support/PowerCutStates.h"
#include "support/SaveSteps.h"
#include "support/SyscallTrace.h"

#include "history/FileChanges.h"
#include "history/HistoryReader.h"
#include "store/GUIControl.h"
#include "store/StaleTemporaryFiles.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Each test starts from an empty configuration and writes its files byte for byte.
using LineEnds = ScratchInstallation::LineEnds;
using Start = ScratchInstallation::Start;

// Writes that are cut off, by a kill at any moment, a full disk or a power
// cut: every file keeps its old or gets its new content, whole, nothing else
// appears where the unit listing would show it, and what they leave behind is
// swept. Against a power cut, the order of a save's system calls is checked,
// and every state that a cut at any of them could leave on disk.
class TestInterruptedWrites : public QObject {
    Q_OBJECT

private slots:
    void knownStatesAreWhatTheStoreWrites();
    void keepsFilesWholeWhenKilled_data();
    void keepsFilesWholeWhenKilled();
    void keepsFileOnFullDisk_data();
    void keepsFileOnFullDisk();
    void removesOnlyStaleTemporaryFiles_data();
    void removesOnlyStaleTemporaryFiles();
    void listsNoTemporaryFileAsUnit_data();
    void listsNoTemporaryFileAsUnit();
    void keepsFilesWholeOnPowerCut_data();
    void keepsFilesWholeOnPowerCut();
};

namespace {

const QString kWriter = QStringLiteral(KELVORA_STORE_WRITER);
const QString kUnitDir = QStringLiteral("kelvora/surveillanceunits");
const QString kConfigDir = QStringLiteral("kelvora/config");
const QString kHall = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
const QString kOffice = QStringLiteral("kelvora/surveillanceunits/Office.ini");
const QString kAlarmTarget = QStringLiteral("kelvora/config/AlarmTarget.ini");
const QString kPriority = QStringLiteral("kelvora/config/priority.ini");
const QStringList kUnits = {QStringLiteral("Hall.ini"), QStringLiteral("Office.ini")};

using Files = KnownSaveStates::Files;

// The saves that each writer completes before its kill, at most; the kill
// then lands at a random point of the next one.
constexpr quint32 kSavesBeforeKill = 3;
// Saves timed on the first writer to learn how long one takes here (build,
// machine, load), so that the kills spread over whole saves.
constexpr qsizetype kTimedSaves = 6;

// The installation in state 0: one unit that the saves write, one they leave.
void writeInstallation(ScratchInstallation &sandbox, bool withAlarmTarget = true)
{
    sandbox.write(kHall, Files{0, 0, 0}.unitFile());
    sandbox.write(kOffice, KnownSaveStates::untouchedUnitFile());
    sandbox.write(kPriority, KnownSaveStates::priorityFile());
    if (withAlarmTarget)
        sandbox.write(kAlarmTarget, Files{0, 0, 0}.alarmTargetFile());
}

// Moves the unit directory to /dev/shm and leaves a link in its place, so the
// unit files lie on another file system than the configuration root: their
// temporary files are made beside them there all the same.
std::optional<QTemporaryDir> moveUnitsToOtherFileSystem()
{
    struct stat shm {}, here {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(".", &here) != 0 || shm.st_dev == here.st_dev)
        return std::nullopt;
    std::optional<QTemporaryDir> other(std::in_place, QStringLiteral("/dev/shm/kelvora-test-XXXXXX"));
    if (!other->isValid() || !QDir(kUnitDir).removeRecursively() || !QFile::link(other->path(), kUnitDir))
        return std::nullopt;
    return other;
}

// What is amiss in the history that the killed writers left: every entry
// must name file states that exist or existed (a known state, or no file),
// and no chain may break; only a torn last line may stand beside them.
QString historyProblems()
{
    QSet<QString> known{QString()};
    for (int settings = 0; settings < KnownSaveStates::kCount; ++settings)
        for (int interval = 0; interval < KnownSaveStates::kCount; ++interval)
            for (int target = 0; target < KnownSaveStates::kCount; ++target) {
                const Files files{settings, interval, target};
                known << FileChanges::fileDigest(files.unitFile()) << FileChanges::fileDigest(files.alarmTargetFile());
            }
    HistoryReader reader(QStringLiteral("kelvora-history"));
    reader.follow();
    QStringList problems;
    if (reader.entries().isEmpty())
        problems << QStringLiteral("no save was recorded");
    for (const HistoryReader::Problem &problem : reader.breaks())
        problems << problem.file + QStringLiteral(": ") + problem.what;
    for (const HistoryReader::ReadEntry &read : reader.entries())
        if (!known.contains(read.entry.digestBefore) || !known.contains(read.entry.digestAfter))
            problems << QStringLiteral("%1: entry %2 names a state that %3 never held")
                            .arg(read.file)
                            .arg(read.entry.sequence)
                            .arg(read.entry.file);
    return problems.join(u'\n');
}

// What is amiss besides the two written files, or nothing: the files that no
// save touches are as they were, the listing shows the units and nothing else,
// and no temporary file lies anywhere but beside a file that a save writes
// (and there only when a kill may have left one).
QString strayFiles(const ScratchInstallation &sandbox, bool leftoversAllowed)
{
    QStringList problems;
    if (sandbox.read(kOffice) != KnownSaveStates::untouchedUnitFile())
        problems << QStringLiteral("Office.ini changed");
    if (sandbox.read(kPriority) != KnownSaveStates::priorityFile())
        problems << QStringLiteral("priority.ini changed");
    const QStringList listed = TGUIControl().GetSurveillanceUnitFiles();
    if (listed != kUnits)
        problems << QStringLiteral("units listed: ") + listed.join(u", ");
    const LeftoverFiles units(kUnitDir), config(kConfigDir), root(QStringLiteral("kelvora"));
    if (units.others != kUnits)
        problems << QStringLiteral("unit directory: ") + units.others.join(u", ");
    if (!leftoversAllowed && !units.leftovers.isEmpty())
        problems << QStringLiteral("left in the unit directory: ") + units.leftovers.join(u", ");
    if (config.others != QStringList{"AlarmTarget.ini", "priority.ini"})
        problems << QStringLiteral("config directory: ") + config.others.join(u", ");
    if (!leftoversAllowed && !config.leftovers.isEmpty())
        problems << QStringLiteral("left in the config directory: ") + config.leftovers.join(u", ");
    if (root.others != QStringList{"config", "surveillanceunits"} || !root.leftovers.isEmpty())
        problems << QStringLiteral("configuration root: ") + (root.others + root.leftovers).join(u", ");
    return problems.join(QStringLiteral("; "));
}

QString describe(const Files &files)
{
    return QStringLiteral("settings %1, interval %2, target %3").arg(files.settings).arg(files.interval).arg(files.target);
}


// The saves whose system calls are traced, on a disk with room and on a full
// one. A row names the file that its save replaces, not the store call, so
// that every save of a file is checked alike.
void addTracedSaveRows()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("targetFileThere");
    QTest::addColumn<qint64>("sizeLimit"); // none when negative
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("saved");

    const QString created = QStringLiteral("kelvora/config/AlarmTarget.Ini");
    const qint64 unitSize = Files{0, 0, 0}.unitFile().size();
    QTest::newRow("device settings") << "settings" << 2 << true << qint64(-1) << kHall << true;
    QTest::newRow("interval") << "interval" << 2 << true << qint64(-1) << kHall << true;
    QTest::newRow("alarm target file") << "target" << 2 << true << qint64(-1) << kAlarmTarget << true;
    QTest::newRow("alarm target file, created") << "target" << 1 << false << qint64(-1) << created << true;
    QTest::newRow("device settings, disk full at the old size") << "settings" << 2 << true << unitSize << kHall << false;
    QTest::newRow("interval, disk full from the start") << "interval" << 2 << true << qint64(0) << kHall << false;
    QTest::newRow("alarm target file, disk full half way")
        << "target" << 2 << true << qint64(Files{0, 0, 2}.alarmTargetFile().size() / 2) << kAlarmTarget << false;
    QTest::newRow("alarm target file, created on a full disk") << "target" << 1 << false << qint64(64) << created << false;
}

std::optional<QByteArray> contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool straceInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty();
}

// One save of a row of addTracedSaveRows, made by the store writer under
// strace in the current directory: what the file held before and after, the
// history file that got the save's entry (its absolute path, empty where
// there is none), and the steps that the save took in the file's directory
// and the history folder; or what went wrong in making or tracing it.
struct TracedSave {
    QString problem;
    std::optional<QByteArray> before;
    std::optional<QByteArray> after;
    QByteArray historyFile;
    std::optional<SaveSteps> steps;
};

TracedSave traceSave(ScratchInstallation &sandbox)
{
    QFETCH(QString, what);
    QFETCH(int, state);
    QFETCH(bool, targetFileThere);
    QFETCH(qint64, sizeLimit);
    QFETCH(QString, file);
    QFETCH(bool, saved);
    writeInstallation(sandbox, targetFileThere);
    const QString cwd = QDir::current().canonicalPath();
    const QString traceFile = cwd + QStringLiteral("/save.trace");
    TracedSave traced;
    traced.before = contentOf(file);
    const FileSizeLimitedSave::Outcome outcome =
        FileSizeLimitedSave::run(kWriter, cwd, what, state, sizeLimit, SyscallTrace::tracer(traceFile));
    traced.after = contentOf(file);
    QFile trace(traceFile);
    if (!outcome.finished || outcome.exitCode != (saved ? 0 : 1) || !trace.open(QIODevice::ReadOnly)) {
        traced.problem = QStringLiteral("the traced save ended with %1: %2").arg(outcome.exitCode).arg(outcome.printed);
        return traced;
    }
    const QString historyFolder = cwd + QStringLiteral("/kelvora-history");
    const QStringList historyFiles = QDir(historyFolder).entryList({QStringLiteral("*.jsonl")}, QDir::Files);
    if (historyFiles.size() != (saved ? 1 : 0)) {
        traced.problem = QStringLiteral("the save left the history files %1").arg(historyFiles.join(u", "));
        return traced;
    }
    if (saved)
        traced.historyFile = QFile::encodeName(historyFolder + u'/' + historyFiles.first());
    traced.steps.emplace(SyscallTrace::parse(trace.readAll()), QFile::encodeName(cwd), QFile::encodeName(cwd + u'/' + file),
                         QList<QByteArray>{QFile::encodeName(historyFolder)});
    // The trace saw the save at work: at least the temporary file's creation.
    const QList<SaveSteps::Step> &steps = traced.steps->steps();
    if (std::none_of(steps.cbegin(), steps.cend(),
                     [](const SaveSteps::Step &step) { return step.kind == SaveSteps::Kind::Create; }))
        traced.problem = QStringLiteral("the trace shows no file created beside the file");
    return traced;
}

// What HistoryReader makes of a history folder whose one file holds bytes
// (no file where there are none): the after-SHA-256 of each entry read, or
// the breaks it found. A torn last line is no entry and no break.
QStringList readHistoryState(const std::optional<QByteArray> &bytes)
{
    QTemporaryDir folder;
    if (bytes) {
        QFile file(folder.filePath(QStringLiteral("console.jsonl")));
        if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size())
            return {QStringLiteral("cannot write %1").arg(file.fileName())};
    }
    HistoryReader reader(folder.path());
    reader.follow();
    QStringList read;
    for (const HistoryReader::Problem &problem : reader.breaks())
        read << QStringLiteral("break: ") + problem.what;
    for (const HistoryReader::ReadEntry &entry : reader.entries())
        read << entry.entry.digestAfter;
    return read;
}

} // namespace

void TestInterruptedWrites::knownStatesAreWhatTheStoreWrites()
{
    // The kill test takes these bytes as the only complete states; here each
    // save of a cycle is checked against them.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    writeInstallation(sandbox);
    const TGUIControl control;
    Files files;
    for (qint64 n = 0; n < 3 * KnownSaveStates::kCount; ++n) {
        const KnownSaveStates::Save save = KnownSaveStates::cycleSave(n);
        KnownSaveStates::make(control, save);
        files = files.after(save);
        QCOMPARE(sandbox.read(kHall), files.unitFile());
        QCOMPARE(sandbox.read(kAlarmTarget), files.alarmTargetFile());
    }
    QCOMPARE(describe(files), describe(Files{}));
    QCOMPARE(strayFiles(sandbox, false), QString());
    // Each state's files differ from every other's.
    QSet<QByteArray> unitFiles, targetFiles;
    for (int a = 0; a < KnownSaveStates::kCount; ++a) {
        for (int b = 0; b < KnownSaveStates::kCount; ++b) {
            unitFiles << Files{a, b, 0}.unitFile();
            QCOMPARE(describe(*Files::recognise(Files{a, b, 0}.unitFile(), Files{0, 0, b}.alarmTargetFile())),
                     describe(Files{a, b, b}));
        }
        targetFiles << Files{0, 0, a}.alarmTargetFile();
    }
    QCOMPARE(unitFiles.size(), KnownSaveStates::kCount * KnownSaveStates::kCount);
    QCOMPARE(targetFiles.size(), KnownSaveStates::kCount);
}

void TestInterruptedWrites::keepsFilesWholeWhenKilled_data()
{
    QTest::addColumn<bool>("unitsElsewhere");
    QTest::addColumn<int>("kills");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("unit directory below the configuration root") << false << 200 << 20240611u;
    QTest::newRow("unit directory on another file system") << true << 100 << 611u;
    // For file systems where a save is slow: tst_smbshare runs it on a network share.
    QTest::newRow("a few kills") << false << 12 << 1212u;
}

void TestInterruptedWrites::keepsFilesWholeWhenKilled()
{
    // Writers cycle through the known states, each killed (SIGKILL) at a
    // random point of one of its first saves; the seed makes the kills repeat.
    // The writer's completed saves tell which state the files were in before
    // the save under way: they must hold that state or the one after it.
    QFETCH(bool, unitsElsewhere);
    QFETCH(int, kills);
    QFETCH(quint32, seed);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    std::optional<QTemporaryDir> otherFileSystem;
    if (unitsElsewhere) {
        otherFileSystem = moveUnitsToOtherFileSystem();
        if (!otherFileSystem)
            QSKIP("no second file system at /dev/shm");
    }
    writeInstallation(sandbox);
    KillableWriters writers(kWriter, QDir::currentPath());

    QRandomGenerator random(seed);
    QElapsedTimer clock;
    clock.start();
    quint32 saveUs = 0;
    Files files;
    qsizetype saves = 0;
    int killsAfterRename = 0;
    int killsLeavingFile = 0;
    QStringList leftovers;
    for (int kill = 1; kill <= kills; ++kill) {
        const QString when = QStringLiteral("kill %1: ").arg(kill);
        QVERIFY2(writers.start(), qPrintable(when + QStringLiteral("no writer started: ") + writers.output()));
        if (saveUs == 0) {
            QElapsedTimer timed;
            timed.start();
            QVERIFY2(writers.waitForSaves(kTimedSaves), qPrintable(when + writers.output()));
            saveUs = quint32(std::max<qint64>(1, timed.nsecsElapsed() / 1000 / kTimedSaves));
        } else {
            QVERIFY2(writers.waitForSaves(random.bounded(kSavesBeforeKill)), qPrintable(when + writers.output()));
            QThread::usleep(random.bounded(saveUs * 5 / 4 + 1));
        }
        QVERIFY2(writers.kill(), qPrintable(when + QStringLiteral("the writer had stopped: ") + writers.output()));

        // The saves it completed are in the files; the one under way is in
        // them whole or not at all.
        const qsizetype done = writers.savesMade();
        saves += done;
        for (qsizetype n = 0; n < done; ++n)
            files = files.after(KnownSaveStates::cycleSave(n));
        const Files withNext = files.after(KnownSaveStates::cycleSave(done));
        const QByteArray hall = sandbox.read(kHall);
        const QByteArray target = sandbox.read(kAlarmTarget);
        const std::optional<Files> found = Files::recognise(hall, target);
        QVERIFY2(found, qPrintable(when + QStringLiteral("a file holds no complete state (Hall.ini %1 bytes, "
                                                         "AlarmTarget.ini %2 bytes)").arg(hall.size()).arg(target.size())));
        QVERIFY2(*found == files || *found == withNext,
                 qPrintable(when + QStringLiteral("the files hold %1 instead of %2 or %3")
                                       .arg(describe(*found), describe(files), describe(withNext))));
        killsAfterRename += *found == files ? 0 : 1;
        files = *found;

        const QString problems = strayFiles(sandbox, true);
        QVERIFY2(problems.isEmpty(), qPrintable(when + problems));
        const QString history = historyProblems();
        QVERIFY2(history.isEmpty(), qPrintable(when + history));
        // A new leftover is the file that the writer was writing when it was
        // killed.
        const QStringList before = leftovers;
        leftovers = LeftoverFiles::inConfiguration();
        killsLeavingFile += std::any_of(leftovers.cbegin(), leftovers.cend(),
                                        [&](const QString &path) { return !before.contains(path); });
    }
    qInfo("%d kills in %lld ms (a save took %u us); %lld saves completed; in %d kills the save under way "
          "had replaced its file; %d kills left a temporary file",
          kills, qint64(clock.elapsed()), saveUs, qint64(saves), killsAfterRename, killsLeavingFile);

    // The store reads the files as they were left.
    const TGUIControl control;
    QCOMPARE(control.GetAlarmLimits(kUnits[0], KnownSaveStates::kDeviceName),
             KnownSaveStates::deviceSettings(files.settings).mid(0, 10));
    QCOMPARE(control.GetDeviceDatas(kUnits[0], KnownSaveStates::kDeviceName),
             (QStringList{"11", "Pump", "Temperature", KnownSaveStates::captionInterval(files.interval), "2"}));
    QCOMPARE(control.GetAlarmTarget(0), KnownSaveStates::alarmTarget(files.target));
    QCOMPARE(control.GetNumberOf(QStringLiteral("\\config\\AlarmTarget.ini")),
             KnownSaveStates::targetCount(files.target).toInt());

    // Once nobody has touched them for long enough, the next saves sweep
    // away what the killed writers left behind.
    for (const QString &path : LeftoverFiles::inConfiguration())
        QVERIFY(makeUntouchedFor(path, StaleTemporaryFiles::kUntouchedMinutes + 1));
    const int next = (files.settings + 1) % KnownSaveStates::kCount;
    for (const KnownSaveStates::Kind kind : {KnownSaveStates::Kind::DeviceSettings, KnownSaveStates::Kind::AlarmTarget})
        KnownSaveStates::make(control, {kind, next});
    QCOMPARE(LeftoverFiles::inConfiguration(), QStringList());
    QCOMPARE(strayFiles(sandbox, false), QString());
}

void TestInterruptedWrites::keepsFileOnFullDisk_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("targetFileThere");
    QTest::addColumn<qint64>("sizeLimit");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("message"); // empty: saved

    const QString unitRefused = QStringLiteral("Unable to write to kelvora/surveillanceunits/Hall.ini: File too large");
    const QString targetRefused = QStringLiteral("Unable to write to kelvora/config/AlarmTarget.ini: File too large");
    const QByteArray unitBefore = Files{0, 0, 0}.unitFile();
    const QByteArray targetBefore = Files{0, 0, 0}.alarmTargetFile();
    QTest::newRow("device settings, full at the old size")
        << "settings" << 2 << true << qint64(unitBefore.size()) << kHall << unitBefore << unitRefused;
    QTest::newRow("device settings, full from the start")
        << "settings" << 2 << true << qint64(0) << kHall << unitBefore << unitRefused;
    QTest::newRow("interval, full one byte before the end")
        << "interval" << 2 << true << qint64(Files{0, 2, 0}.unitFile().size() - 1) << kHall << unitBefore
        << unitRefused;
    QTest::newRow("alarm target, full half way")
        << "target" << 2 << true << qint64(Files{0, 0, 2}.alarmTargetFile().size() / 2) << kAlarmTarget
        << targetBefore << targetRefused;
    QTest::newRow("alarm target file that the save would create")
        << "target" << 1 << false << qint64(64) << QStringLiteral("kelvora/config/AlarmTarget.Ini")
        << QByteArray("<absent>")
        << QStringLiteral("Unable to write to kelvora/config/AlarmTarget.Ini: File too large");
    QTest::newRow("device settings that just fit")
        << "settings" << 2 << true << qint64(Files{2, 0, 0}.unitFile().size()) << kHall
        << Files{2, 0, 0}.unitFile() << QString();
    QTest::newRow("alarm target that just fits")
        << "target" << 2 << true << qint64(Files{0, 0, 2}.alarmTargetFile().size()) << kAlarmTarget
        << Files{0, 0, 2}.alarmTargetFile() << QString();
}

void TestInterruptedWrites::keepsFileOnFullDisk()
{
    QFETCH(QString, what);
    QFETCH(int, state);
    QFETCH(bool, targetFileThere);
    QFETCH(qint64, sizeLimit);
    QFETCH(QString, file);
    QFETCH(QByteArray, after);
    QFETCH(QString, message);
    // A writer whose files may not grow beyond the limit stands for one on a
    // full disk: the write fails part way, or before its first byte.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    writeInstallation(sandbox, targetFileThere);
    const QByteArray unitBefore = sandbox.read(kHall);
    const QByteArray targetBefore = sandbox.read(kAlarmTarget);

    const FileSizeLimitedSave::Outcome outcome =
        FileSizeLimitedSave::run(kWriter, QDir::currentPath(), what, state, sizeLimit);
    QVERIFY2(outcome.finished, qPrintable(outcome.printed));
    QCOMPARE(outcome.printed, message);
    QCOMPARE(outcome.exitCode, message.isEmpty() ? 0 : 1);
    QCOMPARE(sandbox.read(file), after);
    // The file that the save did not aim at is untouched, and nothing is left.
    if (file != kHall)
        QCOMPARE(sandbox.read(kHall), unitBefore);
    if (!file.startsWith(kConfigDir))
        QCOMPARE(sandbox.read(kAlarmTarget), targetBefore);
    QCOMPARE(sandbox.read(kOffice), KnownSaveStates::untouchedUnitFile());
    QCOMPARE(LeftoverFiles::inConfiguration(), QStringList());
    QCOMPARE(TGUIControl().GetSurveillanceUnitFiles(), kUnits);
}

void TestInterruptedWrites::removesOnlyStaleTemporaryFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    // For how long nobody has written it.
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("removed");
    // Beside the alarm target file, which a target save writes, instead of
    // beside the unit file, which an interval save writes.
    QTest::addColumn<bool>("besideTarget");
    // A live writer closes its temporary file before the rename, so nothing
    // but its age tells it from a dead writer's.
    const int stale = StaleTemporaryFiles::kUntouchedMinutes + 1;
    const int live = StaleTemporaryFiles::kUntouchedMinutes - 1;
    QTest::newRow("left by a dead writer") << ".kelvora-write-AbCdEf" << "file" << stale << true << false;
    QTest::newRow("left by a dead writer, beside the alarm target file")
        << ".kelvora-write-AbCdEf" << "file" << stale << true << true;
    QTest::newRow("a live writer's, beside the alarm target file")
        << ".kelvora-write-AbCdEf" << "file" << 0 << false << true;
    QTest::newRow("left by a dead writer, digits") << ".kelvora-write-a1B2c3" << "file" << stale << true << false;
    QTest::newRow("a live writer's") << ".kelvora-write-AbCdEf" << "file" << 0 << false << false;
    QTest::newRow("a live writer's, slow") << ".kelvora-write-AbCdEf" << "file" << live << false << false;
    QTest::newRow("name too short") << ".kelvora-write-AbCdE" << "file" << stale << false << false;
    QTest::newRow("name too long") << ".kelvora-write-AbCdEfG" << "file" << stale << false << false;
    QTest::newRow("name with an extension") << ".kelvora-write-AbCdEf.ini" << "file" << stale << false << false;
    QTest::newRow("name with a stray character") << ".kelvora-write-AbC-Ef" << "file" << stale << false << false;
    QTest::newRow("name in other letter case") << ".Kelvora-Write-AbCdEf" << "file" << stale << false << false;
    QTest::newRow("name without the dot") << "kelvora-write-AbCdEf" << "file" << stale << false << false;
    QTest::newRow("copy kept by a failed save") << ".kelvora-kept-Hall.ini" << "file" << stale << false << false;
    QTest::newRow("directory") << ".kelvora-write-AbCdEf" << "directory" << stale << false << false;
    QTest::newRow("link to a file") << ".kelvora-write-AbCdEf" << "link" << stale << false << false;
    QTest::newRow("file with a second name") << ".kelvora-write-AbCdEf" << "hard link" << stale << false << false;
    QTest::newRow("named pipe") << ".kelvora-write-AbCdEf" << "pipe" << stale << false << false;
}

void TestInterruptedWrites::removesOnlyStaleTemporaryFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, minutes);
    QFETCH(bool, removed);
    QFETCH(bool, besideTarget);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    writeInstallation(sandbox);
    const QString dir = besideTarget ? kConfigDir : kUnitDir;
    const QString path = dir + u'/' + name;
    const QByteArray elsewhere = "[general]\r\nNumberOf=";
    if (kind == u"directory") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"link") {
        sandbox.write(QStringLiteral("elsewhere.ini"), elsewhere);
        QVERIFY(QFile::link(QStringLiteral("../../elsewhere.ini"), path));
    } else if (kind == u"pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        sandbox.write(path, elsewhere);
        if (kind == u"hard link")
            QCOMPARE(::link(QFile::encodeName(path).constData(), "elsewhere.ini"), 0);
    }
    QVERIFY(makeUntouchedFor(path, minutes));

    const TGUIControl control;
    const KnownSaveStates::Save save{besideTarget ? KnownSaveStates::Kind::AlarmTarget
                                                   : KnownSaveStates::Kind::CaptionInterval, 1};
    KnownSaveStates::make(control, save);
    QCOMPARE(sandbox.read(kHall), Files{}.after(save).unitFile());
    QCOMPARE(sandbox.read(kAlarmTarget), Files{}.after(save).alarmTargetFile());
    const QFileInfo left(path);
    QCOMPARE(left.exists() || left.isSymLink(), !removed);
    if (kind == u"file" || kind == u"hard link")
        QCOMPARE(sandbox.read(path), removed ? QByteArray("<absent>") : elsewhere);
    if (kind == u"link" || kind == u"hard link")
        QCOMPARE(sandbox.read(QStringLiteral("elsewhere.ini")), elsewhere);
    // Nothing else is there: the save's own temporary file is gone too.
    const LeftoverFiles inDir(dir);
    QStringList entries = inDir.others + inDir.leftovers;
    QStringList expected = besideTarget ? QStringList{"AlarmTarget.ini", "priority.ini"} : kUnits;
    if (!removed)
        expected << name;
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(entries, expected);
    QCOMPARE(LeftoverFiles(besideTarget ? kUnitDir : kConfigDir).leftovers, QStringList());
    QCOMPARE(LeftoverFiles(QStringLiteral("kelvora")).leftovers, QStringList());
}

void TestInterruptedWrites::listsNoTemporaryFileAsUnit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("temporary file") << ".kelvora-write-AbCdEf" << QStringList{"Hall.ini"};
    QTest::newRow("temporary file, digits") << ".kelvora-write-x1Y2z3" << QStringList{"Hall.ini"};
    QTest::newRow("name too short") << ".kelvora-write-AbCdE" << QStringList{".kelvora-write-AbCdE", "Hall.ini"};
    QTest::newRow("name with an extension")
        << ".kelvora-write-AbCdEf.ini" << QStringList{".kelvora-write-AbCdEf.ini", "Hall.ini"};
    QTest::newRow("name without the dot") << "kelvora-write-AbCdEf" << QStringList{"Hall.ini", "kelvora-write-AbCdEf"};
    QTest::newRow("other hidden file") << ".hidden" << QStringList{".hidden", "Hall.ini"};
    QTest::newRow("copy kept by a failed save") << ".kelvora-kept-Office.ini" << QStringList{"Hall.ini"};
    QTest::newRow("prefix of a kept copy alone") << ".kelvora-kept-" << QStringList{".kelvora-kept-", "Hall.ini"};
}

void TestInterruptedWrites::listsNoTemporaryFileAsUnit()
{
    // Unit files are written through temporary files beside them; one that a
    // crash left there is no unit.
    QFETCH(QString, name);
    QFETCH(QStringList, listed);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), Files{0, 0, 0}.unitFile());
    sandbox.writeUnit(name, "[general]\r\nNumberOf=1\r\n[dev");
    TGUIControl control;
    QCOMPARE(control.GetSurveillanceUnitFiles(), listed);
    QCOMPARE(control.UnitCount, listed.size());
}

void TestInterruptedWrites::keepsFilesWholeOnPowerCut_data()
{
    addTracedSaveRows();
}

void TestInterruptedWrites::keepsFilesWholeOnPowerCut()
{
    // A kill cannot lose what the kernel has accepted; a power cut can. So the
    // save's system calls are traced: first their order is checked against the
    // protocol, then every state that a cut after any of them could leave on
    // disk must read back as the old file or the new one, and the history
    // as no entry or the save's, the latter only where the file is the new one.
    QFETCH(bool, saved);
    if (!straceInstalled())
        QSKIP("strace is not installed (scripts/install-deps installs it)");
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    const TracedSave traced = traceSave(sandbox);
    QVERIFY2(traced.problem.isEmpty(), qPrintable(traced.problem));
    const QStringList violations = traced.steps->violations(saved ? traced.after : std::nullopt);
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join(QStringLiteral("; "))));
    if (saved)
        QVERIFY(traced.after && traced.after != traced.before);
    else
        QCOMPARE(traced.after, traced.before);
    QCOMPARE(LeftoverFiles::inConfiguration(), QStringList());

    const QList<PowerCutStates::State> states = PowerCutStates::of(*traced.steps, traced.steps->target(), traced.before);
    QVERIFY(states.size() > 1);
    const auto size = [](const std::optional<QByteArray> &bytes) { return bytes ? bytes->size() : -1; };
    for (const PowerCutStates::State &state : states) {
        const bool whole = state.bytes == traced.before || (saved && state.bytes == traced.after);
        QVERIFY2(whole, qPrintable(QStringLiteral("%1: %2 bytes, neither the old file (%3) nor the new (%4)")
                                       .arg(state.when).arg(size(state.bytes)).arg(size(traced.before))
                                       .arg(size(traced.after))));
    }
    // Once the save has returned, only the new file can be there.
    QCOMPARE(states.last().bytes, saved ? traced.after : traced.before);
    qInfo("%lld power cut states over %lld steps", qint64(states.size()), qint64(traced.steps->steps().size()));
    if (!saved)
        return;

    // The save's history entry: appended once the new file is on disk, so
    // that no cut leaves an entry that names a state the file never reached.
    const QStringList appendViolations = traced.steps->appendViolations(traced.historyFile, true);
    QVERIFY2(appendViolations.isEmpty(), qPrintable(appendViolations.join(QStringLiteral("; "))));
    QSet<qsizetype> oldFilePossible;
    for (const PowerCutStates::State &state : states) {
        if (state.bytes != traced.after)
            oldFilePossible << state.cut;
    }
    const QString newDigest = FileChanges::fileDigest(*traced.after);
    const QList<PowerCutStates::State> history = PowerCutStates::of(*traced.steps, traced.historyFile, std::nullopt);
    for (const PowerCutStates::State &state : history) {
        const QStringList read = readHistoryState(state.bytes);
        QVERIFY2(read.isEmpty() || read == QStringList{newDigest},
                 qPrintable(QStringLiteral("history %1: %2").arg(state.when, read.join(QStringLiteral(", ")))));
        QVERIFY2(read.isEmpty() || !oldFilePossible.contains(state.cut),
                 qPrintable(QStringLiteral("history %1: the entry is there while the file may be the old one")
                                .arg(state.when)));
    }
    QCOMPARE(readHistoryState(history.last().bytes), QStringList{newDigest});
    qInfo("%lld power cut states of the history file", qint64(history.size()));
}

QTEST_GUILESS_MAIN(TestInterruptedWrites)
#include "tst_interruptedwrites.moc"
