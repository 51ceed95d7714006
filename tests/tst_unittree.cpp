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
#include <QLabel>

namespace {
const QStringList unitPages = {"Real-Time values", "Device Settings", "Search From Log"};
const QStringList alarmPage = {"Alarm Unit Configuration"};
}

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
    void failurePartWay();
    void noUnitDirectory();
};

void TestUnitTree::demoTree()
{
    ScratchInstallation installation;
    installation.copyDemo();
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    QVERIFY(box.texts.isEmpty());
    ClickTreeView *tree = console.tree();
    QCOMPARE(console.childTexts(), (QStringList{"Hall", "Office", "ServerRoom", "Storage", "Alarm Unit"}));
    QCOMPARE(console.childTexts(console.unitNode("Hall")), (QStringList{"HallCamera", "HallTemperature", "EntranceMoisture"}));
    QCOMPARE(console.childTexts(console.unitNode("ServerRoom")),
             (QStringList{"ServerRoomCamera", "RackTemperature", "FloorMoisture", "DoorCamera"}));
    QVERIFY(console.unitNode("Storage").isValid());
    QCOMPARE(console.childTexts(console.unitNode("Storage")), QStringList());
    for (int i = 0; i < tree->model()->rowCount(); ++i)
        QVERIFY(!tree->isExpanded(tree->model()->index(i, 0)));
    QCOMPARE(tree->indentation(), 19);
    QVERIFY(tree->isHeaderHidden());
    QCOMPARE(tree->editTriggers(), QAbstractItemView::NoEditTriggers);

    auto *units = console.find<QComboBox>("ComboBoxSurveillanceUnits");
    QCOMPARE(comboItems(units), (QStringList{"Hall", "Office", "ServerRoom", "Storage"}));
    QCOMPARE(units->currentText(), QString());
    QCOMPARE(units->currentIndex(), -1);
}

void TestUnitTree::clickOutcomes_data()
{
    QTest::addColumn<bool>("alarmPageFirst");
    QTest::addColumn<QString>("displayedBefore"); // on the unit pages; empty: leave as it is
    QTest::addColumn<QString>("clicked");         // "unit", "alarm" or "device"
    QTest::addColumn<QStringList>("tabsAfter");
    QTest::addColumn<QString>("displayedAfter");
    QTest::newRow("unit pages, unit node") << false << "Device Settings" << "unit" << unitPages << "Device Settings";
    QTest::newRow("unit pages, alarm node") << false << "Real-Time values" << "alarm" << alarmPage << alarmPage.first();
    QTest::newRow("alarm page, unit node") << true << "Device Settings" << "unit" << unitPages << "Search From Log";
    QTest::newRow("alarm page, alarm node") << true << "" << "alarm" << alarmPage << alarmPage.first();
    QTest::newRow("unit pages, device node") << false << "Real-Time values" << "device" << unitPages << "Real-Time values";
    QTest::newRow("alarm page, device node") << true << "" << "device" << alarmPage << alarmPage.first();
}

void TestUnitTree::clickOutcomes()
{
    QFETCH(bool, alarmPageFirst);
    QFETCH(QString, displayedBefore);
    QFETCH(QString, clicked);
    QFETCH(QStringList, tabsAfter);
    QFETCH(QString, displayedAfter);

    ScratchInstallation installation;
    installation.copyDemo();
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    if (!displayedBefore.isEmpty())
        console.pages()->setCurrentIndex(unitPages.indexOf(displayedBefore));
    if (alarmPageFirst)
        console.click(console.unitNode("Alarm Unit"));

    const QModelIndex node = clicked == "unit"    ? console.unitNode("Office")
                            : clicked == "alarm" ? console.unitNode("Alarm Unit")
                                                 : console.deviceNode("Office", "Room111Temperature");
    console.click(node);
    QCOMPARE(console.shownTabs(), tabsAfter);
    QCOMPARE(console.displayedPage(), displayedAfter);
    QVERIFY(box.texts.isEmpty());
    if (clicked == "device")
        QCOMPARE(console.find<QLabel>("LabelDeviceSettingsDeviceName")->text(), QString("Room111Temperature"));
    else
        QCOMPARE(console.find<QLabel>("LabelDeviceSettingsDeviceName")->text(), QString("Device Name"));
}

void TestUnitTree::clickOnEmptySpaceWithoutSelection()
{
    ScratchInstallation installation;
    installation.copyDemo();
    ConsoleWindow console;
    console.show();
    ClickTreeView *tree = console.tree();
    QVERIFY(!tree->selectedNode().isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(100, 300));
    QCOMPARE(console.shownTabs(), unitPages);
    QCOMPARE(console.displayedPage(), QString("Search From Log"));

    // With the alarm unit node selected, a click on empty space acts on it again.
    console.click(console.unitNode("Alarm Unit"));
    console.pages()->setTabVisible(0, true); // as if shown again some other way
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(100, 300));
    QCOMPARE(console.shownTabs(), alarmPage);
}

