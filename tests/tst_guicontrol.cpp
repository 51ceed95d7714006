// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "support/ScratchInstallation.h"
#include "support/ShownPaths.h"
#include "support/Utf16Bytes.h"

#include "store/AlarmUnitFiles.h"
#include "store/GUIControl.h"
#include "store/UnitFile.h"
#include "store/ProfileFile.h"
#include "store/RecordDefinition.h"
#include "store/RegularFileReader.h"
#include "store/StoreError.h"

#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <map>

#ifdef Q_OS_UNIX
#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>
#endif

// Each test starts from an empty configuration and writes its files byte for byte.
using LineEnds = ScratchInstallation::LineEnds;
using Start = ScratchInstallation::Start;

// The operations of TGUIControl on small installations: records, defaults,
// letter case, messages and what the saves leave in the files.
class TestGUIControl : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot whose name ends in _data first, to fill a table, and then calls the slot
    // of the same name without that ending once for each row. The two names have to change
    // together, or the test runs without its table and QFETCH finds nothing. Slots without such a
    // partner run once.
    void cutsFileExtension_data();
    void cutsFileExtension();
    void turnsFlagsIntoText_data();
    void turnsFlagsIntoText();
    // The rows carry pointers to record definitions instead of copies, so the test compares the
    // very objects that the accessors hand out.
    void definesEachColumnOfARecordOnce_data();
    void definesEachColumnOfARecordOnce();
#ifdef Q_OS_UNIX
    // A named pipe, a dangling link and a mode among the unit files.
    void listsUnitFiles();
#endif
    void listsNothingWithoutUnitDirectory_data();
    void listsNothingWithoutUnitDirectory();
    void readsNumberOf_data();
    void readsNumberOf();
    void failsWhereNoFileIs_data();
    void failsWhereNoFileIs();
    void readsPriority_data();
    void readsPriority();
    void readsAlarmTarget();
    void savesAlarmTarget_data();
    void savesAlarmTarget();
    void savesAlarmTargetThroughEveryName();
    void refusesShortAlarmTargetLists_data();
    void refusesShortAlarmTargetLists();
    void refusesAlarmTargetWithoutDirectory();
    void savesAlarmTargetRows_data();
    void savesAlarmTargetRows();
    void refusesShortAlarmTargetRowWritingNothing();
    void savesShownAlarmTargetsKeyByKey_data();
    void savesShownAlarmTargetsKeyByKey();
    void readsDevices_data();
    void readsDevices();
    void findsDevices_data();
    void findsDevices();
    void readsAlarmLimits_data();
    void readsAlarmLimits();
    void failsOnAlarmModesThatAreNoNumber_data();
    void failsOnAlarmModesThatAreNoNumber();
    void refusesHugeCounts();
    void savesDeviceSettings_data();
    void savesDeviceSettings();
    void refusesDeviceSettings_data();
    void refusesDeviceSettings();
    void savesCaptionInterval_data();
    void savesCaptionInterval();
    void savesSettingsAndIntervalAsTheTwoSaves_data();
    void savesSettingsAndIntervalAsTheTwoSaves();
    void judgesTheCombinedSaveByTheFileItLeaves();
    void savesShownDevice_data();
    void savesShownDevice();
    void refusedShownSaveWritesNothing_data();
    void refusedShownSaveWritesNothing();
    void refusesDevicesSharingLimitSections_data();
    void refusesDevicesSharingLimitSections();
    void savesOnlyWhatThePageChanged_data();
    void savesOnlyWhatThePageChanged();
    void matchesPathsInAnyCase();
    void refusesNamesThatSeveralFilesMatch_data();
    void refusesNamesThatSeveralFilesMatch();
#ifdef Q_OS_UNIX
    // File names as bytes that are no UTF-8; Windows keeps names as UTF-16.
    void readsAndSavesUnitsWhoseNamesAreNotUtf8();
#endif
    void keepsNamesInsideUnitDirectory_data();
    void keepsNamesInsideUnitDirectory();
    void seesChangesBetweenOperations();
    void readsAndSavesUtf16AlarmTargets_data();
    void readsAndSavesUtf16AlarmTargets();
    void readsAndSavesUtf16UnitFiles_data();
    void readsAndSavesUtf16UnitFiles();
    void readsUtf16PriorityFile();
    void refusesUndecodableUtf16Files_data();
    void refusesUndecodableUtf16Files();
    void keepsUtf16AndUtf8FilesOfEqualTextApart();
};

namespace {

// Calls the operation and checks that it throws E with exactly this message.
template <typename E>
void expectError(const std::function<void()> &operation, const QString &message)
{
    // Catches E and what derives from it; an exception of another type passes through to the
    // caller. The QFAIL behind the try block is reached only when the operation returned without
    // throwing. QCOMPARE and QFAIL return from this helper, not from the test that called it, so
    // after a failure the test goes on with its next statement.
    try {
        operation();
    } catch (const E &error) {
        // withShownPaths is applied to the expected text only, so callers can write paths with
        // forward slashes relative to the installation. The thrown text is compared as it comes,
        // letter case included.
        QCOMPARE(QString::fromUtf8(error.what()), withShownPaths(message));
        return;
    }
    QFAIL("no error");
}

// Many tests rest on the irregularities here, so a change to one line moves several expectations.
// Two devices are called Pump, [device0] with AlarmModes=2 and [DEVICE2] with AlarmModes=1. The
// latter writes its section and keys in another letter case and has no CaptionInterval. Door has
// no AlarmModes. Only [PumpLimits0] exists, and [device3] lies beyond NumberOf=3, which covers the
// indexes 0 to 2.
const QByteArray kHall =
    "; Hall, ground floor\r\n"
    "[general]\r\n"
    "NumberOf=3\r\n"
    "\r\n"
    "[device0]\r\n"
    "sensorID=11\r\n"
    "DeviceName=Pump\r\n"
    "Type=Temperature\r\n"
    "CaptionInterval=60\r\n"
    "AlarmModes=2\r\n"
    "\r\n"
    "[device1]\r\n"
    "sensorID=12\r\n"
    "DeviceName=Door\r\n"
    "Type=Camera\r\n"
    "CaptionInterval=5\r\n"
    "\r\n"
    "[DEVICE2]\r\n"
    "sensorid=13\r\n"
    "devicename=Pump\r\n"
    "TYPE=Moisture\r\n"
    "AlarmModes=1\r\n"
    "\r\n"
    "[PumpLimits0]\r\n"
    "priority=1\r\n"
    "Starttime=8:00\r\n"
    "Endtime=18:00\r\n"
    "Minlimit=-5\r\n"
    "Maxlimit=40\r\n"
    "\r\n"
    "[device3]\r\n"
    "DeviceName=Ignored\r\n";

// The saves of the two pages, which then show what the save left in the file.
SaveResult saveShownDevice(const ShownDevice &shown, const QStringList &values, const QString &interval,
                           ConflictCheck check)
{
    // Passes on the result alone. The shown device is const here and stays the reading made before
    // the save, so a caller that saves twice hands in the same reading both times, unlike
    // saveShownTargets, which replaces it.
    return UnitFile(shown.unitFile).saveShownDevice(shown, values, interval, check).result;
}

SaveResult saveShownTargets(const QList<QStringList> &rows, AlarmTargetsReading &shown, ConflictCheck check)
{
    // If the save hands back a reading of what it wrote, that reading takes the place of the
    // caller's. The next save is then judged against the new file; with the old reading, the
    // page's own change would count as another program's. After a conflict or a removed file the
    // caller must be able to go on with whatever it had, so shown is replaced only when written is
    // set.
    PageSave<AlarmTargetsReading> save = AlarmUnitFiles().saveShownAlarmTargets(rows, shown, check);
    if (save.written)
        shown = std::move(*save.written);
    // Only the written part was moved from, so the result beside it is still good to return.
    return save.result;
}

// The device as the settings page shows it: its record and its own alarm limits.
ShownDevice shownOnPage(const QString &unitFile, const QString &device)
{
    // The record and the alarm limits come from one reading, so they describe the same state of
    // the file even if it is written to in between.
    const DeviceReading reading = UnitFile(unitFile).readDevice(device);
    return reading.shownDevice(reading.shownAlarmLimits());
}

// A unit file Hall.ini of the given bytes and one of its devices as the
// settings page shows it, for its saves.
class ShownUnitDevice {
public:
    // The file has to be written before the device is read, which is why shown is filled in the
    // body and not in an initialiser. After this the object holds what a page would show, while
    // tests may still change the file underneath.
    ShownUnitDevice(const QByteArray &content, const QString &device)
    {
        sandbox.writeUnit(QStringLiteral("Hall.ini"), content);
        shown = shownOnPage(QStringLiteral("Hall.ini"), device);
    }

    // Works on the reading made in the constructor and asks for the conflict check. Calling it a
    // second time therefore also tells whether the first call left the shown values in the file
    // untouched.
    SaveResult save(const QStringList &values, const QString &interval) const
    {
        return saveShownDevice(shown, values, interval, ConflictCheck::Check);
    }
    QByteArray bytes() const { return sandbox.readUnit(QStringLiteral("Hall.ini")); }
    // Which file it is (device and inode, or volume and index on Windows): a
    // save replaces the file by a new one.
    FileIdentity identity() const
    {
        return RegularFileReader::readFile(sandbox.path(QStringLiteral("kelvora/surveillanceunits/Hall.ini"))).identity;
    }

    // Declared first so that the scratch directory exists before the other members are made and is
    // taken down after they are gone.
    ScratchInstallation sandbox{LineEnds::AsGiven, Start::EmptyConfiguration};
    TGUIControl control;
    ShownDevice shown;
};

// A device whose values the reading strips of quotes and blanks or cuts to
// its first 2047 characters, and whose count is written otherwise than as a
// number is.
const QByteArray kLongValue(2500, '9');
// What the reading makes of it: '60' gives 60 and AlarmModes=02 counts as 2. The quotes of " 6:00
// " go but the blanks inside them stay, while the unquoted blanks around 18:00 go. Of the 2500
// nines of Maxlimit the first 2047 are read. A save that compared or rewrote the raw text would
// change these lines without any edit. kLongValue has to stay above this constant, since both are
// initialised in the order of their definition.
const QByteArray kOddValues = "[general]\r\nNumberOf=1\r\n"
                              "[device0]\r\nDeviceName=Pump\r\nCaptionInterval='60'\r\nAlarmModes=02\r\n"
                              "[PumpLimits0]\r\npriority=1\r\nStarttime=\" 6:00 \"\r\nEndtime = 18:00 \r\nMinlimit=5\r\n"
                              "Maxlimit=" + kLongValue + "\r\n"
                              "[PumpLimits1]\r\npriority=2\r\nStarttime=18:00\r\nEndtime=\" 6:00 \"\r\nMinlimit=0\r\n"
                              "Maxlimit=30\r\n";

} // namespace

void TestGUIControl::cutsFileExtension_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ini") << "hall.ini" << "hall";
    QTest::newRow("txt") << "hall.txt" << "hall";
    // The last four characters go whatever they are, with no search for a dot: hallway has seven
    // characters, so the first three stay.
    QTest::newRow("any last four") << "hallway" << "hal";
    // Exactly four characters are enough for a cut and leave nothing, while the three of the next
    // row are too few and stay as they are.
    QTest::newRow("four characters") << "a.in" << "";
    QTest::newRow("three characters") << "abc" << "abc";
    QTest::newRow("empty") << "" << "";
}

void TestGUIControl::cutsFileExtension()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TGUIControl().CutFileExtension(text), expected);
}

// Only the text "0" gives false. The comparison is one of characters, not of numbers, so 00 and a
// 0 followed by a blank are true, and so is an empty text. The priority records depend on this: a
// flag key that is present but empty reads as true.
void TestGUIControl::turnsFlagsIntoText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << "0" << "false";
    QTest::newRow("1") << "1" << "true";
    QTest::newRow("00") << "00" << "true";
    QTest::newRow("-1") << "-1" << "true";
    QTest::newRow("yes") << "yes" << "true";
    QTest::newRow("empty") << "" << "true";
    QTest::newRow("0 with blank") << "0 " << "true";
}

void TestGUIControl::turnsFlagsIntoText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TGUIControl().StringToBooleanString(text), expected);
}

void TestGUIControl::definesEachColumnOfARecordOnce_data()
{
    // The table keeps a pointer past the end of this function, so each accessor has to return a
    // reference to an object that outlives the call. The type named in QFETCH must be the same as
    // the one given here, const included.
    QTest::addColumn<const RecordDefinition *>("definition");
    QTest::addColumn<QStringList>("headers");
    QTest::newRow("alarm limit") << &RecordDefinition::alarmLimit()
                                 << QStringList{"Priority", "Start Time", "End Time", "Min. Limit", "Max. Limit"};
    // Column order and record order differ here. GetPriority returns the UseSMS flag before the
    // UseEmail flag, as readsPriority shows, while the Email column stands before the GSM column.
    // A record therefore has to go through inColumnOrder before it is shown under these headers.
    QTest::newRow("priority") << &RecordDefinition::priority()
                              << QStringList{"Priority", "Email", "GSM", "Local device", "Repeat Interval", "Target"};
    QTest::newRow("alarm target") << &RecordDefinition::alarmTarget()
                                  << QStringList{"Target Number", "Name", "Email Address", "GSM Number"};
}

void TestGUIControl::definesEachColumnOfARecordOnce()
{
    QFETCH(const RecordDefinition *, definition);
    QFETCH(QStringList, headers);
    QCOMPARE(definition->headers(), headers);
    // Every field in a column of its own: a record shown in the grid shows
    // each of its fields, in the column headed by that field's name.
    QStringList record;
    for (const RecordField &field : definition->fields())
        record << QString(field.header);
    // The record built above holds each field's own header in field order, so putting it into
    // column order must give the header line again. Two fields sharing a column, or a column
    // without a field, would lose or blank a header and fail here.
    QCOMPARE(definition->inColumnOrder(record), headers);
}

