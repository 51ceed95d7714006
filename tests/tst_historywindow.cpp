// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The change history in the console: the entry each save kind appends,
// compared field by field with the file before and after; a change made
// outside the console, caught when its device is shown; a history folder that
// cannot be written; the History window; and "Show these values" followed by
// a save, which gives the changed keys their old text back, byte for byte,
// after another program's change is recorded, also where it lowered the
// targets' count. And what the console's history does where another member
// of the group planted a link, and for the operator's next console where a
// save went unrecorded.
#include "history/ConsoleHistory.h"
#include "history/FileChanges.h"
#include "history/HistoryReader.h"
#include "history/HistoryWriter.h"
#include "support/DemoConsole.h"
#include "support/GridTyping.h"
#include "support/HangWatchdog.h"
#ifdef Q_OS_UNIX
#include "support/OtherUser.h"
#endif
#include "support/PermissionBitsEnforced.h"
#include "support/QuestionBoxAnswer.h"
#include "ui/HistoryWindow.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using Changes = QList<KeyChange>;

// Drives a real console window on a demo installation by clicks and typing, then reads the history
// folder back and compares each entry with the file's bytes before and after the save. init()
// gives each test its own installation and console, so entry counts start at zero; the operator's
// data folder in ownData is shared by all tests. A typical test shows a page, types, saves and
// calls entries(), which lists the oldest entry first, while the History window lists the newest
// first. Order matters around replaceLine(): a change made while the page is shown leads to the
// overwrite question at the save, one made before the page is shown again becomes an entry of its
// own.
class TestHistoryWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void deviceSaveEntry();
    void saveOfNothingRecordedAsSuch();
    void alarmTargetsSaveEntry();
    void overwriteEntry_data();
    void overwriteEntry();
    void outsideChangeCaughtWhenShown();
    void outsideChangeOfAlarmTargets();
    void unwritableHistorySavesAndRecordsGap();
    void windowListsNewestFirstAndFilters();
    void showTheseValuesThenSaveRestoresBytes();
    void showTheseValuesForAlarmTargets();
    void lazyRowsMatchWholeReading();
    void showTheseValuesRecordsTheOutsideChangeFirst_data();
    void showTheseValuesRecordsTheOutsideChangeFirst();
    void restoredTargetsAfterTheCountWasLowered();
    void restoredRowWithoutNumberIsNamed();
    void gapOfAClosedConsoleRecordedByTheNext();
    void verifySeesAnAlteredLastEntry();
    // POSIX only (links, named pipes, modes, other users, processes).
#ifdef Q_OS_UNIX
    void saveBesideWhatIsNoRegularFile();
    void linkAtTheConsolesFileLeavesTheOperatorsFileAlone();
    void historyFolderThatIsALinkIsNotFollowed();
#endif

private:
    // Holds the installation, its console and the message texts collected in box. The helpers
    // below dereference it unchecked, so they work only between init() and cleanup(). The console
    // inside can be closed or replaced on its own while the installation's files stay, which the
    // test of the closed console relies on.
    std::unique_ptr<DemoConsole> demo;
    // The operator's own data folder, where gaps go that the history folder
    // cannot take: a scratch one, not root's.
    QTemporaryDir ownData;

    ConsoleWindow &console() const { return *demo->console; }
    QString historyFolder() const { return demo->installation.path(QStringLiteral("kelvora-history")); }
    // A new reader for each call starts without a position, so follow() gives the whole history
    // and not just what was added since the last call. That lets a test call it after each step
    // and compare the totals.
    QList<HistoryEntry> entries() const
    {
        HistoryReader reader(historyFolder());
        QList<HistoryEntry> list;
        for (const HistoryReader::ReadEntry &read : reader.follow())
            list << read.entry;
        return list;
    }
    // The checks in this and the other helpers return only from the helper. The test is marked as
    // failed, but the calling function runs on, so a later failure in the same test may only
    // follow from this one.
    void clickDevice(const QString &unit, const QString &device) const
    {
        const QModelIndex node = console().deviceNode(unit, device);
        QVERIFY2(node.isValid(), qPrintable(device));
        console().click(node);
    }
    void typeInterval(const QString &text) const
    {
        auto *interval = console().find<QLineEdit>("EditDeviceCaptureInterval");
        // Focus and selection come first so that the typed text replaces the old interval instead
        // of being added to it. The text goes in key by key, blanks included: " 90" stays " 90".
        interval->setFocus();
        interval->selectAll();
        QTest::keyClicks(interval, text);
    }
    // Replaces the first occurrence of a line in a file below the installation.
    void replaceLine(const QString &file, const QByteArray &from, const QByteArray &to) const
    {
        QByteArray bytes = demo->installation.read(file);
        // Matches a piece of text, not a whole line: "Maxlimit=26" is found wherever it first
        // stands, and what follows it on the line is kept. The test fails if the text is absent,
        // so a changed demo file cannot turn the step into one that does nothing.
        const qsizetype at = bytes.indexOf(from);
        QVERIFY(at >= 0);
        bytes.replace(at, from.size(), to);
        // Opened without text translation, so the CRLF line ends read above go back unchanged. The
        // file is closed when the function returns, before the console can be asked to read it
        // again.
        QFile out(demo->installation.path(file));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    void showAlarmUnit() const { console().click(console().unitNode(QStringLiteral("Alarm Unit"))); }
    HistoryWindow *openHistory() const
    {
        // Goes through the menu action, as an operator would. If the rows are not there after 10
        // seconds this only warns and still returns the window, so the caller's own checks on the
        // rows have to catch it.
        console().find<QAction>("History1")->trigger();
        HistoryWindow *window = console().form->historyWindow();
        // The rows come from a reading of their own.
        if (!QTest::qWaitFor([&] { return window->filled(); }, 10000))
            qWarning("the History window did not fill");
        return window;
    }
    // "Show these values" for the History window's row (newest first).
    void showValuesOfRow(int row) const
    {
        // The button works on the selected row, so the row is selected before the click. Row 0 is
        // the newest entry.
        HistoryWindow *window = openHistory();
        window->findChild<QTableView *>("HistoryTable")->selectRow(row);
        QTest::mouseClick(window->findChild<QPushButton *>("ShowTheseValues"), Qt::LeftButton);
    }
    // The entries of one file of the history folder, in its order.
    QList<HistoryEntry> entriesOfFile(const QString &name) const
    {
        QList<HistoryEntry> list;
        // Goes round HistoryReader and parses the named file line by line, so a test can tell
        // which file holds an entry. Pieces that do not parse as an entry are left out without a
        // failure.
        for (const QByteArray &line : demo->installation.read("kelvora-history/" + name).split('\n'))
            if (const std::optional<HistoryEntry> entry = HistoryEntry::fromJsonLine(line))
                list << *entry;
        return list;
    }
    QStringList historyFiles() const
    {
        // The System flag keeps names in the list that are no regular files, such as pipes. A link
        // to a regular file is listed too, so a test that puts a link here has to take its name
        // out before it counts the console's files.
        return QDir(historyFolder()).entryList({QStringLiteral("*.jsonl")}, QDir::Files | QDir::System, QDir::Name);
    }
    // Uses the program's own digest function, so the comparisons show which bytes an entry was
    // hashed from, not that the hash itself is computed correctly.
    static QString sha(const QByteArray &bytes) { return FileChanges::fileDigest(bytes); }
    void checkCommon(const HistoryEntry &entry) const
    {
        QCOMPARE(entry.operatorName, HistoryWriter::loginName());
        QCOMPARE(entry.host, HistoryWriter::hostName());
        QCOMPARE(entry.programVersion, QStringLiteral(KELVORA_VERSION));
        QVERIFY(entry.time.isValid());
        // Ten minutes of tolerance let a slow run pass while a wrong zone or a wrong unit of time
        // still fails. The next check wants the local offset stored with the time: an entry in
        // plain UTC would name the same instant and fail there on a machine whose zone has another
        // offset.
        QVERIFY(qAbs(entry.time.secsTo(QDateTime::currentDateTime())) < 600);
        QCOMPARE(entry.time.offsetFromUtc(), QDateTime::currentDateTime().offsetFromUtc());
    }
};

