// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The routes' state of the whole installation in the window, on the findings
// example: the tree's marks after the start-up and after saves that break
// and mend routes, driven through the window; the Check Installation
// window's findings after each kind of save against a whole check of the
// files, its sort and selection kept; and Tools > Report... writing a report
// and handing it to the desktop's viewer.
#include "check/InstallationReading.h"
#include "check/RouteCheck.h"
#include "platform/NodeDelegate.h"
#include "support/ConsoleWindow.h"
#include "support/ErrorBoxSpy.h"
#include "support/FileTimes.h"
#include "support/GridTyping.h"
#include "support/QuestionBoxAnswer.h"
#include "support/ScratchInstallation.h"
#include "ui/CheckWindow.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileDialog>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QTableWidget>
#include <QDir>
#include <QTest>
#include <QUrl>


// Drives a fresh console window over a scratch copy of the example for each test row, and compares
// what the tree, the check window and the report show with fixed texts or with a check run apart
// from the window. Qt Test calls init() before and cleanup() after each row, and feeds each test
// from the _data slot of its name. Marks and findings arrive some time after a save, so the tests
// poll for one result and then read the rest at once. openUrl() is a public slot: Qt Test does not
// run it as a test, yet QDesktopServices can call it by name.
class TestRouteState : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void marksFollowTheStartUp_data();
    void marksFollowTheStartUp();
    void toolTipsTellTheFirstBreak();
    void toolTipOfANameInMarkupIsText_data();
    void toolTipOfANameInMarkupIsText();
    void deviceSavesBreakAndMendMarks();
    void targetSaveMarksEveryRouteThroughIt();
    void checkWindowMatchesAWholeCheck_data();
    void checkWindowMatchesAWholeCheck();
    void checkWindowKeepsSortAndSelection();
    void reportFromTheToolsMenu();
    void reportRefusedInsideTheRoot();

public slots:
    // The desktop's viewer, as the tests stand in for it.
    void openUrl(const QUrl &url) { opened << url; }

private:
    // The console works on this installation's files and the spy watches its boxes, so the console
    // has to go first. The order of these three members gives that when they are destroyed, and
    // cleanup() keeps the same order.
    std::unique_ptr<ScratchInstallation> installation;
    // Texts gather here until a test clears them. A test that expects a box must clear its text,
    // or cleanup() fails the test.
    std::unique_ptr<ErrorBoxSpy> box;
    std::unique_ptr<ConsoleWindow> console;
    // Filled by openUrl() and emptied by init(), so a test sees the URLs of its own run.
    QList<QUrl> opened;
};

namespace {

// The upper bound of a polling wait, in milliseconds. The QTRY macros return as soon as the
// condition holds, so a passing test does not spend it.
constexpr int kWaitMs = 20000;

// A finding as a line, for comparing two checks.
QStringList lines(const std::vector<CheckFinding> &findings)
{
    // The order of the findings is kept, so comparing two lists compares their order too. The
    // device, limit and record numbers keep apart findings that read alike, and the message goes
    // in last, so that a percent sign in it is not taken for the place of a later argument.
    QStringList all;
    for (const CheckFinding &finding : findings)
        all << QStringLiteral("%1 %2 %3 [%4] %5 | %6 %7 %8 %9 | %10")
                   .arg(CheckFinding::severityName(finding.severity), CheckFinding::kindName(finding.kind), finding.file,
                        finding.section, finding.key, finding.unitFile)
                   .arg(finding.deviceNumber)
                   .arg(finding.limitRow)
                   .arg(finding.recordRow)
                   .arg(finding.message);
    return all;
}

// What the check window has to show: its findings as lines() writes them, and the text of its
// summary label.
struct WholeCheck {
    QStringList findings;
    QString summary;
};

// Reads the installation anew and takes nothing from the window, so its result holds for the files
// as they are at the call. Call it after the save whose effect is being compared.
WholeCheck wholeCheck()
{
    const InstallationReading reading = InstallationReading::readAll();
    const RouteCheck::Result result = RouteCheck(reading).run();
    return {lines(result.findings), result.summary()};
}

// Reduces a node to the name of its mark: "Broken alarm route: Plant / Boiler, limit row 2: ..."
// gives "Broken alarm route", since the text is cut at its first colon. An invalid index has no
// data and also gives "none", so a test that expects "none" gains by checking the node first.
QString markOf(const QModelIndex &node)
{
    const QString description = node.data(Qt::AccessibleDescriptionRole).toString();
    const bool icon = !node.data(Qt::DecorationRole).value<QIcon>().isNull();
    // Icon and description must come together or not at all. A node with one of them gets a text
    // that no test expects, so the comparison fails and names what is lacking.
    if (description.isEmpty())
        return icon ? QStringLiteral("icon without description") : QStringLiteral("none");
    if (!icon)
        return QStringLiteral("description without icon");
    return description.section(u':', 0, 0);
}

} // namespace

