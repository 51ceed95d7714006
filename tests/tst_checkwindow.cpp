// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// "Check Installation" in the Tools menu, on the findings example: the
// window's findings list driven with the mouse and the keyboard, and the
// route that each limit row's "Priority" cell tells, up to date after a save.
// And on an installation of its own: the limit sections that the console's
// saves leave beyond AlarmModes are notes, those another program hides are
// suspect.
#include "support/ConsoleWindow.h"
#include "support/ErrorBoxSpy.h"
#include "support/GridTyping.h"
#include "support/ScratchInstallation.h"
#include "ui/CheckWindow.h"

#include <QDirIterator>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

class TestCheckWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menuOpensTheFindings();
    void chosenFindingShowsItsPlace_data();
    void chosenFindingShowsItsPlace();
    void priorityCellTellsTheRoute_data();
    void priorityCellTellsTheRoute();
    void savesRenewTheMarks();
    void removedRowsAreNoSuspects_data();
    void removedRowsAreNoSuspects();

private:
    std::unique_ptr<ScratchInstallation> installation;
    std::unique_ptr<ErrorBoxSpy> box;
    std::unique_ptr<ConsoleWindow> console;
};

namespace {

CheckWindow *openChecks(ConsoleWindow &console)
{
    console.find<QAction>("CheckInstallation1")->trigger();
    return console.form->checkWindow();
}

// The row of the findings table whose message holds the text, or -1.
int findingRow(const QTableWidget *table, const QString &text)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 4)->text().contains(text))
            return row;
    return -1;
}

QTableWidgetItem *priorityCell(const StringGrid *grid, int row)
{
    return grid->item(row - 1, 0);
}

} // namespace

void TestCheckWindow::init()
{
    installation = std::make_unique<ScratchInstallation>(ScratchInstallation::LineEnds::AsGiven);
    installation->copyFindingsExample();
    box = std::make_unique<ErrorBoxSpy>(); // Cellar.ini cannot be read: start-up says so
    console = std::make_unique<ConsoleWindow>();
    console->show();
    QCOMPARE(box->texts.size(), 1);
    box->texts.clear();
}

void TestCheckWindow::cleanup()
{
    console.reset();
    box.reset();
    installation.reset();
}

void TestCheckWindow::menuOpensTheFindings()
{
    QStringList bar;
    for (const QAction *entry : console->form->menuBar()->actions())
        bar << entry->text();
    QCOMPARE(bar.last(), QStringLiteral("&Tools"));
    QCOMPARE(console->find<QMenu>("Tools1")->actions().first()->text(), QStringLiteral("&Check Installation"));

    CheckWindow *checks = openChecks(*console);
    QVERIFY(checks && checks->isVisible());
    QCOMPARE(checks->findChild<QLabel *>("CheckSummary")->text(),
             QStringLiteral("20 routes checked: 11 broken, 8 suspect, 2 notes"));
    const auto *table = checks->findChild<QTableWidget *>("CheckFindings");
    QCOMPARE(table->rowCount(), 21);
    // Broken first.
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("broken"));
    QCOMPARE(table->item(19, 0)->text(), QStringLiteral("note"));
    QCOMPARE(table->item(19, 4)->text(), QStringLiteral("Annex / Cooler: no limit from 17:01 to 07:59"));
    QVERIFY(table->item(20, 4)->text().startsWith(QStringLiteral("Depot / Chiller: the row of [ChillerLimits1] was "
                                                                 "removed by the save of anna@desk1")));
    // A click on the Row header sorts by number.
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(table->horizontalHeader()->sectionViewportPosition(3) + 5, 5));
    QCOMPARE(table->item(table->rowCount() - 1, 3)->text(), QStringLiteral("3"));
    QVERIFY(box->texts.isEmpty());
}

void TestCheckWindow::chosenFindingShowsItsPlace_data()
{
    QTest::addColumn<QString>("finding");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("row");

    QTest::newRow("limit row, double-click")
        << "Plant / Tank, limit row 3: Minlimit" << false << "Device Settings" << "Tank"
        << "StringGridDeviceAlarmLimits" << 3;
    QTest::newRow("limit row, Enter") << "Plant / Boiler, limit row 2" << true << "Device Settings" << "Boiler"
                                      << "StringGridDeviceAlarmLimits" << 2;
    QTest::newRow("priority record") << "priority 6 ([Priority3]) uses no means" << false
                                     << "Alarm Unit Configuration" << "Alarm Unit" << "StringGridPriorities" << 4;
    QTest::newRow("target record") << "the GSM number '044/555-0100'" << true << "Alarm Unit Configuration"
                                   << "Alarm Unit" << "StringGridAlarmTarget" << 3;
}