// Runs once, before the first init(), so that the variable is set before a console exists.
// Programs started later with QProcess inherit it and look in the same scratch folder.
void TestHistoryWindow::initTestCase()
{
    QVERIFY(ownData.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(ownData.path()));
}

// Builds everything anew, since an entry left by an earlier test would shift the counts and could
// itself be compared with the file when a device is shown. A failed check here keeps the test
// function from running.
void TestHistoryWindow::init()
{
    demo = std::make_unique<DemoConsole>();
    QVERIFY(QTest::qWaitForWindowExposed(demo->console->form.get()));
    // Entries are written at once from here on, not queued behind the first reading.
    QTRY_VERIFY(demo->console->form->consoleHistory().firstReadingDone());
}

// Qt Test calls this after a failed test too, so the next init() does not meet a console that is
// still open.
void TestHistoryWindow::cleanup()
{
    demo.reset();
}

void TestHistoryWindow::deviceSaveEntry()
{
    const QString unitFile = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
    const QByteArray before = demo->installation.read(unitFile);
    clickDevice("Hall", "HallTemperature");
    // Cells are given as column, then row. Row 1 is the section HallTemperatureLimits0, and
    // columns 0 to 4 are priority, Starttime, Endtime, Minlimit and Maxlimit, so cell (4, 1) is
    // the Maxlimit of Limits0. The quotes are typed on purpose: the entry has to keep them.
    typeIntoCell(console().grid("StringGridDeviceAlarmLimits"), 4, 1, "\"27\"");
    // Row 3 was empty, so one typed priority makes a third limits record. The save then writes the
    // section HallTemperatureLimits2 with all five keys and raises AlarmModes from 2 to 3,
    // although nobody typed that number.
    typeIntoCell(console().grid("StringGridDeviceAlarmLimits"), 0, 3, "5");
    typeInterval(" 90");
    console().clickButton("ButtonSaveDeviceSettings");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));
    const QByteArray after = demo->installation.read(unitFile);

    const QList<HistoryEntry> recorded = entries();
    QCOMPARE(recorded.size(), 1);
    const HistoryEntry &entry = recorded.first();
    checkCommon(entry);
    QCOMPARE(entry.kind, HistoryEntry::Kind::DeviceSave);
    QCOMPARE(entry.file, QStringLiteral("surveillanceunits/Hall.ini"));
    QCOMPARE(entry.unit, QStringLiteral("Hall"));
    QCOMPARE(entry.deviceName, QStringLiteral("HallTemperature"));
    QCOMPARE(entry.digestBefore, sha(before));
    QCOMPARE(entry.digestAfter, sha(after));
    QCOMPARE(entry.sectionsAdded, QStringList{"HallTemperatureLimits2"});
    // An old value of std::nullopt means that the key was not in the file; an empty QString means
    // that it was there without text. The new section's untyped keys go from the first to the
    // second. The texts are raw, so " 90" keeps its blank and "\"27\"" its quotes.
    QCOMPARE(entry.changes, (Changes{
                                {"device1", "CaptionInterval", QStringLiteral("60"), QStringLiteral(" 90")},
                                {"device1", "AlarmModes", QStringLiteral("2"), QStringLiteral("3")},
                                {"HallTemperatureLimits0", "Maxlimit", QStringLiteral("26"), QStringLiteral("\"27\"")},
                                {"HallTemperatureLimits2", "priority", std::nullopt, QStringLiteral("5")},
                                {"HallTemperatureLimits2", "Starttime", std::nullopt, QString()},
                                {"HallTemperatureLimits2", "Endtime", std::nullopt, QString()},
                                {"HallTemperatureLimits2", "Minlimit", std::nullopt, QString()},
                                {"HallTemperatureLimits2", "Maxlimit", std::nullopt, QString()},
                            }));
    // The save wrote "endtime", "minlimit" and "maxlimit" into the new section;
    // the entry names each key as the layout does.
    const QByteArray written = after.mid(after.indexOf("[HallTemperatureLimits2]"));
    QVERIFY(written.contains("\r\nendtime=") && written.contains("\r\nmaxlimit="));
    QCOMPARE(entry.state.section, QStringLiteral("device1"));
    // The state holds values as they are read, not as they are written: the interval is "90" here
    // and " 90" in the changes above, and the Maxlimit two checks below is 27 without quotes. The
    // last field is the raised count of limits records.
    QCOMPARE(entry.state.record, (QStringList{"1102", "HallTemperature", "Temperature", "90", "3"}));
    QCOMPARE(entry.state.records.size(), 3);
    QCOMPARE(entry.state.records[0], (QStringList{"2", "8:00", "17:00", "18", "27"}));
}

// A save without an edit still appends an entry, with an empty list of changes. Both digests equal
// that of the untouched file, so this also shows that such a save leaves each byte as it was.
void TestHistoryWindow::saveOfNothingRecordedAsSuch()
{
    const QByteArray before = demo->installation.read("kelvora/surveillanceunits/Hall.ini");
    clickDevice("Hall", "HallTemperature");
    console().clickButton("ButtonSaveDeviceSettings");
    const QList<HistoryEntry> recorded = entries();
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded.first().changes, Changes());
    QCOMPARE(recorded.first().digestBefore, sha(before));
    QCOMPARE(recorded.first().digestAfter, sha(before));
    QCOMPARE(recorded.first().summary(), QStringLiteral("no change"));
}