// The example has to be in place before the window is built, because the console reads it at
// start-up. The spy comes before the window too, to catch the start-up's own box, whose text is
// then cleared so that cleanup() counts what the test itself caused. The wait for Plant's mark
// keeps a test from reading "none" merely because the marks are not there yet.
void TestRouteState::init()
{
    installation = std::make_unique<ScratchInstallation>(ScratchInstallation::LineEnds::AsGiven);
    installation->copyFindingsExample();
    box = std::make_unique<ErrorBoxSpy>(); // Cellar.ini cannot be read: start-up says so
    console = std::make_unique<ConsoleWindow>();
    console->show();
    QCOMPARE(box->texts.size(), 1);
    box->texts.clear();
    // The marks follow the window.
    QTRY_VERIFY_WITH_TIMEOUT(markOf(console->unitNode(QStringLiteral("Plant"))) != u"none", kWaitMs);
    // The handler is called by the slot's name, so openUrl must stay a slot that takes a QUrl.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    opened.clear();
}

// The URL handler points at this object and is taken back first. The console is destroyed while
// the spy still watches, so a box shown during closing fails the test as well.
void TestRouteState::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    console.reset();
    QVERIFY2(!box || box->texts.isEmpty(), qPrintable(box->texts.join(u'\n')));
    box.reset();
    installation.reset();
}

// An empty device stands for the unit's own node. The note is the whole tooltip, without the name
// of the mark before it; a node without a mark has an empty one.
void TestRouteState::marksFollowTheStartUp_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("note");

    QTest::newRow("broken device") << "Plant" << "Boiler" << "Broken alarm route"
                                   << "Plant / Boiler, limit row 2: priority 4 exists in no priority record that is read "
                                      "([Priority10] beyond NumberOf 10): this alarm reaches nobody";
    QTest::newRow("suspect device") << "Plant" << "Tank" << "Suspect alarm route"
                                    << "Plant / Tank, limit row 1: the e-mail address 'porter.example.com' of target 2 "
                                       "'Night porter' is not of the form local@domain";
    QTest::newRow("camera") << "Plant" << "DoorCamera" << "none" << "";
    QTest::newRow("a note makes no mark") << "Annex" << "Cooler" << "none" << "";
    QTest::newRow("twin names") << "Annex" << "PUMP" << "Suspect alarm route"
                                << "Annex / PUMP: the names 'Pump' ([device0]) and 'PUMP' ([device2]) differ only in "
                                   "letter case: they share one set of limit records, and a save of either is refused";
    // Plant holds both the broken Boiler and the suspect Tank. The unit takes the worse mark and,
    // with it, the very note of the Boiler row above.
    QTest::newRow("unit: worst of its devices") << "Plant" << "" << "Broken alarm route"
                                                << "Plant / Boiler, limit row 2: priority 4 exists in no priority record "
                                                   "that is read ([Priority10] beyond NumberOf 10): this alarm reaches nobody";
    QTest::newRow("unit of suspect devices") << "Annex" << "" << "Suspect alarm route"
                                             << "Annex / Pump: [device0] and [device1] are both named 'Pump': they share "
                                                "one set of limit records, and the page shows only the first";
    // No device can carry this mark, so it comes from the unit file itself. The path is built with
    // native separators because the message shows it that way, with backslashes on Windows.
    QTest::newRow("unreadable unit, no devices") << "Cellar" << "" << "Unit file that cannot be read"
                                                 << QStringLiteral("Cellar: %1 cannot be read: it starts with a UTF-16 "
                                                                   "byte-order mark, but its text is no valid UTF-16: "
                                                                   "the routes through it are unknown")
                                                        .arg(QDir::toNativeSeparators(
                                                            QStringLiteral("kelvora/surveillanceunits/Cellar.ini")));
    // The Alarm Unit node has no devices of its own; its note names a route of another unit,
    // Depot, that breaks in the alarm unit's records.
    QTest::newRow("alarm unit") << "Alarm Unit" << "" << "Broken alarm route"
                                << "Depot / Compressor, limit row 1: priority 12 sends to target 5, which several "
                                   "alarm target records hold ([Target4], [Target5]): which one the alarm unit follows "
                                   "is unknown";
}

