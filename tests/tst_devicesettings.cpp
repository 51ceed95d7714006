// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The device settings page: showing a device, its alarm limits grid, saving and
// cancelling.
#include "store/GUIControl.h"
#include "store/RecordDefinition.h"
#include "store/RegularFileReader.h"
#include "ui/RecordGrid.h"
#include "platform/StringGrid.h"
#include "support/DemoConsole.h"
#include "support/FileTreeSnapshot.h"
#include "support/GridRows.h"
#include "support/GridTyping.h"
#include "support/PageLayout.h"
#include "support/QuestionBoxAnswer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTextDocument>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

namespace {
const char *const hallFile = "kelvora/surveillanceunits/Hall.ini";
const char *const officeFile = "kelvora/surveillanceunits/Office.ini";

const QStringList emptyRow = {"", "", "", "", ""};

QStringList headerRow(const StringGrid *grid)
{
    QStringList cells;
    for (int column = 0; column < grid->columnCount(); ++column)
        cells << grid->cell(column, 0);
    return cells;
}

QByteArray limitSection(const QString &device, int n, const QStringList &values)
{
    return QString("[%1Limits%2]\r\npriority=%3\r\nStarttime=%4\r\nEndtime=%5\r\nMinlimit=%6\r\nMaxlimit=%7\r\n")
        .arg(device).arg(n).arg(values[0], values[1], values[2], values[3], values[4]).toUtf8();
}

// Room111Temperature of the demo's Office.ini.
const QList<QStringList> room111Records = {{"3", "7:00", "18:00", "19", "25"},
                                           {"2", "18:00", "7:00", "15", "28"},
                                           {"1", "0:00", "23:59", "5", "45"}};

// The inode behind a path: a save replaces the file by a new one.
// Which file the path names: device and inode, or on Windows the volume's
// serial number and the file's index (MinGW's st_ino is always 0).
FileIdentity identityOf(const QString &path)
{
    return RegularFileReader::readFile(path).identity;
}

QByteArray limitSections(const QString &device, int records)
{
    QByteArray text;
    for (int n = 0; n < records; ++n)
        text += QString("[%1Limits%2]\npriority=%3\nStarttime=%3:00\nEndtime=%3:30\nMinlimit=%3\nMaxlimit=%4\n")
                    .arg(device).arg(n).arg(n + 1).arg(n + 50).toUtf8();
    return text;
}
}

class TestDeviceSettings : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DemoConsole> demo;

    // Opens the console again, on the installation as it now is.
    void reopenConsole()
    {
        demo->console.reset();
        demo->console = std::make_unique<ConsoleWindow>();
        demo->console->show();
        QVERIFY(QTest::qWaitForWindowActive(demo->console->form.get()));
        demo->console->pages()->setCurrentIndex(1);
    }

    StringGrid *limits() const { return demo->console->grid("StringGridDeviceAlarmLimits"); }
    QString caption(const char *label) const { return demo->console->find<QLabel>(label)->text(); }
    QLineEdit *interval() const { return demo->console->find<QLineEdit>("EditDeviceCaptureInterval"); }
    void clickDevice(const QString &unit, const QString &device) const
    {
        const QModelIndex node = demo->console->deviceNode(unit, device);
        QVERIFY2(node.isValid(), qPrintable(device));
        demo->console->click(node);
    }
    void clickButton(const char *name) const
    {
        QTest::mouseClick(demo->console->find<QPushButton>(name), Qt::LeftButton);
    }
    bool limitControlsVisible() const
    {
        bool visible = true;
        for (const char *name : {"StringGridDeviceAlarmLimits", "ButtonSaveDeviceSettings", "Button3", "Label8"})
            visible = visible && demo->console->find(name)->isVisibleTo(demo->console->find("TabSheet2"));
        return visible;
    }

private slots:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void startsWithDesignCaptions();
    void cameraHidesLimitsAndKeepsCells();
    void nonCameraShowsRecordsFromRowOne();
    void everyRecordIsShownAndFewerLeaveNoStaleRows();
    void gridColumnsFollowTheRecordDefinition();
    void saveWritesRowsAndInterval();
    void saveLeavesOutRowsWithoutPriority_data();
    void saveLeavesOutRowsWithoutPriority();
    void saveShowsTheFileAfterwards();
    void noSaveAfterAFailedRead_data();
    void noSaveAfterAFailedRead();
    void nodeStandsForItsListingEntry_data();
    void nodeStandsForItsListingEntry();
    void unitFileNameNotInUtf8();
    void twinDeviceNamesAreNotSaved();
    void namesSharingLimitSectionsAreNotSaved_data();
    void namesSharingLimitSectionsAreNotSaved();
    void refusedSaveWritesNothing();
    void untouchedValuesKeepTheirBytes();
    void saveWithEmptyIntervalAndNoRows();
    void unchangedSaveKeepsEveryByte();
    void cancelShowsFileAgain();
    void saveBeforeAnyDevice();
    void unitFileGoneSinceStartUp();
    void alarmModesNotANumber();
    void unknownDeviceName();
    void namesFromTheFilesAreShownAsText();
    void firstDeviceShownTellsTheTargetsAsTheyAreNow();
};