void TestHistoryWindow::alarmTargetsSaveEntry()
{
    const QString file = QStringLiteral("kelvora/config/alarmtarget.ini");
    const QByteArray before = demo->installation.read(file);
    showAlarmUnit();
    // Column 1 is the name and row 2 is the section Target2. In this grid column 0 holds the
    // target's number, column 2 the mail address and column 3 the GSM number.
    typeIntoCell(console().grid("StringGridAlarmTarget"), 1, 2, "Night guard");
    console().clickButton("ButtonAlarmUnitConfSave");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));
    const QList<HistoryEntry> recorded = entries();
    QCOMPARE(recorded.size(), 1);
    const HistoryEntry &entry = recorded.first();
    checkCommon(entry);
    QCOMPARE(entry.kind, HistoryEntry::Kind::AlarmTargetsSave);
    QCOMPARE(entry.file, QStringLiteral("config/alarmtarget.ini"));
    QCOMPARE(entry.subject(), QStringLiteral("alarm targets"));
    QCOMPARE(entry.changes, (Changes{{"Target2", "TargetName", QStringLiteral("Facility manager"),
                                      QStringLiteral("Night guard")}}));
    QCOMPARE(entry.digestBefore, sha(before));
    QCOMPARE(entry.digestAfter, sha(demo->installation.read(file)));
    // For alarm targets the record is just the count of targets, here 2, and the targets
    // themselves are in records, counted from zero: records[1] is Target2.
    QCOMPARE(entry.state.record, QStringList{"2"});
    QCOMPARE(entry.state.records[1], (QStringList{"2", "Night guard", "facilities@example.com", "+358400005678"}));
}

namespace {

// The two pages that save: a table's rows for each, and the file each saves.
void addPageRows()
{
    // Each data function that calls this makes its test run twice, with init() and cleanup()
    // around each run, so the two pages never share a history.
    QTest::addColumn<bool>("device");
    QTest::newRow("device settings") << true;
    QTest::newRow("alarm targets") << false;
}

// Paths here start at the installation's root. An entry names the same file from below "kelvora/",
// for example "surveillanceunits/Hall.ini", so the two forms cannot be compared directly.
QString savedFile(bool device)
{
    return device ? QStringLiteral("kelvora/surveillanceunits/Hall.ini") : QStringLiteral("kelvora/config/alarmtarget.ini");
}

} // namespace

void TestHistoryWindow::overwriteEntry_data()
{
    addPageRows();
}

void TestHistoryWindow::overwriteEntry()
{
    QFETCH(bool, device);
    const QString file = savedFile(device);
    if (device) {
        clickDevice("Hall", "HallTemperature");
        // The file changes after the page was read: the page still knows 60 while the file says
        // 61. Changed before the click on the device, 61 would simply be the value shown, and the
        // save would have nothing to ask about.
        replaceLine(file, "CaptionInterval=60", "CaptionInterval=61");
        typeInterval("90");
    } else {
        showAlarmUnit();
        replaceLine(file, "TargetName=Security desk", "TargetName=Lobby");
        typeIntoCell(console().grid("StringGridAlarmTarget"), 1, 1, "Front desk");
    }
    // Read after the other program's change, because digestBefore has to be that of the bytes the
    // save replaced, not of those the page was filled from.
    const QByteArray before = demo->installation.read(file);
    // Has to exist before the click, since the question comes up while the save is running. One
    // collected text means that the operator was asked exactly once.
    QuestionBoxAnswer answer("Overwrite");
    console().clickButton(device ? "ButtonSaveDeviceSettings" : "ButtonAlarmUnitConfSave");
    QCOMPARE(answer.texts.size(), 1);
    const QList<HistoryEntry> recorded = entries();
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded.first().kind, HistoryEntry::Kind::Overwrite);
    QCOMPARE(recorded.first().digestBefore, sha(before));
    QCOMPARE(recorded.first().digestAfter, sha(demo->installation.read(file)));
    // The old value is what stood in the file at the save, 61 or "Lobby", not the 60 or "Security
    // desk" that the page had read. The other program's value is thus kept in the overwrite entry,
    // and no separate entry for it appears.
    const Changes expected = device ? Changes{{"device1", "CaptionInterval", QStringLiteral("61"), QStringLiteral("90")}}
                                    : Changes{{"Target1", "TargetName", QStringLiteral("Lobby"), QStringLiteral("Front desk")}};
    QCOMPARE(recorded.first().changes, expected);
}

void TestHistoryWindow::outsideChangeCaughtWhenShown()
{
    clickDevice("Hall", "HallTemperature");
    typeInterval("90");
    // This save gives the history a recorded state of the device. A device without one is shown
    // without an entry, since there is nothing to compare its file with.
    console().clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(entries().size(), 1);
    // Shown again as recorded: nothing to say.
    clickDevice("Hall", "HallCamera");
    clickDevice("Hall", "HallTemperature");
    QCOMPARE(entries().size(), 1);

    replaceLine("kelvora/surveillanceunits/Hall.ini", "CaptionInterval=90", "CaptionInterval=30");
    // Another device is clicked first so that the second click really shows HallTemperature again.
    // That reading compares the file with the state recorded last, 90, and finds 30.
    clickDevice("Hall", "HallCamera");
    clickDevice("Hall", "HallTemperature");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));
    QList<HistoryEntry> recorded = entries();
    QCOMPARE(recorded.size(), 2);
    const HistoryEntry &outside = recorded.last();
    checkCommon(outside);
    QCOMPARE(outside.kind, HistoryEntry::Kind::OutsideChange);
    QCOMPARE(outside.deviceName, QStringLiteral("HallTemperature"));
    QCOMPARE(outside.changes, (Changes{{"device1", "CaptionInterval", QStringLiteral("90"), QStringLiteral("30")}}));
    // Seen once: the next look finds the state recorded.
    clickDevice("Hall", "HallCamera");
    clickDevice("Hall", "HallTemperature");
    // The outside entry has become the recorded state itself, so 30 now agrees with the history.
    // Without that, each further look at the device would add the same entry again.
    QCOMPARE(entries().size(), 2);
}

void TestHistoryWindow::outsideChangeOfAlarmTargets()
{
    showAlarmUnit();
    typeIntoCell(console().grid("StringGridAlarmTarget"), 3, 1, "+1555");
    console().clickButton("ButtonAlarmUnitConfSave");
    QCOMPARE(entries().size(), 1);
    replaceLine("kelvora/config/alarmtarget.ini", "GSM=+1555", "GSM=+1666");
    // The cancel button fills the page from the file again, and this reading is what notices the
    // change. No other page has to be shown in between, as the devices need it.
    console().clickButton("ButtonAlarmUntiConfCancel");
    const QList<HistoryEntry> recorded = entries();
    QCOMPARE(recorded.size(), 2);
    QCOMPARE(recorded.last().kind, HistoryEntry::Kind::OutsideChange);
    QCOMPARE(recorded.last().file, recorded.first().file);
    QCOMPARE(recorded.last().changes, (Changes{{"Target1", "GSM", QStringLiteral("+1555"), QStringLiteral("+1666")}}));
}

