// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// What a save keeps of a file's bytes and how the store reads bad files, on
// every platform: untouched bytes in UTF-8, UTF-16 and legacy 8-bit files, no
// temporary file left behind, characters a file cannot hold, binary and huge
// files. The rights, links, users and kills of the POSIX save are in
// tst_storefiles; the Windows save's own in windows/tst_windowssave.
#include "support/ScratchInstallation.h"
#include "support/ShownPaths.h"
#include "support/Utf16Bytes.h"

#include "store/GUIControl.h"
#include "store/StoreError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

using LineEnds = ScratchInstallation::LineEnds;
using Start = ScratchInstallation::Start;

// Runs each case through a fresh ScratchInstallation: a test writes Hall.ini as raw bytes, works
// on it through TGUIControl, then compares the answers and the bytes left on disk. The sandbox has
// to stand before the first call, since the control is handed only names and relative paths:
// "Hall" for the saves, "Hall.ini" for most readers. The slots ending in _data fill the rows that
// the slot of the same name fetches, one run per row. LineEnds::AsGiven matters throughout,
// because the line ends are part of what is compared.
class TestStoreBytes : public QObject {
    Q_OBJECT
private slots:
    void keepsEveryUntouchedByte_data();
    void keepsEveryUntouchedByte();
    void leavesNoTemporaryFileInUnitDirectory();
    void keepsLegacyCharacters();
    void refusesCharactersTheFileCannotHold();
    void readsBadFiles_data();
    void readsBadFiles();
    void readsHugeFile();
};

namespace {

// Has a priority but no other limits, so the saves of the temporary file test have keys to add as
// well as values to set.
const QByteArray kUnit = "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Pump\r\nAlarmModes=1\r\n"
                         "[PumpLimits0]\r\npriority=1\r\n";

} // namespace

void TestStoreBytes::keepsEveryUntouchedByte_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // Mixes all three line ends, CRLF, LF and a lone CR, and ends without one. Spaces around a
    // value, an indented comment, an unknown key and a line without "=" must all come through a
    // save unchanged.
    const QByteArray field = "; Hall, written by hand\r\n\r\n[general]\r\nNumberOf = 1 \r\nVersion=2\r\n\r\n"
                             "[device0]\nsensorID=1\nDeviceName=Pump\nAlarmModes=0\n  ; keep me\n\n"
                             "[PumpLimits0]\rpriority='1'\rStarttime=0:00\rEndtime=1:00\rMinlimit=0\rMaxlimit=9\rNote=x\r"
                             "garbage line without equals\r\n[zzz]\r\nk=v";
    // Differs from the text above in six values only: AlarmModes goes from 0 to 1, and the five
    // limits take their new values in place, each line keeping its own line end. The quotes of
    // priority='1' belong to the old value and go with it.
    const QByteArray saved = "; Hall, written by hand\r\n\r\n[general]\r\nNumberOf = 1 \r\nVersion=2\r\n\r\n"
                             "[device0]\nsensorID=1\nDeviceName=Pump\nAlarmModes=1\n  ; keep me\n\n"
                             "[PumpLimits0]\rpriority=5\rStarttime=6:00\rEndtime=7:00\rMinlimit=-1\rMaxlimit=30\rNote=x\r"
                             "garbage line without equals\r\n[zzz]\r\nk=v";
    QTest::newRow("field file with comments, unknown keys and odd layout")
        << "\xEF\xBB\xBF" + field << "\xEF\xBB\xBF" + saved;
    // The text is plain ASCII, so fromLatin1 loses nothing. The UTF-8 mark is joined on in the
    // first row only and so cannot turn up here as three stray characters.
    QTest::newRow("the same in UTF-16LE") << utf16le(QString::fromLatin1(field)) << utf16le(QString::fromLatin1(saved));
    QTest::newRow("the same in UTF-16BE") << utf16be(QString::fromLatin1(field)) << utf16be(QString::fromLatin1(saved));
}