void TestDeviceSettings::init()
{
    demo = std::make_unique<DemoConsole>();
    QVERIFY(QTest::qWaitForWindowActive(demo->console->form.get()));
    demo->console->pages()->setCurrentIndex(1);
}

void TestDeviceSettings::cleanup()
{
    demo.reset();
}

void TestDeviceSettings::layout_data()
{
    addLayoutColumns();
    const QString black = "Arial Black";
    const QString window = "MS Sans Serif";
    QTest::newRow("LabelDeviceSettingsUnitName") << QRect(8, 8, 76, 18) << "Unit Name" << black << 13;
    QTest::newRow("LabelDeviceSettingsDeviceName") << QRect(8, 32, 95, 18) << "Device Name" << black << 13;
    QTest::newRow("LabelDeviceType") << QRect(8, 56, 84, 18) << "DeviceType" << black << 13;
    QTest::newRow("Label6") << QRect(8, 96, 159, 18) << "Measurement Interval" << black << 13;
    QTest::newRow("EditDeviceCaptureInterval") << QRect(184, 96, 41, 21) << "" << window << 11;
    QTest::newRow("Label7") << QRect(232, 96, 61, 18) << "seconds" << black << 13;
    QTest::newRow("Label8") << QRect(24, 136, 90, 18) << "Alarm Limits" << black << 13;
    QTest::newRow("StringGridDeviceAlarmLimits") << QRect(0, 160, 497, 120) << "" << window << 11;
    QTest::newRow("ButtonSaveDeviceSettings") << QRect(8, 296, 121, 25) << "Save new settings" << window << 11;
    QTest::newRow("Button3") << QRect(152, 296, 75, 25) << "Cancel" << window << 11;
}

void TestDeviceSettings::layout()
{
    checkCurrentLayoutRow(*demo->console, "TabSheet2");
}

void TestDeviceSettings::startsWithDesignCaptions()
{
    QCOMPARE(caption("LabelDeviceSettingsUnitName"), QString("Unit Name"));
    QCOMPARE(caption("LabelDeviceSettingsDeviceName"), QString("Device Name"));
    QCOMPARE(caption("LabelDeviceType"), QString("DeviceType"));
    QCOMPARE(interval()->text(), QString());
    QVERIFY(limitControlsVisible());
    StringGrid *grid = limits();
    QCOMPARE(grid->columnCount(), 5);
    QCOMPARE(grid->gridRowCount(), 4);
    QCOMPARE(headerRow(grid), (QStringList{"Priority", "Start Time", "End Time", "Min. Limit", "Max. Limit"}));
    QCOMPARE(dataRows(grid), (QList<QStringList>{emptyRow, emptyRow, emptyRow}));
}

void TestDeviceSettings::cameraHidesLimitsAndKeepsCells()
{
    clickDevice("Hall", "HallTemperature");
    const QList<QStringList> before = dataRows(limits());
    clickDevice("Hall", "HallCamera");
    QCOMPARE(caption("LabelDeviceSettingsUnitName"), QString("Hall"));
    QCOMPARE(caption("LabelDeviceSettingsDeviceName"), QString("HallCamera"));
    QCOMPARE(caption("LabelDeviceType"), QString("Camera"));
    QCOMPARE(interval()->text(), QString("5"));
    QVERIFY(!limitControlsVisible());
    for (const char *name : {"Label6", "Label7", "EditDeviceCaptureInterval", "LabelDeviceType"})
        QVERIFY(demo->console->find(name)->isVisibleTo(demo->console->find("TabSheet2")));
    QCOMPARE(dataRows(limits()), before);
    QVERIFY(demo->box.texts.isEmpty());
}

void TestDeviceSettings::nonCameraShowsRecordsFromRowOne()
{
    clickDevice("Hall", "HallCamera");
    clickDevice("Hall", "HallTemperature");
    QVERIFY(limitControlsVisible());
    QCOMPARE(caption("LabelDeviceType"), QString("Temperature"));
    QCOMPARE(interval()->text(), QString("60"));
    QCOMPARE(dataRows(limits()), (QList<QStringList>{{"2", "8:00", "17:00", "18", "26"},
                                                     {"1", "17:00", "8:00", "5", "40"},
                                                     emptyRow}));
    // A type that differs from "Camera" only in letter case is no camera.
    demo->installation.write(hallFile, demo->installation.read(hallFile).replace("Type=Camera", "Type=camera"));
    clickDevice("Hall", "HallCamera");
    QVERIFY(limitControlsVisible());
    QCOMPARE(dataRows(limits()), (QList<QStringList>{emptyRow, emptyRow, emptyRow}));
}