void TestHistoryWindow::unwritableHistorySavesAndRecordsGap()
{
    // Root normally passes over permission bits, so the mode set below would not stop a write by
    // itself. The object has to stay alive until the end of the test, or the refusals it needs may
    // not happen.
    const PermissionBitsEnforced bits;
    QVERIFY(QDir().mkpath(historyFolder()));
    // Reading and searching stay allowed and only writing is taken away. The folder can still be
    // listed, so the zero entries counted below mean that none was written, not that the folder
    // could not be read.
    QVERIFY(QFile::setPermissions(historyFolder(), QFile::ReadOwner | QFile::ExeOwner));
    clickDevice("Hall", "HallTemperature");
    typeInterval("90");
    console().clickButton("ButtonSaveDeviceSettings");
    // Saved all the same; one box says that it went unrecorded, and where.
    QVERIFY(demo->installation.read("kelvora/surveillanceunits/Hall.ini").contains("CaptionInterval=90\r\n"));
    QCOMPARE(demo->box.texts.size(), 1);
    QVERIFY2(demo->box.texts.first().startsWith("The change was saved, but it was not recorded in the history: "
                                                + QDir::toNativeSeparators(historyFolder()) + " cannot be written ("),
             qPrintable(demo->box.texts.first()));
    QVERIFY(demo->box.texts.first().contains("Permission denied"));
    QCOMPARE(entries().size(), 0);

    // The folder is writable again, but nothing happens until the next save. That save writes the
    // gap first and its own entry second, so the hole stands in the history where the missing
    // entry would be.
    QVERIFY(QFile::setPermissions(historyFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    typeInterval("95");
    console().clickButton("ButtonSaveDeviceSettings");
    // Still the one text from the first save: catching up on the gap brings no second box.
    QCOMPARE(demo->box.texts.size(), 1);
    const QList<HistoryEntry> recorded = entries();
    QCOMPARE(recorded.size(), 2);
    QCOMPARE(recorded[0].kind, HistoryEntry::Kind::Gap);
    QVERIFY2(recorded[0].gap.startsWith("1 entries missing between "), qPrintable(recorded[0].gap));
    // The old value is 90, the text which the unrecorded save wrote. The step from 60 to 90 is in
    // no entry's changes; the gap is all that tells of it.
    QCOMPARE(recorded[1].changes, (Changes{{"device1", "CaptionInterval", QStringLiteral("90"), QStringLiteral("95")}}));
}

void TestHistoryWindow::windowListsNewestFirstAndFilters()
{
    clickDevice("Hall", "HallTemperature");
    typeInterval("90");
    console().clickButton("ButtonSaveDeviceSettings");
    clickDevice("Office", console().childTexts(console().unitNode("Office")).first());
    typeInterval("7");
    console().clickButton("ButtonSaveDeviceSettings");
    HistoryWindow *window = openHistory();
    QVERIFY(window && window->isVisible());
    auto *table = window->findChild<QTableView *>("HistoryTable");
    QCOMPARE(table->model()->rowCount(), 2);
    // Row 0 is the save made last. Columns 0 to 3 hold the time, operator@host, the subject and
    // the summary of the changes.
    QCOMPARE(table->model()->index(0, 2).data().toString(),
             "Office / " + console().childTexts(console().unitNode("Office")).first());
    QCOMPARE(table->model()->index(1, 2).data().toString(), QStringLiteral("Hall / HallTemperature"));
    QCOMPARE(table->model()->index(1, 1).data().toString(), HistoryWriter::loginName() + '@' + HistoryWriter::hostName());
    QCOMPARE(table->model()->index(1, 3).data().toString(), QStringLiteral("CaptionInterval: 60 \u2192 90"));
    // Lower case on purpose: the filter has to find "Hall" regardless of case. The row count is
    // checked straight after the keys, so filtering must not wait for a later turn of the event
    // loop.
    QTest::keyClicks(window->findChild<QLineEdit *>("UnitFilter"), "hall");
    QCOMPARE(table->model()->rowCount(), 1);
    // The filters narrow each other. The unit filter alone leaves one row, and a text that the row
    // lacks leaves none, so both fields have to be cleared before the operator filter is tried
    // alone.
    QTest::keyClicks(window->findChild<QLineEdit *>("TextFilter"), "nothing like this");
    QCOMPARE(table->model()->rowCount(), 0);
    window->findChild<QLineEdit *>("TextFilter")->clear();
    window->findChild<QLineEdit *>("UnitFilter")->clear();
    QTest::keyClicks(window->findChild<QLineEdit *>("OperatorFilter"), HistoryWriter::loginName());
    QCOMPARE(table->model()->rowCount(), 2);

    // The changes pane shows the selected entry's keys as old -> new.
    table->selectRow(1);
    auto *changes = window->findChild<QTableWidget *>("HistoryChanges");
    QCOMPARE(changes->rowCount(), 1);
    QCOMPARE(changes->item(0, 2)->text(), QStringLiteral("60"));
    QCOMPARE(changes->item(0, 3)->text(), QStringLiteral("90"));
}

void TestHistoryWindow::showTheseValuesThenSaveRestoresBytes()
{
    const QString file = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
    // Values whose text the reading strips: blanks and quotes.
    replaceLine(file, "Maxlimit=26", "Maxlimit= \"26\"");
    replaceLine(file, "CaptionInterval=60", "CaptionInterval=60 ");
    // The target of the whole test, read after the two edits above, so that it holds the blank
    // after 60 and the blank and quotes around 26. Those are the bytes that a save from the
    // visible fields would lose.
    const QByteArray original = demo->installation.read(file);
    clickDevice("Hall", "HallTemperature");
    typeIntoCell(console().grid("StringGridDeviceAlarmLimits"), 4, 1, "27");
    typeIntoCell(console().grid("StringGridDeviceAlarmLimits"), 0, 2, "");
    typeInterval("90");
    console().clickButton("ButtonSaveDeviceSettings");
    QVERIFY(demo->installation.read(file) != original);
    // Leaves the device, so "Show these values" has to bring its page back and not only fill in
    // fields that are already shown.
    clickDevice("Hall", "HallCamera");

    HistoryWindow *window = openHistory();
    auto *table = window->findChild<QTableView *>("HistoryTable");
    QCOMPARE(table->model()->rowCount(), 1);
    table->selectRow(0);
    QTest::mouseClick(window->findChild<QPushButton *>("ShowTheseValues"), Qt::LeftButton);
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));
    // Shown, not saved; the page says where the values came from.
    QCOMPARE(console().displayedPage(), QStringLiteral("Device Settings"));
    // The field shows 60 without the blank that the file had, and the grid below shows the quotes
    // without the blank before them. What the page shows is therefore not enough to rebuild the
    // file.
    QCOMPARE(console().find<QLineEdit>("EditDeviceCaptureInterval")->text(), QStringLiteral("60"));
    QCOMPARE(console().grid("StringGridDeviceAlarmLimits")->cell(4, 1), QStringLiteral("\"26\""));
    QCOMPARE(console().grid("StringGridDeviceAlarmLimits")->cell(0, 2), QStringLiteral("1"));
    auto *note = console().find<QLabel>("RestoredNote");
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains(HistoryWriter::loginName()));
    // The values are only on the page so far. The file keeps the saved edit until the operator
    // presses the save button.
    QVERIFY(demo->installation.read(file) != original);

    console().clickButton("ButtonSaveDeviceSettings");
    QVERIFY(!note->isVisible());
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));
    // Whole files are compared, so the blanks that the page does not show have to come back from
    // the old text in the entry. The restoring save is recorded like any other, which makes two
    // entries.
    QCOMPARE(demo->installation.read(file), original);
    QCOMPARE(entries().size(), 2);
}