void TestStoreBytes::keepsEveryUntouchedByte()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), before);
    // The values go by position: priority, start, end, minimum, maximum, then the alarm mode. The
    // first five land in [PumpLimits0], the sixth in [device0], whose section is found by its
    // DeviceName.
    TGUIControl().SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {"5", "6:00", "7:00", "-1", "30", "1"});
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), after);
}

void TestStoreBytes::leavesNoTemporaryFileInUnitDirectory()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    TGUIControl control;
    // The caption interval runs from 0 to 4, so every round has something new to write, while the
    // device settings repeat the same values from the second round on.
    for (int round = 0; round < 5; ++round) {
        control.SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {"1", "2", "3", "4", "5", "1"});
        control.SaveCaptionInterval(QStringLiteral("Hall"), QStringLiteral("Pump"), QString::number(round));
        control.SaveAlarmTarget({"1", "a", "b", "c"}, QStringLiteral("1"), 1);
    }
    QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});
    // Hidden entries are listed too, since a temporary file's name may begin with a dot. The lists
    // must match exactly, so a stray file beside the two folders fails the test as well.
    QCOMPARE(QDir(QStringLiteral("kelvora")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{"config", "surveillanceunits"}));
    QCOMPARE(QDir(QStringLiteral("kelvora/config")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"AlarmTarget.Ini"});
}

void TestStoreBytes::keepsLegacyCharacters()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // In Windows-1252, FC is "ü", while 81, 8D and 90 have no character assigned. They are read as
    // the control characters of the same number, so that a save can write the same bytes back.
    const QByteArray legacy = "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=K\xFChlraum\r\nAlarmModes=1\r\n"
                              "[K\xFChlraumLimits0]\r\npriority=1\r\nStarttime=\x81\x8D\x90\r\n";
    sandbox.writeUnit(QStringLiteral("Hall.ini"), legacy);
    TGUIControl control;
    const QStringList devices = control.GetDevices(QStringLiteral("Hall.ini"));
    QCOMPARE(devices.at(1), QStringLiteral("Kühlraum"));
    QStringList values = control.GetAlarmLimits(QStringLiteral("Hall.ini"), devices.at(1));
    QCOMPARE(values.at(1), QStringLiteral("\u0081\u008D\u0090"));
    // The reader returns five limits; the save wants the alarm mode as a sixth value. It equals
    // the one in the file, so that line stays as it is.
    values << QStringLiteral("1");
    control.SaveDeviceSettings(QStringLiteral("Hall"), devices.at(1), values);
    // Saving what was read adds only the three keys that the file lacked, with the defaults the
    // reader gave for them, and leaves the odd bytes alone.
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")),
             QByteArray(legacy).replace("=\x81\x8D\x90\r\n", "=\x81\x8D\x90\r\nendtime=0:00\r\nminlimit=0\r\nmaxlimit=0\r\n"));
    // Index 3 is the minimum. The euro sign is U+20AC but the single byte 80 in this file, so the
    // save has to encode it and not cut the number short.
    values[3] = QStringLiteral("€");
    control.SaveDeviceSettings(QStringLiteral("Hall"), devices.at(1), values);
    QVERIFY(sandbox.readUnit(QStringLiteral("Hall.ini")).contains("minlimit=\x80\r\n"));
}

void TestStoreBytes::refusesCharactersTheFileCannotHold()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    const QByteArray legacy = "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=K\xFChlraum\r\n";
    sandbox.writeUnit(QStringLiteral("Hall.ini"), legacy);
    try {
        // The byte FC before an "h" is not valid UTF-8, which makes this an 8-bit file with no
        // code for 秒. The refusal quotes the whole value, and the file must stay as it was.
        TGUIControl().SaveCaptionInterval(QStringLiteral("Hall"), QStringLiteral("Kühlraum"), QStringLiteral("60 秒"));
        QFAIL("written");
    } catch (const WriteError &error) {
        QCOMPARE(error.message(), withShownPaths(QStringLiteral("Unable to write to kelvora/surveillanceunits/Hall.ini: "
                                                                "the file's character set cannot hold \"60 秒\"")));
    }
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), legacy);
}

