// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The main window's frame: layout, start-up, clock, menu, About window and the
// standard error box.
#include "platform/RegionalClock.h"
#include "support/ConsoleWindow.h"
#include "support/ErrorBoxSpy.h"
#include "support/ScratchInstallation.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void frame();
    void controlsOutsidePages_data();
    void controlsOutsidePages();
    void resizingMovesNothing();
    void startsOnSearchFromLog();
    void clockTicksEverySecond();
    void menuCaptionsAndAccessKeys();
    void altFThenEClosesTheWindow();
    void aboutWindowIsOneInstance();
    void inertCommandsDoNothing();
    void noConfigurationRoot();
    void errorBoxIsRealAndClockKeepsTicking();
};

void TestMainWindow::frame()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    console.show();
    TForm1 *form = console.form.get();
    QCOMPARE(form->windowTitle(), QString("Kelvora Alarm System"));
    QCOMPARE(form->frameGeometry(), QRect(43, 121, 1045, 761));
    QCOMPARE(form->font().pixelSize(), 11);
    QCOMPARE(form->palette().color(QPalette::Window), form->palette().color(QPalette::Light));
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
}

void TestMainWindow::controlsOutsidePages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("tolerance"); // labels take their text's width in their font
    QTest::newRow("Label1") << "Label1" << QRect(176, 552, 101, 18) << 4;
    QTest::newRow("LabelDateAndTime") << "LabelDateAndTime" << QRect(16, 8, 3, 13) << 2;
    QTest::newRow("TreeView1") << "TreeView1" << QRect(8, 32, 153, 353) << 0;
    QTest::newRow("PageControl1") << "PageControl1" << QRect(176, 16, 825, 529) << 0;
    QTest::newRow("StringGridLatestAlarms") << "StringGridLatestAlarms" << QRect(176, 576, 529, 120) << 0;
    QTest::newRow("Button1") << "Button1" << QRect(720, 560, 51, 25) << 0;
}

static void compareRect(const QRect &actual, const QRect &expected, int tolerance)
{
    QCOMPARE(actual.topLeft(), expected.topLeft());
    QVERIFY2(qAbs(actual.width() - expected.width()) <= tolerance && actual.height() == expected.height(),
             qPrintable(QString("size %1x%2, expected %3x%4")
                            .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height())));
}

void TestMainWindow::controlsOutsidePages()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(int, tolerance);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    console.show();
    compareRect(console.find(qPrintable(name))->geometry(), rect, tolerance);
    QCOMPARE(console.find(qPrintable(name))->parentWidget(), console.form->centralWidget());
}

void TestMainWindow::resizingMovesNothing()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    console.show();
    QList<QRect> before;
    const auto controls = console.form->centralWidget()->findChildren<QWidget *>();
    for (const QWidget *control : controls)
        before << control->geometry();
    console.form->resize(600, 400);
    console.form->showMaximized();
    QCoreApplication::processEvents();
    for (qsizetype i = 0; i < controls.size(); ++i)
        QCOMPARE(controls[i]->geometry(), before[i]);
}

void TestMainWindow::startsOnSearchFromLog()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    console.show();
    QTabWidget *pages = console.pages();
    QCOMPARE(pages->count(), 4);
    const QStringList captions = {"Real-Time values", "Device Settings", "Search From Log", "Alarm Unit Configuration"};
    const QStringList names = {"TabSheet1", "TabSheet2", "TabSheet4", "TabSheet5"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(pages->tabText(i), captions[i]);
        QCOMPARE(pages->widget(i)->objectName(), names[i]);
    }
    QCOMPARE(console.shownTabs(), captions.mid(0, 3));
    QCOMPARE(console.displayedPage(), QString("Search From Log"));
}

void TestMainWindow::clockTicksEverySecond()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    auto *clock = console.find<QLabel>("LabelDateAndTime");
    QCOMPARE(clock->text(), QString());
    console.show();
    QTRY_VERIFY_WITH_TIMEOUT(!clock->text().isEmpty(), 2000);
    const QString first = clock->text();
    // The time of a tick of the last few seconds, in the regional format
    // (whose last word may be the seconds or "PM").
    const QDateTime now = QDateTime::currentDateTime();
    QStringList recent;
    for (int back = 0; back <= 3; ++back)
        recent << RegionalClock::text(now.addSecs(-back), QLocale::system());
    QVERIFY2(recent.contains(first), qPrintable(first + QStringLiteral(" not in ") + recent.join(u", ")));
    QVERIFY(!first.contains("UTC") && !first.contains("CET"));
    QCOMPARE(clock->width(), clock->fontMetrics().horizontalAdvance(first));
    QCOMPARE(clock->height(), 13); // the window font's line height, as while empty
    QTRY_VERIFY_WITH_TIMEOUT(clock->text() != first, 2500);
}

