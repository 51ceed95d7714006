// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The unit tree: its nodes, the unit selector it fills, and what a click in it
// does to the pages.
#include "platform/CaptionLabel.h"
#include "support/ComboItems.h"
#include "support/ConsoleWindow.h"
#include "support/ErrorBoxSpy.h"
#include "support/ScratchInstallation.h"
#include "support/UnitFileText.h"

#include <QComboBox>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {
// The order matters: clickOutcomes() turns a title into a tab index with indexOf(), so "Device
// Settings" has to be page 1 of the tab widget, as it is entry 1 here.
const QStringList unitPages = {"Real-Time values", "Device Settings", "Search From Log"};
const QStringList alarmPage = {"Alarm Unit Configuration"};

// The pixels of a part of the tree's viewport, as drawn now.
QImage treePixels(ClickTreeView *tree, const QRect &part)
{
    // RGB32 gives each pixel an alpha of 255, as QColor::rgb() has for an opaque colour, so
    // pixelsOfColour() can compare the two values directly.
    return tree->viewport()->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the pixels with a grey value below 96 of 255, such as black text on a light background.
// Each comparison adds 0 or 1 to the count.
int darkPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 96;
    return count;
}

// Only exact matches count. A pixel blended from two colours, as at the smoothed edge of a letter,
// is left out, so callers ask for a minimum or for zero, not for an exact area.
int pixelsOfColour(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour.rgb();
    return count;
}
}

// Qt Test runs each private slot as a test, and a slot whose name ends in _data only supplies the
// rows for the test of the same name. Each test builds its own installation and window, so none
// relies on another having run. The files have to be in place before the ConsoleWindow is
// constructed, because the tree and the selector are filled from them.
class TestUnitTree : public QObject {
    Q_OBJECT
private slots:
    void demoTree();
    void clickOutcomes_data();
    void clickOutcomes();
    void clickOnEmptySpaceWithoutSelection();
    void expandButtonActsOnSelectedNode();
    void unitNamedAlarmUnit();
    void oddEntries();
    void firstUnitNameWithEquals_data();
    void firstUnitNameWithEquals();
    void noUnitDirectory();
    void cutNodeTextGetsTooltip_data();
    void cutNodeTextGetsTooltip();
    void clickBesideNodeTextKeepsSelection_data();
    void clickBesideNodeTextKeepsSelection();
    void linesJoinTheNodes();
    void selectionShowsOnlyWithFocus();
    // POSIX only (links, named pipes, modes, other users, processes).
#ifdef Q_OS_UNIX
    void entriesThatAreNoFileHideNoUnit();
#endif
};

// Pins the state right after start: node order, collapsed units, view settings and the filled but
// unselected unit selector. The other tests that copy the demo files build on these names.
void TestUnitTree::demoTree()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    // Set up before the window, so that a box raised during its construction is recorded too.
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    QVERIFY(box.texts.isEmpty());
    ClickTreeView *tree = console.tree();
    // Units come in alphabetical order, while the alarm unit's node comes last whatever its name
    // would sort to.
    QCOMPARE(console.childTexts(), (QStringList{"Hall", "Office", "ServerRoom", "Storage", "Alarm Unit"}));
    QCOMPARE(console.childTexts(console.unitNode("Hall")), (QStringList{"HallCamera", "HallTemperature", "EntranceMoisture"}));
    // Devices keep an order of their own and are not sorted: RackTemperature comes after
    // ServerRoomCamera.
    QCOMPARE(console.childTexts(console.unitNode("ServerRoom")),
             (QStringList{"ServerRoomCamera", "RackTemperature", "FloorMoisture", "DoorCamera"}));
    // Checked before the children, because an invalid index stands for the root of a Qt model and
    // would not show that Storage itself has no devices.
    QVERIFY(console.unitNode("Storage").isValid());
    QCOMPARE(console.childTexts(console.unitNode("Storage")), QStringList());
    for (int i = 0; i < tree->model()->rowCount(); ++i)
        QVERIFY(!tree->isExpanded(tree->model()->index(i, 0)));
    // Other tests aim clicks by this width. A point 10 pixels left of a node's text lies about in
    // the middle of its 19 pixel column, where the expand button is.
    QCOMPARE(tree->indentation(), 19);
    QVERIFY(tree->isHeaderHidden());
    QCOMPARE(tree->editTriggers(), QAbstractItemView::NoEditTriggers);

    auto *units = console.find<QComboBox>("ComboBoxSurveillanceUnits");
    QCOMPARE(comboItems(units), (QStringList{"Hall", "Office", "ServerRoom", "Storage"}));
    // The selector has entries but no choice: index -1 and an empty edit text.
    QCOMPARE(units->currentText(), QString());
    QCOMPARE(units->currentIndex(), -1);
}