void TestCheckWindow::chosenFindingShowsItsPlace()
{
    QFETCH(QString, finding);
    QFETCH(bool, byEnter);
    QFETCH(QString, page);
    QFETCH(QString, node);
    QFETCH(QString, grid);
    QFETCH(int, row);

    auto *table = openChecks(*console)->findChild<QTableWidget *>("CheckFindings");
    const int at = findingRow(table, finding);
    QVERIFY(at >= 0);
    if (byEnter) {
        table->setFocus();
        table->setCurrentCell(at, 0);
        QTest::keyClick(table, Qt::Key_Return);
    } else {
        // A double click as the mouse makes it: a click, then the second press.
        const QPoint cell = table->visualItemRect(table->item(at, 4)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
    }
    QVERIFY2(box->texts.isEmpty(), qPrintable(box->texts.join(u'\n')));
    QCOMPARE(console->displayedPage(), page);
    QCOMPARE(console->selectedText(), node);
    QCOMPARE(console->grid(grid.toLatin1().constData())->currentRow(), row - 1);
}

void TestCheckWindow::priorityCellTellsTheRoute_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("priority");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("marked");

    QTest::newRow("whole route") << "Boiler" << 1 << "1"
                                 << "priority 1: e-mail, SMS and local device to target 1 'Operations desk' "
                                    "<ops@example.com>, +41 44 000 00 00"
                                 << false;
    QTest::newRow("no GSM number") << "Valve" << 2 << "9"
                                   << "priority 9 sends SMS to target 2 'Night porter', which has no GSM number: "
                                      "this SMS reaches nobody"
                                   << true;
    QTest::newRow("no priority record") << "Boiler" << 2 << "4"
                                        << "priority 4 exists in no priority record that is read ([Priority10] beyond "
                                           "NumberOf 10): this alarm reaches nobody"
                                        << true;
}

void TestCheckWindow::priorityCellTellsTheRoute()
{
    QFETCH(QString, device);
    QFETCH(int, row);
    QFETCH(QString, priority);
    QFETCH(QString, toolTip);
    QFETCH(bool, marked);

    console->click(console->deviceNode(QStringLiteral("Plant"), device));
    const StringGrid *grid = console->grid("StringGridDeviceAlarmLimits");
    const QTableWidgetItem *cell = priorityCell(grid, row);
    QVERIFY(cell);
    QCOMPARE(cell->text(), priority); // the mark never changes the text
    QCOMPARE(cell->toolTip(), toolTip);
    QCOMPARE(!cell->icon().isNull(), marked);
    QCOMPARE(cell->data(Qt::AccessibleDescriptionRole).toString().isEmpty(), !marked);
}

void TestCheckWindow::savesRenewTheMarks()
{
    console->click(console->deviceNode(QStringLiteral("Plant"), QStringLiteral("Valve")));
    StringGrid *limits = console->grid("StringGridDeviceAlarmLimits");
    QVERIFY(!priorityCell(limits, 2)->icon().isNull());

    // A GSM number for target 2, saved on the alarm unit page.
    StringGrid *targets = console->grid("StringGridAlarmTarget");
    typeIntoCell(targets, 3, 2, QStringLiteral("+41 79 000 00 02"));
    console->clickButton("ButtonAlarmUnitConfSave");
    QVERIFY2(box->texts.isEmpty(), qPrintable(box->texts.join(u'\n')));
    QVERIFY(priorityCell(limits, 2)->icon().isNull());
    QCOMPARE(priorityCell(limits, 2)->toolTip(),
             QStringLiteral("priority 9: SMS to target 2 'Night porter' +41 79 000 00 02"));

    // Row 1 sends to target 4, beyond NumberOf; priority 1 saved on the device page mends it.
    QVERIFY(!priorityCell(limits, 1)->icon().isNull());
    typeIntoCell(limits, 0, 1, QStringLiteral("1"));
    console->clickButton("ButtonSaveDeviceSettings");
    QVERIFY2(box->texts.isEmpty(), qPrintable(box->texts.join(u'\n')));
    QVERIFY(priorityCell(limits, 1)->icon().isNull());
    QVERIFY(priorityCell(limits, 1)->toolTip().startsWith(QStringLiteral("priority 1: e-mail, SMS and local device")));
}

