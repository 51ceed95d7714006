// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// Another program edits the configuration while the console runs: the console's
// next operation reads the edit, and its saves change only the keys they write,
// so the other program's edits survive them. The other program writes either in
// place, as an editor that truncates the file does, or through a new file
// renamed over the old one.
#include "store/AlarmUnitFiles.h"
#include "store/GUIControl.h"
#include "store/UnitFile.h"
#include "support/DemoConsole.h"
#include "support/GridRows.h"
#include "support/GridTyping.h"
#include "support/QuestionBoxAnswer.h"
#include "support/ReplacedLine.h"
#include "support/ScratchInstallation.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// Relative to the scratch installation: read() takes these paths as they stand and
// otherProgramWrites() turns them into full ones with path(). The store is given the second file
// as \config\AlarmTarget.ini in the last test.
const QString officeFile = QStringLiteral("kelvora/surveillanceunits/Office.ini");
const QString targetFile = QStringLiteral("kelvora/config/alarmtarget.ini");

// InPlace empties and refills the file that is already there, while RenamedOver puts a different
// file under the same name. A console that kept an old handle open would see the first edit but
// miss the second, so the reading and merging tests run with both.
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
    // Renamed over the file, as a save of that program does on this system.
    std::error_code error;
    if (writing == Writing::RenamedOver)
        std::filesystem::rename(target.toStdU16String(), path.toStdU16String(), error);
    QVERIFY2(!error, error.message().c_str());
}

// The values of Room111Temperature as the demo holds them, and the question
// that a save asks once another program has changed them.
const QString room111Question = QStringLiteral(
    "Another program has changed \"Room111Temperature\" in Office.ini since this page showed it. Overwrite that "
    "change with the values on this page, or show what the file now holds (the edits on this page are then lost)?");

// A console in a process of its own, on the working directory's installation.
class ConsoleProcess {
public:
    // The child inherits the working directory at start(), so a ConsoleProcess has to be created
    // once init() has set up the demo installation.
    ConsoleProcess()
    {
        process.setProgram(QStringLiteral(KELVORA_CONSOLE_SESSION));
        // Only the error output passes through to the test's own. Standard output stays readable
        // here, since run() takes its answer lines from it.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        // A constructor has no test function to return from, so a program that cannot start ends
        // the whole test run.
        if (!process.waitForStarted())
            qFatal("console_session does not start");
    }
    // The end of its input tells the session to finish. The wait has Qt's default limit of 30
    // seconds, after which QProcess's own destructor kills a process that still runs.
    ~ConsoleProcess()
    {
        process.closeWriteChannel();
        process.waitForFinished();
    }

    // What the boxes showed while the command ran, a line each.
    QStringList run(const QByteArray &command)
    {
        // One command is one line, and its answer must be read through to "end" before the next
        // command, or the next run() would take the rest of this answer for its own.
        process.write(command + '\n');
        QStringList shown;
        for (;;) {
            // Several lines can arrive in one read, so the buffer is checked before waiting;
            // waiting with a full line already there could block for output that never comes. The
            // wait has no time limit and fails once the process has ended, which the returned text
            // then shows in the caller's comparison.
            while (!process.canReadLine())
                if (!process.waitForReadyRead(-1))
                    return {QStringLiteral("console_session ended")};
            // readLine() keeps the line feed, which chopped(1) takes off so that the line compares
            // equal to plain text.
            const QString line = QString::fromUtf8(process.readLine()).chopped(1);
            // The closing "end" is not part of the result: a command during which no box appeared
            // gives an empty list.
            if (line == QLatin1String("end"))
                return shown;
            shown << line;
        }
    }

private:
    QProcess process;
};

} // namespace

// QTest::addColumn and QFETCH need Writing as a metatype. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace, and before the first use in the class below.
Q_DECLARE_METATYPE(Writing)

class TestSharedFiles : public QObject {
    Q_OBJECT
private:
    // Lives for one data row: init() builds it and cleanup() drops it, so no row sees the files or
    // the page that another row left.
    std::unique_ptr<DemoConsole> demo;