// A unit or alarm node decides which tabs are shown, while a device node leaves the tabs as they
// were. The rows try each kind of node from both starting states.
void TestUnitTree::clickOutcomes_data()
{
    QTest::addColumn<bool>("alarmPageFirst");
    QTest::addColumn<QString>("displayedBefore"); // on the unit pages; empty: leave as it is
    QTest::addColumn<QString>("clicked");         // "unit", "alarm" or "device"
    QTest::addColumn<QStringList>("tabsAfter");
    QTest::addColumn<QString>("displayedAfter");
    QTest::newRow("unit pages, unit node") << false << "Device Settings" << "unit" << unitPages << "Device Settings";
    QTest::newRow("unit pages, alarm node") << false << "Real-Time values" << "alarm" << alarmPage << alarmPage.first();
    // The page displayed before the alarm page is not restored: "Device Settings" was chosen
    // first, yet the return to the unit pages displays "Search From Log".
    QTest::newRow("alarm page, unit node") << true << "Device Settings" << "unit" << unitPages << "Search From Log";
    QTest::newRow("alarm page, alarm node") << true << "" << "alarm" << alarmPage << alarmPage.first();
    QTest::newRow("unit pages, device node") << false << "Real-Time values" << "device" << unitPages << "Real-Time values";
    // A device click does not bring the unit pages back, even though the device belongs to an
    // ordinary unit.
    QTest::newRow("alarm page, device node") << true << "" << "device" << alarmPage << alarmPage.first();
}

void TestUnitTree::clickOutcomes()
{
    QFETCH(bool, alarmPageFirst);
    QFETCH(QString, displayedBefore);
    QFETCH(QString, clicked);
    QFETCH(QStringList, tabsAfter);
    QFETCH(QString, displayedAfter);

    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    // The page is chosen before the alarm node is clicked, because that click hides the unit
    // pages. An empty string skips the step.
    if (!displayedBefore.isEmpty())
        console.pages()->setCurrentIndex(unitPages.indexOf(displayedBefore));
    if (alarmPageFirst)
        console.click(console.unitNode("Alarm Unit"));

    // Any value other than "unit" and "alarm" takes the device branch.
    const QModelIndex node = clicked == "unit"    ? console.unitNode("Office")
                            : clicked == "alarm" ? console.unitNode("Alarm Unit")
                                                 : console.deviceNode("Office", "Room111Temperature");
    console.click(node);
    QCOMPARE(console.shownTabs(), tabsAfter);
    QCOMPARE(console.displayedPage(), displayedAfter);
    QVERIFY(box.texts.isEmpty());
    // Only a device click fills in the name. After a unit or alarm click the label still has its
    // initial caption.
    if (clicked == "device")
        QCOMPARE(console.find<QLabel>("LabelDeviceSettingsDeviceName")->text(), QString("Room111Temperature"));
    else
        QCOMPARE(console.find<QLabel>("LabelDeviceSettingsDeviceName")->text(), QString("Device Name"));
}

void TestUnitTree::clickOnEmptySpaceWithoutSelection()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    console.show();
    ClickTreeView *tree = console.tree();
    QVERIFY(!tree->selectedNode().isValid());
    // The point lies below the five collapsed rows of the demo tree, so the click hits no node.
    // With nothing selected, the tabs and the displayed page have to stay as they are at start.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(100, 300));
    QCOMPARE(console.shownTabs(), unitPages);
    QCOMPARE(console.displayedPage(), QString("Search From Log"));

    // With the alarm unit node selected, a click on empty space acts on it again.
    console.click(console.unitNode("Alarm Unit"));
    // Without this change the tabs would already equal alarmPage, and the last check would pass
    // even if the click did nothing. Hiding page 0 again shows that the handler ran.
    console.pages()->setTabVisible(0, true); // as if shown again some other way
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(100, 300));
    QCOMPARE(console.shownTabs(), alarmPage);
}