#ifdef Q_OS_UNIX
void TestGUIControl::listsUnitFiles()
{
    // The calls below use paths relative to the working directory, while the sandbox writes
    // through its own functions. Both reach the same files because the sandbox has made its
    // directory the working one.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    for (const char *name : {"office.ini", "Hall.ini", "basement.txt", ".hidden", "B"})
        sandbox.writeUnit(QString::fromLatin1(name), "[general]\r\n");
    // With the five files above, this directory, the dangling link and the named pipe make eight
    // entries, the number that UnitCount has to show.
    QDir().mkdir(QStringLiteral("kelvora/surveillanceunits/Archive"));
    QVERIFY(QFile::link(QStringLiteral("nowhere"), QStringLiteral("kelvora/surveillanceunits/dangling")));
    QCOMPARE(::mkfifo("kelvora/surveillanceunits/pipe", 0600), 0);
    QFile::setPermissions(QStringLiteral("kelvora/surveillanceunits/B"), QFile::ReadOwner);

    // Nothing is opened to build the list, or at least nothing that could block: a named pipe
    // opened for reading would wait for a writer and hang the test here.
    TGUIControl control;
    // Hidden entries, directories, links without a target and pipes are all listed. The order
    // ignores letter case, so Archive, B, basement.txt and dangling come before Hall.ini, where a
    // plain comparison of character codes would put all capitals first.
    const QStringList expected = {".hidden", "Archive", "B", "basement.txt", "dangling", "Hall.ini", "office.ini", "pipe"};
    QCOMPARE(control.GetSurveillanceUnitFiles(), expected);
    QCOMPARE(control.UnitCount, 8);
    QCOMPARE(control.GetSurveillanceUnitFiles(), expected);
    // UnitCount grows by the number of entries at each call and is not reset: 8 after the first
    // listing and 8 + 8 = 16 after the second, though the list itself is the same.
    QCOMPARE(control.UnitCount, 16);
    // A directory is listed but holds no devices.
    expectError<FileNotFoundError>([&] { control.GetDevices(QStringLiteral("Archive")); }, "File Not Found");
}
#endif

// Four ways of having nothing to list: an empty directory, no directory, a plain file of that
// name, and no configuration root above it. None of them is an error.
void TestGUIControl::listsNothingWithoutUnitDirectory_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("empty directory") << "empty";
    QTest::newRow("no directory") << "absent";
    QTest::newRow("a file in its place") << "file";
    QTest::newRow("no configuration root") << "noroot";
}

void TestGUIControl::listsNothingWithoutUnitDirectory()
{
    QFETCH(QString, setup);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // In every row but the first the directory goes away at this point. The row with a file in its
    // place needs that too, because the file can be written only once the name is free.
    if (setup != u"empty")
        QDir(QStringLiteral("kelvora/surveillanceunits")).removeRecursively();
    if (setup == u"file")
        sandbox.write(QStringLiteral("kelvora/surveillanceunits"), "[general]\r\n");
    if (setup == u"noroot")
        QDir(QStringLiteral("kelvora")).removeRecursively();
    TGUIControl control;
    // Starts from 3 so that two wrong outcomes become visible: a count reset to 0, and a count
    // raised although nothing was listed.
    control.UnitCount = 3;
    QCOMPARE(control.GetSurveillanceUnitFiles(), QStringList());
    QCOMPARE(control.UnitCount, 3);
}

void TestGUIControl::readsNumberOf_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("number") << QByteArray("[general]\r\nNumberOf=4\r\n") << 4;
    QTest::newRow("blanks and quotes") << QByteArray("[General]\r\nnumberof = \"12\" \r\n") << 12;
    // A dollar sign introduces hexadecimal digits, so $10 is 1 * 16 + 0 = 16.
    QTest::newRow("hex") << QByteArray("[general]\r\nNumberOf=$10\r\n") << 16;
    // A negative number comes back unchanged. Turning it into an empty list is left to the callers
    // that count with it, as readsDevices shows with -3.
    QTest::newRow("negative") << QByteArray("[general]\r\nNumberOf=-2\r\n") << -2;
    QTest::newRow("absent key") << QByteArray("[general]\r\n") << 0;
    QTest::newRow("empty") << QByteArray("[general]\r\nNumberOf=\r\n") << 0;
    QTest::newRow("word") << QByteArray("[general]\r\nNumberOf=three\r\n") << 0;
    // 4294967296 is 2 to the power of 32 and does not fit into qint32. For NumberOf such text
    // gives the default 0, like a word does, whereas for AlarmModes it is an error; see
    // failsOnAlarmModesThatAreNoNumber.
    QTest::newRow("too large") << QByteArray("[general]\r\nNumberOf=4294967296\r\n") << 0;
    QTest::newRow("empty file") << QByteArray() << 0;
    // The length is passed because the literal contains zero bytes, at which a construction
    // without a length would stop. The 26 bytes are the 25 that are written out and the zero that
    // ends the literal.
    QTest::newRow("binary") << QByteArray("\x00\xFF[general\x00]\r\n\x1BNumberOf=1", 26) << 0;
}

void TestGUIControl::readsNumberOf()
{
    QFETCH(QByteArray, content);
    QFETCH(qint32, expected);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // The same bytes go into a configuration file and a unit file, so one row checks that the
    // number does not depend on which of the two is read.
    sandbox.write(QStringLiteral("kelvora/config/priority.ini"), content);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), content);
    TGUIControl control;
    // The path is given from the configuration root on, with a leading separator. Backslashes and
    // forward slashes must lead to the same file, which the third call checks against the second.
    QCOMPARE(control.GetNumberOf(QStringLiteral("\\config\\priority.ini")), expected);
    QCOMPARE(control.GetNumberOf(QStringLiteral("\\surveillanceunits\\Hall.ini")), expected);
    QCOMPARE(control.GetNumberOf(QStringLiteral("/surveillanceunits/Hall.ini")), expected);
    QCOMPARE(AlarmUnitFiles().numberOfPriorities(), expected);
}

void TestGUIControl::failsWhereNoFileIs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("absent") << "absent";
    QTest::newRow("directory") << "directory";
    // Where named pipes cannot be made, the branch for this row is compiled out and no other
    // branch matches it. The row then runs with no file at all, just like the first one.
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("link loop") << "loop";
    QTest::newRow("dangling link") << "dangling";
}

void TestGUIControl::failsWhereNoFileIs()
{
    QFETCH(QString, kind);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // Each row puts the same kind of obstacle in place of all three files, so each operation below
    // meets it in the file it would open.
    const QStringList paths = {"kelvora/config/priority.ini", "kelvora/config/alarmtarget.ini",
                               "kelvora/surveillanceunits/Hall.ini"};
    // For the row "absent" no branch matches and nothing is made. For the link loop the target is
    // the bare file name, which is resolved in the link's own directory and so leads back to the
    // link itself.
    for (const QString &path : paths) {
        if (kind == u"directory")
            QVERIFY(QDir().mkdir(path));
#ifdef Q_OS_UNIX
        else if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        else if (kind == u"loop")
            QVERIFY(QFile::link(QFileInfo(path).fileName(), path));
        else if (kind == u"dangling")
            QVERIFY(QFile::link(QStringLiteral("nowhere.ini"), path));
    }
    // A named pipe is never opened for reading: the calls return at once.
    TGUIControl control;
    // Messages are compared letter for letter. The two alarm target reads say "File Not found"
    // with a small f, the other operations here "File Not Found", so they cannot share this
    // constant.
    const QString notFound = QStringLiteral("File Not Found");
    expectError<FileNotFoundError>([&] { control.GetNumberOf(QStringLiteral("\\config\\priority.ini")); }, notFound);
    expectError<FileNotFoundError>([&] { control.GetNumberOf(QStringLiteral("\\config\\AlarmTarget.ini")); }, notFound);
    expectError<FileNotFoundError>([&] { AlarmUnitFiles().numberOfPriorities(); }, notFound);
    expectError<FileNotFoundError>([&] { AlarmUnitFiles().numberOfAlarmTargets(); }, notFound);
    expectError<FileNotFoundError>([&] { control.GetPriority(0); }, notFound);
    expectError<FileNotFoundError>([&] { control.GetAlarmTarget(0); }, QStringLiteral("File Not found"));
    expectError<FileNotFoundError>([&] { AlarmUnitFiles().priorities(1); }, notFound);
    expectError<FileNotFoundError>([&] { AlarmUnitFiles().alarmTargets(1); }, QStringLiteral("File Not found"));
    expectError<FileNotFoundError>([&] { control.GetDevices(QStringLiteral("Hall.ini")); }, notFound);
    expectError<FileNotFoundError>([&] { UnitFile(QStringLiteral("Hall.ini")).deviceNames(); }, notFound);
    expectError<FileNotFoundError>([&] { control.GetDeviceDatas(QStringLiteral("Hall.ini"), QStringLiteral("Pump")); }, notFound);
    expectError<FileNotFoundError>([&] { control.GetDeviceSectionName(QStringLiteral("Hall.ini"), QStringLiteral("Pump")); }, notFound);
    expectError<FileNotFoundError>([&] { control.GetAlarmLimits(QStringLiteral("Hall.ini"), QStringLiteral("Pump")); }, notFound);
    expectError<FileNotFoundError>([&] { UnitFile(QStringLiteral("Hall.ini")).readDevice(QStringLiteral("Pump")); }, notFound);
    // The saves take the unit's name without its extension, while the reads above take the whole
    // file name. Both have to end at the same missing Hall.ini, and neither save may create it.
    expectError<FileNotFoundError>([&] { control.SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {"1"}); }, notFound);
    expectError<FileNotFoundError>([&] { control.SaveCaptionInterval(QStringLiteral("Hall"), QStringLiteral("Pump"), "9"); }, notFound);
    // Nothing was created in place of the missing file.
    QCOMPARE(QFileInfo(QStringLiteral("kelvora/surveillanceunits/Hall.ini")).isFile(), false);
}

void TestGUIControl::readsPriority_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint32>("index");
    QTest::addColumn<QStringList>("expected");
    // The second section is incomplete on purpose: useemail is there without a value, and UseSMS
    // is missing altogether.
    const QByteArray file = "[general]\r\nNumberOf=2\r\n"
                            "[Priority0]\r\nPriorityValue=1\r\nUseSMS=1\r\nUseEmail=0\r\nUseLocalDevice=yes\r\n"
                            "RepeatInterval=300\r\nTarget=2\r\n"
                            "[priority1]\r\nuseemail=\r\nUseLocalDevice=00\r\n";
    QTest::newRow("full record") << file << 0 << QStringList{"1", "true", "false", "true", "300", "2"};
    // A missing flag key is false, but an empty one is true, because only the text "0" turns a
    // present value into false. UseLocalDevice=00 is true for the same reason.
    QTest::newRow("defaults and flags") << file << 1 << QStringList{"0", "false", "true", "true", "0", "0"};
    // A section that does not exist is no error: numbers read as 0 and flags as false. Index 7
    // lies well beyond NumberOf=2, so the count is not checked when a single record is read.
    QTest::newRow("absent section") << file << 7 << QStringList{"0", "false", "false", "false", "0", "0"};
    // The index goes into the section name as it is, so -1 asks for [Priority-1].
    QTest::newRow("negative number unchanged")
        << QByteArray("[Priority-1]\r\nPriorityValue=9\r\n") << -1 << QStringList{"9", "false", "false", "false", "0", "0"};
}

void TestGUIControl::readsPriority()
{
    QFETCH(QByteArray, content);
    QFETCH(qint32, index);
    QFETCH(QStringList, expected);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // Written in a spelling that differs from the one other tests use, so the row passes only if
    // the file is found in whatever letter case it has.
    sandbox.write(QStringLiteral("kelvora/config/Priority.INI"), content);
    // When several records are read together, the number asked for decides how many come, not the
    // file's NumberOf. For index 7 the call below asks for eight records from a file that counts
    // two and still finds the default record in the last place. Index -1 is left out there, since
    // a list has no such entry.
    QCOMPARE(TGUIControl().GetPriority(index), expected);
    // The records read together are those read one by one.
    if (index >= 0)
        QCOMPARE(AlarmUnitFiles().priorities(index + 1).value(index), expected);
}

void TestGUIControl::readsAlarmTarget()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.write(QStringLiteral("kelvora/config/AlarmTarget.Ini"),
                                 "[general]\r\nNumberOf=2\r\n[Target1]\r\nTarget=1\r\nTargetName=Guard\r\nEmail=g@x.ch\r\nGSM=+41 79\r\n"
                  "[Target2]\r\nTarget=2\r\n");
    TGUIControl control;
    QCOMPARE(control.GetNumberOf(QStringLiteral("\\config\\AlarmTarget.ini")), 2);
    // Indexes start at 0 but sections at 1, so index 0 reads [Target1] and index 1 reads
    // [Target2]. Priority sections are numbered from 0 like their indexes; the two must not be
    // mixed up.
    QCOMPARE(control.GetAlarmTarget(0), (QStringList{"1", "Guard", "g@x.ch", "+41 79"}));
    // Only the number stands in [Target2], so the three texts come back empty. The list still has
    // four entries, which callers that go by position need.
    QCOMPARE(control.GetAlarmTarget(1), (QStringList{"2", "", "", ""}));
    QCOMPARE(control.GetAlarmTarget(5), (QStringList{"0", "", "", ""}));
    // The largest qint32 has no successor in that type, yet the section number is the index plus
    // one. The call must give the default record here and not fail or reach another section.
    QCOMPARE(control.GetAlarmTarget(2147483647), (QStringList{"0", "", "", ""}));
    // Three records are asked for while the file counts two, and the third is the default one.
    // Asking for none gives an empty list.
    QCOMPARE(AlarmUnitFiles().alarmTargets(3), (QList<QStringList>{{"1", "Guard", "g@x.ch", "+41 79"}, {"2", "", "", ""},
                                                             {"0", "", "", ""}}));
    QCOMPARE(AlarmUnitFiles().alarmTargets(0), QList<QStringList>());
}

void TestGUIControl::savesAlarmTarget_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("after");
    // The text "<absent>" stands for a missing file, both as a starting point in these tables and
    // as what the sandbox returns for a file that is not there. A new file gets the count first
    // and then the record, with an empty line between the sections.
    QTest::newRow("new file")
        << QByteArray("<absent>") << QStringList{"3", "Chief", "c@x.ch", "+41 78"}
        << QByteArray("[general]\r\nNumberOf=2\r\n\r\n[Target1]\r\nTarget=3\r\nTargetName=Chief\r\nEmail=c@x.ch\r\nGSM=+41 78\r\n");
    // Existing lines are changed in place: targetname keeps its spelling and gets the new value.
    // The two missing keys go behind the section's last entry, ahead of the comment that follows
    // it. The fifth value has no key and is dropped.
    QTest::newRow("existing record, comments kept, extra values ignored")
        << QByteArray("; targets\r\n[general]\r\nNumberOf=1\r\n\r\n[Target1]\r\nTarget=1\r\ntargetname=Old\r\n; phone\r\n")
        << QStringList{"1", "New", "n@x.ch", "", "ignored"}
        << QByteArray("; targets\r\n[general]\r\nNumberOf=2\r\n\r\n[Target1]\r\nTarget=1\r\ntargetname=New\r\n"
                      "Email=n@x.ch\r\nGSM=\r\n; phone\r\n");
    // An empty first value stops the whole save, count included: NumberOf stays 1 although the
    // test passes 2.
    QTest::newRow("empty first value writes nothing")
        << QByteArray("[general]\r\nNumberOf=1\r\n") << QStringList{"", "Name", "e", "g"}
        << QByteArray("[general]\r\nNumberOf=1\r\n");
    QTest::newRow("empty first value creates nothing")
        << QByteArray("<absent>") << QStringList{""} << QByteArray("<absent>");
}