    // An invalid node fails the test with the device's name, but returns only from this helper.
    void clickDevice(const QString &device) const
    {
        const QModelIndex node = demo->console->deviceNode(QStringLiteral("Office"), device);
        QVERIFY2(node.isValid(), qPrintable(device));
        demo->console->click(node);
    }
    // The click is delivered before this returns, along with the save and whatever question it
    // asks. A QuestionBoxAnswer therefore has to exist before the call, and its texts can be
    // checked right after it.
    void clickButton(const char *name) const
    {
        QTest::mouseClick(demo->console->find<QPushButton>(name), Qt::LeftButton);
    }
    // Rows of a line that another program changes, by each answer to the question.
    static void changeAndAnswerData(const QList<std::pair<const char *, std::pair<QByteArray, QByteArray>>> &changes)
    {
        // The rows are the product of changes and answers: three changes give nine rows, with
        // names such as "interval, Cancel".
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("changedTo");
        QTest::addColumn<QString>("answer");
        for (const auto &[name, change] : changes)
            for (const char *answer : {"Cancel", "Show", "Overwrite"})
                QTest::addRow("%s, %s", name, answer) << change.first << change.second << QString(answer);
    }
    // Shared by the four _data slots below, so each of those tests runs twice, once for each way
    // of writing.
    static void writingData()
    {
        QTest::addColumn<Writing>("writing");
        QTest::newRow("written in place") << Writing::InPlace;
        QTest::newRow("renamed over") << Writing::RenamedOver;
    }

private slots:
    // Qt Test calls init() before and cleanup() after each data row, not just once for each test
    // function.
    void init();
    void cleanup();
    // Qt Test pairs a test with its rows by name, so the _data suffix has to follow the test's
    // exact name.
    void deviceClickReadsTheEdit_data() { writingData(); }
    void deviceClickReadsTheEdit();
    void deviceSaveKeepsTheOtherEdits_data() { writingData(); }
    void deviceSaveKeepsTheOtherEdits();
    void alarmPageReadsTheEdit_data() { writingData(); }
    void alarmPageReadsTheEdit();
    void alarmSaveKeepsTheOtherEdits_data() { writingData(); }
    void alarmSaveKeepsTheOtherEdits();
    void deviceSaveAsksWhenTheDeviceChanged_data();
    void deviceSaveAsksWhenTheDeviceChanged();
    void deviceSaveShowsTheDeviceGone_data();
    void deviceSaveShowsTheDeviceGone();
    void twoConsolesSaveOneDevice();
    void alarmSaveAsksWhenTheTargetsChanged_data();
    void alarmSaveAsksWhenTheTargetsChanged();
};

void TestSharedFiles::init()
{
    demo = std::make_unique<DemoConsole>();
    QVERIFY(QTest::qWaitForWindowActive(demo->console->form.get()));
}

void TestSharedFiles::cleanup()
{
    // A box that the test did not expect fails it here. A test that does expect one must take its
    // text out with std::exchange, which leaves the list empty for this check.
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
    // The three edits cover what the page shows of a device: its interval, its number of alarm
    // records and a limit. Minlimit and Maxlimit are matched together, which singles out the
    // record from 19 to 25.
    edited = replacedLine(edited, "CaptionInterval=60\r\n", "CaptionInterval=90\r\n");
    edited = replacedLine(edited, "AlarmModes=3\r\n", "AlarmModes=1\r\n");
    edited = replacedLine(edited, "Minlimit=19\r\nMaxlimit=25\r\n", "Minlimit=19\r\nMaxlimit=30\r\n");
    otherProgramWrites(demo->installation, officeFile, edited, writing);

    // The device is already the one shown, so this also proves that a second click on the same
    // node reads the file again.
    clickDevice(QStringLiteral("Room111Temperature"));
    QCOMPARE(demo->console->find<QLineEdit>("EditDeviceCaptureInterval")->text(), QStringLiteral("90"));
    // AlarmModes went from 3 to 1, so only the first of the three records is shown, with its new
    // upper limit of 30, although the lines of the others are still in the file.
    QCOMPARE(filledRows(grid), (QList<QStringList>{{"3", "7:00", "18:00", "19", "30"}}));
}

