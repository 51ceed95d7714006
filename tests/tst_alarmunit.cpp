// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The alarm unit configuration page: priorities shown, alarm targets edited,
// saved and read again.
#include "store/GUIControl.h"
#include "support/ConsoleWindow.h"
#include "support/ErrorBoxSpy.h"
#include "support/GridTyping.h"
#include "support/PageLayout.h"
#include "support/PermissionBitsEnforced.h"
#include "support/QuestionBoxAnswer.h"
#include "support/ReplacedLine.h"
#include "support/ScratchInstallation.h"

#include <QDir>
#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {
// The relative paths serve two uses: ScratchInstallation takes them for its own files, and the
// permission tests open them directly with QFile, which resolves them against the working
// directory. The lower-case name matters too: a save into an existing file keeps it, while a file
// created anew is called AlarmTarget.Ini.
const char *const targetFile = "kelvora/config/alarmtarget.ini";
const char *const priorityFile = "kelvora/config/priority.ini";

// Collects the texts of one grid row from left to right, so that one comparison checks both the
// values and the number of columns. Row 0 holds the column titles; data starts at row 1.
QStringList row(const StringGrid *grid, int r)
{
    QStringList cells;
    for (int column = 0; column < grid->columnCount(); ++column)
        cells << grid->cell(column, r);
    return cells;
}

// Builds a priority file in which sections count from 0 but values from 1: i = 0 gives [Priority0]
// with PriorityValue=1, RepeatInterval=60 and Target=1, and i = 1 gives 2, 120 and 2. Targets
// alternate between 1 and 2, so i = 2 is back at 1. The SMS and e-mail flags are the same in all
// sections.
QByteArray priorities(int count, const QByteArray &useSms = "1", const QByteArray &useEmail = "0")
{
    QByteArray text = "[general]\nNumberOf=" + QByteArray::number(count) + "\n";
    for (int i = 0; i < count; ++i)
        text += "[Priority" + QByteArray::number(i) + "]\nPriorityValue=" + QByteArray::number(i + 1)
            + "\nUseSMS=" + useSms + "\nUseEmail=" + useEmail + "\nUseLocalDevice=1\nRepeatInterval="
            + QByteArray::number(60 * (i + 1)) + "\nTarget=" + QByteArray::number(i % 2 + 1) + "\n";
    return text;
}

// Builds a target file whose sections count from 1, unlike those of the priorities. The leading
// comment line and the blank lines between sections are there for the tests that compare a saved
// file byte by byte. The index is appended as text, so j = 5 gives +358400000005; from ten on, the
// numbers would be a digit longer.
QByteArray targets(int count)
{
    QByteArray text = "; targets\n[general]\nNumberOf=" + QByteArray::number(count) + "\n";
    for (int j = 1; j <= count; ++j)
        text += "\n[Target" + QByteArray::number(j) + "]\nTarget=" + QByteArray::number(j) + "\nTargetName=Person "
            + QByteArray::number(j) + "\nEmail=p" + QByteArray::number(j) + "@example.com\nGSM=+35840000000"
            + QByteArray::number(j) + "\n";
    return text;
}

// One empty text for each of the four target columns. It also stands for an empty title row, where
// start-up stopped before the titles were set.
const QStringList emptyTarget = {"", "", "", ""};

// Values that the reading does not return as the file holds them: an e-mail
// longer than a value is read, GSM numbers in quotes with blanks inside, and
// blanks around "=".
QByteArray targetsReadOtherwise()
{
    // The line ends are written out here, so the test using this text asks for LineEnds::AsGiven.
    // The e-mail has 3000 + 12 = 3012 characters, of which the grid shows 2047; a save that wrote
    // the shown text back would cut the file's value.
    return "[general]\r\nNumberOf=2\r\n[Target1]\r\nTarget=1\r\nTargetName=Security desk\r\nEmail="
        + QByteArray(3000, 'e') + "@example.com\r\nGSM=\" +41 44 \"\r\n[Target2]\r\nTarget = 2\r\n"
        + "TargetName=Facility manager\r\nEmail=facilities@example.com\r\nGSM=' +41 55 '\r\n";
}

