// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The console with the keyboard alone: Tab walks each page's controls in the
// layouts' tab orders and comes back to the tree, a grid never keeps the focus
// (its arrow keys move between cells), and every control that takes the focus
// has an accessible name.
#include "support/DemoConsole.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QWheelEvent>

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void focusChain_data();
    void focusChain();
    void arrowKeysMoveBetweenCells_data();
    void arrowKeysMoveBetweenCells();
    void tabLeavesACellBeingEdited_data();
    void tabLeavesACellBeingEdited();
    void tabRowKeepsToShownTabs_data();
    void tabRowKeepsToShownTabs();
};

namespace {
// The control that has the focus, by name: the page control's tab row stands
// for the page control.
QString focusedControl()
{
    const QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return QString();
    if (qobject_cast<const QTabBar *>(focused))
        focused = focused->parentWidget();
    return focused->objectName();
}

// What assistive technology reads out for the control that has the focus.
QString focusedName()
{
    QAccessibleInterface *control = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    return control ? control->text(QAccessible::Name) : QString();
}

void press(int key)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
}

// The window active and the tree given the focus, by a click on the node.
void focusTreeOn(const ConsoleWindow &console, const QModelIndex &node)
{
    QVERIFY(QTest::qWaitForWindowActive(console.form.get()));
    console.click(node);
    QCOMPARE(focusedControl(), QString("TreeView1"));
}

// Tab on until the control has the focus.
void tabTo(const QString &control)
{
    for (int tries = 0; tries < 20 && focusedControl() != control; ++tries)
        press(Qt::Key_Tab);
    QCOMPARE(focusedControl(), control);
}

// With the focus in the tree: Tab to the tab row, then the arrow keys to the page.
void choosePageByKeyboard(const ConsoleWindow &console, const QString &page)
{
    press(Qt::Key_Tab);
    QCOMPARE(focusedControl(), QString("PageControl1"));
    for (int tries = 0; tries < 4 && console.displayedPage() != page; ++tries)
        press(Qt::Key_Right);
    for (int tries = 0; tries < 4 && console.displayedPage() != page; ++tries)
        press(Qt::Key_Left);
    QCOMPARE(console.displayedPage(), page);
    QCOMPARE(focusedControl(), QString("PageControl1"));
}

// The controls outside the pages that follow every page's own in the chain.
const QStringList after = {"StringGridLatestAlarms", "Button1", "TreeView1"};
const QStringList afterNames = {"Latest Alarms", "Clear", "Surveillance units"};
}

void TestKeyboard::focusChain_data()
{
    QTest::addColumn<QString>("node"); // clicked to reach the page's group
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("controls"); // the page's, in tab order
    QTest::addColumn<QStringList>("names");
    QTest::newRow("Real-Time values") << "Hall" << "Real-Time values" << QStringList{"Button5"}
                                      << QStringList{"Refresh"};
    QTest::newRow("Device Settings")
        << "Hall" << "Device Settings"
        << QStringList{"ButtonSaveDeviceSettings", "Button3", "EditDeviceCaptureInterval", "StringGridDeviceAlarmLimits"}
        << QStringList{"Save new settings", "Cancel", "Measurement Interval", "Alarm Limits"};
    // The record navigator's buttons are all disabled: the keyboard passes it by.
    QTest::newRow("Search From Log")
        << "Hall" << "Search From Log"
        << QStringList{"Button4", "ComboBoxDevices", "ComboBoxSurveillanceUnits", "Chart1"}
        << QStringList{"Search", "Select device", "Select Surveillance Unit", "Temperature values"};
    QTest::newRow("Alarm Unit Configuration")
        << "Alarm Unit" << "Alarm Unit Configuration"
        << QStringList{"StringGridPriorities", "StringGridAlarmTarget", "ButtonAlarmUnitConfSave",
                       "ButtonAlarmUntiConfCancel"}
        << QStringList{"Priorities", "Alarm target", "Save", "Cancel"};
}

void TestKeyboard::focusChain()
{
    QFETCH(QString, node);
    QFETCH(QString, page);
    QFETCH(QStringList, controls);
    QFETCH(QStringList, names);

    DemoConsole demo;
    ConsoleWindow &console = *demo.console;
    focusTreeOn(console, console.unitNode(node));
    QCOMPARE(focusedName(), QString("Surveillance units"));
    choosePageByKeyboard(console, page);
    QCOMPARE(focusedName(), page); // the tab row reads out the page shown

    // Forward from the tab row, all the way round to the tree and on to the tab row.
    const QStringList chain = controls + after;
    const QStringList chainNames = names + afterNames;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        press(Qt::Key_Tab);
        QCOMPARE(focusedControl(), chain[i]);
        QVERIFY2(!focusedName().isEmpty(), qPrintable(chain[i]));
        QCOMPARE(focusedName(), chainNames[i]);
    }
    press(Qt::Key_Tab);
    QCOMPARE(focusedControl(), QString("PageControl1"));

    // And back the same way with Shift+Tab.
    press(Qt::Key_Backtab);
    QCOMPARE(focusedControl(), QString("TreeView1"));
    for (qsizetype i = chain.size() - 2; i >= 0; --i) {
        press(Qt::Key_Backtab);
        QCOMPARE(focusedControl(), chain[i]);
    }
    press(Qt::Key_Backtab);
    QCOMPARE(focusedControl(), QString("PageControl1"));
    QVERIFY(demo.box.texts.isEmpty());
}