void TestUnitTree::expandButtonActsOnSelectedNode()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    console.click(console.deviceNode("Hall", "HallTemperature"));
    auto *type = console.find<QLabel>("LabelDeviceType");
    QCOMPARE(type->text(), QString("Temperature"));
    // A marker text: it can only turn back into "Temperature" if the click below runs the handler
    // again for the selected device.
    CaptionLabel::setCaption(type, "changed");
    // The expand button of another unit: the selected device is shown again.
    ClickTreeView *tree = console.tree();
    const QRect office = tree->visualRect(console.unitNode("Office"));
    // The rectangle starts at the node's text, and the expand button is in the column left of it.
    // With an office.left() of 19, the click lands at x = 9, in the middle of the column from 0 to
    // 18.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(office.left() - 10, office.center().y()));
    QVERIFY(tree->isExpanded(console.unitNode("Office")));
    // Expanding Office must not move the selection there, since the handler acts on the selected
    // node and not on the one whose button was pressed.
    QCOMPARE(console.selectedText(), QString("HallTemperature"));
    QCOMPARE(type->text(), QString("Temperature"));
    QCOMPARE(console.shownTabs(), unitPages);

    // Collapsing the unit of the selected device selects the unit.
    const QRect hall = tree->visualRect(console.unitNode("Hall"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(hall.left() - 10, hall.center().y()));
    QVERIFY(!tree->isExpanded(console.unitNode("Hall")));
    // The selected device is no longer visible once its unit is collapsed, so the selection has to
    // move up to a node that is.
    QCOMPARE(console.selectedText(), QString("Hall"));
    QVERIFY(box.texts.isEmpty());
}

// A unit file can have the same name as the fixed alarm node. A top-level node with that text acts
// as the alarm unit, whereas a device with that text remains an ordinary device.
void TestUnitTree::unitNamedAlarmUnit()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.write("kelvora/surveillanceunits/Alarm Unit.ini", unitFileText({"Alarm Unit", "Pump"}));
    installation.write("kelvora/surveillanceunits/Zone.ini", unitFileText({"Fan"}));
    installation.copyDemo();
    ConsoleWindow console;
    console.show();
    // Taken by position, because two top-level nodes have this text and a search by name could not
    // tell them apart. The unit from the file sorts first, the fixed node is last.
    const QModelIndex unitLikeAlarm = console.tree()->model()->index(0, 0);
    QCOMPARE(unitLikeAlarm.data().toString(), QString("Alarm Unit"));
    console.click(unitLikeAlarm);
    QCOMPARE(console.shownTabs(), alarmPage);
    // Brings the unit pages back before the device is clicked. A device click leaves the tabs
    // alone, so without this step the alarm page would still be shown and the next check would
    // fail.
    console.click(console.unitNode("Zone"));
    QCOMPARE(console.shownTabs(), unitPages);
    console.click(console.tree()->model()->index(0, 0, unitLikeAlarm)); // a device named "Alarm Unit"
    QCOMPARE(console.shownTabs(), unitPages);
    QCOMPARE(console.find<QLabel>("LabelDeviceSettingsDeviceName")->text(), QString("Alarm Unit"));
    QCOMPARE(console.childTexts().last(), QString("Alarm Unit"));
}