void TestRouteState::marksFollowTheStartUp()
{
    QFETCH(QString, unit);
    QFETCH(QString, device);
    QFETCH(QString, mark);
    QFETCH(QString, note);
    const QModelIndex node = device.isEmpty() ? console->unitNode(unit) : console->deviceNode(unit, device);
    QVERIFY(node.isValid());
    QCOMPARE(markOf(node), mark);
    QCOMPARE(node.data(Qt::ToolTipRole).toString(), note);
    // A node without a mark has no description at all, so the joined text, which would read "none:
    // ", is not asked of it.
    if (!note.isEmpty())
        QCOMPARE(node.data(Qt::AccessibleDescriptionRole).toString(), mark + QStringLiteral(": ") + note);
    // The texts stay exactly as the files name them.
    QCOMPARE(node.data().toString(), device.isEmpty() ? unit : device);
    // The marks must neither add nor reorder nodes: the units come in this order, with the Alarm
    // Unit after them.
    QCOMPARE(console->childTexts(), (QStringList{"Annex", "Cellar", "Depot", "Plant", "Alarm Unit"}));
    QCOMPARE(console->childTexts(console->unitNode(QStringLiteral("Plant"))),
             (QStringList{"Boiler", "Pump", "Valve", "Tank", "Fan", "Heater", "DoorCamera"}));
}

// Compares with the note that the model holds; its wording is checked in marksFollowTheStartUp().
// The second argument of toolTipOf() tells whether the node's text is cut.
void TestRouteState::toolTipsTellTheFirstBreak()
{
    const QModelIndex boiler = console->deviceNode(QStringLiteral("Plant"), QStringLiteral("Boiler"));
    const QString note = boiler.data(Qt::ToolTipRole).toString();
    QVERIFY(!note.isEmpty());
    // A node whose text is cut shows the text and then the break; another the break alone.
    QCOMPARE(NodeDelegate::toolTipOf(boiler, true), QStringLiteral("Boiler\n") + note);
    QCOMPARE(NodeDelegate::toolTipOf(boiler, false), note);
    // Cooler has no mark: cut, it shows its name alone, and whole, it gives an empty text, so
    // there is nothing to show.
    const QModelIndex cooler = console->deviceNode(QStringLiteral("Annex"), QStringLiteral("Cooler"));
    QCOMPARE(NodeDelegate::toolTipOf(cooler, true), QStringLiteral("Cooler"));
    QCOMPARE(NodeDelegate::toolTipOf(cooler, false), QString());
}

// The flag must agree with the width of the tree: the long name does not fit and the tooltip
// starts with it, while the short one fits and the tooltip holds the note alone.
void TestRouteState::toolTipOfANameInMarkupIsText_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("cut");
    QTest::newRow("cut") << "<b>CorridorProbeNearTheDoor</b><img src=x>" << true;
    QTest::newRow("whole") << "<i>P</i>" << false;
}

