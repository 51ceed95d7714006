// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The "Search From Log" page: its layout, its sample pictures, navigator and
// chart, and how choosing a unit fills the device selector.
#include "platform/CompletingComboBox.h"
#include "platform/NavigatorBar.h"
#include "support/ComboItems.h"
#include "support/ConsoleWindow.h"
#include "support/ErrorBoxSpy.h"
#include "support/PageLayout.h"
#include "support/ScratchInstallation.h"
#include "support/UnitFileText.h"

#include <QAbstractItemView>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {
// The names stand in the order in which the device selector shows them, since the tests compare
// whole ordered lists. Storage, the fourth demo unit, has no list here: the tests expect an empty
// selector for it.
const QStringList hallDevices = {"HallCamera", "HallTemperature", "EntranceMoisture"};
const QStringList officeDevices = {"OfficeCamera", "Room111Temperature", "Room115Temperature", "KitchenMoisture"};
const QStringList serverRoomDevices = {"ServerRoomCamera", "RackTemperature", "FloorMoisture", "DoorCamera"};

// The console on the demo installation, shown and active so that keys reach it.
class LogSearchPage {
public:
    // Unit files that a test adds are written to the installation before this constructor runs, so
    // that their units are among the items once the window stands. The demo files go in first for
    // the same reason.
    explicit LogSearchPage(ScratchInstallation &installation, bool demo = true)
    {
        if (demo)
            installation.copyDemo();
        console = std::make_unique<ConsoleWindow>();
        console->show();
        console->form->activateWindow();
        // Key clicks and focus checks depend on an active window. The helpers stop the program
        // with qFatal because a failed QVERIFY would only return from the helper and let the test
        // run on.
        if (!QTest::qWaitForWindowActive(console->form.get()))
            qFatal("the main window does not become active");
        units = console->find<CompletingComboBox>("ComboBoxSurveillanceUnits");
        devices = console->find<CompletingComboBox>("ComboBoxDevices");
        // The spy is attached once the window is up, so events() counts only what the test itself
        // causes. It listens to the unit selector alone; choices of a device are not counted.
        chosen = std::make_unique<QSignalSpy>(units, &CompletingComboBox::itemChosen);
    }

    // Opens the drop-down list with a click and clicks the item.
    void pick(QComboBox *combo, const QString &item) const
    {
        // Six pixels from the right edge is the arrow of an editable box; a click further left
        // would not open the list. For the unit selector, 145 by 21, this is the point (139, 10).
        QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 6, combo->height() / 2));
        QAbstractItemView *list = combo->view();
        if (!QTest::qWaitForWindowExposed(list->window()))
            qFatal("the drop-down list does not open");
        // MatchExactly heeds letter case, which keeps "annex" and "Annex" apart. The item must be
        // in the list: for an unknown name findText() gives -1 and the index is invalid.
        const QModelIndex index = list->model()->index(combo->findText(item, Qt::MatchExactly), 0);
        // An item beyond the visible rows has no place in the viewport to click until it is
        // scrolled into view, and visualRect() below is taken after that.
        list->scrollTo(index);
        // A release right after the press that opened the list counts as part of that press.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QTest::mouseMove(list->viewport(), list->visualRect(index).center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }

    // Clears the edit and types the keys, as the operator does with the box focused.
    void type(QComboBox *combo, const QString &keys) const
    {
        // The keys go in one at a time, so completion runs after every letter and not just once
        // for the whole word. Neither Return nor a change of focus follows; tests that need one
        // add it themselves.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(combo, Qt::Key_Backspace);
        QTest::keyClicks(combo, keys);
    }

    // The count runs from the construction of the page and is not reset. A test that wants the
    // events of one step takes the difference, as typedCompletion() does.
    int events() const { return int(chosen->count()); }

    // Owns the window and with it the two selectors, so the plain pointers below are valid only as
    // long as this lives. Members are destroyed in reverse order, hence the spy goes before the
    // box it watches.
    std::unique_ptr<ConsoleWindow> console;
    CompletingComboBox *units = nullptr;
    CompletingComboBox *devices = nullptr;
    std::unique_ptr<QSignalSpy> chosen;
};
}