void TestKeyboard::arrowKeysMoveBetweenCells_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("grid");
    QTest::newRow("alarm limits") << "Hall" << "Device Settings" << "StringGridDeviceAlarmLimits";
    QTest::newRow("priorities") << "Alarm Unit" << "Alarm Unit Configuration" << "StringGridPriorities";
    QTest::newRow("alarm targets") << "Alarm Unit" << "Alarm Unit Configuration" << "StringGridAlarmTarget";
    QTest::newRow("latest alarms") << "Hall" << "Search From Log" << "StringGridLatestAlarms";
}

void TestKeyboard::arrowKeysMoveBetweenCells()
{
    QFETCH(QString, node);
    QFETCH(QString, page);
    QFETCH(QString, grid);

    DemoConsole demo;
    ConsoleWindow &console = *demo.console;
    focusTreeOn(console, console.unitNode(node));
    choosePageByKeyboard(console, page);
    tabTo(grid);

    StringGrid *cells = console.grid(qPrintable(grid));
    cells->setCurrentCell(0, 0);
    press(Qt::Key_Right);
    QCOMPARE(cells->currentColumn(), 1);
    press(Qt::Key_Down);
    QCOMPARE(cells->currentRow(), 1);
    press(Qt::Key_Left);
    QCOMPARE(cells->currentColumn(), 0);
    press(Qt::Key_Up);
    QCOMPARE(cells->currentRow(), 0);
    QCOMPARE(focusedControl(), grid);

    // Tab leaves the grid from any cell, not only from its last.
    press(Qt::Key_Tab);
    QVERIFY(focusedControl() != grid);
    QCOMPARE(cells->currentRow(), 0);
    QCOMPARE(cells->currentColumn(), 0);
}

void TestKeyboard::tabLeavesACellBeingEdited_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focusAfter");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << "StringGridLatestAlarms";
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << "EditDeviceCaptureInterval";
}

void TestKeyboard::tabLeavesACellBeingEdited()
{
    QFETCH(int, key);
    QFETCH(QString, focusAfter);

    DemoConsole demo;
    ConsoleWindow &console = *demo.console;
    focusTreeOn(console, console.deviceNode("Hall", "HallTemperature"));
    choosePageByKeyboard(console, "Device Settings");
    tabTo("StringGridDeviceAlarmLimits");

    // Typing into a cell opens its editor, which has the focus then.
    StringGrid *limits = console.grid("StringGridDeviceAlarmLimits");
    limits->setCurrentCell(1, 3);
    press(Qt::Key_7);
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    press(Qt::Key_7);
    press(key);
    QCOMPARE(focusedControl(), focusAfter);
    QCOMPARE(limits->cell(3, 2), QString("77"));
    QCOMPARE(limits->currentRow(), 1);
    QCOMPARE(limits->currentColumn(), 3);
    QVERIFY(demo.box.texts.isEmpty());
}

void TestKeyboard::tabRowKeepsToShownTabs_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("input"); // a key on the tab row, Ctrl+Tab in the page, or the wheel
    QTest::addColumn<QString>("after");
    const QString alarm = "Alarm Unit Configuration";
    QTest::newRow("alarm page, Left") << "Alarm Unit" << alarm << "Left" << alarm;
    QTest::newRow("alarm page, Right") << "Alarm Unit" << alarm << "Right" << alarm;
    QTest::newRow("alarm page, Ctrl+Tab") << "Alarm Unit" << alarm << "Ctrl+Tab" << alarm;
    QTest::newRow("alarm page, wheel up") << "Alarm Unit" << alarm << "wheel up" << alarm;
    QTest::newRow("last unit page, Right") << "Hall" << "Search From Log" << "Right" << "Search From Log";
    QTest::newRow("last unit page, wheel down") << "Hall" << "Search From Log" << "wheel down" << "Search From Log";
    QTest::newRow("last unit page, Ctrl+Tab") << "Hall" << "Search From Log" << "Ctrl+Tab" << "Real-Time values";
    QTest::newRow("first unit page, Ctrl+Shift+Tab")
        << "Hall" << "Real-Time values" << "Ctrl+Shift+Tab" << "Search From Log";
    QTest::newRow("unit page, Left") << "Hall" << "Search From Log" << "Left" << "Device Settings";
    QTest::newRow("unit page, wheel up") << "Hall" << "Device Settings" << "wheel up" << "Real-Time values";
}

void TestKeyboard::tabRowKeepsToShownTabs()
{
    QFETCH(QString, node);
    QFETCH(QString, before);
    QFETCH(QString, input);
    QFETCH(QString, after);

    DemoConsole demo;
    ConsoleWindow &console = *demo.console;
    focusTreeOn(console, console.unitNode(node));
    const QStringList shown = console.shownTabs();
    for (int i = 0; i < console.pages()->count(); ++i)
        if (console.pages()->tabText(i) == before)
            console.pages()->setCurrentIndex(i);
    QCOMPARE(console.displayedPage(), before);

    QTabBar *tabRow = console.pages()->tabBar();
    if (input == "Left" || input == "Right") {
        tabRow->setFocus();
        QTest::keyClick(tabRow, input == "Left" ? Qt::Key_Left : Qt::Key_Right);
    } else if (input.startsWith("Ctrl")) {
        // From a control of the page, as the operator works in it.
        QWidget *inPage = console.pages()->currentWidget()->findChildren<QWidget *>().constLast();
        const auto modifiers = input.contains("Shift") ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
        QTest::keyClick(inPage, input.contains("Shift") ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
    } else {
        const QPoint at = tabRow->tabRect(tabRow->currentIndex()).center();
        QWheelEvent wheel(at, tabRow->mapToGlobal(at), QPoint(), QPoint(0, input.endsWith("up") ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tabRow, &wheel);
    }
    QCOMPARE(console.displayedPage(), after);
    QCOMPARE(console.shownTabs(), shown);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