// Takes the reason from strerror() at run time, because the wording for EACCES belongs to the
// system and a fixed text would tie the tests to one platform.
QString permissionDenied(const QString &relativePath)
{
    return QStringLiteral("Unable to read %1: %2.").arg(relativePath, QString::fromLocal8Bit(std::strerror(EACCES)));
}

// Clears every permission bit, which gives mode 0000, and returns false where that fails. The bits
// alone do not stop root, so callers also hold a PermissionBitsEnforced and try an open before
// relying on the failure.
bool makeUnreadable(const ScratchInstallation &installation, const QString &relativePath)
{
    return QFile::setPermissions(installation.path(relativePath), QFileDevice::Permissions());
}

// The exact text of the box that refuses a save while the page holds no reading of the target
// file. It sends the operator to "Cancel", and saveWithTargetsNeverRead follows that advice.
const QString notSavedNeverRead =
    "Nothing was saved: the alarm targets have not been read from their file. Click \"Cancel\" to read them.";
// The exact text of the question a save asks when the file was there at the last reading and is
// gone now. This differs from a file that was already absent at start-up, which saveIntoAbsentFile
// creates without a question.
const QString removedQuestion =
    "Another program has removed the alarm target file since this page showed it. Overwrite that removal by "
    "creating the file again with the values on this page, or show that no targets are left (the edits on this "
    "page are then lost)?";
}

// Drives the alarm unit page through a real console window and checks the grids, the message boxes
// and the files on disk. Each test first prepares a ScratchInstallation and then constructs the
// console, because files are read during construction; an ErrorBoxSpy must exist before that to
// catch start-up errors. The installation is declared before the console, so it outlives it. Qt
// Test runs the private slots as tests and calls a slot ending in _data first to fill the table of
// its namesake, while the plain private methods are helpers.
class TestAlarmUnit : public QObject {
    Q_OBJECT
private:
    // Goes through the button, so the page's own checks and questions take part in the save. A
    // test that may meet a question box creates its QuestionBoxAnswer before calling this.
    void clickSave(const ConsoleWindow &console) const
    {
        QTest::mouseClick(console.find<QPushButton>("ButtonAlarmUnitConfSave"), Qt::LeftButton);
    }
    // Shows the window, waits until it is active and selects the page in the tree. The start-up
    // reading has happened by then, in the constructor. QVERIFY returns from this helper and not
    // from the calling test, so after a failure here the test's next lines still run.
    void openPage(ConsoleWindow &console) const
    {
        console.show();
        QVERIFY(QTest::qWaitForWindowActive(console.form.get()));
        console.click(console.unitNode("Alarm Unit"));
    }

private slots:
    void layout_data();
    void layout();
    void prioritiesInHeaderOrder();
    void priorityCounts_data();
    void priorityCounts();
    void missingPriorityFile();
    void missingAlarmTargetFile();
    void saveRowsOneAndThree();
    void saveWithEveryTargetNumberEmpty();
    void saveIntoAbsentFile();
    void targetNumberOtherThanRow();
    void cancelRereadsFileRows();
    void cancelEmptiesRowsBeyondFileTargets();
    void saveNeverLowersTargetCount_data();
    void saveNeverLowersTargetCount();
    void fiveTargetsShownAndSavedWithoutLoss();
    void unchangedSaveKeepsEveryByte();
    void untouchedValuesKeepTheirBytes_data();
    void untouchedValuesKeepTheirBytes();
    void unreadablePriorityFileStopsNoStep();
    void saveWithTargetsNeverRead_data();
    void saveWithTargetsNeverRead();
    void removedTargetFileStaysRemoved_data();
    void removedTargetFileStaysRemoved();
};

// Each row gives a widget's name, rectangle, caption, font family and font size. Grids have no
// caption, hence the empty texts. The tags have to match the object names, including the spelling
// ButtonAlarmUntiConfCancel, by which the cancel tests find that button too.
void TestAlarmUnit::layout_data()
{
    addLayoutColumns();
    const QString black = "Arial Black";
    const QString window = "MS Sans Serif";
    QTest::newRow("Label28") << QRect(8, 16, 65, 18) << "Priorities" << black << 13;
    QTest::newRow("StringGridPriorities") << QRect(8, 48, 537, 120) << "" << "Arial" << 11;
    QTest::newRow("Label29") << QRect(16, 184, 91, 18) << "Alarm target" << black << 13;
    QTest::newRow("StringGridAlarmTarget") << QRect(8, 208, 521, 113) << "" << window << 11;
    QTest::newRow("ButtonAlarmUnitConfSave") << QRect(8, 344, 97, 25) << "Save" << window << 11;
    QTest::newRow("ButtonAlarmUntiConfCancel") << QRect(128, 344, 97, 25) << "Cancel" << window << 11;
}