void TestGUIControl::savesAlarmTarget()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, values);
    QFETCH(QByteArray, after);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    if (before != "<absent>")
        sandbox.write(QStringLiteral("kelvora/config/alarmtarget.ini"), before);
    TGUIControl control;
    // The count arrives as text and the record's number as a number. That number names the section
    // directly, so 1 writes [Target1], which is then read back with index 0.
    control.SaveAlarmTarget(values, QStringLiteral("2"), 1);
    // Hidden files are listed as well, so a temporary file left behind by the save would show up
    // here.
    const QStringList files = QDir(QStringLiteral("kelvora/config")).entryList(QDir::Files | QDir::Hidden);
    if (after == "<absent>") {
        QCOMPARE(files, QStringList());
        return;
    }
    // One file, the one that was there, or a new one in the writer's letter case.
    QCOMPARE(files, QStringList{before == "<absent>" ? "AlarmTarget.Ini" : "alarmtarget.ini"});
    QCOMPARE(sandbox.read(QStringLiteral("kelvora/config/") + files.first()), after);
    if (!values.first().isEmpty()) {
        QCOMPARE(control.GetNumberOf(QStringLiteral("\\config\\AlarmTarget.ini")), 2);
        // Only the first four values are compared, since a fifth one is not stored.
        QCOMPARE(control.GetAlarmTarget(0), values.mid(0, 4));
    }
}

void TestGUIControl::savesAlarmTargetThroughEveryName()
{
    // Saved as "AlarmTarget.Ini", counted as "AlarmTarget.ini", read as
    // "alarmtarget.ini": one file whatever its own letter case.
    for (const char *stored : {"ALARMTARGET.INI", "alarmtarget.ini", "AlarmTarget.Ini"}) {
        // A new installation for each spelling: two spellings side by side in one directory would
        // make the name ambiguous.
        ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
        const QString path = QStringLiteral("kelvora/config/") + QString::fromLatin1(stored);
        sandbox.write(path, "[general]\r\nNumberOf=0\r\n");
        TGUIControl control;
        control.SaveAlarmTarget({"5", "Night", "n@x.ch", "07"}, QStringLiteral("1"), 1);
        // The save must keep the spelling it found and put no second file beside it. The reads
        // after it would otherwise depend on which of the two files they hit.
        QCOMPARE(QDir(QStringLiteral("kelvora/config")).entryList(QDir::Files), QStringList{QString::fromLatin1(stored)});
        QCOMPARE(control.GetNumberOf(QStringLiteral("\\config\\AlarmTarget.ini")), 1);
        QCOMPARE(AlarmUnitFiles().numberOfAlarmTargets(), 1);
        QCOMPARE(control.GetAlarmTarget(0), (QStringList{"5", "Night", "n@x.ch", "07"}));
    }
}

void TestGUIControl::refusesShortAlarmTargetLists_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("after");
    // The very first value is missing, so the failure comes before anything is written and no file
    // appears.
    QTest::newRow("empty list writes nothing") << QStringList() << "List index out of bounds (0)" << QByteArray("<absent>");
    // This save is not all or nothing. The count 9, the target number and the name are in the file
    // when the third value, index 2, turns out to be missing, and they stay there. Saving whole
    // rows through saveAlarmTargets behaves otherwise; see
    // refusesShortAlarmTargetRowWritingNothing.
    QTest::newRow("two values stay written")
        << QStringList{"4", "Janitor"} << "List index out of bounds (2)"
        << QByteArray("[general]\r\nNumberOf=9\r\n\r\n[Target3]\r\nTarget=4\r\nTargetName=Janitor\r\n");
}

void TestGUIControl::refusesShortAlarmTargetLists()
{
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    QFETCH(QByteArray, after);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    expectError<ListIndexError>([&] { TGUIControl().SaveAlarmTarget(values, QStringLiteral("9"), 3); }, message);
    QCOMPARE(sandbox.read(QStringLiteral("kelvora/config/AlarmTarget.Ini")), after);
}

void TestGUIControl::refusesAlarmTargetWithoutDirectory()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // Removing a directory this way works only while it is empty, so the check also confirms that
    // the installation starts without configuration files.
    QVERIFY(QDir().rmdir(QStringLiteral("kelvora/config")));
    // The message names the file that would have been made, in the spelling used for new files.
    // The missing directory is reported, not created.
    expectError<WriteError>([] { TGUIControl().SaveAlarmTarget({"1", "a", "b", "c"}, QStringLiteral("1"), 1); },
                            QStringLiteral("Unable to write to kelvora/config/AlarmTarget.Ini: the directory does not exist"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("kelvora/config")));
}

void TestGUIControl::savesAlarmTargetRows_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QByteArray>("after");
    const QStringList none = {"", "", "", ""};
    // The row at position i belongs to [Target i+1]. The second row has a name but no target
    // number, so [Target2] keeps its lines. The third row is the last one with a number and raises
    // the count from 1 to 3; the empty fourth row does not raise it to 4.
    QTest::newRow("count raised to the last row named, an unnamed row's section left alone")
        << QByteArray("[general]\r\nNumberOf=1\r\n[Target1]\r\nTarget=1\r\n[Target2]\r\nTarget=2\r\n")
        << QList<QStringList>{{"1", "A", "a@x", "01"}, {"", "B", "", ""}, {"3", "C", "", "03"}, none}
        << QByteArray("[general]\r\nNumberOf=3\r\n[Target1]\r\nTarget=1\r\nTargetName=A\r\nEmail=a@x\r\nGSM=01\r\n"
                      "[Target2]\r\nTarget=2\r\n\r\n[Target3]\r\nTarget=3\r\nTargetName=C\r\nEmail=\r\nGSM=03\r\n");
    // The last row with a number is the first, but the file counts 4, and the higher number stays.
    // It is not even rewritten: 04 keeps its leading zero.
    QTest::newRow("count never lowered below the file's")
        << QByteArray("[general]\r\nNumberOf=04\r\n[Target1]\r\nTarget=1\r\n")
        << QList<QStringList>{{"1", "A", "", ""}, none, none}
        << QByteArray("[general]\r\nNumberOf=04\r\n[Target1]\r\nTarget=1\r\nTargetName=A\r\nEmail=\r\nGSM=\r\n");
    QTest::newRow("no target number writes nothing")
        << QByteArray("[general]\r\nNumberOf=2\r\n") << QList<QStringList>{{"", "Name", "e", "g"}, none}
        << QByteArray("[general]\r\nNumberOf=2\r\n");
    QTest::newRow("no target number creates nothing") << QByteArray("<absent>") << QList<QStringList>{none}
                                                      << QByteArray("<absent>");
    // The target number 9 is a value of the record and has no part in the section's name, which
    // comes from the row's position. Hence [Target1] and a count of 1.
    QTest::newRow("new file")
        << QByteArray("<absent>") << QList<QStringList>{{"9", "N", "n@x", "09"}}
        << QByteArray("[general]\r\nNumberOf=1\r\n\r\n[Target1]\r\nTarget=9\r\nTargetName=N\r\nEmail=n@x\r\nGSM=09\r\n");
}

void TestGUIControl::savesAlarmTargetRows()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QByteArray, after);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // For a new file the path is the spelling that the save chooses itself, for an existing one
    // the spelling it was written in.
    const QString path = QStringLiteral("kelvora/config/") + (before == "<absent>" ? "AlarmTarget.Ini" : "alarmtarget.ini");
    if (before != "<absent>")
        sandbox.write(path, before);
    AlarmUnitFiles().saveAlarmTargets(rows);
    QCOMPARE(sandbox.read(path), after);
    // Exactly one file afterwards, or none where nothing was to be saved, so neither a second
    // spelling nor a temporary file remains.
    QCOMPARE(QDir(QStringLiteral("kelvora/config")).entryList(QDir::Files | QDir::Hidden).size(), after == "<absent>" ? 0 : 1);
}

void TestGUIControl::refusesShortAlarmTargetRowWritingNothing()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // The first of the rows below is complete and would change this record if it were written by
    // itself. The second has two of its four values, so index 2 is the first one missing.
    const QByteArray before = "[general]\r\nNumberOf=1\r\n[Target1]\r\nTarget=1\r\n";
    sandbox.write(QStringLiteral("kelvora/config/alarmtarget.ini"), before);
    // All rows go into one replacement of the file: none is written when one fails.
    expectError<ListIndexError>([] { AlarmUnitFiles().saveAlarmTargets({{"1", "A", "a", "1"}, {"2", "B"}}); },
                                QStringLiteral("List index out of bounds (2)"));
    QCOMPARE(sandbox.read(QStringLiteral("kelvora/config/alarmtarget.ini")), before);
}

void TestGUIControl::savesShownAlarmTargetsKeyByKey_data()
{
    using Result = SaveResult;
    QTest::addColumn<QByteArray>("shownFile"); // what the page read
    QTest::addColumn<QByteArray>("fileAtSave");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("after");
    // Every value is written in a form that differs from what is read: blanks around the equals
    // sign, double and single quotes, and 3000 characters of which 2047 are read.
    const QByteArray readOtherwise = "[general]\r\nNumberOf=1\r\n[Target1]\r\nTarget = 1\r\nTargetName=\"Desk\"\r\n"
                                     "Email=" + QByteArray(3000, 'e') + "\r\nGSM=' 01 '\r\n";
    // The page hands back all four values as it read them, except for the name. Only the name's
    // line may change. Writing the shown address back would cut 3000 characters to 2047, and
    // writing " 01 " without its quotes would lose the blanks at the next reading.
    QTest::newRow("keys left alone keep their bytes")
        << readOtherwise << readOtherwise << QList<QStringList>{{"1", "Night", QString(2047, u'e'), " 01 "}} << false
        << int(Result::Saved) << QByteArray(readOtherwise).replace("TargetName=\"Desk\"", "TargetName=Night");
    // The file counts three records but has a section for one. The page shows the other two with
    // default values.
    const QByteArray lacking = "[general]\r\nNumberOf=3\r\n[Target1]\r\nTarget=1\r\n";
    // The second row still equals those defaults, so no [Target2] is made. The third has a name
    // now and gets its section with all four keys, including the ones left at their defaults.
    QTest::newRow("a section the file lacks: made where its row changed")
        << lacking << lacking << QList<QStringList>{{"1", "", "", ""}, {"0", "", "", ""}, {"0", "X", "", ""}} << false
        << int(Result::Saved) << lacking + "\r\n[Target3]\r\nTarget=0\r\nTargetName=X\r\nEmail=\r\nGSM=\r\n";
    const QByteArray shown = "[general]\r\nNumberOf=1\r\n[Target1]\r\nTarget=1\r\nTargetName=A\r\nEmail=a@x\r\n";
    // The other program changes the address, while the page changes the name. The check must not
    // be limited to the keys that the page edits.
    const QByteArray changed = QByteArray(shown).replace("a@x", "b@x");
    const QList<QStringList> renamed = {{"1", "B", "a@x", ""}};
    // Although the two changes touch different keys, the save is refused and the other program's
    // file stays as it is.
    QTest::newRow("another program's change: conflict") << shown << changed << renamed << false
                                                        << int(Result::Conflict) << changed;
    // The same situation with overwriting allowed. Both the edited name and the address that the
    // page showed are written, so the other program's b@x gives way to a@x. GSM is empty on the
    // page and missing in the file, which reads the same, so no line is added for it.
    QTest::newRow("another program's change overwritten with the page's value")
        << shown << changed << renamed << true << int(Result::Saved) << QByteArray(shown).replace("=A\r\n", "=B\r\n");
    // A file that has gone since it was shown is reported by a result of its own and not made
    // again.
    QTest::newRow("file removed") << shown << QByteArray("<absent>") << renamed << false << int(Result::FileRemoved)
                                  << QByteArray("<absent>");
}

void TestGUIControl::savesShownAlarmTargetsKeyByKey()
{
    QFETCH(QByteArray, shownFile);
    QFETCH(QByteArray, fileAtSave);
    QFETCH(QList<QStringList>, rows);
    QFETCH(bool, overwrite);
    QFETCH(int, result);
    QFETCH(QByteArray, after);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    const QString path = QStringLiteral("kelvora/config/alarmtarget.ini");
    // The order is what the test is about: write the file, read it as the page does, then change
    // it behind the page's back, then save.
    sandbox.write(path, shownFile);
    TGUIControl store;
    AlarmTargetsReading shown = AlarmUnitFiles().readAlarmTargets(AlarmUnitFiles().numberOfAlarmTargets());
    if (fileAtSave == "<absent>")
        sandbox.remove(path);
    else
        sandbox.write(path, fileAtSave);
    const auto check = overwrite ? ConflictCheck::Overwrite : ConflictCheck::Check;
    // The result goes through the table as an int and is turned back into one for the comparison.
    QCOMPARE(int(saveShownTargets(rows, shown, check)), result);
    QCOMPARE(sandbox.read(path), after);
    if (result != int(SaveResult::Saved))
        return;
    // Saved, the rows are what the file holds: saved again, they write nothing.
    QCOMPARE(saveShownTargets(rows, shown, ConflictCheck::Check), SaveResult::Saved);
    // The second save checks for conflicts again and passes only because saveShownTargets replaced
    // the reading after the first one. The bytes are compared once more, since the rows now equal
    // the file and leave nothing to write.
    QCOMPARE(sandbox.read(path), after);
}

void TestGUIControl::readsDevices_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");
    // Each device gives four entries in the order sensorID, DeviceName, Type and CaptionInterval,
    // so three devices give twelve. A missing interval reads as 0, and a name occurring twice is
    // listed twice.
    QTest::newRow("three devices, later sections ignored")
        << kHall << QStringList{"11", "Pump", "Temperature", "60", "12", "Door", "Camera", "5", "13", "Pump", "Moisture", "0"};
    // The count decides how many devices come. With two counted and no [device0] in the file, the
    // first four entries are defaults, and B still stands at the place of index 1.
    QTest::newRow("absent sections read as defaults")
        << QByteArray("[general]\r\nNumberOf=2\r\n[device1]\r\nDeviceName=B\r\n")
        << QStringList{"0", "", "", "0", "0", "B", "", "0"};
    QTest::newRow("NumberOf absent") << QByteArray("[device0]\r\nDeviceName=A\r\n") << QStringList();
    QTest::newRow("NumberOf empty") << QByteArray("[general]\r\nNumberOf=\r\n[device0]\r\nDeviceName=A\r\n") << QStringList();
    QTest::newRow("NumberOf a word") << QByteArray("[general]\r\nNumberOf=one\r\n[device0]\r\nDeviceName=A\r\n") << QStringList();
    // A negative count gives no devices, the same as a missing, empty or unreadable one.
    QTest::newRow("NumberOf negative") << QByteArray("[general]\r\nNumberOf=-3\r\n[device0]\r\nDeviceName=A\r\n") << QStringList();
    // The section name is made from the plain number, so [device00] is not taken for [device0],
    // although both read as zero.
    QTest::newRow("leading zeros name no section")
        << QByteArray("[general]\r\nNumberOf=1\r\n[device00]\r\nDeviceName=A\r\n") << QStringList{"0", "", "", "0"};
    // Without the closing bracket the line opens no section, and the name below it does not belong
    // to device 0.
    QTest::newRow("section line without bracket")
        << QByteArray("[general]\r\nNumberOf=1\r\n[device0\r\nDeviceName=A\r\n") << QStringList{"0", "", "", "0"};
    // LF, a lone CR, CR LF and the end of the file each end a line, and they may be mixed within
    // one file.
    QTest::newRow("LF, CR and no line end")
        << QByteArray("[general]\nNumberOf=2\n[device0]\rDeviceName=A\r[device1]\r\nDeviceName=B")
        << QStringList{"0", "A", "", "0", "0", "B", "", "0"};
    // The three bytes of the mark must be skipped. Left in place, they would stand before the
    // bracket, [general] would not be found, and no device would be counted.
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBF[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=W\xC3\xA4rme\r\n")
        << QStringList{"0", "Wärme", "", "0"};
    // A value is cut to its first 2047 characters, the same limit that kOddValues relies on.
    QTest::newRow("value of 3000 characters")
        << "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=" + QByteArray(3000, 'n') + "\r\n"
        << QStringList{"0", QString(2047, u'n'), "", "0"};
}

