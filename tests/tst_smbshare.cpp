// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// Saves on a network share: a Samba server on the loopback interface, its
// share mounted through smbnetfs (FUSE over libsmbclient). There a file cannot
// be renamed or removed while any process holds it open, and the client
// removes a rename's target before it renames. Whatever a save meets there,
// every file keeps its old content or gets its new one, byte for byte.
#include "store/AlarmUnitFiles.h"
#include "store/FileReplacer.h"
#include "store/GUIControl.h"
#include "store/HeldFile.h"
#include "store/ReplacementMessages.h"
#include "store/UnitFile.h"
#include "store/StoreError.h"
#include "support/KnownSaveStates.h"
#include "support/LeftoverFiles.h"
#include "support/ScratchInstallation.h"
#include "support/SmbShare.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using Files = KnownSaveStates::Files;
using Kind = KnownSaveStates::Kind;

const QString kHall = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
const QString kAlarmTarget = QStringLiteral("kelvora/config/AlarmTarget.ini");
constexpr int kTimeoutMs = 120000;

// The store's saves, each of which writes one of the two files.
enum class Saving { DeviceSettings, CaptionInterval, AlarmTarget, DevicePage, AlarmTargetPage };

struct FileBytes {
    QByteArray unit;
    QByteArray alarmTarget;
};

// What the two files hold after the row's save of a state, from the files of
// state 0; state 0 itself is where the files start.
FileBytes filesAfter(Saving saving, int state)
{
    switch (saving) {
    case Saving::DeviceSettings:
        return {Files{state, 0, 0}.unitFile(), Files{}.alarmTargetFile()};
    case Saving::CaptionInterval:
        return {Files{0, state, 0}.unitFile(), Files{}.alarmTargetFile()};
    case Saving::AlarmTarget:
        return {Files{}.unitFile(), Files{0, 0, state}.alarmTargetFile()};
    case Saving::DevicePage:
        return {Files{state, state, 0}.unitFile(), Files{}.alarmTargetFile()};
    case Saving::AlarmTargetPage: {
        // The page's one row raises no count: the file keeps its NumberOf.
        QByteArray target = Files{0, 0, state}.alarmTargetFile();
        target.replace("NumberOf=" + KnownSaveStates::targetCount(state).toLatin1() + "\r\n",
                       "NumberOf=" + KnownSaveStates::targetCount(0).toLatin1() + "\r\n");
        return {Files{}.unitFile(), target};
    }
    }
    return {};
}

// Makes the row's save of a state on the installation in the working directory.
SaveResult save(Saving saving, int state)
{
    const TGUIControl control;
    switch (saving) {
    case Saving::DeviceSettings:
        KnownSaveStates::make(control, {Kind::DeviceSettings, state});
        break;
    case Saving::CaptionInterval:
        KnownSaveStates::make(control, {Kind::CaptionInterval, state});
        break;
    case Saving::AlarmTarget:
        KnownSaveStates::make(control, {Kind::AlarmTarget, state});
        break;
    case Saving::DevicePage: {
        const DeviceReading reading = UnitFile(QStringLiteral("Hall.ini")).readDevice(KnownSaveStates::kDeviceName);
        const ShownDevice device = reading.shownDevice(reading.shownAlarmLimits());
        return UnitFile(device.unitFile).saveShownDevice(device, KnownSaveStates::deviceSettings(state),
                                       KnownSaveStates::captionInterval(state), ConflictCheck::Check).result;
    }
    case Saving::AlarmTargetPage: {
        AlarmTargetsReading shown = AlarmUnitFiles().readAlarmTargets(1);
        return AlarmUnitFiles().saveShownAlarmTargets({KnownSaveStates::alarmTarget(state)}, shown, ConflictCheck::Check).result;
    }
    }
    return SaveResult::Saved;
}

// The save's refusal, or an empty text when it saved.
QString refusalOf(Saving saving, int state)
{
    try {
        return save(saving, state) == SaveResult::Saved ? QString() : QStringLiteral("a conflict was reported");
    } catch (const StoreError &error) {
        return error.message();
    }
}

void writeFiles(ScratchInstallation &sandbox, const FileBytes &files)
{
    sandbox.write(kHall, files.unit);
    sandbox.write(kAlarmTarget, files.alarmTarget);
}