void TestRouteState::toolTipOfANameInMarkupIsText()
{
    QFETCH(QString, device);
    QFETCH(bool, cut);
    // A unit whose device, named in markup, sends to a priority no record has.
    console.reset();
    // The old window is gone before the file is written, so the new one finds Lab.ini at its
    // start-up. The limits section is named after the device: "<i>P</i>" gives
    // "[<i>P</i>Limits0]", and AlarmModes=1 makes that the one record.
    installation->writeUnit(QStringLiteral("Lab.ini"),
                            "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=" + device.toUtf8()
                                + "\r\nType=Temperature\r\nCaptionInterval=60\r\nAlarmModes=1\r\n["
                                + device.toUtf8()
                                + "Limits0]\r\npriority=4\r\nStarttime=0:00\r\nEndtime=0:00\r\nMinlimit=1\r\nMaxlimit=2\r\n");
    console = std::make_unique<ConsoleWindow>();
    console->show();
    box->texts.clear(); // Cellar.ini again
    const QModelIndex node = console->deviceNode(QStringLiteral("Lab"), device);
    QTRY_COMPARE_WITH_TIMEOUT(markOf(node), QStringLiteral("Broken alarm route"), kWaitMs);
    const QString note = node.data(Qt::ToolTipRole).toString();
    QVERIFY(note.startsWith(QStringLiteral("Lab / ") + device));

    ClickTreeView *tree = console->tree();
    // The point is in the viewport's coordinates. The help event needs it both so and mapped to
    // the screen.
    const std::optional<QPoint> at = console->reveal(node);
    QVERIFY(at);
    QHelpEvent help(QEvent::ToolTip, *at, tree->viewport()->mapToGlobal(*at));
    // Sent directly, the event is handled before the call returns, so the tooltip is up without
    // the delay of a real hover.
    QApplication::sendEvent(tree->viewport(), &help);
    QVERIFY(QToolTip::isVisible());
    // What the operator reads: Qt draws a tooltip that looks like HTML as HTML.
    QTextDocument shown;
    // A name passed on unescaped would lose its tags here: "<i>P</i>" would read "P". The expected
    // text keeps them, and as the note holds the name too, the row without a cut name tests the
    // same.
    if (Qt::mightBeRichText(QToolTip::text()))
        shown.setHtml(QToolTip::text());
    else
        shown.setPlainText(QToolTip::text());
    QCOMPARE(shown.toPlainText(), cut ? device + u'\n' + note : note);
    // Otherwise the tooltip could still be showing when the next row asks whether one is visible.
    QToolTip::hideText();
}

void TestRouteState::deviceSavesBreakAndMendMarks()
{
    // Both indexes are taken once and read again after the saves, which relies on the marks being
    // set on the nodes already there, without a rebuild of the tree.
    const QModelIndex cooler = console->deviceNode(QStringLiteral("Annex"), QStringLiteral("Cooler"));
    const QModelIndex annex = console->unitNode(QStringLiteral("Annex"));
    QCOMPARE(markOf(cooler), QStringLiteral("none"));
    console->click(cooler);
    StringGrid *limits = console->grid("StringGridDeviceAlarmLimits");

    // Priority 6 uses no means: the cooler's alarm reaches nobody.
    typeIntoCell(limits, 0, 1, QStringLiteral("6"));
    console->clickButton("ButtonSaveDeviceSettings");
    // Checked before the wait, so a refused save fails with the text of its box and not with a
    // timeout.
    QVERIFY2(box->texts.isEmpty(), qPrintable(box->texts.join(u'\n')));
    QTRY_COMPARE_WITH_TIMEOUT(markOf(cooler), QStringLiteral("Broken alarm route"), kWaitMs);
    QCOMPARE(cooler.data(Qt::ToolTipRole).toString(),
             QStringLiteral("Annex / Cooler, limit row 1: priority 6 ([Priority3]) uses no means (UseSMS, UseEmail and "
                            "UseLocalDevice are all off): this alarm reaches nobody"));
    // Read without a wait of its own: the unit's mark has to change together with its device's.
    QCOMPARE(markOf(annex), QStringLiteral("Broken alarm route"));

    // Priority 1 again: mended.
    typeIntoCell(limits, 0, 1, QStringLiteral("1"));
    console->clickButton("ButtonSaveDeviceSettings");
    QVERIFY2(box->texts.isEmpty(), qPrintable(box->texts.join(u'\n')));
    QTRY_COMPARE_WITH_TIMEOUT(markOf(cooler), QStringLiteral("none"), kWaitMs);
    // The unit does not fall back to "none", because its devices that share the name Pump are
    // still suspect.
    QCOMPARE(markOf(annex), QStringLiteral("Suspect alarm route"));
    QCOMPARE(console->childTexts(annex), (QStringList{"Pump", "Pump", "PUMP", "Cooler"}));
}