// Every entry of the folder becomes a unit, whatever its extension. The node's text is the file
// name without its last four characters, so "Hall.bak" gives a second "Hall" and "Lobby" gives
// "L". The three characters of "abc" are too few to cut, and that name stays whole.
void TestUnitTree::oddEntries()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    installation.write("kelvora/surveillanceunits/Hall.bak", unitFileText({"OldSensor"}));
    installation.write("kelvora/surveillanceunits/Lobby", unitFileText({"Door"}));
    installation.write("kelvora/surveillanceunits/abc", unitFileText({"Tiny"}));
    // NumberOf promises two devices but only device1 is described. Numbering starts at 0, so the
    // first node is device0 with an empty text and the second is "Sump".
    installation.write("kelvora/surveillanceunits/Basement.ini", "[general]\nNumberOf=2\n[device1]\nDeviceName=Sump\n");
    // The length is passed because the data starts with a zero byte. QByteArray would otherwise
    // take that byte as the end of the string and the file would be empty.
    installation.write("kelvora/surveillanceunits/Noise.ini", QByteArray("\x00\x01\xff\xfe[gen\x00eral]\nNumberOf=\x80\x81", 22));
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    QVERIFY2(box.texts.isEmpty(), qPrintable(box.texts.join('|')));
    // Sorting ignores case, so "abc" comes before "Basement". Nodes with equal texts are both
    // kept.
    QCOMPARE(console.childTexts(),
             (QStringList{"abc", "Basement", "Hall", "Hall", "L", "Noise", "Office", "ServerRoom", "Storage", "Alarm Unit"}));
    QCOMPARE(console.childTexts(console.tree()->model()->index(0, 0)), QStringList{"Tiny"});
    QCOMPARE(console.childTexts(console.tree()->model()->index(1, 0)), (QStringList{"", "Sump"}));
    // The two nodes named Hall are told apart by their devices: row 2 comes from Hall.bak with its
    // single device, row 3 from the demo unit with three.
    QCOMPARE(console.childTexts(console.tree()->model()->index(2, 0)), QStringList{"OldSensor"});
    QCOMPARE(console.childTexts(console.tree()->model()->index(3, 0)).size(), 3);
    QCOMPARE(console.childTexts(console.tree()->model()->index(4, 0)), QStringList{"Door"});
    QCOMPARE(console.tree()->model()->rowCount(console.tree()->model()->index(5, 0)), 0);
    auto *units = console.find<QComboBox>("ComboBoxSurveillanceUnits");
    // The selector holds the nine units in tree order, including the duplicate. The tenth node,
    // the alarm unit, is left out.
    QCOMPARE(comboItems(units), console.childTexts().mid(0, 9));
}

// The selector starts with the part of the first unit's name that precedes an equals sign: "A=B"
// gives "A" and "=Zone" gives nothing. A name without the sign also leaves it empty.
void TestUnitTree::firstUnitNameWithEquals_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("selectorText");
    QTest::newRow("equals") << "A=B.ini" << "A";
    QTest::newRow("leading equals") << "=Zone.ini" << "";
    QTest::newRow("plain") << "Alpha.ini" << "";
}

// Each file name sorts before the demo units, so its unit is entry 0. The window is never shown,
// since the selector is already filled by the constructor.
void TestUnitTree::firstUnitNameWithEquals()
{
    QFETCH(QString, fileName);
    QFETCH(QString, selectorText);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    installation.write("kelvora/surveillanceunits/" + fileName, unitFileText({"Sensor"}));
    ConsoleWindow console;
    auto *units = console.find<QComboBox>("ComboBoxSurveillanceUnits");
    // The list entry keeps the whole name. "A=B.ini" has 7 characters, less 4 for the extension,
    // which leaves "A=B".
    QCOMPARE(units->itemText(0), fileName.left(fileName.size() - 4));
    QCOMPARE(units->currentText(), selectorText);
    // The text "A" is no choice of an entry: it stands in the edit field while the index remains
    // -1.
    QCOMPARE(units->currentIndex(), -1);
}