void TestGUIControl::readsDevices()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), content);
    QCOMPARE(TGUIControl().GetDevices(QStringLiteral("Hall.ini")), expected);
    QStringList names; // every device's second entry
    // The name is the second of the four entries of each device, so the names stand at the
    // positions 1, 5, 9 and so on. deviceNames must give them in the same order, duplicates and
    // empty names included.
    for (qsizetype i = 1; i < expected.size(); i += 4)
        names << expected[i];
    QCOMPARE(UnitFile(QStringLiteral("Hall.ini")).deviceNames(), names);
}

void TestGUIControl::findsDevices_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("record");
    QTest::addColumn<QString>("section");
    // For a name carried by two devices the operations choose differently. The record comes from
    // the first, sensor 11 with AlarmModes 2, but the section from the last. The saves write to
    // the last one. The section is given as device2, made from the index, and not as the file's
    // [DEVICE2].
    QTest::newRow("first record, last section") << "Pump" << QStringList{"11", "Pump", "Temperature", "60", "2"} << "device2";
    // Door has no AlarmModes, and the record shows 0 for it instead of leaving the entry out.
    QTest::newRow("single") << "Door" << QStringList{"12", "Door", "Camera", "5", "0"} << "device1";
    // Section and key names match in any letter case, but device names are values and must match
    // exactly.
    QTest::newRow("letter case counts") << "pump" << QStringList() << "";
    // [device3] does carry this name, but NumberOf=3 ends the search at index 2. An unknown device
    // gives an empty record and an empty section name, not an error.
    QTest::newRow("beyond NumberOf") << "Ignored" << QStringList() << "";
    QTest::newRow("absent") << "Fan" << QStringList() << "";
}

void TestGUIControl::findsDevices()
{
    QFETCH(QString, device);
    QFETCH(QStringList, record);
    QFETCH(QString, section);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kHall);
    TGUIControl control;
    QCOMPARE(control.GetDeviceDatas(QStringLiteral("Hall.ini"), device), record);
    QCOMPARE(control.GetDeviceSectionName(QStringLiteral("Hall.ini"), device), section);
    // One reading for both gives what the two operations give.
    const DeviceReading reading = UnitFile(QStringLiteral("Hall.ini")).readDevice(device);
    // readDevice must keep both choices for a repeated name: the record of the first device and
    // the limits counted by the last.
    QCOMPARE(reading.deviceDatas(), record);
    QCOMPARE(reading.alarmLimits(), control.GetAlarmLimits(QStringLiteral("Hall.ini"), device));
}

void TestGUIControl::readsAlarmLimits_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("expected");
    // Each limit record gives five entries. The last Pump counts 1, so one record comes. With the
    // first Pump's count of 2, a second record made of defaults would follow.
    QTest::newRow("last device's count, missing record defaults")
        << kHall << "Pump" << QStringList{"1", "8:00", "18:00", "-5", "40"};
    // A missing AlarmModes means no records, whereas one that is present but empty is an error.
    QTest::newRow("AlarmModes absent") << kHall << "Door" << QStringList();
    QTest::newRow("no such device") << kHall << "Fan" << QStringList();
    // Two records are counted, but only one section is there, spelt in another letter case and
    // lacking three of its keys.
    const QByteArray two = "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Fan\r\nAlarmModes=2\r\n"
                           "[fanlimits0]\r\nPRIORITY=3\r\nendtime=9:00\r\n";
    // The gaps are filled with the defaults 0 for numbers and 0:00 for times, in the first record
    // key by key and in the second as a whole.
    QTest::newRow("section named after the name passed in")
        << two << "Fan" << QStringList{"3", "0:00", "9:00", "0", "0", "0", "0:00", "0:00", "0", "0"};
    // A negative count gives no records, just as a negative NumberOf gives no devices.
    QTest::newRow("AlarmModes -1")
        << QByteArray("[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Fan\r\nAlarmModes=-1\r\n") << "Fan" << QStringList();
    QTest::newRow("AlarmModes in hex")
        << QByteArray("[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Fan\r\nAlarmModes=$1\r\n") << "Fan"
        << QStringList{"0", "0:00", "0:00", "0", "0"};
}

void TestGUIControl::readsAlarmLimits()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, device);
    QFETCH(QStringList, expected);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), content);
    QCOMPARE(TGUIControl().GetAlarmLimits(QStringLiteral("Hall.ini"), device), expected);
    const DeviceReading reading = UnitFile(QStringLiteral("Hall.ini")).readDevice(device);
    QCOMPARE(reading.alarmLimits(), expected);
    QCOMPARE(reading.deviceDatas(), TGUIControl().GetDeviceDatas(QStringLiteral("Hall.ini"), device));
}

void TestGUIControl::failsOnAlarmModesThatAreNoNumber_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("message");
    // AlarmModes is stricter than NumberOf: a value that is present must be a number. Empty text,
    // words and 3000000000, which is above the 2147483647 that qint32 can hold, are refused, and
    // the message quotes the value as it was read.
    QTest::newRow("empty") << QByteArray("AlarmModes=") << "'' is not a valid integer value";
    QTest::newRow("word") << QByteArray("AlarmModes=two") << "'two' is not a valid integer value";
    QTest::newRow("too large") << QByteArray("AlarmModes=3000000000") << "'3000000000' is not a valid integer value";
    QTest::newRow("non-ASCII") << QByteArray("AlarmModes=zw\xC3\xB6lf") << "'zwölf' is not a valid integer value";
}

void TestGUIControl::failsOnAlarmModesThatAreNoNumber()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, message);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Fan\r\n" + line + "\r\n");
    // The direct call converts the count at once and so fails as a whole.
    expectError<ConversionError>([] { TGUIControl().GetAlarmLimits(QStringLiteral("Hall.ini"), QStringLiteral("Fan")); }, message);
    // Read together, the record comes and the error waits for the alarm limits.
    const DeviceReading reading = UnitFile(QStringLiteral("Hall.ini")).readDevice(QStringLiteral("Fan"));
    // The device's own record must stay available when its count is unusable, so that a page can
    // still show the device. For that, readDevice itself must not throw; the conversion error
    // comes from alarmLimits.
    QCOMPARE(reading.deviceDatas().value(1), QStringLiteral("Fan"));
    expectError<ConversionError>([&] { reading.alarmLimits(); }, message);
}

void TestGUIControl::refusesHugeCounts()
{
    // Followed blindly, these counts would ask for billions of list entries.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // NumberOf is too large in one file and AlarmModes in the other, because the two are read by
    // different operations. The messages name the key and the file, so a user can find the line.
    sandbox.writeUnit(QStringLiteral("Hall.ini"), "[general]\r\nNumberOf=2000000000\r\n");
    sandbox.writeUnit(QStringLiteral("Shed.ini"),
                                     "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Fan\r\nAlarmModes=2147483647\r\n");
    TGUIControl control;
    expectError<CountTooLargeError>([&] { control.GetNumberOf(QStringLiteral("\\surveillanceunits\\Hall.ini")); },
                                    QStringLiteral("NumberOf of kelvora/surveillanceunits/Hall.ini is too large: 2000000000"));
    expectError<CountTooLargeError>([&] { control.GetDevices(QStringLiteral("Hall.ini")); },
                                    QStringLiteral("NumberOf of kelvora/surveillanceunits/Hall.ini is too large: 2000000000"));
    expectError<CountTooLargeError>([&] { UnitFile(QStringLiteral("Hall.ini")).deviceNames(); },
                                    QStringLiteral("NumberOf of kelvora/surveillanceunits/Hall.ini is too large: 2000000000"));
    expectError<CountTooLargeError>([&] { control.GetAlarmLimits(QStringLiteral("Shed.ini"), QStringLiteral("Fan")); },
                                    QStringLiteral("AlarmModes of kelvora/surveillanceunits/Shed.ini is too large: 2147483647"));
    // The window reads the priorities one by one up to their count.
    sandbox.write(QStringLiteral("kelvora/config/priority.ini"), "[general]\r\nNumberOf=1000000\r\n");
    // The limit is a million inclusive: 1000000 is returned and 1000001, a few lines below, is
    // refused.
    QCOMPARE(control.GetNumberOf(QStringLiteral("\\config\\priority.ini")), 1000000);
    sandbox.write(QStringLiteral("kelvora/config/priority.ini"), "[general]\r\nNumberOf=1000001\r\n");
    expectError<CountTooLargeError>([&] { control.GetNumberOf(QStringLiteral("\\config\\priority.ini")); },
                                    QStringLiteral("NumberOf of kelvora/config/priority.ini is too large: 1000001"));
    expectError<CountTooLargeError>([&] { UnitFile(QStringLiteral("Hall.ini")).readDevice(QStringLiteral("Fan")); },
                                    QStringLiteral("NumberOf of kelvora/surveillanceunits/Hall.ini is too large: 2000000000"));
    expectError<CountTooLargeError>([&] { UnitFile(QStringLiteral("Shed.ini")).readDevice(QStringLiteral("Fan")).alarmLimits(); },
                                    QStringLiteral("AlarmModes of kelvora/surveillanceunits/Shed.ini is too large: 2147483647"));
    sandbox.write(QStringLiteral("kelvora/config/priority.ini"), "[general]\r\nNumberOf=2147483647\r\n");
    sandbox.write(QStringLiteral("kelvora/config/alarmtarget.ini"), "[general]\r\nNumberOf=1000001\r\n");
    // Here the number is given by the caller, and the list would be made in one go. It must be
    // refused in the same words as a count read from the file.
    expectError<CountTooLargeError>([&] { AlarmUnitFiles().priorities(2147483647); },
                                    QStringLiteral("NumberOf of kelvora/config/priority.ini is too large: 2147483647"));
    expectError<CountTooLargeError>([&] { AlarmUnitFiles().alarmTargets(1000001); },
                                    QStringLiteral("NumberOf of kelvora/config/alarmtarget.ini is too large: 1000001"));
}

void TestGUIControl::savesDeviceSettings_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("expected");
    // Two devices share the name Pump, and [PumpLimits5] belongs to no counted record. Both are
    // there to show what a save leaves alone.
    const QByteArray unit = "[general]\r\nNumberOf=2\r\n\r\n"
                            "[device0]\r\nDeviceName=Pump\r\nAlarmModes=1\r\n\r\n"
                            "[device1]\r\nDeviceName=Pump\r\n\r\n"
                            "[PumpLimits0]\r\npriority=1\r\nStarttime=0:00\r\nEndtime=1:00\r\nMinlimit=0\r\nMaxlimit=9\r\n\r\n"
                            "[PumpLimits5]\r\npriority=7\r\n";
    // The last entry is the new AlarmModes and the ones before it are records of five: (11 - 1) /
    // 5 = 2. The count goes to [device1], the last Pump, while [device0] keeps its own.
    // [PumpLimits0] is changed in place with its keys spelt as before. [PumpLimits1] is new and
    // goes to the end of the file, with endtime, minlimit and maxlimit in small letters.
    QTest::newRow("11 entries: two records and AlarmModes in the last device")
        << "Pump" << QStringList{"2", "6:00", "7:00", "-1", "30", "3", "8:00", "9:00", "0", "20", "2"}
        << QByteArray("[general]\r\nNumberOf=2\r\n\r\n"
                      "[device0]\r\nDeviceName=Pump\r\nAlarmModes=1\r\n\r\n"
                      "[device1]\r\nDeviceName=Pump\r\nAlarmModes=2\r\n\r\n"
                      "[PumpLimits0]\r\npriority=2\r\nStarttime=6:00\r\nEndtime=7:00\r\nMinlimit=-1\r\nMaxlimit=30\r\n\r\n"
                      "[PumpLimits5]\r\npriority=7\r\n\r\n"
                      "[PumpLimits1]\r\npriority=3\r\nStarttime=8:00\r\nendtime=9:00\r\nminlimit=0\r\nmaxlimit=20\r\n");
    // (8 - 1) / 5 is 1 with a remainder, so one record is written and x and y are dropped. The
    // last entry is still AlarmModes, wherever the records end.
    QTest::newRow("8 entries: one record, two dropped")
        << "Pump" << QStringList{"2", "6:00", "7:00", "-1", "30", "x", "y", "1"}
        << QByteArray("[general]\r\nNumberOf=2\r\n\r\n"
                      "[device0]\r\nDeviceName=Pump\r\nAlarmModes=1\r\n\r\n"
                      "[device1]\r\nDeviceName=Pump\r\nAlarmModes=1\r\n\r\n"
                      "[PumpLimits0]\r\npriority=2\r\nStarttime=6:00\r\nEndtime=7:00\r\nMinlimit=-1\r\nMaxlimit=30\r\n\r\n"
                      "[PumpLimits5]\r\npriority=7\r\n");
    // (1 - 1) / 5 is 0, so no record is written. The existing limit sections stay, though the
    // count of 0 means they are no longer read.
    QTest::newRow("1 entry: AlarmModes only")
        << "Pump" << QStringList{"0"}
        << QByteArray(unit).replace("[device1]\r\nDeviceName=Pump\r\n", "[device1]\r\nDeviceName=Pump\r\nAlarmModes=0\r\n");
    // The records go under the name that was passed in, even if no device carries it. AlarmModes
    // has no section to go to and is left out.
    QTest::newRow("no such device: records only")
        << "Fan" << QStringList{"1", "a", "b", "c", "d", "1"}
        << unit + "\r\n[FanLimits0]\r\npriority=1\r\nStarttime=a\r\nendtime=b\r\nminlimit=c\r\nmaxlimit=d\r\n";
}