// One save in the alarm unit's records has to reach devices of two unit files, neither of which
// was written. Fan and Cooler stand for Plant and Annex.
void TestRouteState::targetSaveMarksEveryRouteThroughIt()
{
    const QModelIndex fan = console->deviceNode(QStringLiteral("Plant"), QStringLiteral("Fan"));
    const QModelIndex cooler = console->deviceNode(QStringLiteral("Annex"), QStringLiteral("Cooler"));
    QCOMPARE(markOf(cooler), QStringLiteral("none"));
    // Target 1, which priority 1 sends to by e-mail, loses its address.
    console->click(console->unitNode(QStringLiteral("Alarm Unit")));
    // Column 2 of row 1 is the e-mail address of the first target; row 0 holds the headings.
    typeIntoCell(console->grid("StringGridAlarmTarget"), 2, 1, QString());
    console->clickButton("ButtonAlarmUnitConfSave");
    QVERIFY2(box->texts.isEmpty(), qPrintable(box->texts.join(u'\n')));
    QTRY_COMPARE_WITH_TIMEOUT(markOf(cooler), QStringLiteral("Broken alarm route"), kWaitMs);
    QVERIFY(cooler.data(Qt::ToolTipRole).toString().contains(QStringLiteral("which has no e-mail address")));
    QCOMPARE(markOf(fan), QStringLiteral("Broken alarm route"));

    typeIntoCell(console->grid("StringGridAlarmTarget"), 2, 1, QStringLiteral("ops@example.com"));
    console->clickButton("ButtonAlarmUnitConfSave");
    QTRY_COMPARE_WITH_TIMEOUT(markOf(cooler), QStringLiteral("none"), kWaitMs);
    // Fan keeps a suspect finding that has nothing to do with the address, so mending the target
    // brings it back to that mark and not to "none".
    QCOMPARE(markOf(fan), QStringLiteral("Suspect alarm route"));
}

// The text chooses the branch of the test. "outside" and "replaced" share the last one and differ
// in how the edited file gets into place.
void TestRouteState::checkWindowMatchesAWholeCheck_data()
{
    QTest::addColumn<QString>("save");
    QTest::newRow("device save that breaks") << "device";
    QTest::newRow("alarm target save") << "targets";
    QTest::newRow("overwrite after another program's change") << "overwrite";
    QTest::newRow("another program's edit of a unit that was not saved") << "outside";
    // A file of the same size and the same time of its last write put in
    // the unit's place: only its device and inode tell it.
    QTest::newRow("another program's file of that size and time in place of a unit") << "replaced";
    QTest::newRow("a save that changes nothing") << "unchanged";
}