void TestSharedFiles::deviceSaveKeepsTheOtherEdits()
{
    QFETCH(Writing, writing);
    clickDevice(QStringLiteral("Room111Temperature"));

    // Edits of keys the save does not write: a comment, another device's
    // interval, a key the console does not know, a section of its own.
    QByteArray edited = demo->installation.read(officeFile);
    // The edits are made between the click and the save. The added lines also move the device's
    // keys further down the file, so a save that relied on positions from the click would hit the
    // wrong lines.
    edited = replacedLine(edited, "; Surveillance unit:", "; Checked 2026-12-01\r\n; Surveillance unit:");
    edited = replacedLine(edited, "CaptionInterval=120\r\n", "CaptionInterval=999\r\n");
    edited = replacedLine(edited, "DeviceName=Room111Temperature\r\n",
                          "DeviceName=Room111Temperature\r\nLocation=Room 111, north wall\r\n");
    edited += "\r\n[Maintenance]\r\nLastVisit=2026-11-30\r\n";
    otherProgramWrites(demo->installation, officeFile, edited, writing);

    // Cells are given as column, then row. Columns count from 0 and row 1 is the first record, so
    // (4, 1) is the upper limit in 3, 7:00, 18:00, 19, 25.
    typeIntoCell(demo->console->grid("StringGridDeviceAlarmLimits"), 4, 1, "26");
    // Set up although no question is expected: one that came up would be answered and recorded in
    // texts, and the comparison below would then fail, instead of the box staying open.
    QuestionBoxAnswer answer(QStringLiteral("Cancel"));
    clickButton("ButtonSaveDeviceSettings");

    // None of them is a value that the page shows: no question.
    QCOMPARE(answer.texts, QStringList());
    // Built from the edited bytes, not from the file as it was at the click. Comparing whole files
    // also covers comments, order and line ends.
    const QByteArray expected = replacedLine(edited, "Minlimit=19\r\nMaxlimit=25\r\n", "Minlimit=19\r\nMaxlimit=26\r\n");
    QCOMPARE(demo->installation.read(officeFile), expected);
}

void TestSharedFiles::alarmPageReadsTheEdit()
{
    QFETCH(Writing, writing);
    demo->console->click(demo->console->unitNode(QStringLiteral("Alarm Unit")));
    StringGrid *grid = demo->console->grid("StringGridAlarmTarget");
    QCOMPARE(filledRows(grid).size(), 2);

    // The count is raised along with the new section, from 2 to 3, for the page to show a third
    // row.
    QByteArray edited = replacedLine(demo->installation.read(targetFile), "NumberOf=2\r\n", "NumberOf=3\r\n");
    edited += "\r\n[Target3]\r\nTarget=3\r\nTargetName=Night guard\r\nEmail=\r\nGSM=+358400009999\r\n";
    otherProgramWrites(demo->installation, targetFile, edited, writing);

    // The page reads the file when the window opens and on "Cancel".
    clickButton("ButtonAlarmUntiConfCancel");
    QCOMPARE(filledRows(grid).size(), 3);
    // The empty Email= stays an empty cell in its own column, so the GSM number does not move to
    // the left.
    QCOMPARE(filledRows(grid).last(), (QStringList{"3", "Night guard", "", "+358400009999"}));
}

void TestSharedFiles::alarmSaveKeepsTheOtherEdits()
{
    QFETCH(Writing, writing);
    demo->console->click(demo->console->unitNode(QStringLiteral("Alarm Unit")));

    // Keys and sections that the page does not show: no conflict.
    QByteArray edited = demo->installation.read(targetFile);
    // Pager lies inside a section whose other keys the page does show, so the save must neither
    // drop the unknown key nor count it as a conflict.
    edited = replacedLine(edited, "Email=security@example.com\r\n", "Email=security@example.com\r\nPager=77\r\n");
    edited += "\r\n; Added by the building's directory service\r\n[Directory]\r\nSynced=yes\r\n";
    otherProgramWrites(demo->installation, targetFile, edited, writing);

    // Column 1 holds the name and row 2 is the second target, Facility manager.
    typeIntoCell(demo->console->grid("StringGridAlarmTarget"), 1, 2, "Facility desk");
    QuestionBoxAnswer answer(QStringLiteral("Cancel"));
    clickButton("ButtonAlarmUnitConfSave");

    QCOMPARE(answer.texts, QStringList());
    const QByteArray expected = replacedLine(edited, "TargetName=Facility manager\r\n", "TargetName=Facility desk\r\n");
    QCOMPARE(demo->installation.read(targetFile), expected);
}

void TestSharedFiles::deviceSaveAsksWhenTheDeviceChanged_data()
{
    // The changed limit belongs to the record from 15 to 28, while the test types into the one
    // from 19 to 25: a change anywhere in the shown device raises the question, not just one in
    // the edited cell.
    changeAndAnswerData({
        {"interval", {"CaptionInterval=60\r\n", "CaptionInterval=90\r\n"}},
        {"limit", {"Minlimit=15\r\nMaxlimit=28\r\n", "Minlimit=15\r\nMaxlimit=30\r\n"}},
        {"record count", {"AlarmModes=3\r\n", "AlarmModes=2\r\n"}},
    });
}