void TestHistoryWindow::showTheseValuesForAlarmTargets()
{
    const QString file = QStringLiteral("kelvora/config/alarmtarget.ini");
    const QByteArray original = demo->installation.read(file);
    showAlarmUnit();
    typeIntoCell(console().grid("StringGridAlarmTarget"), 3, 2, "+358499999999");
    typeIntoCell(console().grid("StringGridAlarmTarget"), 1, 2, "Former employee");
    console().clickButton("ButtonAlarmUnitConfSave");
    QVERIFY(demo->installation.read(file) != original);
    HistoryWindow *window = openHistory();
    auto *table = window->findChild<QTableView *>("HistoryTable");
    table->selectRow(0);
    QTest::mouseClick(window->findChild<QPushButton *>("ShowTheseValues"), Qt::LeftButton);
    // Both changed cells return to their old text in one step, since the entry covers the whole
    // save and not a single cell.
    QCOMPARE(console().grid("StringGridAlarmTarget")->cell(1, 2), QStringLiteral("Facility manager"));
    QCOMPARE(console().grid("StringGridAlarmTarget")->cell(3, 2), QStringLiteral("+358400005678"));
    console().clickButton("ButtonAlarmUnitConfSave");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));
    QCOMPARE(demo->installation.read(file), original);
}

void TestHistoryWindow::lazyRowsMatchWholeReading()
{
    // Three consoles' files, clocks apart, several thousand entries: more
    // than the window's first rows and than one batch of a file's lines.
    const QString folder = historyFolder();
    QVERIFY(QDir().mkpath(folder));
    const QDateTime t0(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
    // A QFile can be neither copied nor moved, so the list holds pointers. All three files stay
    // open together because the loop writes to them in turn.
    std::vector<std::unique_ptr<QFile>> files;
    std::vector<QString> previous(3);
    for (int c = 0; c < 3; ++c) {
        files.push_back(std::make_unique<QFile>(folder + QStringLiteral("/desk%1-op-1-x.jsonl").arg(c)));
        QVERIFY(files.back()->open(QIODevice::WriteOnly));
    }
    for (int n = 0; n < 6000; ++n) {
        // Takes the files in the order 0, 2, 1, since 0, 5 and 10 leave 0, 2 and 1 when divided by
        // 3. Each file gets 2000 lines, and n / 3 + 1 numbers them from 1 to 2000 without a hole.
        const size_t c = size_t((n * 5) % 3);
        HistoryEntry entry;
        entry.sequence = n / 3 + 1;
        // Lines of one file are 90 seconds apart, and file 1 runs 700 and file 2 1400 seconds
        // behind, so the order by time is not the order of writing. Modulo 90 the three files'
        // times leave 0, 80 and 70, so no two entries share a time and the expected order is
        // unambiguous.
        entry.time = t0.addSecs(n * 30 - int(c) * 700);
        entry.operatorName = QStringLiteral("op%1").arg(c);
        entry.host = QStringLiteral("desk%1").arg(c);
        entry.file = QStringLiteral("surveillanceunits/U%1.ini").arg(n % 5);
        entry.unit = QStringLiteral("U%1").arg(n % 5);
        // Each eleventh entry, beginning with n = 0, has no device and becomes an alarm targets
        // entry. It loses its unit as well, so that the subject column and the device filter meet
        // both kinds.
        entry.deviceName = n % 11 ? QStringLiteral("D%1").arg(n % 13) : QString();
        entry.kind = entry.deviceName.isEmpty() ? HistoryEntry::Kind::AlarmTargetsSave : HistoryEntry::Kind::DeviceSave;
        if (entry.deviceName.isEmpty())
            entry.unit.clear();
        entry.changes = {KeyChange{QStringLiteral("device1"), QStringLiteral("CaptionInterval"), QString::number(n),
                                   QString::number(n + 1)}};
        // Has to be set before jsonLine() so that the digest of the file's preceding line becomes
        // part of this one. A file's first line gets an empty digest, and the newline written
        // below is not hashed.
        entry.previousDigest = previous[c];
        const QByteArray line = entry.jsonLine();
        previous[c] = HistoryEntry::lineDigest(line);
        files[c]->write(line + '\n');
    }
    // Closing writes out what QFile still buffers. Without it the readings below could miss the
    // last lines of each file.
    for (auto &file : files)
        file->close();
    QList<HistoryReader::ReadEntry> whole = HistoryReader(folder).follow();
    QCOMPARE(whole.size(), 6000);

    HistoryWindow *window = openHistory();
    QVERIFY(window->filled());
    auto *table = window->findChild<QTableView *>("HistoryTable");
    QVERIFY(!window->findChild<QWidget *>("HistoryBusy")->isVisible());
    // The table reports its full length at once, although the cells are filled lazily. The loop
    // then asks for each row's cells, which forces the later batches to be read.
    QCOMPARE(table->model()->rowCount(), 6000);
    for (int row = 0; row < 6000; ++row) {
        // The reading is oldest first and the table newest first, so row 0 is whole[5999] and row
        // 5999 is whole[0].
        const HistoryEntry &entry = whole[whole.size() - 1 - row].entry;
        QCOMPARE(table->model()->index(row, 0).data().toString(), withOffset(entry.time).toString(Qt::ISODate));
        QCOMPARE(table->model()->index(row, 1).data().toString(), entry.operatorName + u'@' + entry.host);
        QCOMPARE(table->model()->index(row, 2).data().toString(), entry.subject());
        QCOMPARE(table->model()->index(row, 3).data().toString(), entry.summary());
    }
    // The selected row read whole from its line.
    for (const int row : {0, 199, 200, 4321, 5999}) {
        table->selectRow(row);
        QVERIFY(window->selectedEntry());
        // Compares the text of the line itself, not only the fields shown. The selected entry must
        // write itself back exactly as the file holds it.
        QCOMPARE(window->selectedEntry()->jsonLine(), whole[whole.size() - 1 - row].line);
    }
    // The filters against the same filters over the whole reading.
    QTest::keyClicks(window->findChild<QLineEdit *>("DeviceFilter"), "d1");
    QTest::keyClicks(window->findChild<QLineEdit *>("TextFilter"), "77");
    int expected = 0;
    for (const HistoryReader::ReadEntry &read : whole) {
        const HistoryEntry &e = read.entry;
        // The device filter looks at the device's name, or at the subject where an entry has none.
        // "d1" finds D1, D10, D11 and D12 but not "alarm targets". So n = 76 counts, being D11
        // with 76 changed to 77, while n = 77 has no device and does not.
        const QString device = e.isDeviceEntry() ? e.deviceName : e.subject();
        expected += device.contains(u"d1", Qt::CaseInsensitive)
            && (e.summary().contains(u"77") || e.changes.first().oldText->contains(u"77")
                || e.changes.first().newText->contains(u"77"));
    }
    // Guards the comparison below: with no expected match, a filter that hides each row would pass
    // as well.
    QVERIFY(expected > 0);
    QCOMPARE(table->model()->rowCount(), expected);
}

#ifdef Q_OS_UNIX
void TestHistoryWindow::saveBesideWhatIsNoRegularFile()
{
    // A pipe, a link to a pipe and a folder among the history files: the
    // save's entry is written, the window lists it, nothing hangs.
    QVERIFY(QDir().mkpath(historyFolder()));
    const QByteArray pipe = QFile::encodeName(historyFolder() + QStringLiteral("/a-pipe.jsonl"));
    // Opening a pipe to read blocks until somebody opens it to write, and nobody does here. A
    // reader that opens names ending in .jsonl without looking at their type would hang on it.
    QCOMPARE(::mkfifo(pipe.constData(), 0644), 0);
    QVERIFY(QFile::link(historyFolder() + QStringLiteral("/a-pipe.jsonl"),
                        historyFolder() + QStringLiteral("/b-link.jsonl")));
    QVERIFY(QDir().mkpath(historyFolder() + QStringLiteral("/c-folder.jsonl")));
    // Turns a hang into a failure after 60 seconds. It lives to the end of the test, so it covers
    // the save, the reading in entries() and the History window.
    const HangWatchdog watch(QStringLiteral("a save beside a pipe in the history"), std::chrono::seconds(60));
    clickDevice("Hall", "HallTemperature");
    typeInterval("90");
    console().clickButton("ButtonSaveDeviceSettings");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));
    QCOMPARE(entries().size(), 1);
    HistoryWindow *window = openHistory();
    QCOMPARE(window->findChild<QTableView *>("HistoryTable")->model()->rowCount(), 1);
}
#endif