#ifdef Q_OS_UNIX
void TestUnitTree::entriesThatAreNoFileHideNoUnit()
{
    // A folder and a named pipe among the unit files: each is a unit node
    // without devices, named with why in the one box that names unreadable
    // unit files, and every unit after them, the alarm unit and its grids
    // are there, as if they were unit files that cannot be read.
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    QVERIFY(QDir().mkpath(installation.path("kelvora/surveillanceunits/Machines.ini")));
    // Opening a named pipe for reading normally waits until something opens it for writing.
    // Nothing does here, so code that opened it that way would hang this test instead of failing
    // it.
    QCOMPARE(::mkfifo(QFile::encodeName(installation.path("kelvora/surveillanceunits/Pipe.ini")).constData(), 0644), 0);
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    // The list has one element: the adjacent literals join into a single text with one line for
    // each entry, so one box reports both.
    QCOMPARE(box.texts, QStringList{"Unable to read kelvora/surveillanceunits/Machines.ini: it is a folder.\n"
                                    "Unable to read kelvora/surveillanceunits/Pipe.ini: it is a named pipe, not a "
                                    "regular file."});
    QCOMPARE(console.childTexts(), (QStringList{"Hall", "Machines", "Office", "Pipe", "ServerRoom", "Storage", "Alarm Unit"}));
    QCOMPARE(console.childTexts(console.unitNode("Machines")), QStringList());
    QCOMPARE(console.childTexts(console.unitNode("Pipe")), QStringList());
    QCOMPARE(console.childTexts(console.unitNode("ServerRoom")),
             (QStringList{"ServerRoomCamera", "RackTemperature", "FloorMoisture", "DoorCamera"}));
    QCOMPARE(comboItems(console.find<QComboBox>("ComboBoxSurveillanceUnits")),
             (QStringList{"Hall", "Machines", "Office", "Pipe", "ServerRoom", "Storage"}));
    // The steps after the tree ran.
    QCOMPARE(console.grid("StringGridPriorities")->cell(0, 1), QString("1"));
    QCOMPARE(console.grid("StringGridAlarmTarget")->cell(0, 1), QString("1"));
    QCOMPARE(console.grid("StringGridDeviceAlarmLimits")->cell(0, 0), QString("Priority"));
    // The entry's node shows the unit pages, reading nothing.
    console.click(console.unitNode("Pipe"));
    QCOMPARE(console.shownTabs(), (QStringList{"Real-Time values", "Device Settings", "Search From Log"}));
    // Still the one box from the start; the click on the pipe's node adds no second one.
    QCOMPARE(box.texts.size(), 1);
}
#endif

// A missing unit folder counts as no units: no error box, an empty selector and the alarm unit as
// the only node. The filled priorities grid shows that the start went on after the tree was built.
void TestUnitTree::noUnitDirectory()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    QDir(installation.path("kelvora/surveillanceunits")).removeRecursively();
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    QVERIFY(box.texts.isEmpty());
    QCOMPARE(console.childTexts(), QStringList{"Alarm Unit"});
    QCOMPARE(console.find<QComboBox>("ComboBoxSurveillanceUnits")->count(), 0);
    QCOMPARE(console.grid("StringGridPriorities")->cell(0, 1), QString("1"));
}

// A node gets a tooltip only if its text runs past the right edge of the viewport. The rows cover
// both levels of the tree, because a device starts one indent further right and has less room.
void TestUnitTree::cutNodeTextGetsTooltip_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("device"); // empty: the unit's node itself
    QTest::addColumn<bool>("tooltip");
    const QString longUnit = "SurveillanceUnitOfTheNorthWingSecondFloor";
    const QString longDevice = "CorridorTemperatureSensorNearTheFireDoor";
    QTest::newRow("unit that fits") << "Zone" << "" << false;
    QTest::newRow("device that fits") << "Zone" << "Fan" << false;
    QTest::newRow("cut unit") << longUnit << "" << true;
    QTest::newRow("cut device") << "Zone" << longDevice << true;
    QTest::newRow("device cut by its indent") << "Zone" << "TemperatureOfTheDoor" << true;
    // A device name may look like HTML. The tooltip has to show it literally, tags included.
    QTest::newRow("cut device named in markup") << "Zone" << "<b>CorridorSensor</b><img src=x>" << true;
}

void TestUnitTree::cutNodeTextGetsTooltip()
{
    QFETCH(QString, unit);
    QFETCH(QString, device);
    QFETCH(bool, tooltip);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    // The file has the same four devices in every row of the table; only the unit's name changes.
    installation.write("kelvora/surveillanceunits/" + unit + ".ini",
                       unitFileText({"Fan", "CorridorTemperatureSensorNearTheFireDoor", "TemperatureOfTheDoor",
                                     "<b>CorridorSensor</b><img src=x>"}));
    ConsoleWindow console;
    console.show();
    ClickTreeView *tree = console.tree();
    const QModelIndex node = device.isEmpty() ? console.unitNode(unit) : console.deviceNode(unit, device);
    QVERIFY(node.isValid());
    // A node below a collapsed parent has an empty visual rectangle, so the unit is expanded
    // before the device is measured. A unit has no valid parent and needs no such step.
    if (node.parent().isValid())
        tree->expand(node.parent());
    const QRect row = tree->visualRect(node);
    const int textWidth = tree->fontMetrics().horizontalAdvance(node.data().toString());
    // Text widths depend on the font, so this confirms that the row really is cut or really fits.
    // For a device at x = 38 with a text 100 wide, the end is 138: cut in a viewport of 121, not
    // in one of 200.
    QCOMPARE(row.left() + textWidth > tree->viewport()->width(), tooltip); // the case the row stands for

    // Qt has one tooltip for the whole application, so one left over from an earlier row could be
    // mistaken for this row's.
    QToolTip::hideText();
    const QPoint at(row.left() + 5, row.center().y());
    // Sent directly to the viewport, so the test needs no real pointer and no hover delay.
    // sendEvent() returns after the event is handled, and the result can be checked at once.
    QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &help);
    QCOMPARE(QToolTip::isVisible(), tooltip);
    if (tooltip) {
        // What the operator reads: Qt draws a tooltip that looks like HTML as HTML.
        QTextDocument shown;
        if (Qt::mightBeRichText(QToolTip::text()))
            shown.setHtml(QToolTip::text());
        else
            shown.setPlainText(QToolTip::text());
        // Compares what is rendered with the node's text. If "<b>CorridorSensor</b><img src=x>"
        // were passed on as it is, it would be drawn as HTML, lose its tags and differ here.
        QCOMPARE(shown.toPlainText(), node.data().toString());
    }
    QToolTip::hideText();
}