void TestSharedFiles::deviceSaveAsksWhenTheDeviceChanged()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, changedTo);
    QFETCH(QString, answer);
    StringGrid *grid = demo->console->grid("StringGridDeviceAlarmLimits");
    clickDevice(QStringLiteral("Room111Temperature"));
    const QByteArray before = demo->installation.read(officeFile);
    const QByteArray edited = replacedLine(before, line, changedTo);
    otherProgramWrites(demo->installation, officeFile, edited, Writing::RenamedOver);

    typeIntoCell(grid, 4, 1, "26");
    QuestionBoxAnswer question(answer);
    clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(question.texts, QStringList{room111Question});

    // Reads the file through the store, independently of the page, to give the values that the
    // page should show after "Show" or "Overwrite".
    TGUIControl store;
    if (answer == QLatin1String("Overwrite")) {
        // The page's values, the other program's change among them, replace the file's.
        const QByteArray expected = replacedLine(before, "Minlimit=19\r\nMaxlimit=25\r\n", "Minlimit=19\r\nMaxlimit=26\r\n");
        // The expected bytes start from the file before the other program's edit, so in the
        // "interval" row 90 goes back to 60, and in the "record count" row 2 goes back to 3.
        QCOMPARE(demo->installation.read(officeFile), expected);
    } else {
        // Neither "Cancel" nor "Show" writes anything.
        QCOMPARE(demo->installation.read(officeFile), edited);
    }
    if (answer == QLatin1String("Cancel")) {
        QCOMPARE(grid->cell(4, 1), QStringLiteral("26")); // the edits stay
    } else {
        // The page shows the file.
        const QStringList limits = store.GetAlarmLimits(QStringLiteral("Office.ini"), QStringLiteral("Room111Temperature"));
        // The limits come as one flat list, five values to a record: fifteen values give records
        // from 0, 5 and 10. The loop condition leaves out an incomplete tail, and an empty list
        // gives no records.
        QList<QStringList> records;
        for (qsizetype n = 0; n + 5 <= limits.size(); n += 5)
            records << limits.mid(n, 5);
        QCOMPARE(filledRows(grid), records);
        // Item 3 of the device's data is the interval; value() gives an empty text, not a crash,
        // if the list is shorter.
        QCOMPARE(demo->console->find<QLineEdit>("EditDeviceCaptureInterval")->text(),
                 store.GetDeviceDatas(QStringLiteral("Office.ini"), QStringLiteral("Room111Temperature")).value(3));
    }
}

void TestSharedFiles::deviceSaveShowsTheDeviceGone_data()
{
    // Each pair of lines is replaced in turn.
    QTest::addColumn<QByteArrayList>("lines");
    // Must hold as many entries as "lines", since the test pairs the two by index.
    QTest::addColumn<QByteArrayList>("changedTo");
    QTest::newRow("renamed") << QByteArrayList{"DeviceName=Room111Temperature\r\n"}
                             << QByteArrayList{"DeviceName=Room111Heating\r\n"};
    // The section's body without its header, because the same bytes are taken out below [device3]
    // and put in below the header that Room111Temperature had.
    const QByteArray kitchen = "sensorID=2104\r\nDeviceName=KitchenMoisture\r\nType=Moisture\r\nCaptionInterval=300\r\n"
                               "AlarmModes=2\r\n";
    // Three steps: the last section goes, its body replaces that of Room111Temperature, and the
    // count falls from 4 to 3. The sections stay numbered without a gap, and the place that the
    // page read the device from now holds another device.
    QTest::newRow("removed, the last device moved to its place")
        << QByteArrayList{"[device3]\r\n" + kitchen + "\r\n",
                          "sensorID=2102\r\nDeviceName=Room111Temperature\r\nType=Temperature\r\n"
                          "CaptionInterval=60\r\nAlarmModes=3\r\n",
                          "NumberOf=4\r\n"}
        << QByteArrayList{"", kitchen, "NumberOf=3\r\n"};
}