// What is wrong with the files: empty when each holds its old or its new content.
QString filesNeitherOldNorNew(const ScratchInstallation &sandbox, const FileBytes &before, const FileBytes &after)
{
    QStringList problems;
    const auto check = [&](const QString &path, const QByteArray &old, const QByteArray &now) {
        const QByteArray held = sandbox.read(path);
        if (held == QByteArrayLiteral("<absent>"))
            problems << path + QStringLiteral(" is gone");
        else if (held != old && held != now)
            problems << path + QStringLiteral(" holds %1 bytes, neither its old content (%2) nor its new (%3)")
                                   .arg(held.size()).arg(old.size()).arg(now.size());
    };
    check(kHall, before.unit, after.unit);
    check(kAlarmTarget, before.alarmTarget, after.alarmTarget);
    return problems.join(QStringLiteral("; "));
}

// Another program that holds a file open for reading until its input ends.
class ReadingProgram {
public:
    explicit ReadingProgram(const QString &path)
    {
        const QString script = QStringLiteral("exec 3<\"$1\" && echo open && read -r");
        process.start(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral("bash"), path});
    }
    ~ReadingProgram()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(kTimeoutMs))
            process.kill();
    }
    ReadingProgram(const ReadingProgram &) = delete;
    ReadingProgram &operator=(const ReadingProgram &) = delete;

    bool hasOpened()
    {
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(kTimeoutMs))
                return false;
        }
        return process.readLine() == "open\n";
    }

private:
    QProcess process;
};

} // namespace

Q_DECLARE_METATYPE(Saving)

class TestSmbShare : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<SmbShare> share;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void savesKeepEveryFileWhole_data();
    void savesKeepEveryFileWhole();
    void saveWhileAnotherProgramReads_data();
    void saveWhileAnotherProgramReads();
    void multiProcessTestsPassOnTheShare_data();
    void multiProcessTestsPassOnTheShare();
    void identitiesOnTheShare();
    void replacementCheckOnTheShare_data();
    void replacementCheckOnTheShare();
};

void TestSmbShare::initTestCase()
{
    share = std::make_unique<SmbShare>();
    if (share->state() == SmbShare::State::Unavailable)
        QSKIP(qPrintable(QStringLiteral("no SMB share on this machine: ") + share->problem()));
    QVERIFY2(share->state() == SmbShare::State::Mounted, qPrintable(share->problem()));
}

void TestSmbShare::cleanupTestCase()
{
    share.reset();
}

void TestSmbShare::savesKeepEveryFileWhole_data()
{
    QTest::addColumn<Saving>("saving");
    QTest::newRow("SaveDeviceSettings") << Saving::DeviceSettings;
    QTest::newRow("SaveCaptionInterval") << Saving::CaptionInterval;
    QTest::newRow("SaveAlarmTarget") << Saving::AlarmTarget;
    QTest::newRow("SaveShownDevice") << Saving::DevicePage;
    QTest::newRow("SaveShownAlarmTargets") << Saving::AlarmTargetPage;
}

void TestSmbShare::savesKeepEveryFileWhole()
{
    // Two saves one after the other: the first replaces the file that the
    // test wrote, the second the one that the first save wrote.
    QFETCH(Saving, saving);
    ScratchInstallation sandbox(ScratchInstallation::LineEnds::AsGiven,
                                ScratchInstallation::Start::EmptyConfiguration, share->path());
    writeFiles(sandbox, filesAfter(saving, 0));
    for (int state = 1; state < KnownSaveStates::kCount; ++state) {
        const FileBytes before = filesAfter(saving, state - 1);
        const FileBytes after = filesAfter(saving, state);
        const QString refused = refusalOf(saving, state);
        const QString broken = filesNeitherOldNorNew(sandbox, before, after);
        const QString when = refused.isEmpty() ? QStringLiteral("save %1: ").arg(state)
                                               : QStringLiteral("save %1 refused (%2): ").arg(state).arg(refused);
        QVERIFY2(broken.isEmpty(), qPrintable(when + broken));
        QVERIFY2(refused.isEmpty(), qPrintable(when + QStringLiteral("nothing holds the file open")));
        QCOMPARE(sandbox.read(kHall), after.unit);
        QCOMPARE(sandbox.read(kAlarmTarget), after.alarmTarget);
    }
    QCOMPARE(LeftoverFiles::inConfiguration(), QStringList());
}

void TestSmbShare::saveWhileAnotherProgramReads_data()
{
    QTest::addColumn<Saving>("saving");
    QTest::addColumn<QString>("file");
    QTest::newRow("unit file") << Saving::DeviceSettings << kHall;
    QTest::newRow("alarm target file") << Saving::AlarmTarget << kAlarmTarget;
}