void TestDeviceSettings::everyRecordIsShownAndFewerLeaveNoStaleRows()
{
    QByteArray text = demo->installation.read(hallFile);
    text.replace("DeviceName=EntranceMoisture\r\nType=Moisture\r\nCaptionInterval=300\r\nAlarmModes=2",
                 "DeviceName=EntranceMoisture\r\nType=Moisture\r\nCaptionInterval=300\r\nAlarmModes=6");
    text.replace("[EntranceMoistureLimits0]", "[Unused]").replace("[EntranceMoistureLimits1]", "[Unused2]");
    demo->installation.write(hallFile, text + limitSections("EntranceMoisture", 6));

    clickDevice("Hall", "EntranceMoisture");
    StringGrid *grid = limits();
    QCOMPARE(grid->gridRowCount(), 8); // header, six records, one empty row
    QCOMPARE(dataRows(grid).at(5), (QStringList{"6", "6:00", "6:30", "6", "55"}));
    QCOMPARE(dataRows(grid).at(6), emptyRow);
    QTRY_VERIFY(grid->verticalScrollBar()->maximum() > 0);
    grid->scrollToItem(grid->item(5, 0));
    QVERIFY(grid->visualItemRect(grid->item(5, 0)).intersects(grid->viewport()->rect()));

    clickDevice("Hall", "HallTemperature");
    QCOMPARE(grid->gridRowCount(), 4);
    QCOMPARE(dataRows(grid).at(2), emptyRow);
    for (int row = 4; row < 9; ++row)
        QCOMPARE(grid->cell(0, row), QString());
}

void TestDeviceSettings::gridColumnsFollowTheRecordDefinition()
{
    // A field added in the middle: its column comes before those of two
    // fields listed ahead of it in the record.
    using namespace Qt::StringLiterals;
    const RecordField fields[] = {
        {"Priority"_L1, 0, "priority"_L1, "priority"_L1, "Limits"_L1, "0"_L1},
        {"Start Time"_L1, 1, "Starttime"_L1, "Starttime"_L1, "limits"_L1, "0:00"_L1},
        {"End Time"_L1, 3, "Endtime"_L1, "endtime"_L1, "limits"_L1, "0:00"_L1},
        {"Min. Limit"_L1, 4, "Minlimit"_L1, "minlimit"_L1, "limits"_L1, "0"_L1},
        {"Note"_L1, 2, "Note"_L1, "Note"_L1, "limits"_L1, {}},
    };
    const RecordDefinition definition("Limits"_L1, 0, fields);
    StringGrid grid;
    grid.setGridRowCount(3);
    const RecordGrid records(&grid, definition);
    records.writeHeaderRow();
    const QStringList record = {"2", "7:00", "19:00", "-3", "pump"};
    records.putRecord(1, record);
    for (int column = 0; column < grid.columnCount(); ++column) {
        const qsizetype field = record.indexOf(grid.cell(column, 2));
        QVERIFY2(field >= 0, qPrintable(grid.cell(column, 0)));
        QCOMPARE(grid.cell(column, 0), QString(definition.fields()[size_t(field)].header));
    }
    QCOMPARE(records.record(2), record);
    QCOMPARE(records.field(2, 4), QStringLiteral("pump"));
}

void TestDeviceSettings::saveWritesRowsAndInterval()
{
    clickDevice("Hall", "HallTemperature");
    StringGrid *grid = limits();
    typeIntoCell(grid, 4, 1, "27");
    typeIntoCell(grid, 0, 3, "5"); // a third record in the empty row
    typeIntoCell(grid, 1, 3, "12:00");
    QCOMPARE(grid->gridRowCount(), 5); // a new empty row below it
    interval()->setFocus();
    interval()->selectAll();
    QTest::keyClicks(interval(), "90");
    clickButton("ButtonSaveDeviceSettings");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));

    TGUIControl store;
    QCOMPARE(store.GetDeviceDatas("Hall.ini", "HallTemperature"),
             (QStringList{"1102", "HallTemperature", "Temperature", "90", "3"}));
    QCOMPARE(store.GetAlarmLimits("Hall.ini", "HallTemperature"),
             (QStringList{"2", "8:00", "17:00", "18", "27", "1", "17:00", "8:00", "5", "40", "5", "12:00", "", "", ""}));

    clickDevice("Hall", "HallCamera");
    clickDevice("Hall", "HallTemperature");
    QCOMPARE(interval()->text(), QString("90"));
    QCOMPARE(dataRows(grid), (QList<QStringList>{{"2", "8:00", "17:00", "18", "27"},
                                                 {"1", "17:00", "8:00", "5", "40"},
                                                 {"5", "12:00", "", "", ""},
                                                 emptyRow}));
}