// Qt Test runs each slot below as a test, except those ending in _data, which supply the rows for
// the test of the same name; that test then runs once per row. Every test builds its own
// ScratchInstallation and then its own LogSearchPage, so no choice or file carries over. An
// ErrorBoxSpy, where used, is created before the page and so also catches boxes raised during
// start-up. The locals go in reverse order: the window closes while its installation still exists.
class TestLogSearch : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void selectorSettings();
    void tabOrder();
    void devicesEmptyBeforeAnyChoice();
    void pickFromList_data();
    void pickFromList();
    void arrowKeysAwayAndBack();
    void typedCompletion_data();
    void typedCompletion();
    void typingAfterCompletion();
    void returnKeepsText_data();
    void returnKeepsText();
    void leavingKeepsText();
    void devicesCompleteToo();
    void firstDeviceName_data();
    void firstDeviceName();
    void entryWithoutIniFile();
    void itemsStandForTheirEntries();
    void unitWithoutDevices();
    void navigator();
    void chart();
    void samplePictures_data();
    void samplePictures();
    void searchDoesNothing();
};

// The row name is the object name of the control; nothing else handed to the check says which
// control is meant. The values after it are the rectangle, the text, the font family and the font
// size. Pictures, navigator and chart have an empty family and size 0.
void TestLogSearch::layout_data()
{
    addLayoutColumns();
    const QString black = "Arial Black";
    const QString window = "MS Sans Serif";
    QTest::newRow("Label10") << QRect(8, 16, 173, 18) << "Select Surveillance Unit" << black << 13;
    QTest::newRow("ComboBoxSurveillanceUnits") << QRect(8, 48, 145, 21) << "" << window << 11;
    QTest::newRow("Label9") << QRect(8, 88, 98, 18) << "Select device" << black << 13;
    QTest::newRow("ComboBoxDevices") << QRect(8, 112, 105, 21) << "" << window << 11;
    QTest::newRow("Button4") << QRect(8, 152, 75, 25) << "Search" << window << 11;
    QTest::newRow("Label3") << QRect(192, 32, 47, 13) << "CameraID" << window << 11;
    QTest::newRow("Label2") << QRect(320, 32, 47, 13) << "CameraID" << window << 11;
    QTest::newRow("Image1") << QRect(192, 64, 105, 105) << "" << "" << 0;
    QTest::newRow("Image2") << QRect(320, 64, 105, 105) << "" << "" << 0;
    QTest::newRow("Label4") << QRect(192, 184, 47, 13) << "CameraID" << window << 11;
    QTest::newRow("Label5") << QRect(320, 184, 47, 13) << "CameraID" << window << 11;
    QTest::newRow("Image3") << QRect(192, 208, 105, 105) << "" << "" << 0;
    QTest::newRow("Image4") << QRect(320, 208, 105, 105) << "" << "" << 0;
    QTest::newRow("Label15") << QRect(192, 328, 99, 13) << "19.11.2001 10.43:27" << window << 11;
    // The width is that of five buttons of 45 pixels, 5 * 45 = 225, and the height that of one
    // button. navigator() checks the buttons against the same figures, so a change here needs one
    // there.
    QTest::newRow("DBNavigator1") << QRect(192, 360, 225, 25) << "" << "" << 0;
    QTest::newRow("Label11") << QRect(504, 16, 145, 18) << "Temperature values" << black << 13;
    QTest::newRow("Chart1") << QRect(504, 48, 272, 250) << "" << "" << 0;
}

// Compares one control per run, the one named by the current row, with a console built anew for
// it.
void TestLogSearch::layout()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    LogSearchPage page(installation);
    checkCurrentLayoutRow(*page.console, "TabSheet4");
}

void TestLogSearch::selectorSettings()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    LogSearchPage page(installation);
    for (QComboBox *combo : {static_cast<QComboBox *>(page.units), static_cast<QComboBox *>(page.devices)}) {
        QVERIFY(combo->isEditable());
        QCOMPARE(combo->maxVisibleItems(), 8);
        // With NoInsert, Return on a text that is no item leaves the list alone. returnKeepsText()
        // relies on this when it enters "Annex".
        QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    }
    QCOMPARE(comboItems(page.units), (QStringList{"Hall", "Office", "ServerRoom", "Storage"}));
}