void TestGUIControl::savesDeviceSettings()
{
    QFETCH(QString, device);
    QFETCH(QStringList, values);
    QFETCH(QByteArray, expected);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // The stored spelling differs from Hall.ini, which the save makes from the unit's name. The
    // content is the same as the one the expected files are derived from in the table; the two
    // have to be changed together.
    sandbox.writeUnit(QStringLiteral("hall.INI"),
                                     "[general]\r\nNumberOf=2\r\n\r\n"
                      "[device0]\r\nDeviceName=Pump\r\nAlarmModes=1\r\n\r\n"
                      "[device1]\r\nDeviceName=Pump\r\n\r\n"
                      "[PumpLimits0]\r\npriority=1\r\nStarttime=0:00\r\nEndtime=1:00\r\nMinlimit=0\r\nMaxlimit=9\r\n\r\n"
                      "[PumpLimits5]\r\npriority=7\r\n");
    TGUIControl control;
    control.SaveDeviceSettings(QStringLiteral("Hall"), device, values);
    QCOMPARE(sandbox.readUnit(QStringLiteral("hall.INI")), expected);
    // One entry means that the save went into the existing file and left neither a Hall.ini nor a
    // temporary file beside it.
    QCOMPARE(sandbox.unitDirectory(), QStringList{"hall.INI"});
    // The records read back as written.
    const qsizetype records = (values.size() - 1) / 5;
    // Only rows with a counted device can be read back: for Fan no count was stored. What comes
    // back is the whole records without the dropped entries and without AlarmModes.
    if (device == u"Pump" && records > 0)
        QCOMPARE(control.GetAlarmLimits(QStringLiteral("Hall.ini"), device), values.mid(0, 5 * records));
}

void TestGUIControl::refusesDeviceSettings_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("message");
    // The last entry is looked up first, and in an empty list that is index 0 - 1 = -1. The next
    // row gives the same message for a missing file, so the list is examined before the file is
    // looked for.
    QTest::newRow("empty list") << "Hall" << QStringList() << "List index out of bounds (-1)";
    QTest::newRow("empty list, absent file") << "Shed" << QStringList() << "List index out of bounds (-1)";
    QTest::newRow("absent file") << "Shed" << QStringList{"1"} << "File Not Found";
    // The test puts a file at exactly the place that this name would lead to, so the row fails if
    // the name is simply joined to the directory.
    QTest::newRow("path in unit name") << "../config/x" << QStringList{"1"} << "File Not Found";
}

void TestGUIControl::refusesDeviceSettings()
{
    QFETCH(QString, unit);
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kHall);
    sandbox.write(QStringLiteral("kelvora/config/x.ini"), "[general]\r\n");
    // expectError would need one exception type, but the rows end in different ones, for a list
    // index and for a missing file. Their common base StoreError is caught instead and its message
    // compared.
    try {
        TGUIControl().SaveDeviceSettings(unit, QStringLiteral("Pump"), values);
        QFAIL("no error");
    } catch (const StoreError &error) {
        QCOMPARE(error.message(), message);
    }
    // None of the refusals may touch a file: neither the unit, nor the file that the path pointed
    // at, nor the directory's list of entries.
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), kHall);
    QCOMPARE(sandbox.read(QStringLiteral("kelvora/config/x.ini")), QByteArray("[general]\r\n"));
    QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});
}

void TestGUIControl::savesCaptionInterval_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("expected");
    // The interval goes to [DEVICE2], the last Pump, which has no such key yet. It is added behind
    // the section's last entry, before the empty line. The first Pump keeps its 60.
    QTest::newRow("last device of the name")
        << "Pump"
        << QByteArray(kHall).replace("AlarmModes=1\r\n\r\n[PumpLimits0]", "AlarmModes=1\r\nCaptionInterval=120\r\n\r\n[PumpLimits0]");
    QTest::newRow("replaces the value") << "Door" << QByteArray(kHall).replace("CaptionInterval=5", "CaptionInterval=120");
    // An unknown device is no error for this save; the file just stays as it is.
    QTest::newRow("no such device") << "Fan" << kHall;
}

void TestGUIControl::savesCaptionInterval()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, expected);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kHall);
    TGUIControl().SaveCaptionInterval(QStringLiteral("Hall"), device, QStringLiteral("120"));
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), expected);
}

void TestGUIControl::savesSettingsAndIntervalAsTheTwoSaves_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("interval");
    // Eleven entries, two records of five and the count 2, so the row that uses them for Pump
    // changes one limit section and adds another.
    const QStringList twoRecords = {"1", "7:00", "19:00", "-3", "35", "2", "8:00", "9:00", "0", "9", "2"};
    // Windows-1252: "\xE9" alone is no UTF-8, so the file reads as legacy text;
    // the settings below replace the "\xE9" of the alarm limit record.
    const QByteArray legacy = "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Fan\r\nCaptionInterval=60\r\n"
                              "[FanLimits0]\r\npriority=caf\xE9\r\n";
    // One more legacy byte, in a line that no save touches. It keeps the file reading as
    // Windows-1252 after the settings have replaced the other one.
    const QByteArray legacyStaying = QByteArray(legacy).replace("CaptionInterval", "Note=\xE9\r\nCaptionInterval");
    QTest::newRow("settings and interval") << kHall << false << "Pump" << twoRecords << "90";
    // The first of the two saves is refused already, so the second is never made, and the error to
    // expect is the one about the limit.
    QTest::newRow("line break in a limit") << kHall << false << "Pump" << QStringList{"1", "7:00", "19\n00", "-3", "35", "1"} << "90";
    QTest::newRow("interval unchanged") << kHall << false << "Door" << QStringList{"0"} << "5";
    QTest::newRow("no such device") << kHall << false << "Fan" << twoRecords << "90";
    QTest::newRow("no devices") << QByteArray("[general]\r\n") << false << "Pump" << twoRecords << "90";
    // Here the first of the two saves succeeds and the second is refused. The two ways then differ
    // in what they leave: the pair has written the settings, the combined save must have written
    // nothing.
    QTest::newRow("interval with a line break") << kHall << false << "Pump" << twoRecords << "9\n0";
    QTest::newRow("no values") << kHall << false << "Pump" << QStringList() << "90";
    QTest::newRow("read-only file") << kHall << true << "Pump" << twoRecords << "90";
    QTest::newRow("legacy file, interval in its characters")
        << legacyStaying << false << "Fan" << QStringList{"1", "a", "b", "c", "d", "1"} << "\u00e9t\u00e9";
    // This Chinese character does not exist in Windows-1252, so the interval cannot be stored
    // while the file keeps that character set.
    QTest::newRow("legacy file, interval beyond its characters")
        << legacyStaying << false << "Fan" << QStringList{"1", "a", "b", "c", "d", "1"} << "\u4e2d";
    // The settings replace the only legacy byte: the file reads as UTF-8 after them.
    QTest::newRow("legacy file turning UTF-8")
        << legacy << false << "Fan" << QStringList{"plain", "a", "b", "c", "d", "1"} << "\u00e9t\u00e9";
    // With a plain number for the interval the character set makes no difference to that value, so
    // this row separates the change of the settings from the encoding of the interval.
    QTest::newRow("legacy file turning UTF-8, plain interval")
        << legacy << false << "Fan" << QStringList{"plain", "a", "b", "c", "d", "1"} << "90";
    // Only the interval's legacy byte keeps the other bytes from reading as UTF-8.
    QTest::newRow("legacy file the interval would turn UTF-8")
        << QByteArray("[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Fan\r\nCaptionInterval=\xE9\r\nNote=\xC3\xA9\r\n")
        << false << "Fan" << QStringList{"1", "a", "b", "c", "d", "1"} << "60";
}

void TestGUIControl::savesSettingsAndIntervalAsTheTwoSaves()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readOnly);
    QFETCH(QString, device);
    QFETCH(QStringList, values);
    QFETCH(QString, interval);
    // What the file holds and which error comes, from the two saves one after
    // the other (an error ends the handler that makes them) and from the one.
    const auto save = [&](const std::function<void(const TGUIControl &)> &operation) {
        // Each way starts from its own copy of the file, so the second does not see what the first
        // one wrote.
        ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
        sandbox.writeUnit(QStringLiteral("Hall.ini"), content);
        const QString path = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
        // The normal permissions are kept in order to take away the owner's right to write and to
        // give it back afterwards.
        const QFileDevice::Permissions writable = QFile::permissions(path);
        QFile::setPermissions(path, readOnly ? writable & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser) : writable);
        QString error;
        try {
            operation(TGUIControl());
        } catch (const StoreError &failure) {
            error = QString::fromUtf8(failure.what());
        }
        // Given back before the file is read and the sandbox is taken down, whether the operation
        // failed or not. The file at this path may by now be a new one that the save put in place.
        QFile::setPermissions(path, writable);
        return std::make_pair(sandbox.readUnit(QStringLiteral("Hall.ini")), error);
    };
    // An error in the first call leaves the lambda, so the interval is not attempted, as in a
    // handler that makes both calls in turn.
    const auto twoSaves = save([&](const TGUIControl &control) {
        control.SaveDeviceSettings(QStringLiteral("Hall"), device, values);
        control.SaveCaptionInterval(QStringLiteral("Hall"), device, interval);
    });
    const auto oneSave = save([&](const TGUIControl &) {
        UnitFile::ofUnit(QStringLiteral("Hall")).saveDeviceSettingsAndInterval(device, values, interval);
    });
    // The errors are compared before the contents, because the expected content depends on them:
    // where an error came, the original file is expected, otherwise what the two saves left.
    QCOMPARE(oneSave.second, twoSaves.second);
    // Refused, the one save writes nothing, not even the settings that the
    // first of the two saves wrote before the second refused.
    QCOMPARE(oneSave.first, oneSave.second.isEmpty() ? twoSaves.first : content);
}

void TestGUIControl::judgesTheCombinedSaveByTheFileItLeaves()
{
    // Windows-1252 for its last byte alone: the settings replace that byte and
    // would leave "\xCB\x9C" to read as UTF-8, but the interval replaces it too.
    const QByteArray legacy = "[general]\nNumberOf=3\n[device0]\rDeviceName=H\rCaptionInterval=\xCB\x9Ct\nAlarmModes=\xF5";
    // One record and the count 1. The count replaces the byte \xF5, which is not valid in UTF-8
    // and is what makes the file read as Windows-1252.
    const QStringList values = {"1", "8:00", "17:30", "-5", "40", "1"};
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), legacy);
    TGUIControl control;
    // With \xF5 gone, the bytes \xCB\x9C of the interval would form one UTF-8 character where two
    // legacy characters stood before. Saved alone, the settings are refused for that.
    expectError<WriteError>([&] { control.SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("H"), values); },
                            QStringLiteral("Unable to write to kelvora/surveillanceunits/Hall.ini: the change would "
                                           "alter how the file's other characters read"));
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), legacy);
    // The combined save replaces the interval as well, so only ASCII is left, and that reads the
    // same in both character sets. It has to judge the finished file; a check after the settings
    // alone would refuse it.
    UnitFile::ofUnit(QStringLiteral("Hall")).saveDeviceSettingsAndInterval(QStringLiteral("H"), values, QStringLiteral("42"));
    // The mixture of CR and LF between the old lines stays. The last line had no line end, so it
    // gets CR LF before the empty line and the new section, whose lines all end in CR LF.
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")),
             QByteArray("[general]\nNumberOf=3\n[device0]\rDeviceName=H\rCaptionInterval=42\nAlarmModes=1\r\n\r\n"
                        "[HLimits0]\r\npriority=1\r\nStarttime=8:00\r\nendtime=17:30\r\nminlimit=-5\r\nmaxlimit=40\r\n"));
}

void TestGUIControl::savesShownDevice_data()
{
    QTest::addColumn<QByteArray>("changed"); // the file as another program leaves it after Door was shown
    QTest::addColumn<bool>("conflict");
    // A new copy for each row, because replace changes the array it is called on.
    const auto hall = [] { return QByteArray(kHall); };
    QTest::newRow("nothing changed") << hall() << false;
    QTest::newRow("a key the page does not show")
        << hall().replace("CaptionInterval=5\r\n", "CaptionInterval=5\r\nLocation=hall\r\n") << false;
    // AlarmModes=1 occurs only in the last Pump, so Door and everything shown of it stay the same.
    QTest::newRow("another device") << hall().replace("AlarmModes=1", "AlarmModes=0") << false;
    QTest::newRow("a comment") << hall().replace("; Hall, ground floor", "; Hall") << false;
    // From here on the changes touch what the page showed of Door, and each must lead to a
    // conflict.
    QTest::newRow("its interval") << hall().replace("CaptionInterval=5", "CaptionInterval=6") << true;
    QTest::newRow("its type") << hall().replace("Type=Camera", "Type=Moisture") << true;
    // The names of the two sections are exchanged by way of a third one. Door keeps all its
    // values, but now stands in [device0], and a save into the remembered [device1] would hit a
    // Pump.
    QTest::newRow("moved to another section")
        << hall().replace("[device0]", "[swap]").replace("[device1]", "[device0]").replace("[swap]", "[device1]") << true;
    // Door has no AlarmModes, so this record is not read as one of its limits. It still counts as
    // a change, since a row added on the page would be written into this very section.
    QTest::newRow("its limit record past its count")
        << hall().replace("[device3]", "[DoorLimits0]\r\npriority=4\r\n[device3]") << true;
}

void TestGUIControl::savesShownDevice()
{
    QFETCH(QByteArray, changed);
    QFETCH(bool, conflict);
    const QString door = QStringLiteral("Door");
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kHall);
    TGUIControl control;
    const ShownDevice shown = shownOnPage(QStringLiteral("Hall.ini"), door);
    // The shown device remembers its section, which is how a later move can be noticed.
    QCOMPARE(shown.section, QStringLiteral("device1"));
    sandbox.writeUnit(QStringLiteral("Hall.ini"), changed);
    // One limit record and the count 1. Door had neither, so a save that goes through has to
    // change the file.
    const QStringList values = {"1", "2", "3", "4", "5", "1"};
    // The reading dates from before the other program's change, and the save has to compare it
    // with the file as it is now.
    const auto result = saveShownDevice(shown, values, QStringLiteral("7"), ConflictCheck::Check);
    QCOMPARE(result == SaveResult::Conflict, conflict);
    if (conflict) {
        QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), changed);
        return;
    }
    // Where nothing that the page shows changed, the save is the single save.
    const QByteArray saved = sandbox.readUnit(QStringLiteral("Hall.ini"));
    // The file is set back to the other program's version and saved through the operation that
    // knows nothing of a page. Equal bytes show that the shown save keeps the other program's
    // change and adds just its own.
    sandbox.writeUnit(QStringLiteral("Hall.ini"), changed);
    UnitFile::ofUnit(QStringLiteral("Hall")).saveDeviceSettingsAndInterval(door, values, QStringLiteral("7"));
    QCOMPARE(saved, sandbox.readUnit(QStringLiteral("Hall.ini")));
    // Guards against both ways agreeing because neither wrote anything.
    QVERIFY(saved != changed);
}