void TestCheckWindow::removedRowsAreNoSuspects_data()
{
    // Steps: "remove R..." empties the Priority of those rows and saves,
    // "add" fills the empty row below the records and saves, "edit" changes
    // row 1's Maxlimit and saves, "outside N" has another program write
    // AlarmModes=N, "show" clicks the device again.
    QTest::addColumn<QStringList>("steps");
    // The findings on [device0]: severity and the limit sections each names.
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("the last row removed") << QStringList{"remove 3"} << QStringList{"note [PumpLimits2]"};
    QTest::newRow("the middle row removed") << QStringList{"remove 2"} << QStringList{"note [PumpLimits2]"};
    QTest::newRow("two rows in one save") << QStringList{"remove 2 3"}
                                          << QStringList{"note [PumpLimits1] [PumpLimits2]"};
    QTest::newRow("two rows in two saves") << QStringList{"remove 3", "remove 2"}
                                           << QStringList{"note [PumpLimits1] [PumpLimits2]"};
    QTest::newRow("removed, then added again") << QStringList{"remove 3", "add"} << QStringList{};
    QTest::newRow("two removed, one added again") << QStringList{"remove 3", "remove 2", "add"}
                                                  << QStringList{"note [PumpLimits2]"};
    QTest::newRow("another program lowers the count") << QStringList{"outside 2"}
                                                      << QStringList{"suspect [PumpLimits2]"};
    QTest::newRow("another program lowers it, the console shows it")
        << QStringList{"outside 2", "show"} << QStringList{"suspect [PumpLimits2]"};
    QTest::newRow("lowered outside, then a save of another value")
        << QStringList{"outside 2", "show", "edit"} << QStringList{"suspect [PumpLimits2]"};
    QTest::newRow("removed, then lowered outside")
        << QStringList{"remove 3", "outside 1"} << QStringList{"note [PumpLimits2]", "suspect [PumpLimits1]"};
    QTest::newRow("removed, lowered outside and shown")
        << QStringList{"remove 3", "outside 1", "show"} << QStringList{"note [PumpLimits2]", "suspect [PumpLimits1]"};
    QTest::newRow("lowered outside, raised and removed in the console")
        << QStringList{"outside 1", "show", "add", "remove 2"}
        << QStringList{"note [PumpLimits1]", "suspect [PumpLimits2]"};
}

void TestCheckWindow::removedRowsAreNoSuspects()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    console.reset();
    box.reset();
    installation.reset(); // gives back the working directory first
    installation = std::make_unique<ScratchInstallation>(ScratchInstallation::LineEnds::CrLf);
    const QString unit = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
    QByteArray limits;
    for (int n = 0; n < 3; ++n)
        limits += QStringLiteral("\n[PumpLimits%1]\npriority=1\nStarttime=0:00\nEndtime=0:00\nMinlimit=0\nMaxlimit=%2\n")
                      .arg(n)
                      .arg(10 + n)
                      .toUtf8();
    installation->write(unit, "[general]\nNumberOf=1\n\n[device0]\nsensorID=1\nDeviceName=Pump\nType=Pressure\n"
                              "CaptionInterval=30\nAlarmModes=3\n"
                              + limits);
    installation->write(QStringLiteral("kelvora/config/priority.ini"),
                        "[general]\nNumberOf=1\n[Priority0]\nPriorityValue=1\nUseEmail=1\nTarget=1\n");
    installation->write(QStringLiteral("kelvora/config/alarmtarget.ini"),
                        "[general]\nNumberOf=1\n[Target1]\nTarget=1\nTargetName=Desk\nEmail=desk@example.org\n");
    box = std::make_unique<ErrorBoxSpy>();
    console = std::make_unique<ConsoleWindow>();
    console->show();
    const auto showPump = [&] { console->click(console->deviceNode(QStringLiteral("Hall"), QStringLiteral("Pump"))); };
    showPump();
    StringGrid *grid = console->grid("StringGridDeviceAlarmLimits");
    for (const QString &step : steps) {
        const QStringList words = step.split(u' ');
        if (words[0] == u"remove") {
            for (const QString &row : words.mid(1))
                typeIntoCell(grid, 0, row.toInt(), QString());
        } else if (words[0] == u"add") {
            const int row = grid->gridRowCount() - 1; // the empty row below the records
            const QStringList record{"1", "0:00", "0:00", "0", "20"};
            for (int column = 0; column < int(record.size()); ++column)
                typeIntoCell(grid, column, row, record[column]);
        } else if (words[0] == u"edit") {
            typeIntoCell(grid, 4, 1, QStringLiteral("9"));
        } else if (words[0] == u"outside") {
            QByteArray text = installation->read(unit);
            text.replace(QRegularExpression(QStringLiteral("AlarmModes=\\d+")).match(QString::fromLatin1(text)).captured().toLatin1(),
                         "AlarmModes=" + words[1].toLatin1());
            installation->write(unit, text);
            continue;
        } else if (words[0] == u"show") {
            showPump();
            continue;
        }
        console->clickButton("ButtonSaveDeviceSettings");
        QVERIFY2(box->texts.isEmpty(), qPrintable(box->texts.join(u'\n')));
    }

    const auto *table = openChecks(*console)->findChild<QTableWidget *>("CheckFindings");
    QStringList found;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList said{table->item(row, 0)->text()};
        for (const QRegularExpressionMatch &section :
             QRegularExpression(QStringLiteral("\\[PumpLimits\\d\\]")).globalMatch(table->item(row, 4)->text()))
            said << section.captured();
        found << said.join(u' ');
    }
    found.sort();
    QCOMPARE(found, expected);
    QVERIFY2(box->texts.isEmpty(), qPrintable(box->texts.join(u'\n')));
}

QTEST_MAIN(TestCheckWindow)
#include "tst_checkwindow.moc"