void TestMainWindow::menuCaptionsAndAccessKeys()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    QStringList bar;
    for (const QAction *entry : console.form->menuBar()->actions())
        bar << entry->text();
    // The original entries first, unchanged; the console's own commands in "Tools", last.
    QCOMPARE(bar, (QStringList{"&File", "&Help", "&About", "&Tools"}));
    QVERIFY(console.find<QMenu>("Tools1")->actions().contains(console.find<QAction>("History1")));
    QCOMPARE(console.find<QAction>("History1")->text(), QString("&History"));
    auto *file = console.find<QMenu>("File1");
    QStringList items;
    for (const QAction *item : file->actions())
        items << item->text();
    QCOMPARE(items, (QStringList{"&Communication Settings", "&Exit"}));
    QCOMPARE(console.find<QMenu>("About1")->actions().first()->text(), QString("&About"));
    for (const QAction *item : file->actions())
        QVERIFY(item->shortcut().isEmpty() && !item->isCheckable() && item->isEnabled());
}

void TestMainWindow::altFThenEClosesTheWindow()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    console.show();
    QVERIFY(QTest::qWaitForWindowActive(console.form.get()));
    QTest::keyClick(console.form.get(), Qt::Key_F, Qt::AltModifier);
    auto *file = console.find<QMenu>("File1");
    QTRY_VERIFY(file->isVisible());
    QTest::keyClick(file, Qt::Key_E);
    QTRY_VERIFY(!console.form->isVisible());
}

void TestMainWindow::aboutWindowIsOneInstance()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ConsoleWindow console;
    console.show();
    QWidget *about = console.about();
    QVERIFY(!about->isVisible());
    QCOMPARE(about->windowTitle(), QString("About"));
    QVERIFY(about->isWindow());
    QAction *aboutItem = console.find<QMenu>("About1")->actions().first();
    aboutItem->trigger();
    QVERIFY(about->isVisible());
    QCOMPARE(about->frameGeometry(), QRect(233, 234, 194, 92));
    QVERIFY(!about->isModal());
    QVERIFY(console.form->isEnabled());
    aboutItem->trigger(); // already shown: brought to the front, no second window
    QVERIFY(about->isVisible());
    about->move(300, 300);
    about->close();
    QVERIFY(!about->isVisible());
    QVERIFY(console.form->isVisible());
    aboutItem->trigger();
    QVERIFY(about->isVisible());
    QCOMPARE(about->pos(), QPoint(300, 300));
    int abouts = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        abouts += w->objectName() == "FormAbout";
    QCOMPARE(abouts, 1);
}

void TestMainWindow::inertCommandsDoNothing()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    const QByteArray before = installation.read("kelvora/config/alarmtarget.ini");
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    auto *latest = console.grid("StringGridLatestAlarms");
    console.find<QMenu>("File1")->actions().first()->trigger();
    QTest::mouseClick(console.find<QPushButton>("Button1"), Qt::LeftButton);
    QCOMPARE(console.find<QMenu>("File1")->actions().first()->objectName(), QString("CommunicationSettings1"));
    QVERIFY(console.form->isVisible());
    QCOMPARE(console.shownTabs().size(), 3);
    for (int row = 0; row < latest->gridRowCount(); ++row)
        for (int column = 0; column < latest->columnCount(); ++column)
            QCOMPARE(latest->cell(column, row), QString());
    QCOMPARE(latest->columnCount(), 5);
    QCOMPARE(latest->gridRowCount(), 5);
    QCOMPARE(latest->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(box.texts.isEmpty());
    QCOMPARE(installation.read("kelvora/config/alarmtarget.ini"), before);
}

void TestMainWindow::noConfigurationRoot()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf); // nothing in it
    ErrorBoxSpy box;
    ConsoleWindow console;
    QCOMPARE(box.texts, QStringList{"File Not Found."});
    QCOMPARE(box.titles.first(), QString("tst_mainwindow"));
    console.show();
    QCOMPARE(console.childTexts(), QStringList{"Alarm Unit"});
    for (const char *name : {"StringGridPriorities", "StringGridAlarmTarget", "StringGridDeviceAlarmLimits"}) {
        StringGrid *grid = console.grid(name);
        for (int row = 0; row < grid->gridRowCount(); ++row)
            for (int column = 0; column < grid->columnCount(); ++column)
                QCOMPARE(grid->cell(column, row), QString());
    }
    QCOMPARE(box.texts.size(), 1);
}

void TestMainWindow::errorBoxIsRealAndClockKeepsTicking()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf); // no configuration: the start-up shows the box
    QString clockWhileOpen;
    QString boxTitle, boxText;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    int buttons = 0;
    QLabel *clock = nullptr;
    std::function<void()> inspect = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(50, inspect);
            return;
        }
        if (!clock) { // the main window is still being created: find it among the widgets
            for (QWidget *w : QApplication::allWidgets())
                if (w->objectName() == "LabelDateAndTime")
                    clock = qobject_cast<QLabel *>(w);
        }
        if (clock && clock->text().isEmpty()) {
            QTimer::singleShot(100, inspect);
            return;
        }
        clockWhileOpen = clock ? clock->text() : QString();
        boxTitle = box->windowTitle();
        boxText = box->text();
        boxIcon = box->icon();
        buttons = box->buttons().size();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    };
    QTimer::singleShot(50, inspect);
    ConsoleWindow console;
    QCOMPARE(boxText, QString("File Not Found."));
    QCOMPARE(boxIcon, QMessageBox::Critical);
    QCOMPARE(buttons, 1);
    QCOMPARE(boxTitle, QString("tst_mainwindow"));
    QVERIFY2(!clockWhileOpen.isEmpty(), "the clock did not tick while the box was open");
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