void TestGUIControl::refusedShownSaveWritesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("reason");
    // Windows-1252: "\xFC" alone is no UTF-8.
    const QByteArray legacy = "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Pump\r\nNote=K\xFChlraum\r\n"
                              "CaptionInterval=60\r\nAlarmModes=1\r\n"
                              "[PumpLimits0]\r\npriority=1\r\nStarttime=0:00\r\nEndtime=1:00\r\nMinlimit=5\r\nMaxlimit=9\r\n";
    // Differs from the file in the lower limit alone, 12 instead of 5. In the rows where the
    // interval is refused, this valid edit must not reach the file either.
    const QStringList minlimitEdited = {"1", "0:00", "1:00", "12", "9", "1"};
    // A line break would end the value early and turn the rest into a line of its own, so it is
    // refused and not written.
    QTest::newRow("line break in the interval")
        << legacy << minlimitEdited << "6\n0" << "a value cannot hold a line break";
    // The character is not part of Windows-1252, and the legacy byte in the note keeps the file in
    // that character set. The message quotes the whole value.
    QTest::newRow("interval beyond the file's characters")
        << legacy << minlimitEdited << "60 \u79d2" << "the file's character set cannot hold \"60 \u79d2\"";
    QTest::newRow("line break in a limit")
        << legacy << QStringList{"1", "0:00", "1:\n00", "12", "9", "1"} << "90" << "a value cannot hold a line break";
    // The interval holds the only legacy byte: without it the file would read
    // as UTF-8, and its "\xC3\xA9" otherwise.
    QTest::newRow("file left to read otherwise")
        << QByteArray(legacy).replace("K\xFChlraum", "\xC3\xA9").replace("CaptionInterval=60", "CaptionInterval=\xE9")
        << minlimitEdited << "90" << "the change would alter how the file's other characters read";
}

void TestGUIControl::refusedShownSaveWritesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, values);
    QFETCH(QString, interval);
    QFETCH(QString, reason);
    const ShownUnitDevice unit(content, QStringLiteral("Pump"));
    const FileIdentity identity = unit.identity();
    // Two empty identities would be equal as well, so the comparison further down means something
    // only if the first one was really read.
    QVERIFY(identity != FileIdentity());
    expectError<WriteError>([&] { unit.save(values, interval); },
                            QStringLiteral("Unable to write to kelvora/surveillanceunits/Hall.ini: ") + reason);
    QCOMPARE(unit.bytes(), content);
    // Equal bytes alone could also come from writing the old content again. The same identity
    // shows that the file was not replaced.
    QVERIFY(unit.identity() == identity);

    // The file is still as the page showed it: a save of sound values is no
    // conflict.
    QCOMPARE(unit.save({"1", "0:00", "1:00", "12", "9", "1"}, unit.shown.record.value(3)), SaveResult::Saved);
    // The only line that differs is the edited limit.
    QCOMPARE(unit.bytes(), QByteArray(content).replace("Minlimit=5", "Minlimit=12"));
}

void TestGUIControl::refusesDevicesSharingLimitSections_data()
{
    QTest::addColumn<QByteArray>("first"); // the DeviceName values of [device0] and [device1] as the file holds them
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QString>("device"); // the device the page shows
    QTest::addColumn<QString>("reason"); // empty: saved
    // Limit sections are named after the device, and section names match in any letter case. Two
    // devices whose names differ only in that would read and write the same records, so saving one
    // would change the other.
    const QString sharing = QStringLiteral("the sections [device0], [device1] carry device names that share its alarm "
                                           "limit sections; give each device a name of its own");
    // Quotes are stripped when reading, so these are equal names and not merely similar ones, and
    // the message says so.
    QTest::newRow("same name, quoted") << QByteArray("Pump") << QByteArray("\"Pump\"") << "Pump"
                                       << "the sections [device0], [device1] all carry that device name; give each "
                                          "device a name of its own";
    QTest::newRow("letter case") << QByteArray("Pump") << QByteArray("PUMP") << "PUMP" << sharing;
    QTest::newRow("letter case, the other device") << QByteArray("Pump") << QByteArray("pUmP") << "Pump" << sharing;
    // The blank in front would stand at the beginning of the section name, where it does not tell
    // the two apart. A blank behind the name is different; see the row "blank after, quoted".
    QTest::newRow("blank before, quoted") << QByteArray("Pump") << QByteArray("\" Pump\"") << " Pump" << sharing;
    QTest::newRow("tab before, quoted, letter case")
        << QByteArray("'\tpump'") << QByteArray("Pump") << "Pump" << sharing;
    // Letter case has to be compared for all letters, not just for ASCII: \xC3\xBC and \xC3\x9C
    // are the small and the capital form of one letter in UTF-8.
    QTest::newRow("non-ASCII letter case")
        << QByteArray("K\xC3\xBChlraum") << QByteArray("K\xC3\x9CHLRAUM") << QString::fromUtf8("K\xC3\x9CHLRAUM")
        << sharing;
    // The same two letters as single Windows-1252 bytes. The names can be compared only after
    // decoding, since the bytes depend on the file's character set.
    QTest::newRow("legacy non-ASCII letter case")
        << QByteArray("K\xFChlraum") << QByteArray("K\xDCHLRAUM") << QString::fromUtf8("K\xC3\xBChlraum") << sharing;
    // Read, both are cut to their first 2047 characters.
    QTest::newRow("long names differing in letter case")
        << QByteArray(2047, 'p') + "ump" << QByteArray(2047, 'P') + "UMP!" << QString(2047, u'p') << sharing;
    // With the blank at the end the section name becomes [Pump Limits0], with the blank inside,
    // which is a different section from [PumpLimits0]. The save is allowed.
    QTest::newRow("blank after, quoted") << QByteArray("Pump") << QByteArray("\"Pump \"") << "Pump" << QString();
    QTest::newRow("another name") << QByteArray("Pump") << QByteArray("Pump1") << "Pump" << QString();
}

void TestGUIControl::refusesDevicesSharingLimitSections()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QString, device);
    QFETCH(QString, reason);
    // There is a single limit section, [PumpLimits0]. In the rows whose names lead to it, both
    // devices count one record and so show the same one.
    const QByteArray content = "[general]\r\nNumberOf=2\r\n"
                               "[device0]\r\nDeviceName=" + first + "\r\nCaptionInterval=10\r\nAlarmModes=1\r\n"
                               "[device1]\r\nDeviceName=" + second + "\r\nCaptionInterval=20\r\nAlarmModes=1\r\n"
                               "[PumpLimits0]\r\npriority=1\r\nStarttime=0:00\r\nEndtime=1:00\r\nMinlimit=5\r\nMaxlimit=9\r\n";
    const ShownUnitDevice unit(content, device);
    const QStringList names = UnitFile(QStringLiteral("Hall.ini")).deviceNames();
    // The name of the device that is not shown. Where both names are equal, this gives the same
    // name again, and the save is refused anyway.
    const QString other = names.value(0) == device ? names.value(1) : names.value(0);
    // Read before the save, to be compared afterwards: this is the damage that the refusal is
    // meant to prevent.
    const QStringList otherLimits = unit.control.GetAlarmLimits(QStringLiteral("Hall.ini"), other);
    const auto save = [&] { unit.save({"1", "0:00", "1:00", "12", "9", "1"}, QStringLiteral("90")); };
    if (reason.isEmpty()) {
        save();
        QVERIFY(unit.bytes() != content);
        // In the rows that are saved, the other device must still have the limits it had before.
        QCOMPARE(unit.control.GetAlarmLimits(QStringLiteral("Hall.ini"), other), otherLimits);
        return;
    }
    // Both texts are put in by one call of arg, so a percent sign in a device name would not be
    // taken for a place to fill.
    expectError<WriteError>(save, QStringLiteral("Unable to save \"%1\" to kelvora/surveillanceunits/Hall.ini: %2")
                                      .arg(device, reason));
    QCOMPARE(unit.bytes(), content);
}

void TestGUIControl::savesOnlyWhatThePageChanged_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QByteArray>("expected");
    // The page holds the first 2047 nines of the 2500 in the file. If this were written back, 453
    // characters would be lost.
    const QString shownLong(ProfileFile::kMaxValueLength, u'9');
    // The blanks around 6:00 stood inside quotes in the file and so belong to the value, while
    // those around 18:00 did not.
    const QStringList first = {"1", " 6:00 ", "18:00", "5", shownLong};
    const QStringList second = {"2", "18:00", " 6:00 ", "0", "30"};
    const QByteArray content = kOddValues;
    // Five values for each of the two rows and the count give eleven entries. The count 2 equals
    // the 02 in the file as a number, so even that line keeps its text.
    QTest::newRow("nothing edited") << first + second + QStringList{"2"} << "60" << content;
    // Only the line of the edited limit changes; the quoted times and the long value beside it
    // keep their bytes.
    QTest::newRow("one limit edited") << QStringList{"1", " 6:00 ", "18:00", "12", shownLong} + second + QStringList{"2"}
                                      << "60" << QByteArray(content).replace("Minlimit=5", "Minlimit=12");
    // A value that was edited is written plainly, so the quotes around the old one go with it.
    QTest::newRow("interval edited") << first + second + QStringList{"2"} << "90"
                                     << QByteArray(content).replace("CaptionInterval='60'", "CaptionInterval=90");
    // Leaving out the last row lowers the count and nothing more. [PumpLimits1] stays in the file
    // as a record that is no longer read.
    QTest::newRow("last row left out") << first + QStringList{"1"} << "60"
                                       << QByteArray(content).replace("AlarmModes=02", "AlarmModes=1");
    // The second row moves up: where its values equal the first's, the lines stay.
    QTest::newRow("first row left out")
        << QStringList{"2", "18:00", " 6:00 ", "5", "30", "1"} << "60"
        << QByteArray(content)
               .replace("AlarmModes=02", "AlarmModes=1")
               .replace("priority=1\r\nStarttime=\" 6:00 \"\r\nEndtime = 18:00 \r\nMinlimit=5\r\nMaxlimit=" + kLongValue,
                        "priority=2\r\nStarttime=18:00\r\nEndtime =  6:00  \r\nMinlimit=5\r\nMaxlimit=30");
    // Sixteen entries: (16 - 1) / 5 = 3 records and the count 3. The two old records are unchanged
    // and stay as they are, and the third gets a new section at the end of the file.
    QTest::newRow("row added")
        << first + second + QStringList{"3", "0:00", "1:00", "2", "3", "3"} << "60"
        << QByteArray(content).replace("AlarmModes=02", "AlarmModes=3")
               + "\r\n[PumpLimits2]\r\npriority=3\r\nStarttime=0:00\r\nendtime=1:00\r\nminlimit=2\r\nmaxlimit=3\r\n";
}

void TestGUIControl::savesOnlyWhatThePageChanged()
{
    QFETCH(QStringList, values);
    QFETCH(QString, interval);
    QFETCH(QByteArray, expected);
    const ShownUnitDevice unit(kOddValues, QStringLiteral("Pump"));
    const FileIdentity identity = unit.identity();
    QVERIFY(identity != FileIdentity());
    // Also when nothing was edited the result is Saved. That the file was not written then shows
    // only in its identity.
    QCOMPARE(unit.save(values, interval), SaveResult::Saved);
    QCOMPARE(unit.bytes(), expected);
    if (expected == kOddValues)
        QVERIFY(unit.identity() == identity); // nothing to write, so not even the same bytes are
}

void TestGUIControl::matchesPathsInAnyCase()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // The directories themselves are made again in other spellings, so that every part of the path
    // has to be found regardless of letter case and not just the file name.
    QVERIFY(QDir(QStringLiteral("kelvora")).removeRecursively());
    QVERIFY(QDir().mkpath(QStringLiteral("Kelvora/SurveillanceUnits")));
    QVERIFY(QDir().mkpath(QStringLiteral("Kelvora/CONFIG")));
    sandbox.write(QStringLiteral("Kelvora/SurveillanceUnits/HALL.INI"), kHall);
    // Three names that differ only in letter case, each with its own count, so the number returned
    // tells which file was read. They can stand side by side only on a file system that tells
    // letter case apart.
    sandbox.write(QStringLiteral("Kelvora/SurveillanceUnits/Shed.ini"), "[general]\r\nNumberOf=7\r\n");
    sandbox.write(QStringLiteral("Kelvora/SurveillanceUnits/shed.ini"), "[general]\r\nNumberOf=8\r\n");
    sandbox.write(QStringLiteral("Kelvora/SurveillanceUnits/SHED.ini"), "[general]\r\nNumberOf=9\r\n");
    sandbox.write(QStringLiteral("Kelvora/CONFIG/PRIORITY.ini"), "[general]\r\nNumberOf=3\r\n");
    TGUIControl control;
    // Names that are equal apart from letter case still come in a fixed order, capitals first.
    QCOMPARE(control.GetSurveillanceUnitFiles(), (QStringList{"HALL.INI", "SHED.ini", "Shed.ini", "shed.ini"}));
    // Three devices with four entries each.
    QCOMPARE(control.GetDevices(QStringLiteral("hall.ini")).size(), 12);
    QCOMPARE(control.GetNumberOf(QStringLiteral("\\config\\priority.ini")), 3);
    // An exact match wins; without one, several matches are refused.
    QCOMPARE(control.GetNumberOf(QStringLiteral("\\surveillanceunits\\shed.ini")), 8);
    // The name asked for matches none of the three exactly. The message gives the directories in
    // their real spelling, the file name as it was asked for, and then every candidate.
    expectError<AmbiguousNameError>(
        [&] { control.GetNumberOf(QStringLiteral("\\surveillanceunits\\sHeD.ini")); },
        QStringLiteral("Kelvora/SurveillanceUnits/sHeD.ini is ambiguous: Kelvora/SurveillanceUnits/SHED.ini, "
                       "Kelvora/SurveillanceUnits/Shed.ini, Kelvora/SurveillanceUnits/shed.ini differ only in letter case"));
    // The unit's name is given in small letters and its file is in capitals, extension included.
    // The value is then read back through a third spelling.
    control.SaveDeviceSettings(QStringLiteral("hall"), QStringLiteral("Door"), {"4"});
    QCOMPARE(control.GetDeviceDatas(QStringLiteral("Hall.ini"), QStringLiteral("Door")).last(), QStringLiteral("4"));
    // Four unit files plus the entries for the directory itself and its parent make six, so the
    // save has added no file.
    QCOMPARE(QDir(QStringLiteral("Kelvora/SurveillanceUnits")).count(), 6u);
}