// Each row names a spot where a press hits a node's row but not its text or button. The strings
// are matched literally in the test, and one that matches no branch is run as the drag.
void TestUnitTree::clickBesideNodeTextKeepsSelection_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("right of another node's text") << "right of Office";
    QTest::newRow("right of the selected node's text") << "right of HallTemperature";
    QTest::newRow("left of a device's text, not on a button") << "left of HallCamera";
    QTest::newRow("pressed right of a text, moved, released") << "dragged right of Office";
}

void TestUnitTree::clickBesideNodeTextKeepsSelection()
{
    QFETCH(QString, where);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    ClickTreeView *tree = console.tree();
    // Expanded up front, so that the test can see later whether a click beside its text collapses
    // it.
    tree->expand(console.unitNode("Office"));
    console.click(console.deviceNode("Hall", "HallTemperature"));
    auto *type = console.find<QLabel>("LabelDeviceType");
    // The same kind of marker as in expandButtonActsOnSelectedNode(): only a new run of the
    // handler replaces it.
    CaptionLabel::setCaption(type, "changed");

    QWidget *viewport = tree->viewport();
    const int farRight = viewport->width() - 4;
    // The rectangles are read after both units are expanded, because opening Hall moves Office
    // down by three rows.
    const QRect office = tree->visualRect(console.unitNode("Office"));
    const QRect selected = tree->visualRect(console.deviceNode("Hall", "HallTemperature"));
    // In a device's row the column of its unit holds lines and no button. With a camera.left() of
    // 38, the click goes to 38 - 19 - 5 = 14, inside that column from 0 to 18.
    const QRect camera = tree->visualRect(console.deviceNode("Hall", "HallCamera"));
    if (where == "right of Office") {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(farRight, office.center().y()));
    } else if (where == "right of HallTemperature") {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(farRight, selected.center().y()));
    } else if (where == "left of HallCamera") {
        // The unit's column of lines, left of the device's own column.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(camera.left() - tree->indentation() - 5, camera.center().y()));
    } else {
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(farRight, office.center().y()));
        // The pointer moves 3 pixels left and 1 down while staying right of the text. Press, move
        // and release are separate events, and none of them may select Office.
        QTest::mouseMove(viewport, QPoint(farRight - 3, office.center().y() + 1));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(farRight - 3, office.center().y() + 1));
    }
    QCOMPARE(console.selectedText(), QString("HallTemperature"));
    // The click still runs the handler, on the node selected before.
    QCOMPARE(type->text(), QString("Temperature"));
    QCOMPARE(console.shownTabs(), unitPages);
    QVERIFY(tree->isExpanded(console.unitNode("Hall")));
    // Neither unit was collapsed or expanded by the click, which also means that the rectangle of
    // Office read earlier is still valid for the click below.
    QVERIFY(tree->isExpanded(console.unitNode("Office")));

    // A click on a node's text still selects it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(office.left() + 5, office.center().y()));
    QCOMPARE(console.selectedText(), QString("Office"));
    QVERIFY(box.texts.isEmpty());
}