void TestHistoryWindow::showTheseValuesRecordsTheOutsideChangeFirst_data()
{
    addPageRows();
}

void TestHistoryWindow::showTheseValuesRecordsTheOutsideChangeFirst()
{
    // Another program changed a key that the entry did not, between the
    // entry and "Show these values": the history records that change before
    // the save that follows, as a click in the tree would have.
    QFETCH(bool, device);
    const QString file = savedFile(device);
    if (device) {
        clickDevice("Hall", "HallTemperature");
        typeInterval("90");
        console().clickButton("ButtonSaveDeviceSettings");
        // Changes a key that the save did not touch, and only after that save. The restoring save
        // must leave it alone: it takes back the interval and not the limit.
        replaceLine(file, "Maxlimit=26", "Maxlimit=28");
        clickDevice("Hall", "HallCamera");
    } else {
        showAlarmUnit();
        typeIntoCell(console().grid("StringGridAlarmTarget"), 1, 2, "Night guard");
        console().clickButton("ButtonAlarmUnitConfSave");
        replaceLine(file, "GSM=+358400001234", "GSM=+358400009999");
    }
    // The other program's change is not recorded yet. In the device run the click on HallCamera
    // read a device of the same Hall.ini, but only the device shown is compared with the history.
    QCOMPARE(entries().size(), 1);
    showValuesOfRow(0);
    console().clickButton(device ? "ButtonSaveDeviceSettings" : "ButtonAlarmUnitConfSave");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));

    const QList<HistoryEntry> recorded = entries();
    QCOMPARE(recorded.size(), 3);
    QCOMPARE(recorded[1].kind, HistoryEntry::Kind::OutsideChange);
    const Changes outside = device ? Changes{{"HallTemperatureLimits0", "Maxlimit", QStringLiteral("26"),
                                              QStringLiteral("28")}}
                                   : Changes{{"Target1", "GSM", QStringLiteral("+358400001234"),
                                              QStringLiteral("+358400009999")}};
    QCOMPARE(recorded[1].changes, outside);
    QCOMPARE(recorded[2].kind, device ? HistoryEntry::Kind::DeviceSave : HistoryEntry::Kind::AlarmTargetsSave);
    // Only the key that the chosen entry had changed is saved back. The other program's 28, or its
    // GSM number, is absent from these changes and is still in the file, as the two checks at the
    // end show.
    const Changes restored = device ? Changes{{"device1", "CaptionInterval", QStringLiteral("90"), QStringLiteral("60")}}
                                    : Changes{{"Target2", "TargetName", QStringLiteral("Night guard"),
                                               QStringLiteral("Facility manager")}};
    QCOMPARE(recorded[2].changes, restored);
    const QByteArray now = demo->installation.read(file);
    QVERIFY(now.contains(device ? "Maxlimit=28\r\n" : "GSM=+358400009999\r\n"));
    QVERIFY(now.contains(device ? "CaptionInterval=60\r\n" : "TargetName=Facility manager\r\n"));
}

void TestHistoryWindow::restoredTargetsAfterTheCountWasLowered()
{
    // Another program lowered NumberOf below the target that the entry
    // changed: the row comes back whole, and "Save" writes it as a counted
    // record, never "no change" while the page shows the old name.
    const QString file = QStringLiteral("kelvora/config/alarmtarget.ini");
    showAlarmUnit();
    typeIntoCell(console().grid("StringGridAlarmTarget"), 1, 2, "Night guard");
    console().clickButton("ButtonAlarmUnitConfSave");
    // Only the count drops. The section Target2 with "Night guard" stays in the file but is no
    // longer counted, so a page filled from the file would not show it as a target.
    replaceLine(file, "NumberOf=2", "NumberOf=1");
    showValuesOfRow(0);
    StringGrid *grid = console().grid("StringGridAlarmTarget");
    const QStringList row2{grid->cell(0, 2), grid->cell(1, 2), grid->cell(2, 2), grid->cell(3, 2)};
    QCOMPARE(row2, (QStringList{"2", "Facility manager", "facilities@example.com", "+358400005678"}));
    auto *note = console().find<QLabel>("RestoredNote");
    QVERIFY(note->isVisible());
    QVERIFY2(!note->text().contains(u"target number"), qPrintable(note->text()));

    console().clickButton("ButtonAlarmUnitConfSave");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));
    const QByteArray now = demo->installation.read(file);
    QVERIFY(now.contains("NumberOf=2\r\n"));
    QVERIFY(now.contains("TargetName=Facility manager\r\n"));
    const QList<HistoryEntry> recorded = entries();
    QCOMPARE(recorded.size(), 3);
    QCOMPARE(recorded[1].kind, HistoryEntry::Kind::OutsideChange);
    QCOMPARE(recorded[1].changes.first(), (KeyChange{"general", "NumberOf", QStringLiteral("2"), QStringLiteral("1")}));
    // The save has to raise the count as well as put the name back, otherwise the restored row
    // would lie outside the counted targets. The old name is "Night guard" because the uncounted
    // section still held it.
    QCOMPARE(recorded[2].changes, (Changes{{"general", "NumberOf", QStringLiteral("1"), QStringLiteral("2")},
                                           {"Target2", "TargetName", QStringLiteral("Night guard"),
                                            QStringLiteral("Facility manager")}}));
    QCOMPARE(recorded[2].state.records.size(), 2);
    // What the page shows is what the file holds.
    console().clickButton("ButtonAlarmUntiConfCancel");
    QCOMPARE((QStringList{grid->cell(0, 2), grid->cell(1, 2), grid->cell(2, 2), grid->cell(3, 2)}), row2);
}