// The order differs from the one on the screen: from the Search button Tab goes to the devices,
// then back up to the units, then to the chart. The navigator is not a stop between the last two.
void TestLogSearch::tabOrder()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    LogSearchPage page(installation);
    auto *search = page.console->find<QPushButton>("Button4");
    search->setFocus();
    const QList<QWidget *> expected = {page.devices, page.units, page.console->find("Chart1")};
    for (QWidget *next : expected) {
        // The key is sent to whatever has the focus now, so each step starts where the previous
        // one ended and the first wrong stop fails the test.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

// The unit selector has items from the start but shows none of them as chosen, and the device
// selector stays empty until a unit is chosen.
void TestLogSearch::devicesEmptyBeforeAnyChoice()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    LogSearchPage page(installation);
    QCOMPARE(page.devices->count(), 0);
    QCOMPARE(page.devices->currentText(), QString());
    QCOMPARE(page.units->currentText(), QString());
}

// The units in picks are chosen one after another; the other two columns describe the state after
// the last of them.
void TestLogSearch::pickFromList_data()
{
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<QString>("unitText");
    QTest::addColumn<QStringList>("deviceItems");
    QTest::newRow("one unit") << QStringList{"Office"} << "Office" << officeDevices;
    QTest::newRow("another unit after it") << QStringList{"Office", "Hall"} << "Hall" << hallDevices;
    // Choosing the current item again leaves the index as it was and must still count as a choice:
    // two picks, two events. A handler tied to a change of index would miss the second.
    QTest::newRow("the same unit again") << QStringList{"ServerRoom", "ServerRoom"} << "ServerRoom" << serverRoomDevices;
}

void TestLogSearch::pickFromList()
{
    QFETCH(QStringList, picks);
    QFETCH(QString, unitText);
    QFETCH(QStringList, deviceItems);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    ErrorBoxSpy box;
    LogSearchPage page(installation);
    // "Kept" begins no device name, so it stays as typed without completion and would be visible
    // if a choice of unit failed to clear the edit.
    for (const QString &unit : picks) {
        // A device typed or chosen before is discarded by every choice of a unit.
        page.type(page.devices, "Kept");
        page.pick(page.units, unit);
        QCOMPARE(page.devices->currentText(), QString());
    }
    QCOMPARE(page.events(), picks.size());
    QCOMPARE(page.units->currentText(), unitText);
    QCOMPARE(comboItems(page.devices), deviceItems);
    // The list is filled but no device is selected in it.
    QCOMPARE(page.devices->currentIndex(), -1);
    QCOMPARE(comboItems(page.units), (QStringList{"Hall", "Office", "ServerRoom", "Storage"}));
    QVERIFY(box.texts.isEmpty());
}

// Arrow keys on the closed box choose a unit just as a click in the list does: they refill the
// devices and clear the device text. Coming back to Office does not bring back the KitchenMoisture
// chosen there earlier.
void TestLogSearch::arrowKeysAwayAndBack()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    ErrorBoxSpy box;
    LogSearchPage page(installation);
    page.pick(page.units, "Office");
    page.pick(page.devices, "KitchenMoisture");
    QCOMPARE(page.devices->currentText(), QString("KitchenMoisture"));

    // Picking a device moved the focus to the other box, so the unit selector needs it back before
    // it gets keys.
    page.units->setFocus();
    QTest::keyClick(page.units, Qt::Key_Down);
    QCOMPARE(page.units->currentText(), QString("ServerRoom"));
    QCOMPARE(comboItems(page.devices), serverRoomDevices);
    page.pick(page.devices, "DoorCamera");
    page.units->setFocus();
    QTest::keyClick(page.units, Qt::Key_Up);
    QCOMPARE(page.units->currentText(), QString("Office"));
    QCOMPARE(comboItems(page.devices), officeDevices);
    QCOMPARE(page.devices->currentText(), QString());
    // One event each for the pick of Office, Down to ServerRoom and Up to Office. The two device
    // picks are not counted.
    QCOMPARE(page.events(), 3);

    // At the first item, Up moves nowhere and chooses nothing.
    QTest::keyClick(page.units, Qt::Key_Up);
    QTest::keyClick(page.units, Qt::Key_Up);
    QCOMPARE(page.units->currentText(), QString("Hall"));
    QCOMPARE(page.events(), 4);
    QCOMPARE(comboItems(page.devices), hallDevices);
    QVERIFY(box.texts.isEmpty());
}