void TestDeviceSettings::saveLeavesOutRowsWithoutPriority_data()
{
    QTest::addColumn<int>("clearedRow");
    QTest::newRow("first row") << 1;
    QTest::newRow("middle row") << 2;
    QTest::newRow("last row") << 3;
}

void TestDeviceSettings::saveLeavesOutRowsWithoutPriority()
{
    QFETCH(int, clearedRow);
    const QByteArray before = demo->installation.read(officeFile);
    clickDevice("Office", "Room111Temperature");
    StringGrid *grid = limits();
    QCOMPARE(filledRows(grid), room111Records);
    typeIntoCell(grid, 0, clearedRow, "");
    clickButton("ButtonSaveDeviceSettings");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));

    // The rows with a "Priority" become records 0 and 1, in row order; the
    // third record's section stays, past the new count.
    QList<QStringList> kept = room111Records;
    kept.removeAt(clearedRow - 1);
    QByteArray expected = before;
    expected.replace(expected.indexOf("AlarmModes=3"), 12, "AlarmModes=2");
    for (int n = 0; n < kept.size(); ++n)
        expected.replace(limitSection("Room111Temperature", n, room111Records[n]),
                         limitSection("Room111Temperature", n, kept[n]));
    QCOMPARE(demo->installation.read(officeFile), expected);
    // The page shows what the file holds now.
    QCOMPARE(dataRows(grid), (QList<QStringList>{kept[0], kept[1], emptyRow}));
}

void TestDeviceSettings::saveShowsTheFileAfterwards()
{
    clickDevice("Hall", "HallTemperature");
    // Blanks around a value are written as typed and read without them.
    typeIntoCell(limits(), 4, 1, " 27 ");
    interval()->setText(" 90 ");
    clickButton("ButtonSaveDeviceSettings");
    QVERIFY(demo->installation.read(hallFile).contains("Maxlimit= 27 \r\n"));
    QCOMPARE(limits()->cell(4, 1), QString("27"));
    QCOMPARE(interval()->text(), QString("90"));
}

void TestDeviceSettings::noSaveAfterAFailedRead_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("from"); // empty: the file is removed
    QTest::addColumn<QByteArray>("to");
    QTest::newRow("AlarmModes not a number")
        << "Hall" << "EntranceMoisture" << hallFile << QByteArray("CaptionInterval=300\r\nAlarmModes=2")
        << QByteArray("CaptionInterval=300\r\nAlarmModes=two");
    QTest::newRow("device renamed") << "Hall" << "EntranceMoisture" << hallFile
                                    << QByteArray("DeviceName=EntranceMoisture") << QByteArray("DeviceName=Gone");
    QTest::newRow("unit file removed") << "Office" << "Room115Temperature" << officeFile << QByteArray() << QByteArray();
}

void TestDeviceSettings::noSaveAfterAFailedRead()
{
    QFETCH(QString, unit);
    QFETCH(QString, device);
    QFETCH(QString, file);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    clickDevice("Hall", "HallTemperature");
    if (from.isEmpty())
        demo->installation.remove(file);
    else
        demo->installation.write(file, demo->installation.read(file).replace(from, to));
    const FileTreeSnapshot before(demo->installation.path());

    clickDevice(unit, device);
    QCOMPARE(demo->box.texts.size(), 1);
    // The grid still holds the rows of the device before; they go nowhere.
    typeIntoCell(limits(), 3, 1, "-10");
    clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(demo->box.texts.value(1),
             QString("Nothing was saved: no device is shown whole. Click a device in the tree first."));
    clickButton("Button3"); // no device to show again
    QCOMPARE(demo->box.texts.size(), 2);
    QCOMPARE(limits()->cell(3, 1), QString("-10"));
    const QStringList changes = before.differencesTo(FileTreeSnapshot(demo->installation.path()));
    QVERIFY2(changes.isEmpty(), qPrintable(changes.join('\n')));

    // A device shown whole can be saved again.
    clickDevice("Hall", "HallTemperature");
    typeIntoCell(limits(), 3, 1, "-10");
    clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(demo->box.texts.size(), 2);
    QVERIFY(demo->installation.read(hallFile).contains("Minlimit=-10\r\n"));
}

void TestDeviceSettings::nodeStandsForItsListingEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("unit");
    // Same device name as in Hall.ini, other values: a read of the wrong file shows.
    QTest::newRow("name differing in letter case") << "hall.INI" << "hall";
    QTest::newRow("another extension") << "Annex.txt" << "Annex";
}