void TestHistoryWindow::restoredRowWithoutNumberIsNamed()
{
    // Before the entry, the second target had no number: "Save" could not
    // write its old values, so the page keeps the row as it is and says so.
    const QString file = QStringLiteral("kelvora/config/alarmtarget.ini");
    // The match runs over a line end to pick the right place: "Target=2" is emptied only where the
    // facility manager's name follows. The key stays in the file with an empty value.
    replaceLine(file, "Target=2\r\nTargetName=Facility manager", "Target=\r\nTargetName=Facility manager");
    showAlarmUnit();
    // The file was edited while the console was running. The cancel button makes the page read it
    // again, and the empty number cell checked below proves that it did.
    console().clickButton("ButtonAlarmUntiConfCancel");
    StringGrid *grid = console().grid("StringGridAlarmTarget");
    QCOMPARE(grid->cell(0, 2), QString());
    typeIntoCell(grid, 0, 2, "2");
    typeIntoCell(grid, 1, 2, "Night guard");
    console().clickButton("ButtonAlarmUnitConfSave");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));
    // The old number is an empty text and not std::nullopt, because the key "Target" was there
    // without a value. That emptiness is what stops the row from being restored below.
    QCOMPARE(entries().last().changes, (Changes{{"Target2", "Target", QString(), QStringLiteral("2")},
                                                {"Target2", "TargetName", QStringLiteral("Facility manager"),
                                                 QStringLiteral("Night guard")}}));
    showValuesOfRow(0);
    // The row keeps its present number and name. Putting back the name alone would mix old and new
    // values in one row.
    QCOMPARE(grid->cell(0, 2), QStringLiteral("2"));
    QCOMPARE(grid->cell(1, 2), QStringLiteral("Night guard"));
    auto *note = console().find<QLabel>("RestoredNote");
    QVERIFY2(note->text().endsWith(u".\nRow 2 shows what it holds now: before the change it had no target number, "
                                   u"without which \"Save\" cannot write it."),
             qPrintable(note->text()));
}