void TestSharedFiles::deviceSaveShowsTheDeviceGone()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArrayList, changedTo);
    StringGrid *grid = demo->console->grid("StringGridDeviceAlarmLimits");
    clickDevice(QStringLiteral("Room111Temperature"));
    QByteArray edited = demo->installation.read(officeFile);
    for (qsizetype n = 0; n < lines.size(); ++n)
        edited = replacedLine(edited, lines[n], changedTo[n]);
    otherProgramWrites(demo->installation, officeFile, edited, Writing::RenamedOver);

    typeIntoCell(grid, 4, 1, "26");
    {
        // The braces end this answer after one click, so the later click gets an answer and a list
        // of texts of its own.
        QuestionBoxAnswer question(QStringLiteral("Show"));
        clickButton("ButtonSaveDeviceSettings");
        QCOMPARE(question.texts, QStringList{room111Question});
    }
    // Takes the text and empties the list, so the next check sees only new boxes and cleanup()
    // finds none.
    QCOMPARE(std::exchange(demo->box.texts, {}),
             QStringList{"\"Room111Temperature\" is no longer in Office.ini: another program has renamed or removed it."});
    QCOMPARE(demo->installation.read(officeFile), edited);
    // The page shows nothing of the device, nor the edits that "Show" dropped...
    for (const char *label : {"LabelDeviceSettingsUnitName", "LabelDeviceSettingsDeviceName", "LabelDeviceType"})
        QCOMPARE(demo->console->find<QLabel>(label)->text(), QString());
    QCOMPARE(demo->console->find<QLineEdit>("EditDeviceCaptureInterval")->text(), QString());
    QCOMPARE(filledRows(grid), QList<QStringList>());
    demo->console->form->activateWindow(); // again, once the box is gone
    QVERIFY(QTest::qWaitForWindowActive(demo->console->form.get()));

    // ...and leaves nothing to save until a device is clicked.
    typeIntoCell(grid, 0, 1, "1");
    {
        // A question here would mean that the page still took itself to show a device.
        QuestionBoxAnswer none(QStringLiteral("Cancel"));
        clickButton("ButtonSaveDeviceSettings");
        QCOMPARE(none.texts, QStringList());
    }
    QCOMPARE(std::exchange(demo->box.texts, {}),
             QStringList{"Nothing was saved: no device is shown whole. Click a device in the tree first."});
    QCOMPARE(demo->installation.read(officeFile), edited);
    // The tree still holds the device's node, which a click meets as ever.
    clickDevice(QStringLiteral("Room111Temperature"));
    // The stale node gives one box, which is taken out here. The click on another device after it
    // must give none, or cleanup() fails, and has to fill the page again.
    QCOMPARE(std::exchange(demo->box.texts, {}), QStringList{"List index out of bounds (2)"});
    clickDevice(QStringLiteral("Room115Temperature"));
    QCOMPARE(demo->console->find<QLabel>("LabelDeviceSettingsDeviceName")->text(), QStringLiteral("Room115Temperature"));
    QCOMPARE(demo->installation.read(officeFile), edited);
}

void TestSharedFiles::twoConsolesSaveOneDevice()
{
    // This console and another, in a process of its own, show the same device.
    StringGrid *grid = demo->console->grid("StringGridDeviceAlarmLimits");
    // Created inside the test, after init(), so that both consoles work on the same scratch files.
    ConsoleProcess other;
    // An empty list means that the other console showed no box. Both consoles have to show the
    // device before either saves, or there would be no conflict to find.
    QCOMPARE(other.run("click Office/Room111Temperature"), QStringList());
    clickDevice(QStringLiteral("Room111Temperature"));
    const QByteArray before = demo->installation.read(officeFile);

    // The other console saves first...
    QCOMPARE(other.run("cell 4 1 30"), QStringList());
    QCOMPARE(other.run("save"), QStringList());
    const QByteArray saved = demo->installation.read(officeFile);
    QCOMPARE(saved, replacedLine(before, "Minlimit=19\r\nMaxlimit=25\r\n", "Minlimit=19\r\nMaxlimit=30\r\n"));

    // ...and this one's save asks instead of overwriting it.
    typeIntoCell(grid, 3, 1, "17");
    {
        // "Cancel" leaves the page as it was, still based on the old file, so the next click on
        // the button has to ask again.
        QuestionBoxAnswer question(QStringLiteral("Cancel"));
        clickButton("ButtonSaveDeviceSettings");
        QCOMPARE(question.texts, QStringList{room111Question});
    }
    QCOMPARE(demo->installation.read(officeFile), saved);
    {
        QuestionBoxAnswer question(QStringLiteral("Show"));
        clickButton("ButtonSaveDeviceSettings");
        QCOMPARE(question.texts.size(), 1);
    }
    QCOMPARE(demo->installation.read(officeFile), saved);
    // "Show" has dropped the typed 17 and brought in the other console's 30.
    QCOMPARE(filledRows(grid).first(), (QStringList{"3", "7:00", "18:00", "19", "30"}));
    demo->console->form->activateWindow(); // again, once the box is gone
    QVERIFY(QTest::qWaitForWindowActive(demo->console->form.get()));

    // Now that this console shows the other's save, its own goes through, and
    // the other console, which showed the device before it, is asked in turn.
    typeIntoCell(grid, 3, 1, "17");
    clickButton("ButtonSaveDeviceSettings");
    // Holds both changes: 17 typed again here, and 30, which this page took over from the file and
    // so wrote back unchanged.
    const QByteArray both = replacedLine(saved, "Minlimit=19\r\nMaxlimit=30\r\n", "Minlimit=17\r\nMaxlimit=30\r\n");
    QCOMPARE(demo->installation.read(officeFile), both);
    QCOMPARE(other.run("cell 2 1 19:00"), QStringList());
    // The session reports a question as a line that starts with "question ". The file comparison
    // after it shows that this save wrote nothing.
    QCOMPARE(other.run("save"), QStringList{"question " + room111Question});
    QCOMPARE(demo->installation.read(officeFile), both);
}