void TestSmbShare::saveWhileAnotherProgramReads()
{
    // The share lets no one replace a file that another program has open: the
    // save may be refused then, with a message, but the file stays whole. Once
    // the other program has closed it, the next save goes through.
    QFETCH(Saving, saving);
    QFETCH(QString, file);
    ScratchInstallation sandbox(ScratchInstallation::LineEnds::AsGiven,
                                ScratchInstallation::Start::EmptyConfiguration, share->path());
    writeFiles(sandbox, filesAfter(saving, 0));
    QString refused;
    {
        ReadingProgram reader(sandbox.path(file));
        QVERIFY(reader.hasOpened());
        refused = refusalOf(saving, 1);
        const QString broken = filesNeitherOldNorNew(sandbox, filesAfter(saving, 0), filesAfter(saving, 1));
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("while read (%1): %2").arg(refused, broken)));
        const FileBytes expected = filesAfter(saving, refused.isEmpty() ? 1 : 0);
        QCOMPARE(sandbox.read(kHall), expected.unit);
        QCOMPARE(sandbox.read(kAlarmTarget), expected.alarmTarget);
        if (!refused.isEmpty())
            QVERIFY2(refused.startsWith(QStringLiteral("Unable to write to ") + file + QStringLiteral(": ")),
                     qPrintable(refused));
        qInfo("while another program reads %s: %s", qPrintable(file),
              refused.isEmpty() ? "saved" : qPrintable(QStringLiteral("refused: ") + refused));
    }
    const int reached = refused.isEmpty() ? 1 : 0;
    const QString again = refusalOf(saving, 2);
    const QString broken = filesNeitherOldNorNew(sandbox, filesAfter(saving, reached), filesAfter(saving, 2));
    QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("once closed (%1): %2").arg(again, broken)));
    QVERIFY2(again.isEmpty(), qPrintable(again));
    QCOMPARE(sandbox.read(kHall), filesAfter(saving, 2).unit);
    QCOMPARE(sandbox.read(kAlarmTarget), filesAfter(saving, 2).alarmTarget);
    QCOMPARE(LeftoverFiles::inConfiguration(), QStringList());
}

void TestSmbShare::multiProcessTestsPassOnTheShare_data()
{
    // The tests that run a console or a writer in a process of its own, run
    // with their scratch directories on the share.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("functions");
    QTest::newRow("two consoles save one device")
        << QStringLiteral(KELVORA_SHARED_FILES_TEST) << QStringList{"twoConsolesSaveOneDevice"};
    QTest::newRow("writers killed in the middle of saves")
        << QStringLiteral(KELVORA_INTERRUPTED_WRITES_TEST) << QStringList{"keepsFilesWholeWhenKilled:a few kills"};
    // The console's own history files, made, checked and replaced on the share.
    QTest::newRow("the history's own files")
        << QStringLiteral(KELVORA_HISTORY_TEST)
        << QStringList{"appendsChainedLines", "twoProcessesAppendAtOnce", "replacedFileIsNotWritten:another file",
                       "replacedFileIsNotWritten:nothing", "replacedFolderIsNoHidingPlace", "overlongEntryLeavesAGap",
                       "gapOfAnEndedConsole:closed, an entry too long"};
}

void TestSmbShare::multiProcessTestsPassOnTheShare()
{
    QFETCH(QString, program);
    QFETCH(QStringList, functions);
    // Qt's runtime directory must be private, which no directory on the share is.
    const QTemporaryDir runtime;
    QProcess test;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), share->path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    test.setProcessEnvironment(environment);
    test.setProcessChannelMode(QProcess::MergedChannels);
    test.start(program, functions);
    const bool finished = test.waitForFinished(kTimeoutMs);
    if (!finished)
        test.kill();
    // What went wrong, without what went well and the platform's warnings.
    static const QList<QByteArray> noise = {"PASS", "QWARN", "QINFO", "QDEBUG", "Config:", "*********", "This plugin"};
    QStringList report;
    const QList<QByteArray> lines = test.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const auto isNoise = [&](const QByteArray &start) { return line.startsWith(start); };
        if (!line.trimmed().isEmpty() && std::none_of(noise.cbegin(), noise.cend(), isNoise))
            report << QString::fromLocal8Bit(line);
    }
    const QString output = report.join(u'\n');
    QVERIFY2(finished, qPrintable(QStringLiteral("still running after %1 s:\n").arg(kTimeoutMs / 1000) + output));
    QVERIFY2(test.exitStatus() == QProcess::NormalExit && test.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QLatin1String(" failed, 0 skipped")), qPrintable(output));
}