// Runs once for each row of the table, with a new installation and console each time, and leaves
// the comparison to the shared layout check.
void TestAlarmUnit::layout()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    openPage(console);
    checkCurrentLayoutRow(console, "TabSheet5");
}

// The file lists UseSMS before UseEmail while the grid has Email before GSM. The two flags get
// different values, "yes" and "0", so that swapped columns would show up; "yes" also checks that a
// word is read as true.
void TestAlarmUnit::prioritiesInHeaderOrder()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    installation.write(priorityFile, priorities(1, "yes", "0"));
    ConsoleWindow console;
    openPage(console);
    StringGrid *grid = console.grid("StringGridPriorities");
    QCOMPARE(row(grid, 0), (QStringList{"Priority", "Email", "GSM", "Local device", "Repeat Interval", "Target"}));
    QCOMPARE(row(grid, 1), (QStringList{"1", "false", "true", "true", "60", "1"}));
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // setCurrentCell() counts rows without the titles, whereas cell() counts the titles as row 0.
    // Row 0 here is therefore row 1 in the check below, which must still show "1" after the key
    // press.
    grid->setCurrentCell(0, 0);
    QTest::keyClicks(grid, "9");
    QCOMPARE(grid->cell(0, 1), QString("1"));
}

// The row counts include the title row. Up to five priorities fit into the minimum of six rows;
// seven need 7 + 1 = 8.
void TestAlarmUnit::priorityCounts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("gridRows");
    QTest::newRow("none") << 0 << 6;
    QTest::newRow("two") << 2 << 6;
    QTest::newRow("seven") << 7 << 8;
}

// Checks that the grid grows with the file, that rows beyond the last priority stay blank, and
// that a count of zero is no error.
void TestAlarmUnit::priorityCounts()
{
    QFETCH(int, count);
    QFETCH(int, gridRows);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    installation.write(priorityFile, priorities(count));
    ErrorBoxSpy box;
    ConsoleWindow console;
    openPage(console);
    StringGrid *grid = console.grid("StringGridPriorities");
    QCOMPARE(grid->gridRowCount(), gridRows);
    for (int r = 1; r < gridRows; ++r)
        QCOMPARE(grid->cell(0, r), r <= count ? QString::number(r) : QString());
    // Seven priorities may not fit into the visible height. The last one is grid row 7, which is
    // item row 6 because items are counted without the titles; the check is repeated for a while
    // since scrolling may take effect later.
    if (count == 7) {
        grid->scrollToBottom();
        QTRY_VERIFY(grid->visualItemRect(grid->item(6, 0)).intersects(grid->viewport()->rect()));
    }
    QVERIFY(box.texts.isEmpty());
    // The targets are read after the priorities, so a filled target row shows that start-up went
    // on past them with any of these counts.
    QCOMPARE(console.grid("StringGridAlarmTarget")->cell(1, 2), QString("Facility manager"));
}

// A missing priority file ends the start-up reading at its first step: one box appears, and the
// priority, target and alarm limits grids do not even get their titles. An unreadable file is
// treated differently, see unreadablePriorityFileStopsNoStep.
void TestAlarmUnit::missingPriorityFile()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    installation.remove(priorityFile);
    ErrorBoxSpy box;
    ConsoleWindow console;
    openPage(console);
    QCOMPARE(box.texts, QStringList{"File Not Found."});
    QCOMPARE(row(console.grid("StringGridPriorities"), 0), (QStringList{"", "", "", "", "", ""}));
    QCOMPARE(row(console.grid("StringGridAlarmTarget"), 0), emptyTarget);
    QCOMPARE(row(console.grid("StringGridAlarmTarget"), 1), emptyTarget);
    QCOMPARE(console.grid("StringGridDeviceAlarmLimits")->cell(0, 0), QString());
}