void TestSharedFiles::alarmSaveAsksWhenTheTargetsChanged_data()
{
    // The added target comes without a higher NumberOf, so a new section alone has to raise the
    // question, just as a lower count alone does.
    changeAndAnswerData({
        {"a shown value", {"Email=security@example.com\r\n", "Email=desk@example.com\r\n"}},
        {"a target added",
         {"GSM=+358400005678\r\n", "GSM=+358400005678\r\n\r\n[Target3]\r\nTarget=3\r\nTargetName=Night guard\r\n"}},
        {"the count", {"NumberOf=2\r\n", "NumberOf=1\r\n"}},
    });
}

void TestSharedFiles::alarmSaveAsksWhenTheTargetsChanged()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, changedTo);
    QFETCH(QString, answer);
    demo->console->click(demo->console->unitNode(QStringLiteral("Alarm Unit")));
    StringGrid *grid = demo->console->grid("StringGridAlarmTarget");
    const QByteArray before = demo->installation.read(targetFile);
    const QByteArray edited = replacedLine(before, line, changedTo);
    otherProgramWrites(demo->installation, targetFile, edited, Writing::RenamedOver);

    typeIntoCell(grid, 1, 2, "Facility desk");
    {
        QuestionBoxAnswer question(answer);
        clickButton("ButtonAlarmUnitConfSave");
        QCOMPARE(question.texts,
                 QStringList{"Another program has changed the alarm targets since this page showed it. Overwrite "
                             "that change with the values on this page, or show what the file now holds (the edits "
                             "on this page are then lost)?"});
    }
    if (answer == QLatin1String("Overwrite")) {
        // The page's rows replace their sections; a count is never lowered.
        QByteArray expected = replacedLine(before, "TargetName=Facility manager\r\n", "TargetName=Facility desk\r\n");
        // The page has two rows and writes only their sections, so the other program's Target3
        // survives even "Overwrite". In the other two cases the file returns to its earlier bytes
        // apart from the typed name: the old address is back, and a count of 1 is 2 again.
        if (changedTo.contains("[Target3]"))
            expected = replacedLine(expected, line, changedTo);
        QCOMPARE(demo->installation.read(targetFile), expected);
        // Saved, the page's rows are what the file holds: the next save asks nothing.
        QuestionBoxAnswer none(QStringLiteral("Cancel"));
        // Nothing was typed or changed since the save, so this one must neither ask nor alter a
        // byte.
        clickButton("ButtonAlarmUnitConfSave");
        QCOMPARE(none.texts, QStringList());
        QCOMPARE(demo->installation.read(targetFile), expected);
        return;
    }
    QCOMPARE(demo->installation.read(targetFile), edited);
    if (answer == QLatin1String("Cancel")) {
        QCOMPARE(grid->cell(1, 2), QStringLiteral("Facility desk")); // the edits stay
        return;
    }
    TGUIControl store;
    // The count is read after the edit, so for "the count" it is 1 and the page must have dropped
    // its second row.
    const qint32 count = store.GetNumberOf(QStringLiteral("\\config\\AlarmTarget.ini"));
    QCOMPARE(filledRows(grid), AlarmUnitFiles().alarmTargets(count));
}

// Creates the QApplication that the console's widgets need. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSharedFiles)
#include "tst_sharedfiles.moc"