void TestUnitTree::expandButtonActsOnSelectedNode()
{
    ScratchInstallation installation;
    installation.copyDemo();
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    console.click(console.deviceNode("Hall", "HallTemperature"));
    auto *type = console.find<QLabel>("LabelDeviceType");
    QCOMPARE(type->text(), QString("Temperature"));
    CaptionLabel::setCaption(type, "changed");
    // The expand button of another unit: the selected device is shown again.
    ClickTreeView *tree = console.tree();
    const QRect office = tree->visualRect(console.unitNode("Office"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(office.left() - 10, office.center().y()));
    QVERIFY(tree->isExpanded(console.unitNode("Office")));
    QCOMPARE(console.selectedText(), QString("HallTemperature"));
    QCOMPARE(type->text(), QString("Temperature"));
    QCOMPARE(console.shownTabs(), unitPages);

    // Collapsing the unit of the selected device selects the unit.
    const QRect hall = tree->visualRect(console.unitNode("Hall"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(hall.left() - 10, hall.center().y()));
    QVERIFY(!tree->isExpanded(console.unitNode("Hall")));
    QCOMPARE(console.selectedText(), QString("Hall"));
    QVERIFY(box.texts.isEmpty());
}

void TestUnitTree::unitNamedAlarmUnit()
{
    ScratchInstallation installation;
    installation.write("kelvora/surveillanceunits/Alarm Unit.ini", unitFileText({"Alarm Unit", "Pump"}));
    installation.write("kelvora/surveillanceunits/Zone.ini", unitFileText({"Fan"}));
    installation.copyDemo();
    ConsoleWindow console;
    console.show();
    const QModelIndex unitLikeAlarm = console.tree()->model()->index(0, 0);
    QCOMPARE(unitLikeAlarm.data().toString(), QString("Alarm Unit"));
    console.click(unitLikeAlarm);
    QCOMPARE(console.shownTabs(), alarmPage);
    console.click(console.unitNode("Zone"));
    QCOMPARE(console.shownTabs(), unitPages);
    console.click(console.tree()->model()->index(0, 0, unitLikeAlarm)); // a device named "Alarm Unit"
    QCOMPARE(console.shownTabs(), unitPages);
    QCOMPARE(console.find<QLabel>("LabelDeviceSettingsDeviceName")->text(), QString("Alarm Unit"));
    QCOMPARE(console.childTexts().last(), QString("Alarm Unit"));
}

void TestUnitTree::oddEntries()
{
    ScratchInstallation installation;
    installation.copyDemo();
    installation.write("kelvora/surveillanceunits/Hall.bak", unitFileText({"OldSensor"}));
    installation.write("kelvora/surveillanceunits/Lobby", unitFileText({"Door"}));
    installation.write("kelvora/surveillanceunits/abc", unitFileText({"Tiny"}));
    installation.write("kelvora/surveillanceunits/Basement.ini", "[general]\nNumberOf=2\n[device1]\nDeviceName=Sump\n");
    installation.write("kelvora/surveillanceunits/Noise.ini", QByteArray("\x00\x01\xff\xfe[gen\x00eral]\nNumberOf=\x80\x81", 22));
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    QVERIFY2(box.texts.isEmpty(), qPrintable(box.texts.join('|')));
    QCOMPARE(console.childTexts(),
             (QStringList{"abc", "Basement", "Hall", "Hall", "L", "Noise", "Office", "ServerRoom", "Storage", "Alarm Unit"}));
    QCOMPARE(console.childTexts(console.tree()->model()->index(0, 0)), QStringList{"Tiny"});
    QCOMPARE(console.childTexts(console.tree()->model()->index(1, 0)), (QStringList{"", "Sump"}));
    QCOMPARE(console.childTexts(console.tree()->model()->index(2, 0)), QStringList{"OldSensor"});
    QCOMPARE(console.childTexts(console.tree()->model()->index(3, 0)).size(), 3);
    QCOMPARE(console.childTexts(console.tree()->model()->index(4, 0)), QStringList{"Door"});
    QCOMPARE(console.tree()->model()->rowCount(console.tree()->model()->index(5, 0)), 0);
    auto *units = console.find<QComboBox>("ComboBoxSurveillanceUnits");
    QCOMPARE(comboItems(units), console.childTexts().mid(0, 9));
}

void TestUnitTree::firstUnitNameWithEquals_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("selectorText");
    QTest::newRow("equals") << "A=B.ini" << "A";
    QTest::newRow("leading equals") << "=Zone.ini" << "";
    QTest::newRow("plain") << "Alpha.ini" << "";
}

void TestUnitTree::firstUnitNameWithEquals()
{
    QFETCH(QString, fileName);
    QFETCH(QString, selectorText);
    ScratchInstallation installation;
    installation.copyDemo();
    installation.write("kelvora/surveillanceunits/" + fileName, unitFileText({"Sensor"}));
    ConsoleWindow console;
    auto *units = console.find<QComboBox>("ComboBoxSurveillanceUnits");
    QCOMPARE(units->itemText(0), fileName.left(fileName.size() - 4));
    QCOMPARE(units->currentText(), selectorText);
    QCOMPARE(units->currentIndex(), -1);
}

void TestUnitTree::failurePartWay()
{
    ScratchInstallation installation;
    installation.copyDemo();
    QDir().mkpath(installation.path("kelvora/surveillanceunits/Machines.ini"));
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    QCOMPARE(box.texts, QStringList{"File Not Found."});
    // Hall, then the failing entry without children; nothing after it.
    QCOMPARE(console.childTexts(), (QStringList{"Hall", "Machines"}));
    QCOMPARE(console.childTexts(console.unitNode("Machines")), QStringList());
    QCOMPARE(console.find<QComboBox>("ComboBoxSurveillanceUnits")->count(), 0);
    // The remaining start-up steps were skipped.
    QCOMPARE(console.grid("StringGridPriorities")->cell(0, 0), QString());
    QCOMPARE(console.grid("StringGridDeviceAlarmLimits")->cell(0, 0), QString());
}

void TestUnitTree::noUnitDirectory()
{
    ScratchInstallation installation;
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

QTEST_MAIN(TestUnitTree)
#include "tst_unittree.moc"