// Here the stop comes one step later than with a missing priority file. The priorities are filled
// and the target grid has its titles, but the target rows stay empty and the alarm limits grid,
// which comes afterwards, has no titles.
void TestAlarmUnit::missingAlarmTargetFile()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    installation.remove(targetFile);
    ErrorBoxSpy box;
    ConsoleWindow console;
    openPage(console);
    QCOMPARE(box.texts, QStringList{"File Not Found."});
    QCOMPARE(console.grid("StringGridPriorities")->cell(4, 3), QString("3600"));
    StringGrid *grid = console.grid("StringGridAlarmTarget");
    QCOMPARE(row(grid, 0), (QStringList{"Target Number", "Name", "Email Address", "GSM Number"}));
    QCOMPARE(row(grid, 1), emptyTarget);
    QCOMPARE(console.grid("StringGridDeviceAlarmLimits")->cell(0, 0), QString());
}

// A row without a target number is left out of the save as a whole. "Nobody", typed into row 2,
// must not reach the file, yet row 3 still goes to the third section and raises the count from 2
// to 3.
void TestAlarmUnit::saveRowsOneAndThree()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ErrorBoxSpy box;
    ConsoleWindow console;
    openPage(console);
    StringGrid *grid = console.grid("StringGridAlarmTarget");
    typeIntoCell(grid, 0, 2, ""); // row 2 loses its target number
    typeIntoCell(grid, 1, 2, "Nobody");
    typeIntoCell(grid, 0, 3, "3");
    typeIntoCell(grid, 1, 3, "Night guard");
    typeIntoCell(grid, 3, 3, "+358400009999");
    clickSave(console);
    QVERIFY(box.texts.isEmpty());
    // A store of its own reads the file again, so the checks see what was written and not what the
    // grid shows. GetAlarmTarget() counts from 0: index 1 is grid row 2 and section [Target2].
    TGUIControl store;
    QCOMPARE(store.GetNumberOf("\\config\\AlarmTarget.ini"), 3);
    QCOMPARE(store.GetAlarmTarget(1), (QStringList{"2", "Facility manager", "facilities@example.com", "+358400005678"}));
    QCOMPARE(store.GetAlarmTarget(2), (QStringList{"3", "Night guard", "", "+358400009999"}));
    QCOMPARE(store.GetAlarmTarget(0).value(1), QString("Security desk"));
}

// With no numbered row there is nothing to save, so the e-mail typed into row 2 is dropped and the
// file keeps its bytes.
void TestAlarmUnit::saveWithEveryTargetNumberEmpty()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    const QByteArray before = installation.read(targetFile);
    ConsoleWindow console;
    openPage(console);
    StringGrid *grid = console.grid("StringGridAlarmTarget");
    typeIntoCell(grid, 0, 1, "");
    typeIntoCell(grid, 0, 2, "");
    typeIntoCell(grid, 2, 2, "changed@example.com");
    clickSave(console);
    QCOMPARE(installation.read(targetFile), before);
}

// The page has learnt at start-up that the file is absent, so a save may create it without asking.
// The file then gets the name the store writes, AlarmTarget.Ini, and the folder listing shows that
// no second spelling appears beside it.
void TestAlarmUnit::saveIntoAbsentFile()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    installation.remove(targetFile);
    ErrorBoxSpy box;
    ConsoleWindow console;
    openPage(console);
    StringGrid *grid = console.grid("StringGridAlarmTarget");
    typeIntoCell(grid, 0, 1, "1");
    typeIntoCell(grid, 1, 1, "Caretaker");
    clickSave(console);
    QCOMPARE(box.texts.size(), 1); // the start-up's only
    QCOMPARE(QDir(installation.path("kelvora/config")).entryList(QDir::Files),
             (QStringList{"AlarmTarget.Ini", "priority.ini"}));
    TGUIControl store;
    QCOMPARE(store.GetNumberOf("\\config\\AlarmTarget.ini"), 1);
    QCOMPARE(store.GetAlarmTarget(0), (QStringList{"1", "Caretaker", "", ""}));
}