void TestDeviceSettings::nodeStandsForItsListingEntry()
{
    QFETCH(QString, entry);
    QFETCH(QString, unit);
    const QString path = "kelvora/surveillanceunits/" + entry;
    const QByteArray text = "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=HallTemperature\r\nType=Temperature\r\n"
                            "CaptionInterval=45\r\nAlarmModes=1\r\n" + limitSection("HallTemperature", 0, {"7", "1:00", "2:00", "3", "4"});
    demo->installation.write(path, text);
    reopenConsole();
    const QByteArray hallBefore = demo->installation.read(hallFile);

    clickDevice(unit, "HallTemperature");
    QCOMPARE(interval()->text(), QString("45"));
    QCOMPARE(filledRows(limits()), (QList<QStringList>{{"7", "1:00", "2:00", "3", "4"}}));
    typeIntoCell(limits(), 4, 1, "9");
    clickButton("ButtonSaveDeviceSettings");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));
    QCOMPARE(demo->installation.read(path), QByteArray(text).replace("Maxlimit=4", "Maxlimit=9"));
    QCOMPARE(demo->installation.read(hallFile), hallBefore);
    clickButton("Button3");
    QCOMPARE(filledRows(limits()), (QList<QStringList>{{"7", "1:00", "2:00", "3", "9"}}));
}

void TestDeviceSettings::unitFileNameNotInUtf8()
{
    // "Zürich.ini" in Latin-1, as a Windows machine names it: Qt's own file
    // names cannot reach it, so the test writes and reads it by its bytes.
    const QByteArray raw = QFile::encodeName(demo->installation.path("kelvora/surveillanceunits/")) + "Z\xfcrich.ini";
    const auto removeRaw = qScopeGuard([&] { ::unlink(raw.constData()); });
    const QByteArray text = "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Gate\r\nType=Temperature\r\n"
                            "CaptionInterval=45\r\nAlarmModes=1\r\n" + limitSection("Gate", 0, {"7", "1:00", "2:00", "3", "4"});
    const auto rawBytes = [&] {
        QByteArray bytes(4096, '\0');
        const int fd = ::open(raw.constData(), O_RDONLY);
        bytes.truncate(fd < 0 ? 0 : qsizetype(::read(fd, bytes.data(), size_t(bytes.size()))));
        if (fd >= 0)
            ::close(fd);
        return bytes;
    };
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
    ::close(fd);
    reopenConsole();
    const QString zurich = QString::fromUtf8("Z\xc3\xbcrich");
    QCOMPARE(demo->console->childTexts(demo->console->unitNode(zurich)), QStringList{"Gate"});

    clickDevice(zurich, "Gate");
    QCOMPARE(caption("LabelDeviceSettingsUnitName"), zurich);
    QCOMPARE(interval()->text(), QString("45"));
    QCOMPARE(filledRows(limits()), (QList<QStringList>{{"7", "1:00", "2:00", "3", "4"}}));
    typeIntoCell(limits(), 4, 1, "9");
    interval()->setText("50");
    clickButton("ButtonSaveDeviceSettings");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));
    QCOMPARE(rawBytes(), QByteArray(text).replace("Maxlimit=4", "Maxlimit=9").replace("CaptionInterval=45", "CaptionInterval=50"));
    // Saved through its own name, not one spelled another way beside it.
    QCOMPARE(QDir(demo->installation.path("kelvora/surveillanceunits")).entryList(QDir::Files).size(), 4);
}

void TestDeviceSettings::twinDeviceNamesAreNotSaved()
{
    const QString path = "kelvora/surveillanceunits/Twins.ini";
    demo->installation.write(path, "[general]\r\nNumberOf=3\r\n"
                                   "[device0]\r\nDeviceName=Pump\r\nType=Temperature\r\nCaptionInterval=10\r\nAlarmModes=1\r\n"
                                   "[device1]\r\nDeviceName=Fan\r\nType=Temperature\r\nCaptionInterval=30\r\n"
                                   "[device2]\r\nDeviceName=Pump\r\nType=Moisture\r\nCaptionInterval=20\r\nAlarmModes=2\r\n"
                                   + limitSection("Pump", 0, {"1", "8:00", "9:00", "10", "11"})
                                   + limitSection("Pump", 1, {"2", "9:00", "10:00", "20", "21"}));
    reopenConsole();
    const QByteArray before = demo->installation.read(path);

    // The page shows the first device of the name, its limits by its own count.
    clickDevice("Twins", "Pump");
    QCOMPARE(caption("LabelDeviceType"), QString("Temperature"));
    QCOMPARE(interval()->text(), QString("10"));
    QCOMPARE(filledRows(limits()), (QList<QStringList>{{"1", "8:00", "9:00", "10", "11"}}));

    // Saved, the limits named after it would change the other device too.
    typeIntoCell(limits(), 4, 1, "12");
    interval()->setText("15");
    clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(demo->box.texts,
             QStringList{QString("Unable to save \"Pump\" to %1: the sections [device0], [device2] all carry that "
                                 "device name; give each device a name of its own.")
                             .arg(QDir::toNativeSeparators(path))});
    QCOMPARE(demo->installation.read(path), before);
    QCOMPARE(limits()->cell(4, 1), QString("12")); // the edits stay on the page
}