void TestGUIControl::refusesNamesThatSeveralFilesMatch_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("message");
    const QStringList units = {"surveillanceunits/Hall.ini", "surveillanceunits/hall.INI"};
    const QString unitMessage = "kelvora/surveillanceunits/%1 is ambiguous: kelvora/surveillanceunits/Hall.ini, "
                                "kelvora/surveillanceunits/hall.INI differ only in letter case";
    // Neither file is spelt HALL.ini, so no exact match can settle the question. In the row after
    // it, the name made from the unit hall is hall.ini, which is not exact either.
    QTest::newRow("unit read") << units << "devices" << unitMessage.arg("HALL.ini");
    QTest::newRow("unit save") << units << "save settings" << unitMessage.arg("hall.ini");
    // For the alarm targets an exact match is not enough. The operations ask for the file in
    // different spellings, and if each took its exact match, the count, the records and the saves
    // could work on different files.
    const QStringList targets = {"config/alarmtarget.ini", "config/AlarmTarget.Ini"};
    const QString targetMessage = "kelvora/config/%1 is ambiguous: kelvora/config/AlarmTarget.Ini, "
                                  "kelvora/config/alarmtarget.ini differ only in letter case";
    // Each of the three spellings matches one of the files exactly, yet they
    // must all name the same file.
    QTest::newRow("target count") << targets << "count" << targetMessage.arg("AlarmTarget.ini");
    // The spelling asked for here is exactly that of one of the two files, and the read is refused
    // all the same. In matchesPathsInAnyCase an exact match of a unit file is accepted.
    QTest::newRow("target record") << targets << "record" << targetMessage.arg("alarmtarget.ini");
    QTest::newRow("target records") << targets << "records" << targetMessage.arg("alarmtarget.ini");
    QTest::newRow("target save") << targets << "save target" << targetMessage.arg("AlarmTarget.Ini");
    QTest::newRow("target rows save") << targets << "save targets" << targetMessage.arg("AlarmTarget.Ini");
}

void TestGUIControl::refusesNamesThatSeveralFilesMatch()
{
    QFETCH(QStringList, files);
    QFETCH(QString, operation);
    QFETCH(QString, message);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // The files differ in the target value, 0 in the first and 1 in the second, so a write into
    // either of them, or a mix-up of the two, is seen in the comparison at the end.
    for (int i = 0; i < files.size(); ++i)
        sandbox.write(QStringLiteral("kelvora/") + files[i], kHall + "[Target1]\r\nTarget=" + QByteArray::number(i) + "\r\n");
    // The table names the operation, and this map turns the name into the call. A row with a name
    // that is missing here ends in the exception of at.
    const std::map<QString, std::function<void()>> operations = {
        {"devices", [] { TGUIControl().GetDevices(QStringLiteral("HALL.ini")); }},
        {"save settings", [] { TGUIControl().SaveDeviceSettings(QStringLiteral("hall"), QStringLiteral("Pump"), {"0"}); }},
        {"count", [] { TGUIControl().GetNumberOf(QStringLiteral("\\config\\AlarmTarget.ini")); }},
        {"record", [] { TGUIControl().GetAlarmTarget(0); }},
        {"records", [] { AlarmUnitFiles().alarmTargets(1); }},
        {"save target", [] { TGUIControl().SaveAlarmTarget({"7", "a", "b", "c"}, QStringLiteral("1"), 1); }},
        {"save targets", [] { AlarmUnitFiles().saveAlarmTargets({{"7", "a", "b", "c"}}); }},
    };
    expectError<AmbiguousNameError>(operations.at(operation), message);
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(sandbox.read(QStringLiteral("kelvora/") + files[i]), kHall + "[Target1]\r\nTarget=" + QByteArray::number(i) + "\r\n");
    // The two files plus the directory's entries for itself and its parent. The directory is taken
    // from the first part of the file's path, surveillanceunits or config.
    QCOMPARE(QDir(sandbox.path(QStringLiteral("kelvora/") + files[0].section(u'/', 0, 0))).count(), 2u + files.size());
}

#ifdef Q_OS_UNIX
void TestGUIControl::readsAndSavesUnitsWhoseNamesAreNotUtf8()
{
    // The guard further down is made after the sandbox and therefore runs before the sandbox is
    // taken down, while the relative paths still lead to the two files.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // "Zürich" and "Gäste" as Latin-1 bytes, as a Windows machine names them.
    const QByteArray zurich = "kelvora/surveillanceunits/Z\xfcrich.ini";
    const QByteArray guests = "kelvora/surveillanceunits/G\xe4ste.ini";
    // Qt cannot remove them with the sandbox: they go by their bytes.
    const auto removeRawNames = qScopeGuard([&] {
        ::unlink(zurich.constData());
        ::unlink(guests.constData());
    });
    // The files are made with system calls, because their names are to arrive on disk byte for
    // byte. O_EXCL makes the call fail if a name is already there, so no old file is used by
    // mistake.
    for (const QByteArray &raw : {zurich, guests}) {
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, kHall.constData(), size_t(kHall.size())), ssize_t(kHall.size()));
        ::close(fd);
    }
    sandbox.writeUnit(QStringLiteral("Zoo.ini"), "[general]\r\n");
    TGUIControl control;
    // The names in this list must carry enough to find the files again by their raw bytes, since
    // they are handed back to the store below.
    const QStringList units = control.GetSurveillanceUnitFiles();
    QCOMPARE(units.size(), 3);
    QStringList shown;
    for (const QString &unit : units)
        shown << UnitFile::shownUnitName(unit);
    // For display the single bytes are read as Latin-1 letters and the extension is left off. The
    // order fixes that units[2] is the file whose name starts with Z and has the raw byte, which
    // the rest of the test uses.
    QCOMPARE(shown, (QStringList{QString::fromUtf8("G\xc3\xa4ste"), "Zoo", QString::fromUtf8("Z\xc3\xbcrich")}));
    QCOMPARE(UnitFile(units[2]).deviceNames(), (QStringList{"Pump", "Door", "Pump"}));
    // The name goes through CutFileExtension and gets its extension back in the save. The raw byte
    // has to survive both steps, or the save would not find the file.
    control.SaveDeviceSettings(control.CutFileExtension(units[2]), QStringLiteral("Door"), {"4"});
    QCOMPARE(control.GetDeviceDatas(units[2], QStringLiteral("Door")).last(), QStringLiteral("4"));
    // Read by its exact bytes: Qt's file names cannot reach it.
    const int fd = ::open(zurich.constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    // The buffer has 64 bytes to spare, while the save should add 14, the line AlarmModes=4 with
    // its line end. Anything longer would still differ from the expected bytes. The array is then
    // cut to the number of bytes read.
    QByteArray bytes(int(kHall.size()) + 64, '\0');
    bytes.truncate(qsizetype(::read(fd, bytes.data(), size_t(bytes.size()))));
    ::close(fd);
    QByteArray expected = kHall;
    // Door had no AlarmModes, so the key is added behind the last entry of its section.
    expected.replace("CaptionInterval=5\r\n", "CaptionInterval=5\r\nAlarmModes=4\r\n");
    QCOMPARE(bytes, expected);
    // No file of another spelling was made beside it.
    QCOMPARE(control.GetSurveillanceUnitFiles().size(), 3);
}
#endif

void TestGUIControl::keepsNamesInsideUnitDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "..";
    QTest::newRow("self") << ".";
    // This file exists, as the test writes it. The name must be refused for the separator in it
    // and not because nothing is found.
    QTest::newRow("slash") << "../config/priority.ini";
    // Where a backslash is an ordinary character in file names, the test makes a file of exactly
    // this name inside the unit directory. It is refused there too, so a name means the same on
    // every platform.
    QTest::newRow("backslash") << "..\\config\\priority.ini";
    QTest::newRow("absolute") << "/etc/hostname";
    QTest::newRow("empty") << "";
}

void TestGUIControl::keepsNamesInsideUnitDirectory()
{
    QFETCH(QString, name);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.write(QStringLiteral("kelvora/config/priority.ini"), "[general]\r\nNumberOf=1\r\n");
    sandbox.write(QStringLiteral("kelvora/surveillanceunits/..\\config\\priority.ini"), "[general]\r\nNumberOf=1\r\n");
    TGUIControl control;
    expectError<FileNotFoundError>([&] { control.GetDevices(name); }, QStringLiteral("File Not Found"));
    expectError<FileNotFoundError>([&] { control.GetAlarmLimits(name, QStringLiteral("x")); }, QStringLiteral("File Not Found"));
    // The saves add the extension themselves, so the last four characters are taken off to lead
    // them to the same file as the reads. Names of up to four characters become empty this way,
    // and for those the name is used as it is.
    QString unit = name;
    unit.chop(4);
    expectError<FileNotFoundError>([&] { control.SaveDeviceSettings(unit.isEmpty() ? name : unit, QStringLiteral("x"), {"1"}); },
                                   QStringLiteral("File Not Found"));
    // The file outside the unit directory, which two of the names point at, must not have been
    // written.
    QCOMPARE(sandbox.read(QStringLiteral("kelvora/config/priority.ini")), QByteArray("[general]\r\nNumberOf=1\r\n"));
}

void TestGUIControl::seesChangesBetweenOperations()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=A\r\n");
    TGUIControl control;
    QCOMPARE(control.GetDevices(QStringLiteral("Hall.ini")), (QStringList{"0", "A", "", "0"}));
    // The new content is exactly as long as the old one, and it is written at once after the
    // reading. Anything kept from the first reading could not be told from the new file by its
    // size.
    sandbox.writeUnit(QStringLiteral("Hall.ini"), "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=B\r\n");
    QCOMPARE(control.GetDevices(QStringLiteral("Hall.ini")), (QStringList{"0", "B", "", "0"}));

    // A save that the file refuses has made the bytes it was to write, and
    // a later reading must not take them for the file's.
    const QString path = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
    const QFileDevice::Permissions writable = QFile::permissions(path);
    // All rights to write are removed, not just the owner's, so that the file counts as read-only
    // whoever asks.
    QFile::setPermissions(path, writable & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser
                                            | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    expectError<WriteError>([&] { control.SaveCaptionInterval(QStringLiteral("Hall"), QStringLiteral("B"), QStringLiteral("90")); },
                            QStringLiteral("Unable to write to kelvora/surveillanceunits/Hall.ini: the file is read-only"));
    // Given back before the save further down, which is meant to succeed.
    QFile::setPermissions(path, writable);
    // The interval is still 0. The refused save had already built a text with 90 in it, and this
    // reading must come from the file.
    QCOMPARE(control.GetDevices(QStringLiteral("Hall.ini")), (QStringList{"0", "B", "", "0"}));
    // A save that went through is read back as the file holds it.
    control.SaveCaptionInterval(QStringLiteral("Hall"), QStringLiteral("B"), QStringLiteral("90"));
    QCOMPARE(control.GetDevices(QStringLiteral("Hall.ini")), (QStringList{"0", "B", "", "90"}));
    // The interval is there once, so nothing of the refused attempt was added to the save that
    // went through.
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")),
             QByteArray("[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=B\r\nCaptionInterval=90\r\n"));
}

void TestGUIControl::readsAndSavesUtf16AlarmTargets_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QByteArray>("after");
    // The letters outside ASCII stand in the name's value, so the bytes can be right only if the
    // value is decoded and encoded in the file's own encoding.
    const QString file = QStringLiteral("; Alarmziele\r\n[general]\r\nNumberOf=1\r\n\r\n"
                                        "[Target1]\r\nTarget=1\r\nTargetName=Zoë Ørsted\r\nEmail=z@x.ch\r\nGSM=+41 79\r\n");
    const QStringList zoe = {"1", QStringLiteral("Zoë Ørsted"), "z@x.ch", "+41 79"};
    // A character beyond the first 65536 is two UTF-16 units.
    const QStringList renamed = {"1", QStringLiteral("Zoë Müller \U0001F600"), "z@x.ch", "+41 79"};
    // The replacement has another length than the old name and contains a surrogate pair, so
    // everything behind it moves by a number of bytes that is not the number of characters.
    const QString renamedFile = QString(file).replace(QStringLiteral("Zoë Ørsted"), QStringLiteral("Zoë Müller \U0001F600"));
    QTest::newRow("UTF-16LE, non-ASCII value replaced")
        << utf16le(file) << QList<QStringList>{zoe} << QList<QStringList>{renamed} << utf16le(renamedFile);
    QTest::newRow("UTF-16BE, non-ASCII value replaced")
        << utf16be(file) << QList<QStringList>{zoe} << QList<QStringList>{renamed} << utf16be(renamedFile);
    // A comment takes the place of the GSM line. The key then reads as empty, and when it is saved
    // it goes behind the Email line and before the comment.
    const QString withoutGsm = QString(file).replace(QStringLiteral("GSM=+41 79\r\n"), QStringLiteral("; Telefon folgt\r\n"));
    QTest::newRow("UTF-16LE, key added after the section's last entry")
        << utf16le(withoutGsm) << QList<QStringList>{{"1", QStringLiteral("Zoë Ørsted"), "z@x.ch", ""}} << QList<QStringList>{zoe}
        << utf16le(QString(withoutGsm).replace(QStringLiteral("z@x.ch\r\n"), QStringLiteral("z@x.ch\r\nGSM=+41 79\r\n")));
    const QStringList asa = {"2", QStringLiteral("Åsa Ek"), "a@x.ch", "07"};
    // The second row raises the count to 2 and adds its section. The first row is handed back
    // unchanged and its lines stay.
    const QString withTarget2 = QString(file).replace(QStringLiteral("NumberOf=1"), QStringLiteral("NumberOf=2"))
        + QStringLiteral("\r\n[Target2]\r\nTarget=2\r\nTargetName=Åsa Ek\r\nEmail=a@x.ch\r\nGSM=07\r\n");
    QTest::newRow("UTF-16BE, section added")
        << utf16be(file) << QList<QStringList>{zoe} << QList<QStringList>{zoe, asa} << utf16be(withTarget2);
    // Old lines keep their LF. The lines that the save adds end in CR LF, and so does the empty
    // line before the new section.
    const QString lineFeeds = QString(file).remove(u'\r');
    QTest::newRow("UTF-16LE with LF line ends: they stay, the new lines end in CR LF")
        << utf16le(lineFeeds) << QList<QStringList>{zoe} << QList<QStringList>{zoe, asa}
        << utf16le(QString(lineFeeds).replace(QStringLiteral("NumberOf=1"), QStringLiteral("NumberOf=2"))
                   + QStringLiteral("\r\n[Target2]\r\nTarget=2\r\nTargetName=Åsa Ek\r\nEmail=a@x.ch\r\nGSM=07\r\n"));
    // A file with just the byte-order mark is an empty one: it counts no records, and the save
    // fills it in the encoding that the mark announces.
    QTest::newRow("UTF-16LE, nothing but the mark")
        << utf16le(QString()) << QList<QStringList>() << QList<QStringList>{asa}
        << utf16le(QStringLiteral("[general]\r\nNumberOf=1\r\n\r\n[Target1]\r\nTarget=2\r\nTargetName=Åsa Ek\r\nEmail=a@x.ch\r\nGSM=07\r\n"));
    // The layout of the bytes, spelt out: the mark, then each unit low byte first.
    const auto raw = [](const auto &literal) { return QByteArray(literal, qsizetype(sizeof literal) - 1); };
    // The helper takes the literal as an array, so that sizeof counts its zero bytes, and leaves
    // off the zero that ends it. Where a digit follows a zero byte the literal is split in two,
    // because \0 directly followed by a digit would be read as one longer octal escape.
    QTest::newRow("UTF-16LE bytes as a Windows editor saves them")
        << raw("\xFF\xFE[\0g\0e\0n\0e\0r\0a\0l\0]\0\r\0\n\0N\0u\0m\0b\0e\0r\0O\0f\0=\0" "0\0\r\0\n\0")
        << QList<QStringList>() << QList<QStringList>{{"3", "\u00E9", "", ""}}
        << raw("\xFF\xFE[\0g\0e\0n\0e\0r\0a\0l\0]\0\r\0\n\0N\0u\0m\0b\0e\0r\0O\0f\0=\0" "1\0\r\0\n\0"
               "\r\0\n\0[\0T\0a\0r\0g\0e\0t\0" "1\0]\0\r\0\n\0T\0a\0r\0g\0e\0t\0=\0" "3\0\r\0\n\0"
               "T\0a\0r\0g\0e\0t\0N\0a\0m\0e\0=\0\xE9\0\r\0\n\0E\0m\0a\0i\0l\0=\0\r\0\n\0G\0S\0M\0=\0\r\0\n\0");
}