// The target number is a plain value and does not choose the section: 7 typed into row 1 is stored
// in the first section, and the count stays at 2 instead of rising to 7.
void TestAlarmUnit::targetNumberOtherThanRow()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    openPage(console);
    typeIntoCell(console.grid("StringGridAlarmTarget"), 0, 1, "7");
    clickSave(console);
    TGUIControl store;
    QCOMPARE(store.GetAlarmTarget(0).value(0), QString("7"));
    QCOMPARE(store.GetNumberOf("\\config\\AlarmTarget.ini"), 2);
}

// "Cancel" drops all typing, both in a row the file has and in one it has not.
void TestAlarmUnit::cancelRereadsFileRows()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    openPage(console);
    StringGrid *grid = console.grid("StringGridAlarmTarget");
    typeIntoCell(grid, 1, 1, "Typed");
    typeIntoCell(grid, 0, 3, "3");
    typeIntoCell(grid, 1, 3, "New one");
    QTest::mouseClick(console.find<QPushButton>("ButtonAlarmUntiConfCancel"), Qt::LeftButton);
    QCOMPARE(row(grid, 1), (QStringList{"1", "Security desk", "security@example.com", "+358400001234"}));
    // The file holds two targets: the typed third row is not the file's.
    QCOMPARE(row(grid, 3), emptyTarget);
    // The grid has a title row, a row for each target and one blank row for a new target: 1 + 2 +
    // 1 = 4.
    QCOMPARE(grid->gridRowCount(), 4);
}

// The file shrinks from five targets to one while the page is open, so "Cancel" has to clear the
// rows of the old targets as well as typed ones.
void TestAlarmUnit::cancelEmptiesRowsBeyondFileTargets()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    installation.write(targetFile, targets(5));
    ConsoleWindow console;
    openPage(console);
    StringGrid *grid = console.grid("StringGridAlarmTarget");
    QCOMPARE(grid->gridRowCount(), 7);
    // Seven rows are numbered 0 to 6, so row 6 is the blank one for a new target and row 7 lies
    // below it. The order counts: row 6 is filled first, then the row beyond.
    typeIntoCell(grid, 0, 6, "6");
    typeIntoCell(grid, 1, 7, "Typed below");
    installation.write(targetFile, targets(1));
    QTest::mouseClick(console.find<QPushButton>("ButtonAlarmUntiConfCancel"), Qt::LeftButton);
    QCOMPARE(row(grid, 1), (QStringList{"1", "Person 1", "p1@example.com", "+358400000001"}));
    // The loop deliberately runs past the rows that remain, so text kept from the earlier, longer
    // grid would be found.
    for (int r = 2; r <= 8; ++r)
        QCOMPARE(row(grid, r), emptyTarget);
    // One target would need 1 + 1 + 1 = 3 rows; four is the least the grid shrinks to.
    QCOMPARE(grid->gridRowCount(), 4);
}

// Two ways in which the page can know fewer numbered targets than the file holds: 2 against 3 in
// the first row, 3 against 4 in the second.
void TestAlarmUnit::saveNeverLowersTargetCount_data()
{
    QTest::addColumn<bool>("otherProgramAddsTarget");
    QTest::newRow("last row's target number cleared") << false;
    QTest::newRow("another program added a target meanwhile") << true;
}

// The count in the file may rise through a save but must not fall, since a lower one would hide
// sections that are still there. The renamed first target shows that the save did take place.
void TestAlarmUnit::saveNeverLowersTargetCount()
{
    QFETCH(bool, otherProgramAddsTarget);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    installation.write(targetFile, targets(3));
    ErrorBoxSpy box;
    ConsoleWindow console;
    openPage(console);
    StringGrid *grid = console.grid("StringGridAlarmTarget");
    typeIntoCell(grid, 1, 1, "Renamed");
    if (otherProgramAddsTarget)
        installation.write(targetFile, targets(4));
    else
        typeIntoCell(grid, 0, 3, ""); // the last target loses its number on screen only
    // Read after the other program's write and before the save, so that the expected text includes
    // the added target. "Person 1" occurs once here because there are at most four targets; a
    // tenth would match as well.
    const QByteArray expected = installation.read(targetFile).replace("TargetName=Person 1", "TargetName=Renamed");
    // The added target is a change since the page showed the file: the save
    // asks, and the operator overwrites.
    QuestionBoxAnswer question(QStringLiteral("Overwrite"));
    clickSave(console);
    // Clearing a number on the page is the operator's own edit and raises no question; a change on
    // disk raises exactly one.
    QCOMPARE(question.texts.size(), otherProgramAddsTarget ? 1 : 0);
    QVERIFY(box.texts.isEmpty());
    QCOMPARE(installation.read(targetFile), expected);
}