void TestDeviceSettings::namesSharingLimitSectionsAreNotSaved_data()
{
    QTest::addColumn<QByteArray>("stored"); // [device1]'s DeviceName as the file holds it
    QTest::addColumn<QString>("shown");     // as the reading gives it
    QTest::newRow("letter case") << QByteArray("PUMP") << "PUMP";
    QTest::newRow("quoted, a blank before") << QByteArray("\" pump\"") << " pump";
}

void TestDeviceSettings::namesSharingLimitSectionsAreNotSaved()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    const QString path = "kelvora/surveillanceunits/Twins.ini";
    demo->installation.write(path, "[general]\r\nNumberOf=2\r\n"
                                   "[device0]\r\nDeviceName=Pump\r\nType=Temperature\r\nCaptionInterval=10\r\nAlarmModes=1\r\n"
                                   "[device1]\r\nDeviceName=" + stored + "\r\nType=Moisture\r\nCaptionInterval=20\r\nAlarmModes=2\r\n"
                                   + limitSection("Pump", 0, {"1", "8:00", "9:00", "10", "11"})
                                   + limitSection("Pump", 1, {"2", "9:00", "10:00", "20", "21"}));
    reopenConsole();
    const QByteArray before = demo->installation.read(path);

    // Each device is shown by its own record; the limits are the ones both names reach.
    clickDevice("Twins", shown);
    QCOMPARE(caption("LabelDeviceType"), QString("Moisture"));
    QCOMPARE(filledRows(limits()), (QList<QStringList>{{"1", "8:00", "9:00", "10", "11"}, {"2", "9:00", "10:00", "20", "21"}}));
    typeIntoCell(limits(), 3, 1, "12");
    clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(demo->box.texts,
             QStringList{QString("Unable to save \"%1\" to %2: the sections [device0], [device1] carry device names "
                                 "that share its alarm limit sections; give each device a name of its own.")
                             .arg(shown, QDir::toNativeSeparators(path))});
    QCOMPARE(demo->installation.read(path), before);
}

void TestDeviceSettings::refusedSaveWritesNothing()
{
    // Windows-1252: "\xFC" alone is no UTF-8.
    const QString path = "kelvora/surveillanceunits/Cold.ini";
    demo->installation.write(path, "[general]\nNumberOf=1\n[device0]\nDeviceName=K\xFChlraum\nType=Temperature\n"
                                   "CaptionInterval=60\nAlarmModes=1\n"
                                   "[K\xFChlraumLimits0]\npriority=1\nStarttime=0:00\nEndtime=1:00\nMinlimit=5\nMaxlimit=9\n");
    reopenConsole();
    const QByteArray before = demo->installation.read(path);
    const FileIdentity identity = identityOf(demo->installation.path(path));
    QVERIFY(identity != FileIdentity());

    clickDevice("Cold", QString::fromUtf8("K\xC3\xBChlraum"));
    typeIntoCell(limits(), 3, 1, "12");
    const QString beyondTheFile = QString::fromUtf8("60 \xE7\xA7\x92");
    interval()->setFocus();
    interval()->selectAll();
    QTest::keyClicks(interval(), "60 ");
    // A key that no ASCII key stands for, as a keyboard layout gives it.
    QTest::sendKeyEvent(QTest::Click, interval(), Qt::Key_unknown, beyondTheFile.right(1), Qt::NoModifier);
    QCOMPARE(interval()->text(), beyondTheFile);
    clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(demo->box.texts, QStringList{QString("Unable to write to %1: the file's character set cannot hold \"%2\"")
                                              .arg(QDir::toNativeSeparators(path), beyondTheFile)});
    QCOMPARE(demo->installation.read(path), before);
    QVERIFY(identityOf(demo->installation.path(path)) == identity);
    QCOMPARE(limits()->cell(3, 1), QString("12")); // the edits stay on the page

    // The file is as the page showed it: the next save asks nothing.
    interval()->setFocus();
    interval()->selectAll();
    QTest::keyClicks(interval(), "90");
    QuestionBoxAnswer question("Cancel");
    clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(question.texts, QStringList());
    QCOMPARE(demo->box.texts.size(), 1);
    QCOMPARE(demo->installation.read(path),
             QByteArray(before).replace("Minlimit=5", "Minlimit=12").replace("CaptionInterval=60", "CaptionInterval=90"));
}