// The typed letters keep their case and the rest is added, selected, as the item spells it: "OF"
// and Office give "OFfice" with "fice" selected. An event is counted when the matched item
// changes, not for each key: "off" matches Office at the first letter and then twice more, which
// makes one event.
void TestLogSearch::typedCompletion_data()
{
    QTest::addColumn<QString>("pickedBefore"); // empty: nothing chosen before typing
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected"); // the completed rest
    QTest::addColumn<int>("events");       // typing only
    QTest::addColumn<QStringList>("deviceItems");
    QTest::newRow("lower case") << "" << "off" << "office" << "ice" << 1 << officeDevices;
    QTest::newRow("upper case") << "" << "OF" << "OFfice" << "fice" << 1 << officeDevices;
    QTest::newRow("first of two matches") << "" << "s" << "serverRoom" << "erverRoom" << 1 << serverRoomDevices;
    // "s" matches ServerRoom first, event 1. The "t" replaces the selected rest, the text becomes
    // "st" and matches Storage, event 2. Storage has no devices, so the list ends up empty.
    QTest::newRow("letter by letter to the second") << "" << "st" << "storage" << "orage" << 2 << QStringList();
    QTest::newRow("whole name") << "" << "hALL" << "hALL" << "" << 1 << hallDevices;
    QTest::newRow("no match") << "" << "xyz" << "xyz" << "" << 0 << QStringList();
    // The "h" chooses Hall. The "x" matches nothing, which is no choice, so Hall's devices remain
    // although the text names no unit any more.
    QTest::newRow("match, then no match") << "" << "hx" << "hx" << "" << 1 << hallDevices;
    // Clearing the edit does not undo the choice: Office is still the chosen item when typing
    // finds it again, so no event comes and its devices stay.
    QTest::newRow("the item chosen before") << "Office" << "oFF" << "oFFice" << "ice" << 0 << officeDevices;
    QTest::newRow("another item than before") << "Office" << "Ha" << "Hall" << "ll" << 1 << hallDevices;
}

void TestLogSearch::typedCompletion()
{
    QFETCH(QString, pickedBefore);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(int, events);
    QFETCH(QStringList, deviceItems);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    ErrorBoxSpy box;
    LogSearchPage page(installation);
    if (!pickedBefore.isEmpty())
        page.pick(page.units, pickedBefore);
    // Leaves out the event of the pick above, so that the column counts typing alone.
    const int eventsBefore = page.events();
    page.type(page.units, keys);
    QCOMPARE(page.units->currentText(), text);
    QCOMPARE(page.units->lineEdit()->selectedText(), selected);
    QCOMPARE(page.events() - eventsBefore, events);
    QCOMPARE(comboItems(page.devices), deviceItems);
    QCOMPARE(page.devices->currentText(), QString());
    // Typing adds no item, not even for a text without a match such as "xyz".
    QCOMPARE(page.units->count(), 4);
    QVERIFY(box.texts.isEmpty());
}

// Follows one choice through deletions and fresh typing. Backspace first removes the selected
// rest, "serverRoom" to "se", and must not complete at once, or the operator could never shorten
// the text.
void TestLogSearch::typingAfterCompletion()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    LogSearchPage page(installation);
    page.type(page.units, "se");
    QCOMPARE(page.units->currentText(), QString("serverRoom"));
    QCOMPARE(page.events(), 1);
    // Deleting the completed rest and then a typed letter completes nothing.
    QTest::keyClick(page.units, Qt::Key_Backspace);
    QCOMPARE(page.units->currentText(), QString("se"));
    QTest::keyClick(page.units, Qt::Key_Backspace);
    QCOMPARE(page.units->currentText(), QString("s"));
    QCOMPARE(page.events(), 1);
    // A letter typed over the selected rest completes again.
    QTest::keyClicks(page.units, "erv");
    QCOMPARE(page.units->currentText(), QString("serverRoom"));
    QCOMPARE(page.units->lineEdit()->selectedText(), QString("erRoom"));
    // The letters make "se", "ser" and "serv", all of which match ServerRoom. Deleting did not
    // drop that item, so finding it again is no new choice.
    QCOMPARE(page.events(), 1);
    QCOMPARE(comboItems(page.devices), serverRoomDevices);
}