// Edits the fourth of five targets and checks that the fifth, beyond the rows the grid has at the
// least, is both shown and kept by the save.
void TestAlarmUnit::fiveTargetsShownAndSavedWithoutLoss()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    installation.write(targetFile, targets(5));
    ConsoleWindow console;
    openPage(console);
    StringGrid *grid = console.grid("StringGridAlarmTarget");
    QCOMPARE(grid->gridRowCount(), 7);
    QCOMPARE(row(grid, 5), (QStringList{"5", "Person 5", "p5@example.com", "+358400000005"}));
    QCOMPARE(row(grid, 6), emptyTarget);
    typeIntoCell(grid, 2, 4, "four@example.com");
    clickSave(console);
    TGUIControl store;
    QCOMPARE(store.GetNumberOf("\\config\\AlarmTarget.ini"), 5);
    QCOMPARE(store.GetAlarmTarget(3).value(2), QString("four@example.com"));
    QCOMPARE(store.GetAlarmTarget(4), (QStringList{"5", "Person 5", "p5@example.com", "+358400000005"}));
}

// A save without edits must leave the content alone and also the file's name: alarmtarget.ini does
// not become AlarmTarget.Ini, the name used for a new file.
void TestAlarmUnit::unchangedSaveKeepsEveryByte()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    const QByteArray before = installation.read(targetFile);
    ConsoleWindow console;
    openPage(console);
    clickSave(console);
    QCOMPARE(installation.read(targetFile), before);
    QCOMPARE(QDir(installation.path("kelvora/config")).entryList(QDir::Files),
             (QStringList{"alarmtarget.ini", "priority.ini"}));
}

// In the second row the file changes on disk after the page was read, so the same edits are saved
// by way of the question.
void TestAlarmUnit::untouchedValuesKeepTheirBytes_data()
{
    QTest::addColumn<bool>("otherProgramRenamesTarget2");
    QTest::newRow("the operator's edits") << false;
    QTest::newRow("another program's change overwritten") << true;
}

// Saves around values that the page shows differently from the file. Keys that were not edited
// have to keep their bytes, even in a section where another key is rewritten.
void TestAlarmUnit::untouchedValuesKeepTheirBytes()
{
    QFETCH(bool, otherProgramRenamesTarget2);
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    installation.copyDemo();
    const QByteArray before = targetsReadOtherwise();
    installation.write(targetFile, before);
    ErrorBoxSpy box;
    ConsoleWindow console;
    openPage(console);
    StringGrid *grid = console.grid("StringGridAlarmTarget");
    // The shown e-mail is shorter than the 3012 characters in the file. The edit that follows is
    // in the same row, so saving the row cell by cell from the grid would damage the address.
    QCOMPARE(grid->cell(2, 1).size(), 2047);
    typeIntoCell(grid, 1, 1, "Night desk");
    typeIntoCell(grid, 0, 3, "3");
    typeIntoCell(grid, 1, 3, "Caretaker");
    if (otherProgramRenamesTarget2)
        installation.write(targetFile, replacedLine(before, "=Facility manager\r\n", "=Facility desk\r\n"));
    QuestionBoxAnswer question(QStringLiteral("Overwrite"));
    clickSave(console);
    QCOMPARE(question.texts.size(), otherProgramRenamesTarget2 ? 1 : 0);
    QVERIFY(box.texts.isEmpty());
    // The keys typed into and a section added; the other program's name is
    // overwritten with the page's; every other line as it was.
    const QByteArray expected = replacedLine(replacedLine(before, "NumberOf=2\r\n", "NumberOf=3\r\n"),
                                             "=Security desk\r\n", "=Night desk\r\n")
        + "\r\n[Target3]\r\nTarget=3\r\nTargetName=Caretaker\r\nEmail=\r\nGSM=\r\n";
    // Compared byte for byte, so the quotes, the blanks around "=" and the full e-mail all have to
    // survive.
    QCOMPARE(installation.read(targetFile), expected);
}

