// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The "Real-Time values" page: its layout, the camera stills stretched into
// their controls, the moisture indicator cut from its picture, and the fixed
// readings that nothing changes.
#include "support/ConsoleWindow.h"
#include "support/ErrorBoxSpy.h"
#include "support/PageLayout.h"
#include "support/ScratchInstallation.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace {
// qRgb() sets alpha to 255, and so does QImage::pixel() on an RGB32 image. These values can
// therefore be compared directly with the pixels that grabbed() returns.
const QRgb magenta = qRgb(255, 0, 128);
const QRgb white = qRgb(255, 255, 255);

// The console with the page shown by a click on its tab.
std::unique_ptr<ConsoleWindow> showRealTimePage()
{
    auto console = std::make_unique<ConsoleWindow>();
    console->show();
    clickTab(*console, "Real-Time values");
    return console;
}

// Renders the control as it is painted, with scaling and clipping applied, unlike its pixmap(),
// which returns the stored picture. The conversion to RGB32 gives both sides of a comparison the
// same format; QImage's equality also compares formats.
QImage grabbed(QWidget *control)
{
    return control->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage picture(const QString &file)
{
    const QImage image(":/pictures/" + file);
    // A null image means the resource is absent or cannot be decoded. qFatal ends the whole
    // program here, so no test goes on to compare against an empty picture.
    if (image.isNull())
        qFatal("no picture %s", qPrintable(file));
    return image;
}
}

// Each test builds a scratch installation first and the console second, so the console is
// destroyed before the directory it was started on. Controls are found by object name, and their
// geometry, pixmap, painted pixels or text is compared with values written here or with the
// pictures in the resources. Functions ending in _data supply the rows for the test of the same
// name.
class TestRealTime : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void onlyRefreshTakesFocus();
    void cameraStills_data();
    void cameraStills();
    void cameraStillsDiffer();
    void moistureIndicator();
    void readings_data();
    void readings();
    void refreshDoesNothing();
};

void TestRealTime::layout_data()
{
    addLayoutColumns();
    const QString black = "Arial Black";
    const QString arial = "Arial";
    // The row's tag is the object name of the control, because layout() passes the current tag to
    // find(). The 17 rows match the number of widgets that onlyRefreshTakesFocus() expects, so a
    // control added to the page needs a row here and a new count there.
    QTest::newRow("Label17") << QRect(8, 8, 216, 18) << "Surveillance Unit 1, Room 111" << black << 13;
    QTest::newRow("Image5") << QRect(8, 40, 233, 185) << "" << "" << 0;
    QTest::newRow("Image6") << QRect(280, 40, 233, 185) << "" << "" << 0;
    QTest::newRow("Image7") << QRect(8, 264, 233, 193) << "" << "" << 0;
    QTest::newRow("Image8") << QRect(272, 264, 233, 193) << "" << "" << 0;
    QTest::newRow("Label18") << QRect(8, 464, 57, 16) << "CameraID" << arial << 13;
    QTest::newRow("Label19") << QRect(272, 464, 57, 16) << "CameraID" << arial << 13;
    QTest::newRow("Label20") << QRect(8, 232, 57, 16) << "CameraID" << arial << 13;
    QTest::newRow("Label21") << QRect(280, 232, 57, 16) << "CameraID" << arial << 13;
    QTest::newRow("Label22") << QRect(536, 8, 107, 18) << "Sensor Values:" << black << 13;
    QTest::newRow("Label23") << QRect(536, 40, 108, 14) << "Temperature Sensor 1" << arial << 11;
    QTest::newRow("Label24") << QRect(536, 64, 108, 14) << "Temperature Sensor 2" << arial << 11;
    // The readings pair with their captions by height: "19" shares y 64 with "Temperature Sensor
    // 2", and "21" shares y 40 with "Temperature Sensor 1".
    QTest::newRow("Label25") << QRect(672, 64, 12, 14) << "19" << arial << 11;
    QTest::newRow("Label26") << QRect(672, 40, 12, 14) << "21" << arial << 11;
    QTest::newRow("Label27") << QRect(536, 88, 79, 14) << "Moisture Sensor" << arial << 11;
    QTest::newRow("Image9") << QRect(672, 88, 17, 17) << "" << "" << 0;
    QTest::newRow("Button5") << QRect(536, 120, 75, 25) << "Refresh" << "MS Sans Serif" << 11;
}

void TestRealTime::layout()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    const auto console = showRealTimePage();
    checkCurrentLayoutRow(*console, "TabSheet1");
    QVERIFY(console->find(QTest::currentDataTag())->isVisible());
}

void TestRealTime::onlyRefreshTakesFocus()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    const auto console = showRealTimePage();
    // findChildren() searches recursively, so a widget nested inside another control would also
    // count towards the 17.
    const auto controls = console->find("TabSheet1")->findChildren<QWidget *>();
    QCOMPARE(controls.size(), 17);
    for (const QWidget *control : controls)
        QCOMPARE(control->focusPolicy(),
                 control->objectName() == "Button5" ? Qt::StrongFocus : Qt::NoFocus);
}