// The expected text keeps the typed case: "hA" stays "hAll" and does not become "Hall". Nothing in
// the demo begins with "Annex" or its first letter, so that row has no event.
void TestLogSearch::returnKeepsText_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("events");
    QTest::newRow("completed") << "hA" << "hAll" << 1;
    QTest::newRow("whole name in another case") << "hall" << "hall" << 1;
    QTest::newRow("no unit") << "Annex" << "Annex" << 0;
}

void TestLogSearch::returnKeepsText()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, events);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    LogSearchPage page(installation);
    page.type(page.units, keys);
    QTest::keyClick(page.units, Qt::Key_Return);
    QCOMPARE(page.units->currentText(), text);
    // Counted after Return, so this also shows that Return on a completed text does not choose the
    // unit a second time.
    QCOMPARE(page.events(), events);
    QCOMPARE(comboItems(page.units), (QStringList{"Hall", "Office", "ServerRoom", "Storage"}));
}

// Losing the focus must not rewrite the text in the spelling of the item, nor choose the unit
// again.
void TestLogSearch::leavingKeepsText()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    LogSearchPage page(installation);
    page.type(page.units, "oFf");
    QTest::mouseClick(page.console->find<QPushButton>("Button4"), Qt::LeftButton);
    // Makes sure that the click really took the focus away; otherwise the checks below would say
    // nothing about leaving the box.
    QVERIFY(!page.units->hasFocus());
    QCOMPARE(page.units->currentText(), QString("oFfice"));
    QCOMPARE(page.events(), 1);
    QCOMPARE(comboItems(page.devices), officeDevices);
}

void TestLogSearch::devicesCompleteToo()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    LogSearchPage page(installation);
    page.pick(page.units, "Office");
    // A spy of its own for the device selector, attached after the unit is picked so that filling
    // the list cannot add to its count.
    QSignalSpy deviceChosen(page.devices, &CompletingComboBox::itemChosen);
    // Both Room111Temperature and Room115Temperature begin with these letters, and the first in
    // the list wins. It is matched from the "r" on, hence a single event.
    page.type(page.devices, "room11");
    QCOMPARE(page.devices->currentText(), QString("room111Temperature"));
    QCOMPARE(deviceChosen.count(), 1);
    // Choosing a device does nothing beyond showing it.
    QCOMPARE(page.units->currentText(), QString("Office"));
    QCOMPARE(comboItems(page.devices), officeDevices);
    QCOMPARE(page.events(), 1);
}

// After a choice of unit the device edit shows the part of the first item before its first "=",
// and stays empty if that item has none. "a=b=c" gives "a", and "=Pump" gives an empty text. Later
// items do not matter: with "Pump" first, "Fan=1" has no effect. The items themselves keep their
// full names.
void TestLogSearch::firstDeviceName_data()
{
    QTest::addColumn<QByteArray>("unitText");
    QTest::addColumn<QStringList>("deviceItems");
    QTest::addColumn<QString>("deviceText");
    QTest::newRow("equals") << unitFileText({"Pump=2", "Fan"}) << QStringList{"Pump=2", "Fan"} << "Pump";
    QTest::newRow("two equals") << unitFileText({"a=b=c"}) << QStringList{"a=b=c"} << "a";
    QTest::newRow("leading equals") << unitFileText({"=Pump"}) << QStringList{"=Pump"} << "";
    QTest::newRow("plain") << unitFileText({"Pump", "Fan=1"}) << QStringList{"Pump", "Fan=1"} << "";
    // A section without DeviceName still takes its place in the list as an empty item. That item
    // is the first one, so "Fan=3" does not supply the text.
    QTest::newRow("device without name")
        << QByteArray("[general]\nNumberOf=2\n[device0]\nType=Camera\n[device1]\nDeviceName=Fan=3\n")
        << QStringList{"", "Fan=3"} << "";
}

void TestLogSearch::firstDeviceName()
{
    QFETCH(QByteArray, unitText);
    QFETCH(QStringList, deviceItems);
    QFETCH(QString, deviceText);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.write("kelvora/surveillanceunits/Annex.ini", unitText);
    ErrorBoxSpy box;
    LogSearchPage page(installation);
    page.pick(page.units, "Annex");
    QCOMPARE(comboItems(page.devices), deviceItems);
    QCOMPARE(page.devices->currentText(), deviceText);
    // The text in the edit is not a selection: even with "Pump" shown, no item is current.
    QCOMPARE(page.devices->currentIndex(), -1);
    QVERIFY(box.texts.isEmpty());
}