// Opens the window, makes one kind of save, and then waits until the window's findings equal those
// of a check that reads the files from scratch. A finding that the window failed to renew, or left
// behind, shows as a difference.
void TestRouteState::checkWindowMatchesAWholeCheck()
{
    QFETCH(QString, save);
    console->find<QAction>("CheckInstallation1")->trigger();
    CheckWindow *checks = console->form->checkWindow();
    QVERIFY(checks && checks->isVisible());
    const auto *summary = checks->findChild<QLabel *>("CheckSummary");
    // Compared without a wait, so the window has to open with its findings complete.
    QCOMPARE(lines(checks->findings()), wholeCheck().findings);
    const QString summaryBefore = summary->text();

    StringGrid *limits = console->grid("StringGridDeviceAlarmLimits");
    // Both rows click and save the same device. For "unchanged" nothing is typed, so the page
    // writes back the values it has just read.
    if (save == u"device" || save == u"unchanged") {
        console->click(console->deviceNode(QStringLiteral("Plant"), QStringLiteral("Heater")));
        if (save == u"device")
            typeIntoCell(limits, 0, 1, QStringLiteral("7"));
        console->clickButton("ButtonSaveDeviceSettings");
    } else if (save == u"targets") {
        console->click(console->unitNode(QStringLiteral("Alarm Unit")));
        typeIntoCell(console->grid("StringGridAlarmTarget"), 3, 2, QStringLiteral("+41 79 000 00 02"));
        console->clickButton("ButtonAlarmUnitConfSave");
    } else if (save == u"overwrite") {
        // The device is clicked before the file is edited, so the page holds priority 9 while the
        // file says 10. That difference makes the save ask, and "Overwrite" puts the page's values
        // over the edit.
        console->click(console->deviceNode(QStringLiteral("Plant"), QStringLiteral("Valve")));
        QByteArray edited = installation->readUnit(QStringLiteral("Plant.ini"));
        edited.replace("[ValveLimits1]\r\npriority=9", "[ValveLimits1]\r\npriority=10");
        installation->writeUnit(QStringLiteral("Plant.ini"), edited);
        typeIntoCell(limits, 0, 1, QStringLiteral("1"));
        // Has to exist before the click, because the question comes up while the click is still
        // being handled.
        QuestionBoxAnswer answer(QStringLiteral("Overwrite"));
        console->clickButton("ButtonSaveDeviceSettings");
        QCOMPARE(answer.texts.size(), 1);
    } else {
        // Annex is edited by another program, a unit of Plant is saved.
        QByteArray edited = installation->readUnit(QStringLiteral("Annex.ini"));
        // QByteArray::replace() does nothing when the text is not found, and the row would then
        // test no edit at all.
        QVERIFY(edited.contains("[CoolerLimits0]\r\npriority=1\r\n"));
        // One digit replaces another, so the file keeps its size, as the comparison of sizes in
        // the "replaced" row needs.
        edited.replace("[CoolerLimits0]\r\npriority=1", "[CoolerLimits0]\r\npriority=8");
        if (save == u"replaced") {
            const QString unit = QStringLiteral("kelvora/surveillanceunits/Annex.ini");
            const QString path = installation->path(unit);
            // Written beside the original and given its times while both exist; the rename then
            // puts a different file under the old name.
            installation->write(unit + QStringLiteral(".new"), edited);
            const QString replacement = path + QStringLiteral(".new");
            // Another file of the same size and time: only its identity tells.
            QVERIFY(FileTimes::copyTimes(path, replacement));
            QCOMPARE(QFileInfo(replacement).size(), QFileInfo(path).size());
            QVERIFY(FileTimes::sameModified(replacement, path));
            QVERIFY(FileTimes::renameOver(replacement, path));
        } else {
            installation->writeUnit(QStringLiteral("Annex.ini"), edited);
        }
        // The save goes to Plant.ini, so nothing in the console's own writing points to Annex.ini.
        // The change there has to be noticed by looking at the file again.
        console->click(console->deviceNode(QStringLiteral("Plant"), QStringLiteral("Heater")));
        typeIntoCell(limits, 4, 1, QStringLiteral("61"));
        console->clickButton("ButtonSaveDeviceSettings");
    }
    QVERIFY2(box->texts.isEmpty(), qPrintable(box->texts.join(u'\n')));
    // Taken once, after the last write: the files no longer change, while the window may still be
    // catching up.
    const WholeCheck whole = wholeCheck();
    QTRY_COMPARE_WITH_TIMEOUT(lines(checks->findings()), whole.findings, kWaitMs);
    QCOMPARE(summary->text(), whole.summary);
    // Tests both directions: the summary must stay the same for "unchanged" and must differ after
    // each of the other saves.
    QCOMPARE(summary->text() == summaryBefore, save == u"unchanged");
    // The tree tells the same.
    if (save == u"outside" || save == u"replaced")
        QCOMPARE(markOf(console->deviceNode(QStringLiteral("Annex"), QStringLiteral("Cooler"))),
                 QStringLiteral("Broken alarm route"));
}