// Unlike a missing priority file, an unreadable one is reported and the start-up goes on: the
// targets and the alarm limits grid are filled, and the targets can be edited and saved.
void TestAlarmUnit::unreadablePriorityFileStopsNoStep()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    const QByteArray before = installation.read(targetFile);
    QVERIFY(makeUnreadable(installation, priorityFile));
    PermissionBitsEnforced permissionBits; // as root too
    // Tries the very access the test depends on. Where the open succeeds in spite of mode 0000,
    // the expected error cannot occur, so the test is skipped instead of failing.
    if (QFile(priorityFile).open(QIODevice::ReadOnly))
        QSKIP("this user reads files of mode 0000");
    ErrorBoxSpy box;
    ConsoleWindow console;
    // Checked before the page is opened, which shows that the box belongs to the start-up.
    QCOMPARE(box.texts, QStringList{permissionDenied(priorityFile)});
    openPage(console);
    QCOMPARE(row(console.grid("StringGridPriorities"), 0), (QStringList{"", "", "", "", "", ""}));
    QCOMPARE(console.grid("StringGridDeviceAlarmLimits")->cell(0, 0), QString("Priority"));
    StringGrid *grid = console.grid("StringGridAlarmTarget");
    QCOMPARE(row(grid, 1), (QStringList{"1", "Security desk", "security@example.com", "+358400001234"}));
    typeIntoCell(grid, 1, 1, "Night desk");
    QuestionBoxAnswer question(QStringLiteral("Overwrite"));
    clickSave(console);
    // The unreadable priority file must not be taken for a change to the target file, so the save
    // asks nothing.
    QCOMPARE(question.texts, QStringList());
    QCOMPARE(installation.read(targetFile), replacedLine(before, "=Security desk\r\n", "=Night desk\r\n"));
}

// An empty file name selects the other case, in which the priority file is removed and start-up
// ends before it reaches the targets.
void TestAlarmUnit::saveWithTargetsNeverRead_data()
{
    QTest::addColumn<QString>("unreadableFile"); // closed at start-up only
    QTest::addColumn<QString>("startUpBox");
    QTest::newRow("start-up stopped by a missing priority file") << QString() << "File Not Found.";
    QTest::newRow("alarm target file unreadable at start-up") << targetFile << permissionDenied(targetFile);
}