void TestRealTime::cameraStills_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("Image5") << "Image5" << "camera1.bmp";
    QTest::newRow("Image6") << "Image6" << "camera2.bmp";
    QTest::newRow("Image7") << "Image7" << "camera3.bmp";
    QTest::newRow("Image8") << "Image8" << "camera4.bmp";
}

void TestRealTime::cameraStills()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    const auto console = showRealTimePage();
    auto *image = console->find<QLabel>(qPrintable(name));
    const QImage still = picture(file);
    QCOMPARE(still.size(), QSize(320, 240));
    // The label keeps the still at 320 by 240, so the stretching happens when it is painted and
    // not in the stored pixmap.
    QCOMPARE(image->pixmap().size(), still.size());

    // The whole still fills the control, each axis scaled on its own.
    const QSize size = image->size();
    // For Image5 the width shrinks from 320 to 233 and the height from 240 to 185, which are
    // different ratios. The comparison is exact, so the scaling mode has to match the label's
    // painting too.
    const QImage expected =
        still.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(grabbed(image), expected);

    // A larger window leaves the picture as it is.
    console->form->showMaximized();
    // Lets the pending resize and layout events run, so that a control that follows the window
    // would have changed its size before it is measured.
    QCoreApplication::processEvents();
    QCOMPARE(image->size(), size);
    QCOMPARE(grabbed(image), expected);
}

void TestRealTime::cameraStillsDiffer()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    const auto console = showRealTimePage();
    QList<QImage> stills;
    for (const char *name : {"Image5", "Image6", "Image7", "Image8"}) {
        const QImage still = console->find<QLabel>(name)->pixmap().toImage();
        // Each still is compared with those before it, which covers all six pairs. The stored
        // pixmaps are used because the controls differ in size and their painted images would
        // differ anyway.
        QVERIFY(!stills.contains(still));
        stills << still;
    }
}

void TestRealTime::moistureIndicator()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    const auto console = showRealTimePage();
    auto *indicator = console->find<QLabel>("Image9");
    QVERIFY(!indicator->hasScaledContents());
    // The label holds the whole 575 by 419 picture unscaled, while the control measures 17 by 17.
    // What shows is therefore a cut-out.
    QCOMPARE(indicator->pixmap().size(), QSize(575, 419));

    const QImage shown = grabbed(indicator);
    // The cut-out must start at the picture's top left corner. QLabel's default alignment centres
    // vertically and would show rows from the middle of the picture instead.
    QCOMPARE(shown, picture("moisture.bmp").copy(0, 0, 17, 17).convertToFormat(QImage::Format_RGB32));
    // A magenta exclamation mark on white: a bar and a dot, three pixels wide.
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 17; ++x) {
            // The bar covers rows 5 to 10 and the dot rows 12 to 14, both in columns 8 to 10. Row
            // 11 is the white gap, so pixel (9, 11) must be white.
            const bool mark = x >= 8 && x <= 10 && ((y >= 5 && y <= 10) || (y >= 12 && y <= 14));
            QCOMPARE(shown.pixel(x, y), mark ? magenta : white);
        }
    }
}

void TestRealTime::readings_data()
{
    QTest::addColumn<bool>("demo");
    QTest::newRow("demo installation") << true;
    QTest::newRow("no configuration") << false;
}

void TestRealTime::readings()
{
    QFETCH(bool, demo);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    if (demo)
        installation.copyDemo();
    ErrorBoxSpy box;
    const auto console = showRealTimePage();
    // The nodes come from the demo, so the clicks are made in that row alone. They show that
    // choosing a device or a unit neither changes the readings nor leaves the page.
    if (demo) {
        console->click(console->deviceNode("Office", "Room111Temperature"));
        console->click(console->unitNode("Hall"));
        QVERIFY(box.texts.isEmpty());
    }
    QCOMPARE(console->find<QLabel>("Label26")->text(), QString("21"));
    QCOMPARE(console->find<QLabel>("Label25")->text(), QString("19"));
    QCOMPARE(console->displayedPage(), QString("Real-Time values"));
}

void TestRealTime::refreshDoesNothing()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    ErrorBoxSpy box;
    const auto console = showRealTimePage();
    auto *refresh = console->find<QPushButton>("Button5");
    // Focus is set before the snapshot because a focus frame drawn by the later click would
    // otherwise make the two grabs differ.
    refresh->setFocus();
    QWidget *page = console->find("TabSheet1");
    const QImage before = page->grab().toImage();
    const QStringList tabsBefore = console->shownTabs();
    const QByteArray office = installation.read("kelvora/surveillanceunits/Office.ini");

    QTest::mouseClick(refresh, Qt::LeftButton);
    // Space is the keyboard's way of pressing a button, so both ways of triggering it are covered
    // before the page is compared.
    QTest::keyClick(refresh, Qt::Key_Space);
    QCOMPARE(page->grab().toImage(), before);
    QCOMPARE(console->shownTabs(), tabsBefore);
    QCOMPARE(console->displayedPage(), QString("Real-Time values"));
    QCOMPARE(installation.read("kelvora/surveillanceunits/Office.ini"), office);
    QVERIFY(box.texts.isEmpty());
}

QTEST_MAIN(TestRealTime)
#include "tst_realtime.moc"