void TestRouteState::checkWindowKeepsSortAndSelection()
{
    console->find<QAction>("CheckInstallation1")->trigger();
    CheckWindow *checks = console->form->checkWindow();
    auto *table = checks->findChild<QTableWidget *>("CheckFindings");
    // Sorted by message, descending, as the operator clicks the header twice.
    for (int click = 0; click < 2; ++click)
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(table->horizontalHeader()->sectionViewportPosition(4) + 5, 5));
    QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 4);
    // Kept as found after the two clicks, to compare with after the save.
    const Qt::SortOrder order = table->horizontalHeader()->sortIndicatorOrder();
    // The row is looked up by its message, since sorting decides where it stands; -1 means that
    // the finding is not in the table.
    int tank = -1;
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 4)->text().startsWith(QStringLiteral("Plant / Tank, limit row 3")))
            tank = row;
    QVERIFY(tank >= 0);
    table->setCurrentCell(tank, 0);
    const int rowsBefore = table->rowCount();

    // A save elsewhere adds a finding.
    console->click(console->deviceNode(QStringLiteral("Annex"), QStringLiteral("Cooler")));
    typeIntoCell(console->grid("StringGridDeviceAlarmLimits"), 0, 1, QStringLiteral("6"));
    console->clickButton("ButtonSaveDeviceSettings");
    // Exactly one row more: the new finding of the Cooler, with the old ones neither lost nor
    // doubled.
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), rowsBefore + 1, kWaitMs);
    QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 4);
    QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), order);
    // The new row may have pushed the selected one down, so its text is compared and not its
    // number.
    QVERIFY(table->item(table->currentRow(), 4)->text().startsWith(QStringLiteral("Plant / Tank, limit row 3")));
    QVERIFY(table->selectionModel()->isRowSelected(table->currentRow(), QModelIndex()));
    // In the cells' own order, which follows the user's language on Windows.
    for (int row = 1; row < table->rowCount(); ++row) {
        // Each row is compared with the one above through the cells' own operator<. The negated
        // form lets equal messages stand next to each other in either order.
        const QTableWidgetItem &above = *table->item(row - 1, 4);
        const QTableWidgetItem &here = *table->item(row, 4);
        QVERIFY2(order == Qt::DescendingOrder ? !(above < here) : !(here < above),
                 qPrintable(above.text() + QStringLiteral(" / ") + here.text()));
    }
}

// The dialog does not block the trigger, so the test can find it and emit its signal in place of a
// user's choice. The checks follow at once: the report must be written, handed over and its
// progress window gone by the time the signal returns.
void TestRouteState::reportFromTheToolsMenu()
{
    // The folder lies beside the configuration root "kelvora", not in it; a path inside is
    // refused, as the next test shows.
    QVERIFY(QDir().mkdir(QStringLiteral("audits")));
    console->find<QAction>("Report1")->trigger();
    auto *dialog = console->form->findChild<QFileDialog *>("ReportDialog");
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->selectedFiles().value(0).endsWith(QStringLiteral(".pdf")));
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("audits/site.pdf"));
    emit dialog->fileSelected(path);
    QVERIFY2(box->texts.isEmpty(), qPrintable(box->texts.join(u'\n')));
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    // A PDF file starts with these bytes, so this tells a written report from an empty or
    // differently formatted file.
    QVERIFY(installation->read(QStringLiteral("audits/site.pdf")).startsWith("%PDF-"));
    QVERIFY(!console->form->findChild<QProgressDialog *>("ReportProgress"));
}

// The path lies in the folder of the unit files. The refusal has to come before anything is
// written or opened, so besides the box the test looks for a file left behind and for a call of
// the viewer.
void TestRouteState::reportRefusedInsideTheRoot()
{
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("kelvora/surveillanceunits/report.html"));
    console->find<QAction>("Report1")->trigger();
    auto *dialog = console->form->findChild<QFileDialog *>("ReportDialog");
    QVERIFY(dialog);
    emit dialog->fileSelected(path);
    QCOMPARE(box->texts.size(), 1);
    QVERIFY2(box->texts.first().contains(QStringLiteral("inside the configuration root")), qPrintable(box->texts.first()));
    // This box was expected; left in place, its text would make cleanup() fail the test.
    box->texts.clear();
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(opened.isEmpty());
}

// Makes a main() with a QApplication, which the windows need. The class is declared in a source
// file, so its moc output has to be included here.
QTEST_MAIN(TestRouteState)
#include "tst_routestate.moc"