void TestStoreBytes::readsBadFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint32>("numberOf");
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    QByteArray binary(1 << 20, Qt::Uninitialized);
    for (char &c : binary)
        c = char(random.bounded(256));
    QTest::newRow("binary") << binary << 0;
    QTest::newRow("binary after the count") << "[general]\r\nNumberOf=2\r\n" + binary << 2;
    QTest::newRow("NUL bytes everywhere") << QByteArray(4096, '\0') << 0;
    QTest::newRow("megabyte line") << "[general]\r\nNumberOf=1\r\nx=" + QByteArray(1 << 20, 'x') + "\r\n" << 1;
    // The section line never gets its closing bracket; the [general] after it must still be found.
    QTest::newRow("megabyte section line") << "[" + QByteArray(1 << 20, 'y') + "\r\n[general]\r\nNumberOf=1\r\n" << 1;
    QTest::newRow("CR only, many lines") << QByteArray("[general]\rNumberOf=1\r") + QByteArray(1 << 20, '\r') << 1;
    QTest::newRow("LF only, many lines") << QByteArray("[general]\nNumberOf=1\n") + QByteArray(1 << 20, '\n') << 1;
    QTest::newRow("many sections") << QByteArray("[general]\nNumberOf=1\n").repeated(1) + QByteArray("[a]\n").repeated(200000) << 1;
}

void TestStoreBytes::readsBadFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(qint32, numberOf);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), content);
    TGUIControl control;
    QCOMPARE(control.GetNumberOf(QStringLiteral("\\surveillanceunits\\Hall.ini")), numberOf);
    // Each counted device yields four entries even where its section is missing: a count of 2
    // followed by noise gives 8.
    QCOMPARE(control.GetDevices(QStringLiteral("Hall.ini")).size(), 4 * numberOf);
    QCOMPARE(control.GetAlarmLimits(QStringLiteral("Hall.ini"), QStringLiteral("Pump")), QStringList());
    // No row has a device called Pump. The save must neither throw nor alter a byte already there;
    // at most it may add to the end.
    control.SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {"1", "2", "3", "4", "5", "1"});
    const QByteArray after = sandbox.readUnit(QStringLiteral("Hall.ini"));
    QVERIFY(after.startsWith(content));
    QCOMPARE(control.GetNumberOf(QStringLiteral("\\surveillanceunits\\Hall.ini")), numberOf);
}

void TestStoreBytes::readsHugeFile()
{
    // 100 MB of one section's keys: read and saved in one pass each.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    QByteArray content = "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Pump\r\n";
    // The calls bind before the "+", so only the key line is repeated: 1024 lines of 96 bytes
    // after one 10-byte section line, 98,314 bytes a piece.
    const QByteArray filler = "[filler]\r\n" + QByteArray("key=").append(QByteArray(90, 'v')).append("\r\n").repeated(1 << 10);
    content.reserve(100 << 20);
    while (content.size() < (100 << 20))
        content += filler;
    sandbox.writeUnit(QStringLiteral("Hall.ini"), content);
    QElapsedTimer timer;
    timer.start();
    TGUIControl control;
    QCOMPARE(control.GetDevices(QStringLiteral("Hall.ini")), (QStringList{"0", "Pump", "", "0"}));
    control.SaveCaptionInterval(QStringLiteral("Hall"), QStringLiteral("Pump"), QStringLiteral("30"));
    QCOMPARE(control.GetDeviceDatas(QStringLiteral("Hall.ini"), QStringLiteral("Pump")),
             (QStringList{"0", "Pump", "", "30", "0"}));
    // sizeof counts the closing NUL, hence the -1: the file grows by exactly the 20 bytes of the
    // new line, its CRLF included.
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")).size(), content.size() + qsizetype(sizeof "CaptionInterval=30\r\n") - 1);
    QVERIFY2(timer.elapsed() < 60000, "a linear pass takes seconds, not minutes");
}


QTEST_GUILESS_MAIN(TestStoreBytes)
#include "tst_storebytes.moc"