void TestDeviceSettings::untouchedValuesKeepTheirBytes()
{
    // Values that the reading strips of quotes and blanks or cuts to 2047 characters.
    const QString path = "kelvora/surveillanceunits/Odd.ini";
    const QByteArray longValue(2500, '7');
    demo->installation.write(path, "[general]\nNumberOf=1\n[device0]\nDeviceName=Pump\nType=Temperature\n"
                                   "CaptionInterval='60'\nAlarmModes=1\n"
                                   "[PumpLimits0]\npriority=1\nStarttime=\" 6:00 \"\nEndtime = 18:00 \nMinlimit=5\n"
                                   "Maxlimit=" + longValue + "\n");
    reopenConsole();
    const QByteArray before = demo->installation.read(path);

    clickDevice("Odd", "Pump");
    QCOMPARE(filledRows(limits()), (QList<QStringList>{{"1", " 6:00 ", "18:00", "5", QString(2047, u'7')}}));
    QCOMPARE(interval()->text(), QString("60"));
    typeIntoCell(limits(), 3, 1, "12");
    clickButton("ButtonSaveDeviceSettings");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));
    QCOMPARE(demo->installation.read(path), QByteArray(before).replace("Minlimit=5", "Minlimit=12"));
    // The page shows the file as it now is.
    QCOMPARE(filledRows(limits()), (QList<QStringList>{{"1", " 6:00 ", "18:00", "12", QString(2047, u'7')}}));
}

void TestDeviceSettings::saveWithEmptyIntervalAndNoRows()
{
    clickDevice("Hall", "HallTemperature");
    typeIntoCell(limits(), 0, 1, "");
    typeIntoCell(limits(), 0, 2, ""); // a row with a "Priority" would be saved
    interval()->clear();
    clickButton("ButtonSaveDeviceSettings");
    TGUIControl store;
    QCOMPARE(store.GetDeviceDatas("Hall.ini", "HallTemperature"),
             (QStringList{"1102", "HallTemperature", "Temperature", "", "0"}));
    QCOMPARE(store.GetAlarmLimits("Hall.ini", "HallTemperature"), QStringList());
    QVERIFY(demo->installation.read(hallFile).contains("[HallTemperatureLimits1]\r\npriority=1\r\n"));
}

void TestDeviceSettings::unchangedSaveKeepsEveryByte()
{
    const QByteArray before = demo->installation.read(hallFile);
    clickDevice("Hall", "EntranceMoisture");
    clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(demo->installation.read(hallFile), before);

    typeIntoCell(limits(), 4, 2, "95");
    clickButton("ButtonSaveDeviceSettings");
    QByteArray expected = before;
    const qsizetype section = expected.indexOf("[EntranceMoistureLimits1]");
    expected.replace(expected.indexOf("Maxlimit=90", section), 11, "Maxlimit=95");
    QCOMPARE(demo->installation.read(hallFile), expected);
}

void TestDeviceSettings::cancelShowsFileAgain()
{
    clickButton("Button3"); // before any device: nothing happens
    QCOMPARE(caption("LabelDeviceSettingsUnitName"), QString("Unit Name"));
    QVERIFY(demo->box.texts.isEmpty());

    clickDevice("Hall", "HallTemperature");
    typeIntoCell(limits(), 3, 1, "-10");
    typeIntoCell(limits(), 0, 3, "9");
    interval()->setText("1");
    clickButton("Button3");
    QCOMPARE(interval()->text(), QString("60"));
    QCOMPARE(dataRows(limits()), (QList<QStringList>{{"2", "8:00", "17:00", "18", "26"},
                                                     {"1", "17:00", "8:00", "5", "40"},
                                                     emptyRow}));
    QVERIFY(demo->box.texts.isEmpty());
}

void TestDeviceSettings::saveBeforeAnyDevice()
{
    const FileTreeSnapshot before(demo->installation.path());
    typeIntoCell(limits(), 0, 1, "1");
    clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(demo->box.texts,
             QStringList{"Nothing was saved: no device is shown whole. Click a device in the tree first."});
    const QStringList changes = before.differencesTo(FileTreeSnapshot(demo->installation.path()));
    QVERIFY2(changes.isEmpty(), qPrintable(changes.join('\n')));
}

void TestDeviceSettings::unitFileGoneSinceStartUp()
{
    clickDevice("Hall", "HallTemperature");
    demo->installation.remove("kelvora/surveillanceunits/Office.ini");
    clickDevice("Office", "Room115Temperature");
    QCOMPARE(demo->box.texts, QStringList{"File Not Found."});
    QCOMPARE(caption("LabelDeviceSettingsUnitName"), QString("Office"));
    QCOMPARE(caption("LabelDeviceSettingsDeviceName"), QString("Room115Temperature"));
    QCOMPARE(caption("LabelDeviceType"), QString("Temperature"));
    QCOMPARE(interval()->text(), QString("60"));
    QCOMPARE(limits()->cell(1, 1), QString("8:00"));
}