// A unit file with another extension is listed by its name without the extension and can be chosen
// like the rest, without an error box.
void TestLogSearch::entryWithoutIniFile()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.write("kelvora/surveillanceunits/Annex.txt", unitFileText({"Pump"}));
    ErrorBoxSpy box;
    LogSearchPage page(installation);
    QVERIFY(box.texts.isEmpty());
    QCOMPARE(page.units->itemText(0), QString("Annex"));
    page.pick(page.units, "Office");
    // Leaves a device text behind, so that the check after the next pick shows it being cleared.
    page.type(page.devices, "Kit");
    QCOMPARE(page.devices->currentText(), QString("KitchenMoisture"));

    // The item stands for the entry that the listing gave, whatever its extension.
    page.pick(page.units, "Annex");
    QVERIFY(box.texts.isEmpty());
    QCOMPARE(page.units->currentText(), QString("Annex"));
    QCOMPARE(comboItems(page.devices), QStringList{"Pump"});
    QCOMPARE(page.devices->currentText(), QString());
    QCOMPARE(page.events(), 2);
}

// Two entries differ in letter case and extension only, and each item must lead to its own file:
// "annex" to Fan, "Annex" to Pump.
void TestLogSearch::itemsStandForTheirEntries()
{
    // "Annex" + ".ini" would match annex.ini without regard to letter case.
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.write("kelvora/surveillanceunits/Annex.txt", unitFileText({"Pump"}));
    installation.write("kelvora/surveillanceunits/annex.ini", unitFileText({"Fan"}));
    ErrorBoxSpy box;
    LogSearchPage page(installation);
    // The expected order ignores letter case, so the extension decides and annex.ini comes before
    // Annex.txt. By character code, "Annex" would be first.
    QCOMPARE(page.units->itemText(0), QString("annex"));
    QCOMPARE(page.units->itemText(1), QString("Annex"));
    page.pick(page.units, "annex");
    QCOMPARE(comboItems(page.devices), QStringList{"Fan"});
    QTest::keyClick(page.units, Qt::Key_Down);
    QCOMPARE(page.units->currentText(), QString("Annex"));
    QCOMPARE(comboItems(page.devices), QStringList{"Pump"});
    QVERIFY(box.texts.isEmpty());
}

void TestLogSearch::unitWithoutDevices()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.write("kelvora/surveillanceunits/Annex.ini", "[general]\nNumberOf=0\n[device0]\nDeviceName=Pump\n");
    ErrorBoxSpy box;
    LogSearchPage page(installation);
    // Office comes before each of the units without devices, and "Room" completes to
    // Room111Temperature there. The list and the edit thus both hold something that the next pick
    // has to clear. The checks below look at the state after Storage.
    for (const QString &unit : QStringList{"Office", "Annex", "Office", "Storage"}) {
        page.pick(page.units, unit);
        if (unit == "Office")
            page.type(page.devices, "Room");
    }
    QCOMPARE(page.devices->count(), 0);
    QCOMPARE(page.devices->currentText(), QString());
    QVERIFY(box.texts.isEmpty());
}

// The buttons are visible but disabled, lie side by side without gaps and each have a picture of
// their own.
void TestLogSearch::navigator()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    LogSearchPage page(installation);
    auto *bar = page.console->find<NavigatorBar>("DBNavigator1");
    // Indexed by the value of NavigatorBar::Button, so the order must follow that enum and there
    // must be an entry for every button.
    const QStringList tips = {"First record", "Prior record", "Next record", "Last record", "Cancel edit"};
    QList<QImage> glyphs;
    for (int i = 0; i < NavigatorBar::ButtonCount; ++i) {
        QToolButton *button = bar->button(NavigatorBar::Button(i));
        QCOMPARE(button->parentWidget(), bar);
        QCOMPARE(button->geometry(), QRect(i * 45, 0, 45, 25));
        QVERIFY(button->isVisible());
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), tips[i]);
        // QIcon has no comparison, so the icons are drawn at one size and compared as images.
        const QImage glyph = button->icon().pixmap(16, 16).toImage();
        QVERIFY(!glyph.isNull());
        QVERIFY(!glyphs.contains(glyph));
        glyphs << glyph;
        QSignalSpy clicked(button, &QToolButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        // A disabled button swallows the click and emits nothing.
        QCOMPARE(clicked.count(), 0);
    }
    // The search covers nested children too, so no further tool button can sit anywhere in the
    // bar.
    QCOMPARE(bar->findChildren<QToolButton *>().size(), NavigatorBar::ButtonCount);
}

