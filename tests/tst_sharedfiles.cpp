// Another program edits the configuration while the console runs: the console's
// next operation reads the edit, and its saves change only the keys they write,
// so the other program's edits survive them. The other program writes either in
// place, as an editor that truncates the file does, or through a new file
// renamed over the old one.
#include "store/GUIControl.h"
#include "support/DemoConsole.h"
#include "support/GridRows.h"
#include "support/GridTyping.h"
#include "support/ScratchInstallation.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

namespace {

const QString officeFile = QStringLiteral("kelvora/surveillanceunits/Office.ini");
const QString targetFile = QStringLiteral("kelvora/config/alarmtarget.ini");

enum class Writing { InPlace, RenamedOver };

void otherProgramWrites(const ScratchInstallation &installation, const QString &relativePath,
                        const QByteArray &bytes, Writing writing)
{
    const QString path = installation.path(relativePath);
    const QString target = writing == Writing::InPlace ? path : path + QStringLiteral(".new");
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    if (writing == Writing::RenamedOver)
        QVERIFY(::rename(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0);
}

// The text with one occurrence of a line replaced; the line must be there once.
QByteArray replacedLine(const QByteArray &text, const QByteArray &line, const QByteArray &by)
{
    if (text.count(line) != 1)
        qFatal("\"%s\" is not there exactly once", line.constData());
    QByteArray result = text;
    return result.replace(line, by);
}

} // namespace

Q_DECLARE_METATYPE(Writing)

class TestSharedFiles : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DemoConsole> demo;

    void clickDevice(const QString &device) const
    {
        const QModelIndex node = demo->console->deviceNode(QStringLiteral("Office"), device);
        QVERIFY2(node.isValid(), qPrintable(device));
        demo->console->click(node);
    }
    void clickButton(const char *name) const
    {
        QTest::mouseClick(demo->console->find<QPushButton>(name), Qt::LeftButton);
    }
    static void writingData()
    {
        QTest::addColumn<Writing>("writing");
        QTest::newRow("written in place") << Writing::InPlace;
        QTest::newRow("renamed over") << Writing::RenamedOver;
    }

private slots:
    void init();
    void cleanup();
    void deviceClickReadsTheEdit_data() { writingData(); }
    void deviceClickReadsTheEdit();
    void deviceSaveKeepsTheOtherEdits_data() { writingData(); }
    void deviceSaveKeepsTheOtherEdits();
    void alarmPageReadsTheEdit_data() { writingData(); }
    void alarmPageReadsTheEdit();
    void alarmSaveKeepsTheOtherEdits_data() { writingData(); }
    void alarmSaveKeepsTheOtherEdits();
};

void TestSharedFiles::init()
{
    demo = std::make_unique<DemoConsole>();
    QVERIFY(QTest::qWaitForWindowActive(demo->console->form.get()));
}

void TestSharedFiles::cleanup()
{
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join(u'\n')));
    demo.reset();
}

void TestSharedFiles::deviceClickReadsTheEdit()
{
    QFETCH(Writing, writing);
    StringGrid *grid = demo->console->grid("StringGridDeviceAlarmLimits");
    clickDevice(QStringLiteral("Room111Temperature"));
    QCOMPARE(filledRows(grid).size(), 3);

    QByteArray edited = demo->installation.read(officeFile);
    edited = replacedLine(edited, "CaptionInterval=60\r\n", "CaptionInterval=90\r\n");
    edited = replacedLine(edited, "AlarmModes=3\r\n", "AlarmModes=1\r\n");
    edited = replacedLine(edited, "Minlimit=19\r\nMaxlimit=25\r\n", "Minlimit=19\r\nMaxlimit=30\r\n");
    otherProgramWrites(demo->installation, officeFile, edited, writing);

    clickDevice(QStringLiteral("Room111Temperature"));
    QCOMPARE(demo->console->find<QLineEdit>("EditDeviceCaptureInterval")->text(), QStringLiteral("90"));
    QCOMPARE(filledRows(grid), (QList<QStringList>{{"3", "7:00", "18:00", "19", "30"}}));
}

void TestSharedFiles::deviceSaveKeepsTheOtherEdits()
{
    QFETCH(Writing, writing);
    clickDevice(QStringLiteral("Room111Temperature"));

    // Edits of keys the save does not write: a comment, another device's
    // interval, a key the console does not know, a section of its own.
    QByteArray edited = demo->installation.read(officeFile);
    edited = replacedLine(edited, "; Surveillance unit:", "; Checked 2026-12-01\r\n; Surveillance unit:");
    edited = replacedLine(edited, "CaptionInterval=120\r\n", "CaptionInterval=999\r\n");
    edited = replacedLine(edited, "DeviceName=Room111Temperature\r\n",
                          "DeviceName=Room111Temperature\r\nLocation=Room 111, north wall\r\n");
    edited += "\r\n[Maintenance]\r\nLastVisit=2026-11-30\r\n";
    otherProgramWrites(demo->installation, officeFile, edited, writing);

    typeIntoCell(demo->console->grid("StringGridDeviceAlarmLimits"), 4, 1, "26");
    clickButton("ButtonSaveDeviceSettings");

    const QByteArray expected = replacedLine(edited, "Minlimit=19\r\nMaxlimit=25\r\n", "Minlimit=19\r\nMaxlimit=26\r\n");
    QCOMPARE(demo->installation.read(officeFile), expected);
}

void TestSharedFiles::alarmPageReadsTheEdit()
{
    QFETCH(Writing, writing);
    demo->console->click(demo->console->unitNode(QStringLiteral("Alarm Unit")));
    StringGrid *grid = demo->console->grid("StringGridAlarmTarget");
    QCOMPARE(filledRows(grid).size(), 2);

    QByteArray edited = replacedLine(demo->installation.read(targetFile), "NumberOf=2\r\n", "NumberOf=3\r\n");
    edited += "\r\n[Target3]\r\nTarget=3\r\nTargetName=Night guard\r\nEmail=\r\nGSM=+358400009999\r\n";
    otherProgramWrites(demo->installation, targetFile, edited, writing);

    // The page reads the file when the window opens and on "Cancel".
    clickButton("ButtonAlarmUntiConfCancel");
    QCOMPARE(filledRows(grid).size(), 3);
    QCOMPARE(filledRows(grid).last(), (QStringList{"3", "Night guard", "", "+358400009999"}));
}

void TestSharedFiles::alarmSaveKeepsTheOtherEdits()
{
    QFETCH(Writing, writing);
    demo->console->click(demo->console->unitNode(QStringLiteral("Alarm Unit")));

    QByteArray edited = demo->installation.read(targetFile);
    edited = replacedLine(edited, "Email=security@example.com\r\n", "Email=desk@example.com\r\nPager=77\r\n");
    edited += "\r\n; Added by the building's directory service\r\n[Directory]\r\nSynced=yes\r\n";
    otherProgramWrites(demo->installation, targetFile, edited, writing);

    typeIntoCell(demo->console->grid("StringGridAlarmTarget"), 1, 2, "Facility desk");
    clickButton("ButtonAlarmUnitConfSave");

    // The save writes every row it shows, so the first target's e-mail address
    // is the console's again; everything else the other program wrote stays.
    QByteArray expected = replacedLine(edited, "Email=desk@example.com\r\n", "Email=security@example.com\r\n");
    expected = replacedLine(expected, "TargetName=Facility manager\r\n", "TargetName=Facility desk\r\n");
    QCOMPARE(demo->installation.read(targetFile), expected);
}

QTEST_MAIN(TestSharedFiles)
#include "tst_sharedfiles.moc"