void TestDeviceSettings::alarmModesNotANumber()
{
    clickDevice("Hall", "HallTemperature");
    clickDevice("Hall", "HallCamera");
    QVERIFY(!limitControlsVisible());
    demo->installation.write(hallFile, demo->installation.read(hallFile).replace("CaptionInterval=300\r\nAlarmModes=2",
                                                                       "CaptionInterval=300\r\nAlarmModes=two"));
    clickDevice("Hall", "EntranceMoisture");
    QCOMPARE(demo->box.texts.size(), 1);
    QVERIFY2(demo->box.texts.first().contains("two"), qPrintable(demo->box.texts.first()));
    QCOMPARE(caption("LabelDeviceType"), QString("Moisture"));
    QCOMPARE(interval()->text(), QString("300"));
    QVERIFY(limitControlsVisible()); // made visible before the read failed
    QCOMPARE(limits()->cell(1, 1), QString("8:00")); // and keeps what it held
}

void TestDeviceSettings::unknownDeviceName()
{
    clickDevice("Hall", "HallTemperature");
    demo->installation.write(hallFile, demo->installation.read(hallFile).replace("DeviceName=EntranceMoisture", "DeviceName=Gone"));
    clickDevice("Hall", "EntranceMoisture");
    QCOMPARE(demo->box.texts.size(), 1);
    QCOMPARE(caption("LabelDeviceSettingsDeviceName"), QString("EntranceMoisture"));
    QCOMPARE(caption("LabelDeviceType"), QString("Temperature"));
    QCOMPARE(interval()->text(), QString("60"));
}

QTEST_MAIN(TestDeviceSettings)
#include "tst_devicesettings.moc"

void TestDeviceSettings::namesFromTheFilesAreShownAsText()
{
    // Anyone who may write the files chooses these names: the page shows
    // them as the text they are, never as markup.
    const QString device = QStringLiteral("<b>Pump</b>");
    const QString target = QStringLiteral("<img src=\"file:///etc/passwd\"><a href=\"x\">desk</a>");
    demo->installation.writeUnit(QStringLiteral("Markup.ini"),
                                 "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=" + device.toUtf8()
                                     + "\r\nType=<i>Temperature</i>\r\nCaptionInterval=60\r\nAlarmModes=1\r\n["
                                     + device.toUtf8() + "Limits0]\r\npriority=1\r\nStarttime=0:00\r\n"
                                     + "Endtime=23:59\r\nMinlimit=1\r\nMaxlimit=2\r\n");
    QByteArray targets = demo->installation.read(QStringLiteral("kelvora/config/alarmtarget.ini"));
    targets.replace("TargetName=Security desk", "TargetName=" + target.toUtf8());
    demo->installation.write(QStringLiteral("kelvora/config/alarmtarget.ini"), targets);
    reopenConsole();
    clickDevice(QStringLiteral("Markup"), device);
    for (const auto &[label, text] : {std::pair{"LabelDeviceSettingsDeviceName", device},
                                      std::pair{"LabelDeviceType", QStringLiteral("<i>Temperature</i>")}}) {
        const QLabel *shown = demo->console->find<QLabel>(label);
        QCOMPARE(shown->textFormat(), Qt::PlainText);
        QCOMPARE(shown->text(), text);
    }
    // The Priority cell's tooltip tells the route with the target's name, as text.
    const QString toolTip = limits()->item(0, 0)->toolTip();
    QTextDocument shown;
    if (Qt::mightBeRichText(toolTip))
        shown.setHtml(toolTip);
    else
        shown.setPlainText(toolTip);
    QVERIFY2(shown.toPlainText().contains(target), qPrintable(toolTip));
}

void TestDeviceSettings::firstDeviceShownTellsTheTargetsAsTheyAreNow()
{
    // The console parses the alarm unit's files on a thread as it starts; a
    // target renamed after that parsing and before the first device is shown
    // is told by its new name, never by the one parsed.
    demo->installation.writeUnit(QStringLiteral("Renamed.ini"),
                                 "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Pump\r\nType=Temperature\r\n"
                                 "CaptionInterval=60\r\nAlarmModes=1\r\n[PumpLimits0]\r\npriority=1\r\n"
                                 "Starttime=0:00\r\nEndtime=23:59\r\nMinlimit=1\r\nMaxlimit=2\r\n");
    reopenConsole();
    QThread::msleep(200); // the parsing on its thread done with the file as it was
    const QString targetPath = QStringLiteral("kelvora/config/alarmtarget.ini");
    QByteArray targets = demo->installation.read(targetPath);
    QVERIFY(targets.contains("TargetName=Security desk"));
    targets.replace("TargetName=Security desk", "TargetName=Night porter");
    demo->installation.write(targetPath, targets);
    clickDevice(QStringLiteral("Renamed"), QStringLiteral("Pump"));
    const QString toolTip = limits()->item(0, 0)->toolTip();
    QVERIFY2(toolTip.contains(QStringLiteral("Night porter")), qPrintable(toolTip));
    QVERIFY2(!toolTip.contains(QStringLiteral("Security desk")), qPrintable(toolTip));
}