// The page is empty here because nothing was read, although the file holds targets. Saving the
// typed row 1 would overwrite "Security desk", so the save has to be refused and the file left as
// it was.
void TestAlarmUnit::saveWithTargetsNeverRead()
{
    QFETCH(QString, unreadableFile);
    QFETCH(QString, startUpBox);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    const QByteArray before = installation.read(targetFile);
    if (unreadableFile.isEmpty())
        installation.remove(priorityFile);
    else
        QVERIFY(makeUnreadable(installation, unreadableFile));
    ErrorBoxSpy box;
    // Held in an optional so that the console can be constructed inside the block where the
    // permission bits are enforced and still be used after it.
    std::optional<ConsoleWindow> console;
    {
        PermissionBitsEnforced permissionBits;
        if (!unreadableFile.isEmpty() && QFile(unreadableFile).open(QIODevice::ReadOnly))
            QSKIP("this user reads files of mode 0000");
        console.emplace();
    }
    // Made readable again before the save, so that the refusal comes from the targets never having
    // been read and not from a permission error at that moment.
    if (!unreadableFile.isEmpty())
        QVERIFY(QFile::setPermissions(installation.path(unreadableFile), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(box.texts, QStringList{startUpBox});
    openPage(*console);
    StringGrid *grid = console->grid("StringGridAlarmTarget");
    QCOMPARE(row(grid, 1), emptyTarget);
    typeIntoCell(grid, 0, 1, "1");
    typeIntoCell(grid, 1, 1, "Caretaker");
    {
        QuestionBoxAnswer question(QStringLiteral("Overwrite"));
        clickSave(*console);
        // The save is refused outright: offering "Overwrite" would let the operator replace
        // targets the page has never shown.
        QCOMPARE(question.texts, QStringList());
    }
    QCOMPARE(box.texts, (QStringList{startUpBox, notSavedNeverRead}));
    QCOMPARE(installation.read(targetFile), before);
    // "Cancel" reads them, as the box says.
    QTest::mouseClick(console->find<QPushButton>("ButtonAlarmUntiConfCancel"), Qt::LeftButton);
    QCOMPARE(row(grid, 1), (QStringList{"1", "Security desk", "security@example.com", "+358400001234"}));
    // Still the start-up box and the refusal. Reading the targets again by "Cancel" raises no new
    // error, even in the case where the priority file is still missing.
    QCOMPARE(box.texts.size(), 2);
}

// Three of the four rows must leave the file removed; "Overwrite" alone brings it back.
void TestAlarmUnit::removedTargetFileStaysRemoved_data()
{
    QTest::addColumn<QString>("answer"); // to the save's question; none: the page's "Cancel" instead of a save
    QTest::newRow("Show") << "Show";
    QTest::newRow("page's Cancel") << QString();
    QTest::newRow("question's Cancel") << "Cancel";
    QTest::newRow("Overwrite") << "Overwrite";
}

// The file disappears after the page has shown it and an edit was made. Each way out is followed
// to its effect on the grid, the boxes and the folder.
void TestAlarmUnit::removedTargetFileStaysRemoved()
{
    QFETCH(QString, answer);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ErrorBoxSpy box;
    ConsoleWindow console;
    openPage(console);
    StringGrid *grid = console.grid("StringGridAlarmTarget");
    typeIntoCell(grid, 1, 2, "Facility desk");
    installation.remove(targetFile);
    const QStringList configFiles = {"priority.ini"};
    if (answer.isEmpty()) {
        QTest::mouseClick(console.find<QPushButton>("ButtonAlarmUntiConfCancel"), Qt::LeftButton);
    } else {
        QuestionBoxAnswer question(answer);
        clickSave(console);
        QCOMPARE(question.texts, QStringList{removedQuestion});
    }
    if (answer == "Overwrite") {
        QVERIFY(box.texts.isEmpty());
        // The new file is built from the page alone, so it holds the untouched first target next
        // to the edited second one, under the name used for created files. The return below skips
        // the final folder check, which expects the file to be gone.
        QCOMPARE(installation.read("kelvora/config/AlarmTarget.Ini"),
                 QByteArray("[general]\r\nNumberOf=2\r\n\r\n[Target1]\r\nTarget=1\r\nTargetName=Security desk\r\n"
                            "Email=security@example.com\r\nGSM=+358400001234\r\n\r\n[Target2]\r\nTarget=2\r\n"
                            "TargetName=Facility desk\r\nEmail=facilities@example.com\r\nGSM=+358400005678\r\n"));
        return;
    }
    if (answer == "Cancel") {
        QVERIFY(box.texts.isEmpty());
        QCOMPARE(grid->cell(1, 2), QString("Facility desk")); // the edits stay
    } else {
        // The page shows what is left: no targets.
        QCOMPARE(box.texts, QStringList{"File Not Found."});
        // Starts at 1 because the titles stay.
        for (int r = 1; r < grid->gridRowCount(); ++r)
            QCOMPARE(row(grid, r), emptyTarget);
        // Nothing on the page to save: no file is made, no question asked.
        QuestionBoxAnswer none(QStringLiteral("Overwrite"));
        // After the page has taken over the removal its rows are empty, so a further save finds no
        // numbered row and must not bring the file back.
        clickSave(console);
        QCOMPARE(none.texts, QStringList());
    }
    // Reached by every answer but "Overwrite": the priority file is the one file left in the
    // folder.
    QCOMPARE(QDir(installation.path("kelvora/config")).entryList(QDir::Files), configFiles);
}

// Supplies main() with the application object that the widgets need. The include after it brings
// in the code moc generates for Q_OBJECT, which is needed because the class is defined in a source
// file and not in a header.
QTEST_MAIN(TestAlarmUnit)
#include "tst_alarmunit.moc"