void TestGUIControl::readsAndSavesUtf16AlarmTargets()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QByteArray, after);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    const QString path = QStringLiteral("kelvora/config/alarmtarget.ini");
    sandbox.write(path, before);
    TGUIControl control;
    const qint32 count = AlarmUnitFiles().numberOfAlarmTargets();
    // The count is read before the records are, and a file whose encoding was not recognised would
    // give 0 here.
    QCOMPARE(count, records.size());
    QCOMPARE(AlarmUnitFiles().alarmTargets(count), records);
    if (!records.isEmpty())
        QCOMPARE(control.GetAlarmTarget(0), records.first());
    // Saved as the page saves what it showed: nobody changed the file since.
    AlarmTargetsReading shown = AlarmUnitFiles().readAlarmTargets(count);
    // A successful save replaces the reading by what was written. Its fingerprint is compared with
    // that of a new reading at the end of the test; if they differed, the page's next save would
    // be taken for a conflict with itself.
    QCOMPARE(saveShownTargets(rows, shown, ConflictCheck::Check),
             SaveResult::Saved);
    // Compared as bytes, so the mark, the byte order and the line ends all have to be kept.
    QCOMPARE(sandbox.read(path), after);
    QCOMPARE(QDir(QStringLiteral("kelvora/config")).entryList(QDir::Files | QDir::Hidden), QStringList{"alarmtarget.ini"});
    QCOMPARE(AlarmUnitFiles().alarmTargets(qint32(rows.size())), rows);
    // What the page now shows counts as what the file holds.
    QCOMPARE(shown.fingerprint, AlarmUnitFiles().readAlarmTargets(AlarmUnitFiles().numberOfAlarmTargets()).fingerprint);
}

void TestGUIControl::readsAndSavesUtf16UnitFiles_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("limits");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("after");
    // The device name has a letter outside ASCII, and the limit section is named after it. Finding
    // the limits therefore depends on decoding both the value and the section line.
    const QString unit = QStringLiteral("; Halle Süd\r\n[general]\r\nNumberOf=1\r\n\r\n"
                                        "[device0]\r\nsensorID=7\r\nDeviceName=Kühlraum\r\nType=Temperatur\r\nCaptionInterval=60\r\nAlarmModes=1\r\n\r\n"
                                        "[KühlraumLimits0]\r\npriority=1\r\nStarttime=8:00\r\nEndtime=18:00\r\nMinlimit=-5\r\nMaxlimit=4\r\n");
    const QStringList limits = {"1", "8:00", "18:00", "-5", "4"};
    // The five values of the record all change, while the last entry, the count, stays 1. Its line
    // is the same in the expected file.
    const QStringList replaced = {"2", "7:00", "19:00", "-6", "3", "1"};
    const QString replacedUnit = QString(unit)
                                     .replace(QStringLiteral("priority=1\r\nStarttime=8:00\r\nEndtime=18:00\r\nMinlimit=-5\r\nMaxlimit=4"),
                                              QStringLiteral("priority=2\r\nStarttime=7:00\r\nEndtime=19:00\r\nMinlimit=-6\r\nMaxlimit=3"));
    QTest::newRow("UTF-16LE, values replaced") << utf16le(unit) << limits << replaced << utf16le(replacedUnit);
    QTest::newRow("UTF-16BE, values replaced") << utf16be(unit) << limits << replaced << utf16be(replacedUnit);
    // Two records and the count 2. The new value contains a minus sign and a degree sign outside
    // ASCII, to be encoded in the new section along with the device name in its heading.
    const QStringList twoRecords = {"1", "8:00", "18:00", "-5", "4", "3", "18:00", "8:00", "-9", QStringLiteral("−2 °C"), "2"};
    const QString twoRecordsUnit = QString(unit).replace(QStringLiteral("AlarmModes=1"), QStringLiteral("AlarmModes=2"))
        + QStringLiteral("\r\n[KühlraumLimits1]\r\npriority=3\r\nStarttime=18:00\r\nendtime=8:00\r\nminlimit=-9\r\nmaxlimit=−2 °C\r\n");
    QTest::newRow("UTF-16BE, section added") << utf16be(unit) << limits << twoRecords << utf16be(twoRecordsUnit);
    // With a comment in place of Maxlimit the limit reads as the default 0. The save adds the key
    // behind Minlimit, in the small letters used for new keys.
    const QString withoutMaxlimit = QString(unit).replace(QStringLiteral("Maxlimit=4\r\n"), QStringLiteral("; max folgt\r\n"));
    QTest::newRow("UTF-16LE, key added")
        << utf16le(withoutMaxlimit) << QStringList{"1", "8:00", "18:00", "-5", "0"} << limits + QStringList{"1"}
        << utf16le(QString(withoutMaxlimit).replace(QStringLiteral("Minlimit=-5\r\n"), QStringLiteral("Minlimit=-5\r\nmaxlimit=4\r\n")));
}

void TestGUIControl::readsAndSavesUtf16UnitFiles()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, limits);
    QFETCH(QStringList, values);
    QFETCH(QByteArray, after);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), before);
    TGUIControl control;
    const QString device = QStringLiteral("Kühlraum");
    QCOMPARE(control.GetDevices(QStringLiteral("Hall.ini")), (QStringList{"7", device, "Temperatur", "60"}));
    QCOMPARE(control.GetAlarmLimits(QStringLiteral("Hall.ini"), device), limits);
    control.SaveDeviceSettings(QStringLiteral("Hall"), device, values);
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), after);
    QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});
    // The last entry is AlarmModes and not part of the limits, so it is left off for the
    // comparison.
    QCOMPARE(control.GetAlarmLimits(QStringLiteral("Hall.ini"), device), values.first(values.size() - 1));
}

void TestGUIControl::readsUtf16PriorityFile()
{
    const QString file = QStringLiteral("[general]\r\nNumberOf=1\r\n[Priority0]\r\nPriorityValue=1\r\nUseSMS=0\r\nUseEmail=1\r\n"
                                        "UseLocalDevice=0\r\nRepeatInterval=300\r\nTarget=2\r\n");
    // Both byte orders of the same text must give the same record, each in an installation of its
    // own.
    for (const QByteArray &bytes : {utf16le(file), utf16be(file)}) {
        ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
        sandbox.write(QStringLiteral("kelvora/config/priority.ini"), bytes);
        TGUIControl control;
        QCOMPARE(AlarmUnitFiles().numberOfPriorities(), 1);
        QCOMPARE(control.GetPriority(0), (QStringList{"1", "false", "true", "false", "300", "2"}));
    }
}

void TestGUIControl::refusesUndecodableUtf16Files_data()
{
    QTest::addColumn<QByteArray>("content");
    // One text holds a device, a limit record and an alarm target, so the same bytes can be put in
    // the place of all three files.
    const QString unit = QStringLiteral("[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Pump\r\nAlarmModes=1\r\n"
                                        "[PumpLimits0]\r\npriority=1\r\n[Target1]\r\nTarget=1\r\n");
    // UTF-16 units are two bytes each and so is the mark, so one more byte leaves half a unit at
    // the end.
    QTest::newRow("UTF-16LE, odd number of bytes") << utf16le(unit) + '\0';
    // The length is given because the last of the three bytes is zero. That single byte is half a
    // unit, with no complete text before it.
    QTest::newRow("UTF-16BE, a byte after the mark") << QByteArray("\xFE\xFF\x00", 3);
    // A high surrogate must be followed by a low one. Here a carriage return comes next, in the
    // middle of the file and inside the device's name.
    QTest::newRow("UTF-16LE, lone high surrogate")
        << utf16le(QString(unit).replace(QStringLiteral("Pump\r\nAlarm"), QStringLiteral("Pump") + QChar(0xD83D) + QStringLiteral("\r\nAlarm")));
    // A low surrogate with nothing before it, as the first unit after the mark.
    QTest::newRow("UTF-16BE, lone low surrogate") << utf16be(QChar(0xDE00) + unit);
    // The text ends where the second half of the pair should follow, so the check must not stop at
    // the last unit.
    QTest::newRow("UTF-16LE, high surrogate last") << utf16le(unit + QChar(0xD800));
    // Both halves are present but in the wrong order, which makes neither of them valid.
    QTest::newRow("UTF-16BE, surrogates the wrong way round")
        << utf16be(unit + QChar(0xDC00) + QChar(0xD800) + QStringLiteral("\r\n"));
}

void TestGUIControl::refusesUndecodableUtf16Files()
{
    QFETCH(QByteArray, content);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    const QStringList paths = {"kelvora/surveillanceunits/Hall.ini", "kelvora/config/priority.ini",
                               "kelvora/config/alarmtarget.ini"};
    for (const QString &path : paths)
        sandbox.write(path, content);
    // The message is the same for every operation and differs only in the path, so a user learns
    // which file is damaged.
    const auto message = [](const QString &path) {
        return QStringLiteral("Unable to read %1: it starts with a UTF-16 byte-order mark, but its text is no valid UTF-16")
            .arg(path);
    };
    TGUIControl control;
    const QString unit = message(paths[0]);
    expectError<ReadError>([&] { control.GetDevices(QStringLiteral("Hall.ini")); }, unit);
    expectError<ReadError>([&] { UnitFile(QStringLiteral("Hall.ini")).deviceNames(); }, unit);
    expectError<ReadError>([&] { control.GetAlarmLimits(QStringLiteral("Hall.ini"), QStringLiteral("Pump")); }, unit);
    expectError<ReadError>([&] { UnitFile(QStringLiteral("Hall.ini")).readDevice(QStringLiteral("Pump")); }, unit);
    // The saves have to read the file before they can change it and must fail at that point.
    // Replacing the undecodable part and writing the file back would destroy what it holds.
    expectError<ReadError>([&] { control.SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {"1"}); }, unit);
    expectError<ReadError>([&] { control.SaveCaptionInterval(QStringLiteral("Hall"), QStringLiteral("Pump"), "9"); }, unit);
    expectError<ReadError>([&] { AlarmUnitFiles().numberOfPriorities(); }, message(paths[1]));
    expectError<ReadError>([&] { control.GetPriority(0); }, message(paths[1]));
    const QString targets = message(paths[2]);
    expectError<ReadError>([&] { AlarmUnitFiles().numberOfAlarmTargets(); }, targets);
    expectError<ReadError>([&] { control.GetAlarmTarget(0); }, targets);
    expectError<ReadError>([&] { AlarmUnitFiles().readAlarmTargets(1); }, targets);
    // Neither way of saving targets may treat the unreadable file as an empty or a missing one and
    // start a new one in its place.
    expectError<ReadError>([&] { control.SaveAlarmTarget({"1", "a", "b", "c"}, QStringLiteral("1"), 1); }, targets);
    expectError<ReadError>([&] { AlarmUnitFiles().saveAlarmTargets({{"1", "a", "b", "c"}}); }, targets);
    // Never written: every file keeps its bytes, and no other file appears.
    for (const QString &path : paths)
        QCOMPARE(sandbox.read(path), content);
    // Together with the listing below, this shows that no temporary or additional file was left by
    // any of the refused saves.
    QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});
    QCOMPARE(QDir(QStringLiteral("kelvora/config")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"alarmtarget.ini", "priority.ini"}));
}

void TestGUIControl::keepsUtf16AndUtf8FilesOfEqualTextApart()
{
    // The UTF-8 file holds the bytes that the UTF-16 file's text is in UTF-8:
    // a reading of the one must not stand for the other.
    const QString text = QStringLiteral("[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Kühlraum\r\n");
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // The two files have equal text but different bytes, and neither changes between the steps
    // except through the saves.
    sandbox.writeUnit(QStringLiteral("A.ini"), utf16le(text));
    sandbox.writeUnit(QStringLiteral("B.ini"), text.toUtf8());
    TGUIControl control;
    // Reading A first matters: whatever the store may keep from it has A's text, and the save of B
    // right after it must still find B to be UTF-8.
    QCOMPARE(control.GetDevices(QStringLiteral("A.ini")), (QStringList{"0", QStringLiteral("Kühlraum"), "", "0"}));
    control.SaveCaptionInterval(QStringLiteral("B"), QStringLiteral("Kühlraum"), QStringLiteral("30"));
    // The device section is the last one, so the new line stands at the end of the text. The bytes
    // must be UTF-8 without a mark, as before.
    QCOMPARE(sandbox.readUnit(QStringLiteral("B.ini")), (text + QStringLiteral("CaptionInterval=30\r\n")).toUtf8());
    QCOMPARE(control.GetDevices(QStringLiteral("B.ini")), (QStringList{"0", QStringLiteral("Kühlraum"), "", "30"}));
    // And the other way round: the UTF-8 file read last, the UTF-16 one saved.
    sandbox.writeUnit(QStringLiteral("B.ini"), text.toUtf8());
    // B is written anew without the interval, so the 0 shows that the file was read again after
    // the save.
    QCOMPARE(control.GetDevices(QStringLiteral("B.ini")), (QStringList{"0", QStringLiteral("Kühlraum"), "", "0"}));
    control.SaveCaptionInterval(QStringLiteral("A"), QStringLiteral("Kühlraum"), QStringLiteral("30"));
    // A must come out in UTF-16 with its mark, although the last text read, equal to its own, came
    // from a UTF-8 file.
    QCOMPARE(sandbox.readUnit(QStringLiteral("A.ini")), utf16le(text + QStringLiteral("CaptionInterval=30\r\n")));
}

// Makes a main function with an application object that needs no display, so the tests can run on
// a machine without one. The moc output is included below it because the class with Q_OBJECT is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestGUIControl)
#include "tst_guicontrol.moc"