void TestUnitTree::linesJoinTheNodes()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    console.show();
    ClickTreeView *tree = console.tree();
    tree->expand(console.unitNode("Hall"));
    // The lines are recognised by colour alone, so the tree has to draw them in exactly the
    // palette's Dark colour.
    const QColor line = tree->palette().color(QPalette::Dark);
    const int indent = tree->indentation();
    // Each device row: the unit's line runs through its column, the device's
    // line leads across its own column to its text.
    for (const QString device : {"HallCamera", "HallTemperature", "EntranceMoisture"}) {
        const QRect row = tree->visualRect(console.deviceNode("Hall", device));
        // A strip one pixel wide down the middle of the unit's column. With row.left() = 38 and an
        // indent of 19, x is 38 - 38 + 9 = 9.
        const QImage unitColumn = treePixels(tree, QRect(row.left() - 2 * indent + indent / 2, row.top(), 1, row.height()));
        // Half the height less one leaves room for a dotted line that colours every other pixel. A
        // row 16 high needs at least 7.
        QVERIFY2(pixelsOfColour(unitColumn, line) >= row.height() / 2 - 1, qPrintable(device));
        const int middle = row.left() - indent + indent / 2;
        // Starts 2 pixels right of the column's middle, so that the vertical line there is not
        // counted. For row.left() = 38 the middle is 28 and the strip covers x = 30 to 37, of
        // which at least 3 pixels must match.
        const QImage across = treePixels(tree, QRect(middle + 2, row.center().y(), row.left() - middle - 2, 1));
        QVERIFY2(pixelsOfColour(across, line) >= (row.left() - middle - 2) / 2 - 1, qPrintable(device));
    }
    // Between two units, the line of the top level passes the expand buttons.
    const QRect office = tree->visualRect(console.unitNode("Office"));
    // Only the top 3 pixels of the row are taken, above the expand button, which is centred in the
    // row and would cover the line further down.
    const QImage aboveOffice = treePixels(tree, QRect(office.left() - indent + indent / 2, office.top(), 1, 3));
    QVERIFY(pixelsOfColour(aboveOffice, line) >= 1);
}

void TestUnitTree::selectionShowsOnlyWithFocus()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    console.show();
    // A widget has keyboard focus only in an active window, so without this wait the focus checks
    // would depend on timing.
    QVERIFY(QTest::qWaitForWindowActive(console.form.get()));
    ClickTreeView *tree = console.tree();
    console.click(console.unitNode("Office"));
    QVERIFY(tree->hasFocus());
    const QRect office = tree->visualRect(console.unitNode("Office"));
    // The colour group is named explicitly, since the palette may hold a different highlight for
    // inactive widgets; that one is tested separately below.
    const QColor highlight = tree->palette().color(QPalette::Active, QPalette::Highlight);
    QVERIFY(pixelsOfColour(treePixels(tree, office), highlight) > 0);
    // The highlight covers the node's text, not the rest of its row.
    const int textEnd = office.left() + tree->fontMetrics().horizontalAdvance("Office") + 8;
    // Moves the left edge to the end of the text plus a margin of 8. With left = 19 and a text 40
    // wide, the strip starts at x = 67 and runs to the end of the row.
    QCOMPARE(pixelsOfColour(treePixels(tree, office.adjusted(textEnd - office.left(), 0, 0, 0)), highlight), 0);

    console.find("Button1")->setFocus();
    QVERIFY(!tree->hasFocus());
    const QImage unfocused = treePixels(tree, office);
    QCOMPARE(pixelsOfColour(unfocused, highlight), 0);
    // A style may draw an unfocused selection in the inactive highlight instead of none, so that
    // colour is ruled out as well.
    QCOMPARE(pixelsOfColour(unfocused, tree->palette().color(QPalette::Inactive, QPalette::Highlight)), 0);
    // Selected text is often drawn in a light colour meant for the highlight. Without the
    // highlight behind it, it would vanish, so dark pixels have to be present.
    QVERIFY(darkPixels(unfocused) > 0); // the text itself shows
    // Only the drawing changes when focus is lost. The node stays selected, and the highlight
    // returns with the focus.
    QCOMPARE(console.selectedText(), QString("Office"));

    tree->setFocus();
    QVERIFY(pixelsOfColour(treePixels(tree, office), highlight) > 0);
}

// Supplies main() with the application object that the widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUnitTree)
#include "tst_unittree.moc"