void TestHistoryWindow::gapOfAClosedConsoleRecordedByTheNext()
{
    // The history cannot be written at a save, and the console is closed
    // before it can: the operator's next console records the gap, and the
    // command line shows it.
    const PermissionBitsEnforced bits;
    QVERIFY(QDir().mkpath(historyFolder()));
    QVERIFY(QFile::setPermissions(historyFolder(), QFile::ReadOwner | QFile::ExeOwner));
    clickDevice("Hall", "HallTemperature");
    typeInterval("90");
    console().clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(demo->box.texts.size(), 1);
    // Closes only the console. The installation, its history folder and the collected box texts
    // stay in demo, so the next console meets the same files and the count of boxes goes on from
    // 1.
    demo->console.reset();

    QVERIFY(QFile::setPermissions(historyFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    demo->console = std::make_unique<ConsoleWindow>();
    demo->console->show();
    clickDevice("Hall", "HallTemperature");
    typeInterval("95");
    console().clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(demo->box.texts.size(), 1);
    const QList<HistoryEntry> recorded = entries();
    QCOMPARE(recorded.size(), 2);
    QCOMPARE(recorded[0].kind, HistoryEntry::Kind::Gap);
    // The next console gives the reason that the closed one had met, so the gap was kept outside
    // the history folder in the meantime. The ending tells it from a gap which the same console
    // could still record itself.
    QVERIFY2(recorded[0].gap.startsWith(u"1 entries missing between ") && recorded[0].gap.contains(u"Permission denied")
                 && recorded[0].gap.endsWith(u"ended before it could write the history again"),
             qPrintable(recorded[0].gap));
    QCOMPARE(recorded[1].changes, (Changes{{"device1", "CaptionInterval", QStringLiteral("90"), QStringLiteral("95")}}));

    QProcess history;
    // The command line program finds the installation by its working directory, so it lists the
    // folder that the consoles wrote to.
    history.setWorkingDirectory(demo->installation.path());
    history.start(QStringLiteral(KELVORA_PROGRAM), {"--history"});
    QVERIFY(history.waitForFinished(60000));
    QCOMPARE(history.exitCode(), 0);
    const QString listing = QString::fromUtf8(history.readAllStandardOutput());
    QVERIFY2(listing.contains(u"entries missing\n    1 entries missing between "), qPrintable(listing));
    // The listing runs from old to new: the gap stands before the save that followed it.
    QVERIFY(listing.indexOf(u"entries missing") < listing.indexOf(u"CaptionInterval"));
}

#ifdef Q_OS_UNIX
void TestHistoryWindow::linkAtTheConsolesFileLeavesTheOperatorsFileAlone()
{
    // Another member of the group, in a history folder that an older console
    // made without the sticky bit, replaces this console's file by a link to
    // the operator's .bashrc and puts a command into a unit file's value.
    if (::geteuid() != 0)
        QSKIP("the test switches to another member of the group, which needs root");
    constexpr uid_t kMember = 4243;
    constexpr gid_t kOperators = 4300;
    const QString unitFile = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
    // A folder of its own beside the installation. The member needs no access to the file to make
    // a link to it; if the console followed the link, the operator's own rights would do the
    // writing.
    QTemporaryDir home;
    const QString bashrc = home.filePath(QStringLiteral(".bashrc"));
    const QByteArray profile = "# ~/.bashrc\nexport EDITOR=vi\n";
    {
        QFile out(bashrc);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(profile);
    }
    QCOMPARE(::chmod(QFile::encodeName(demo->installation.path()).constData(), 0755), 0);
    QVERIFY(QDir().mkpath(historyFolder()));
    QCOMPARE(::chown(QFile::encodeName(historyFolder()).constData(), 0, kOperators), 0);
    // The group may write and the sticky bit is off, and this combination lets a member delete a
    // file that belongs to somebody else. With the sticky bit the unlink() below would be refused.
    QCOMPARE(::chmod(QFile::encodeName(historyFolder()).constData(), 02775), 0);
    QCOMPARE(::chown(QFile::encodeName(demo->installation.path(unitFile)).constData(), 0, kOperators), 0);
    QCOMPARE(::chmod(QFile::encodeName(demo->installation.path(unitFile)).constData(), 0664), 0);

    clickDevice("Hall", "HallTemperature");
    typeInterval("90");
    // The first save makes the console's own history file. Its name is needed to put the link in
    // exactly that place.
    console().clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(historyFiles().size(), 1);
    const QString replaced = historyFiles().first();
    const QString path = historyFolder() + u'/' + replaced;

    const OtherUser member{kMember, kOperators, {kOperators}};
    // Runs the steps as the other user and gives back the text of what was thrown, or an empty
    // string when they succeeded. Checking it keeps the test from passing just because the link
    // was never made.
    const QString done = member.run([&] {
        if (::unlink(QFile::encodeName(path).constData()) != 0
            || ::symlink(QFile::encodeName(bashrc).constData(), QFile::encodeName(path).constData()) != 0)
            throw std::runtime_error(std::strerror(errno));
        QByteArray unit = demo->installation.read(unitFile);
        unit.replace("Maxlimit=26", "Maxlimit=$(touch /tmp/kelvora-pwned; echo 26)");
        // Writes into the existing file instead of replacing it, so its owner and mode stay and
        // the operator's console can go on saving to it.
        QFile out(demo->installation.path(unitFile));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(unit) != unit.size())
            throw std::runtime_error("the unit file cannot be written");
    });
    QCOMPARE(done, QString());

    clickDevice("Hall", "HallCamera");
    clickDevice("Hall", "HallTemperature");
    typeInterval("120");
    console().clickButton("ButtonSaveDeviceSettings");
    QVERIFY2(demo->box.texts.isEmpty(), qPrintable(demo->box.texts.join('|')));
    QFile behind(bashrc);
    QVERIFY(behind.open(QIODevice::ReadOnly));
    QCOMPARE(behind.readAll(), profile);
    // The link is still there: the console neither wrote through it nor removed or replaced it. It
    // went on in a new file, which is the one left when the linked name is taken off the list.
    QVERIFY(QFileInfo(path).isSymLink());

    QStringList files = historyFiles();
    files.removeAll(replaced);
    QCOMPARE(files.size(), 1);
    const QList<HistoryEntry> written = entriesOfFile(files.first());
    QCOMPARE(written.size(), 3);
    QCOMPARE(written[0].kind, HistoryEntry::Kind::Gap);
    QVERIFY2(written[0].gap.contains(replaced) && written[0].gap.contains(u"a symbolic link stands at its name"),
             qPrintable(written[0].gap));
    QCOMPARE(written[1].kind, HistoryEntry::Kind::OutsideChange);
    // The old text 26 is still known although the file that recorded it was deleted. The new text
    // is kept letter for letter as plain data, with nothing in it expanded.
    QCOMPARE(written[1].changes, (Changes{{"HallTemperatureLimits0", "Maxlimit", QStringLiteral("26"),
                                           QStringLiteral("$(touch /tmp/kelvora-pwned; echo 26)")}}));
    QCOMPARE(written[2].changes, (Changes{{"device1", "CaptionInterval", QStringLiteral("90"), QStringLiteral("120")}}));
}

void TestHistoryWindow::historyFolderThatIsALinkIsNotFollowed()
{
    // The save is made; the box says it went unrecorded, and why.
    const QString elsewhere = demo->installation.path(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    QVERIFY(QFile::link(elsewhere, historyFolder()));
    clickDevice("Hall", "HallTemperature");
    typeInterval("90");
    console().clickButton("ButtonSaveDeviceSettings");
    QVERIFY(demo->installation.read("kelvora/surveillanceunits/Hall.ini").contains("CaptionInterval=90\r\n"));
    QCOMPARE(demo->box.texts.size(), 1);
    QVERIFY2(demo->box.texts.first().startsWith("The change was saved, but it was not recorded in the history: "
                                                + QDir::toNativeSeparators(historyFolder())
                                                + " cannot be written (it is a symbolic link, which the console "
                                                  "does not follow)"),
             qPrintable(demo->box.texts.first()));
    // The folder behind the link stays empty, so nothing was written through it, not even a file
    // made to try whether it is writable.
    QVERIFY(QDir(elsewhere).isEmpty());
}
#endif

void TestHistoryWindow::verifySeesAnAlteredLastEntry()
{
    // An editor changes a value of the last entry that a console wrote: no
    // later entry hashes it, its seal shows the edit to --verify.
    clickDevice("Hall", "HallTemperature");
    typeInterval("90");
    console().clickButton("ButtonSaveDeviceSettings");
    typeInterval("95");
    console().clickButton("ButtonSaveDeviceSettings");
    QCOMPARE(historyFiles().size(), 1);
    const QString name = historyFiles().first();
    // Starts a new process for each call, so each answer comes from the files as they are then.
    // Exit code and text are compared together, because scripts go by the one and people by the
    // other.
    const auto verify = [&] {
        QProcess process;
        process.setWorkingDirectory(demo->installation.path());
        process.start(QStringLiteral(KELVORA_PROGRAM), {"--history", "--verify"});
        process.waitForFinished(60000);
        return std::pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()));
    };
    QCOMPARE(verify(), std::pair(0, QStringLiteral("2 entries; every chain is whole.\n")));
    QByteArray bytes = demo->installation.read("kelvora-history/" + name);
    // The JSON listing prints each entry as its line holds it, seal and all.
    QProcess listing;
    listing.setWorkingDirectory(demo->installation.path());
    listing.start(QStringLiteral(KELVORA_PROGRAM), {"--history", "--format", "json"});
    QVERIFY(listing.waitForFinished(60000));
    // This works as a comparison of plain bytes because the folder holds a single history file.
    // With several, the listing would hold the lines of all of them.
    QCOMPARE(listing.readAllStandardOutput(), bytes);
    const qsizetype last = bytes.lastIndexOf("\"new\":\"95\"");
    // Makes sure that the match lies behind the first line end, so that it is the second and last
    // entry which gets altered. An altered first line would already be given away by the digest in
    // the second.
    QVERIFY(last > bytes.indexOf('\n'));
    // The text is 10 characters long before and after, so only a value changes. The line stays
    // valid JSON of the same length, and just the seal can tell that it was edited.
    bytes.replace(last, 10, "\"new\":\"59\"");
#ifdef Q_OS_WIN
    // A running console's own history file lets no other program write it.
    demo->console.reset();
#endif
    QFile out(historyFolder() + u'/' + name);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    // Closed by hand because the file object lives on to the end of the test. The program started
    // next would otherwise read the file before the buffered bytes are in it.
    out.close();
    QCOMPARE(verify(), std::pair(1, name + QStringLiteral(": line 2, the last of its file, was altered after it was "
                                                          "written: its seal does not hold\n")));
}

// Makes the application object that the widgets need before any test runs. The include below it
// belongs to the class: its Q_OBJECT stands in a source file, so the generated code has to be
// compiled in here.
QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