void TestSmbShare::identitiesOnTheShare()
{
    // What a save's check can go by here: the client numbers files itself. A
    // file keeps its number while the kernel knows it, and a file renamed
    // onto a name brings its own; but a file that the kernel has forgotten
    // gets a new number at its next look, so the number alone cannot tell
    // whether a file was replaced.
    ScratchInstallation sandbox(ScratchInstallation::LineEnds::AsGiven,
                                ScratchInstallation::Start::EmptyConfiguration, share->path());
    sandbox.write(kHall, Files{}.unitFile());
    const HeldFile file = HeldFile::find(kHall);
    QVERIFY(!file.folder().keepsIdentities());
    const FileReading first = file.read();
    const FileReading second = file.read();
    QVERIFY(first.bytes);
    QCOMPARE(second.identity, first.identity);
    QCOMPARE(second.modified, first.modified);
    sandbox.write(kHall + QStringLiteral(".new"), Files{1, 0, 0}.unitFile());
    QCOMPARE(::rename(QFile::encodeName(kHall + QStringLiteral(".new")).constData(), QFile::encodeName(kHall).constData()),
             0);
    QVERIFY(file.read().identity != first.identity);
}

void TestSmbShare::replacementCheckOnTheShare_data()
{
    QTest::addColumn<QString>("change"); // between the reading and the rename
    QTest::addColumn<QString>("message"); // empty: saved
    const QString prefix = QStringLiteral("Unable to write to kelvora/surveillanceunits/Hall.ini: ");
    QTest::newRow("left alone") << "nothing" << QString();
    // As after the kernel forgot the file: the bytes decide.
    QTest::newRow("renumbered by the client") << "renumbered" << QString();
    QTest::newRow("replaced by other bytes") << "replace" << prefix + ReplacementMessages::changedMeanwhile();
    QTest::newRow("rewritten in place") << "rewrite" << prefix + ReplacementMessages::changedMeanwhile();
    QTest::newRow("removed") << "remove" << prefix + ReplacementMessages::removedMeanwhile();
    // What the check cannot see there, and what loses nothing.
    QTest::newRow("replaced by the same bytes") << "same bytes" << QString();
}

void TestSmbShare::replacementCheckOnTheShare()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    ScratchInstallation sandbox(ScratchInstallation::LineEnds::AsGiven,
                                ScratchInstallation::Start::EmptyConfiguration, share->path());
    const QByteArray before = Files{}.unitFile();
    const QByteArray other = Files{2, 0, 0}.unitFile();
    const QByteArray saved = Files{1, 0, 0}.unitFile();
    sandbox.write(kHall, before);
    const HeldFile file = HeldFile::find(kHall);
    FileReading reading = file.read();
    if (change == u"renumbered")
        reading.identity.inode += 1000;
    const auto replaceBy = [&](const QByteArray &bytes) {
        sandbox.write(kHall + QStringLiteral(".new"), bytes);
        QCOMPARE(::rename(QFile::encodeName(kHall + QStringLiteral(".new")).constData(),
                          QFile::encodeName(kHall).constData()),
                 0);
    };
    const auto otherProgram = [&] {
        if (change == u"replace") {
            replaceBy(other);
        } else if (change == u"same bytes") {
            replaceBy(before);
        } else if (change == u"rewrite") {
            QFile written(kHall);
            QVERIFY(written.open(QIODevice::ReadWrite) && written.seek(written.size()));
            QCOMPARE(written.write("k=v\r\n"), 5);
        } else if (change == u"remove") {
            QVERIFY(QFile::remove(kHall));
        }
    };
    QString refused;
    try {
        FileReplacer(FileReplacer::BeforeRename(otherProgram)).replace(file, saved, reading);
    } catch (const WriteError &error) {
        refused = error.message();
    }
    QCOMPARE(refused, message);
    const QByteArray expected = message.isEmpty() ? saved
        : change == u"replace"                    ? other
        : change == u"rewrite"                    ? before + "k=v\r\n"
                                                  : QByteArray("<absent>");
    QCOMPARE(sandbox.read(kHall), expected);
    QCOMPARE(LeftoverFiles::inConfiguration(), QStringList());
}

QTEST_GUILESS_MAIN(TestSmbShare)
#include "tst_smbshare.moc"