// The chart is a bare frame with a title. The white brush is set but not drawn, because the plot
// area background is switched off.
void TestLogSearch::chart()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    LogSearchPage page(installation);
    auto *view = page.console->find<QChartView>("Chart1");
    QChart *chart = view->chart();
    QCOMPARE(chart->title(), QString("TChart"));
    QVERIFY(chart->series().isEmpty());
    QVERIFY(!chart->isPlotAreaBackgroundVisible());
    QCOMPARE(chart->plotAreaBackgroundBrush().color(), QColor(Qt::white));
    // Hall has a temperature device, and yet choosing it adds no series.
    page.pick(page.units, "Hall");
    QVERIFY(chart->series().isEmpty());
}

void TestLogSearch::samplePictures_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"Image1", "Image2", "Image3", "Image4"})
        QTest::newRow(name) << name;
}

// The picture is 73 by 100 in a label of 105 by 105. Unscaled, it leaves a strip of 32 pixels at
// the right and 5 at the bottom, where the page must show.
void TestLogSearch::samplePictures()
{
    QFETCH(QString, name);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    LogSearchPage page(installation);
    QWidget *sheet = page.console->find("TabSheet4");
    auto *image = page.console->find<QLabel>(qPrintable(name));
    const QImage sample(QStringLiteral(":/pictures/camera-sample.jpg"));
    QCOMPARE(sample.size(), QSize(73, 100));
    QVERIFY(!image->hasScaledContents());

    // The picture at its own size in the top left corner, the page around it.
    const QImage shown = sheet->grab(image->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    // Grabbed images grow with the device pixel ratio, so this size holds only at a ratio of 1.
    QCOMPARE(shown.size(), QSize(105, 105));
    QCOMPARE(shown.copy(0, 0, 73, 100), sample.convertToFormat(QImage::Format_RGB32));
    // The point (150, 260) lies below the Search button and left of the pictures, where the page
    // has no control. Its colour serves as the reference for the strips.
    const QRgb background = sheet->grab(QRect(150, 260, 1, 1)).toImage().pixel(0, 0);
    QCOMPARE(QColor(background), sheet->palette().color(sheet->backgroundRole()));
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (x >= 73 || y >= 100)
                QCOMPARE(shown.pixel(x, y), background);
}

// Search changes neither the selectors, the chart, the displayed page nor the unit file, whether
// it is clicked or pressed with the space bar.
void TestLogSearch::searchDoesNothing()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    ErrorBoxSpy box;
    LogSearchPage page(installation);
    const QByteArray office = installation.read("kelvora/surveillanceunits/Office.ini");
    // Without this, two failed reads could compare equal at the end and hide a problem.
    QVERIFY(!office.isEmpty());
    page.pick(page.units, "Office");
    // Up to "Room11" the completion stands at Room111Temperature; the last "5" moves it to
    // Room115Temperature.
    page.type(page.devices, "Room115");
    const QImage chartBefore = page.console->find("Chart1")->grab().toImage();
    QTest::mouseClick(page.console->find<QPushButton>("Button4"), Qt::LeftButton);
    QTest::keyClick(page.console->find<QPushButton>("Button4"), Qt::Key_Space);
    QCOMPARE(page.units->currentText(), QString("Office"));
    QCOMPARE(page.devices->currentText(), QString("Room115Temperature"));
    QCOMPARE(comboItems(page.devices), officeDevices);
    QCOMPARE(page.console->find("Chart1")->grab().toImage(), chartBefore);
    QCOMPARE(page.console->displayedPage(), QString("Search From Log"));
    QCOMPARE(page.events(), 1);
    QVERIFY(box.texts.isEmpty());
    QCOMPARE(installation.read("kelvora/surveillanceunits/Office.ini"), office);
}

// Supplies main() with the application object that the widgets need. The class is declared in a
// source file, so the moc output has to be included below it.
QTEST_MAIN(TestLogSearch)
#include "tst_logsearch.moc"
