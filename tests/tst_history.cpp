// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The change history below the window: what an entry says of a file's bytes
// before and after, the files each console appends to, the merged reading
// with its chain checks, the gap after a failed write, what counts as a
// change made outside the console, and the values "Show these values" puts
// back.
#include "history/EntryRestore.h"
#include "history/FileChanges.h"
#include "history/HistoryReader.h"
#include "history/HistoryWriter.h"
#include "history/OutsideChanges.h"
#include "support/PermissionBitsEnforced.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Changes = QList<KeyChange>;
// Qt Test passes table columns through Qt's meta-type system, so the type of the "before" column
// has to be known there. An optional without a value stands for a file that did not exist, which
// is a different case from a file with no bytes.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data: the latter fills the
    // table, then the test slot runs once for each row.
    void fileChanges_data();
    void fileChanges();
    void fileDigests();
    void entryRoundTrip();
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
    void restoresTargetRows();
};

namespace {

// Builds an entry with one change, CaptionInterval from 60 to 90. The "alter" damage further down
// looks for that quoted 90 in the written line, so changing the value here disarms that case.
// Sequence number and previous digest stay unset, as the writer fills them in when it appends.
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
    entry.state = ShownState{QStringLiteral("device1"), {QStringLiteral("1"), device}, {}};
    return entry;
}

// The names come back sorted and without their folder; a folder that does not exist gives an empty
// list.
QStringList historyFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
}

// A file that cannot be opened gives the same empty result as an empty file, so callers notice a
// failure only through their own checks on the contents.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns from this helper only: the test is marked failed, but the caller runs on. The
// bytes are flushed when the QFile is destroyed at the end, so a reader made after the call finds
// them all.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Tests compare this list with an empty one instead of checking a count, so that a failing
// comparison prints what the reader complained about.
QStringList problemTexts(const HistoryReader &reader)
{
    QStringList texts;
    for (const HistoryReader::Problem &problem : reader.problems())
        texts << problem.what;
    return texts;
}

} // namespace

void TestHistory::fileChanges_data()
{
    QTest::addColumn<std::optional<QByteArray>>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");

    // A nullopt for the old value means the key was absent before, and one for the new value that
    // it is absent afterwards.
    const auto key = [](const char *section, const char *name, std::optional<QString> old, std::optional<QString> now) {
        return KeyChange{QString::fromUtf8(section), QString::fromUtf8(name), old, now};
    };
    // Everything between the equals sign and the line end belongs to the value: the first line
    // gives a blank, the quoted word and another blank, and neither blanks nor quotes are
    // stripped. The carriage return belongs to the line end, not to the value.
    QTest::newRow("value text kept whole: blanks and quotes")
        << std::optional<QByteArray>("[a]\r\nk= \"old\" \r\nother=1\r\n") << QByteArray("[a]\r\nk=\"new\"  \r\nother=1\r\n")
        << Changes{key("a", "k", QStringLiteral(" \"old\" "), QStringLiteral("\"new\"  "))} << QStringList()
        << QStringList();
    QTest::newRow("a value longer than reads take is not cut")
        << std::optional<QByteArray>("[a]\nk=1\n") << QByteArray("[a]\nk=" + QByteArray(3000, 'x') + "\n")
        << Changes{key("a", "k", QStringLiteral("1"), QString(3000, u'x'))} << QStringList() << QStringList();
    // The comment's text changes too but is not reported. The added key is expected ahead of the
    // removed one, and the comparison is sensitive to that order.
    QTest::newRow("keys added and removed; comments are no keys")
        << std::optional<QByteArray>("[a]\n; note\nold=1\n") << QByteArray("[a]\n; other note\nnew=2\n")
        << Changes{key("a", "new", std::nullopt, QStringLiteral("2")), key("a", "old", QStringLiteral("1"), std::nullopt)}
        << QStringList() << QStringList();
    // A section that comes or goes is reported twice: by name in its own list, with its spelling
    // kept, and through a change for the key in it.
    QTest::newRow("sections added and removed")
        << std::optional<QByteArray>("[a]\nk=1\n[gone]\nx=1\n") << QByteArray("[a]\nk=1\n[New1]\ny=2\n")
        << Changes{key("New1", "y", std::nullopt, QStringLiteral("2")), key("gone", "x", QStringLiteral("1"), std::nullopt)}
        << QStringList{QStringLiteral("New1")} << QStringList{QStringLiteral("gone")};
    // Names match without regard to case, so [A] repeats [a] and K repeats k. The k under [A] goes
    // from 3 to 4, yet only the first one's step from 1 to 5 is reported, and no section counts as
    // added.
    QTest::newRow("the first key and section of a name are the ones read")
        << std::optional<QByteArray>("[a]\nk=1\nK=2\n[A]\nk=3\n") << QByteArray("[a]\nk=5\nK=2\n[A]\nk=4\n")
        << Changes{key("a", "k", QStringLiteral("1"), QStringLiteral("5"))} << QStringList() << QStringList();
    // Both texts have sections s0 to s49 with the same values except in s25, where 25 becomes 99;
    // the sections around it must not show up in the result.
    QByteArray many, changed;
    for (int n = 0; n < 50; ++n) {
        many += "[s" + QByteArray::number(n) + "]\r\nk=" + QByteArray::number(n) + "\r\n";
        changed += "[s" + QByteArray::number(n) + "]\r\nk=" + QByteArray::number(n == 25 ? 99 : n) + "\r\n";
    }
    QTest::newRow("one key among many sections") << std::optional<QByteArray>(many) << changed
                                                 << Changes{key("s25", "k", QStringLiteral("25"), QStringLiteral("99"))}
                                                 << QStringList() << QStringList();
    // A renamed section counts as one removed and one added. The line k=2 is the same in both
    // texts, but it now belongs to another section and so is reported under both names.
    QTest::newRow("a section's line changed, and its name with it")
        << std::optional<QByteArray>("[a]\nk=1\n[b]\nk=2\n[c]\nk=3\n") << QByteArray("[a]\nk=1\n[B2]\nk=2\n[c]\nk=3\n")
        << Changes{key("B2", "k", std::nullopt, QStringLiteral("2")), key("b", "k", QStringLiteral("2"), std::nullopt)}
        << QStringList{QStringLiteral("B2")} << QStringList{QStringLiteral("b")};
    // The bytes differ, as one line loses its carriage return, but no value does, so the list of
    // changes stays empty.
    QTest::newRow("a line end changed, no text") << std::optional<QByteArray>("[a]\r\nk=1\r\n[b]\r\nx=1\r\n")
                                                 << QByteArray("[a]\r\nk=1\n[b]\r\nx=1\r\n") << Changes()
                                                 << QStringList() << QStringList();
    // The line x=1 gains a line end in the new text; that alone must not make x look changed.
    QTest::newRow("a key added to the last line, which had no line end")
        << std::optional<QByteArray>("[a]\nk=1\n[b]\nx=1") << QByteArray("[a]\nk=1\n[b]\nx=1\ny=2\n")
        << Changes{key("b", "y", std::nullopt, QStringLiteral("2"))} << QStringList() << QStringList();
    // Keys ahead of any section header are reported under an empty section name.
    QTest::newRow("keys above the first section")
        << std::optional<QByteArray>("top=1\n[a]\nk=1\n") << QByteArray("top=2\n[a]\nk=1\n")
        << Changes{key("", "top", QStringLiteral("1"), QStringLiteral("2"))} << QStringList() << QStringList();
    // With no file before, its key and its section both count as added.
    QTest::newRow("a file created") << std::optional<QByteArray>() << QByteArray("[general]\nNumberOf=1\n")
                                    << Changes{key("general", "NumberOf", std::nullopt, QStringLiteral("1"))}
                                    << QStringList{QStringLiteral("general")} << QStringList();
    // The inserted comment shifts the lines after it by one, so comparing line by line at equal
    // positions would report changes here.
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
    // The lists are compared element by element, so the rows fix the order of the reported changes
    // as well as their content.
    const FileChanges found(before, after);
    QCOMPARE(found.changes(), changes);
    QCOMPARE(found.sectionsAdded(), added);
    QCOMPARE(found.sectionsRemoved(), removed);
}

void TestHistory::fileDigests()
{
    const QByteArray before("[a]\nk=1\n"), after("[a]\nk=2\n");
    const FileChanges changes(before, after);
    // The digests are the SHA-256 of the raw bytes, written as lower-case hex.
    QCOMPARE(changes.digestBefore(), QString::fromLatin1(QCryptographicHash::hash(before, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(changes.digestAfter(), QString::fromLatin1(QCryptographicHash::hash(after, QCryptographicHash::Sha256).toHex()));
    // A file that did not exist has an empty digest, not the digest of zero bytes, so the two
    // cases stay apart in an entry.
    QCOMPARE(FileChanges(std::nullopt, after).digestBefore(), QString());
}

void TestHistory::entryRoundTrip()
{
    HistoryEntry entry = deviceEntry(QStringLiteral("HallTemperature"));
    // A fixed time with 250 milliseconds and an offset of 7200 seconds, which is +02:00, makes the
    // exact text checked below predictable on a machine in any time zone.
    entry.time = QDateTime(QDate(2026, 12, 15), QTime(9, 30, 1, 250), Qt::OffsetFromUTC, 7200);
    // This change has no old value, and its new one begins with a blank and holds quotes, which
    // the JSON must escape and give back unchanged.
    entry.changes << KeyChange{QStringLiteral("HallTemperatureLimits2"), QStringLiteral("priority"), std::nullopt,
                               QStringLiteral(" \"3\"")};
    entry.sectionsAdded = {QStringLiteral("HallTemperatureLimits2")};
    entry.digestBefore = QStringLiteral("ab");
    entry.digestAfter = QStringLiteral("cd");
    entry.state.records = {{QStringLiteral("1"), QStringLiteral("8:00")}};
    const QByteArray line = entry.jsonLine();
    // The history files hold one entry per line, so a line break inside an entry would split it in
    // two for the reader.
    QVERIFY(!line.contains('\n'));
    QVERIFY(line.contains("\"time\":\"2026-12-15T09:30:01.250+02:00\""));
    const std::optional<HistoryEntry> back = HistoryEntry::fromJsonLine(line);
    QVERIFY(back);
    // Comparing the line written again covers the fields that are not compared one by one below.
    QCOMPARE(back->jsonLine(), line);
    QCOMPARE(back->changes, entry.changes);
    QCOMPARE(back->state, entry.state);
    QCOMPARE(back->time, entry.time);
    // Text that is cut short and an entry of an unknown kind both give no entry.
    QVERIFY(!HistoryEntry::fromJsonLine("{\"seq\":1"));
    QVERIFY(!HistoryEntry::fromJsonLine("{\"seq\":1,\"kind\":\"nonsense\",\"time\":\"2026-12-15T09:30:01\"}"));
}

void TestHistory::appendsChainedLines()
{
    QTemporaryDir dir;
    // The test does not create this subfolder; the writer has to make it before its file can go
    // there.
    const QString folder = dir.filePath(QStringLiteral("kelvora-history"));
    HistoryWriter writer(folder);
    // append returns nullopt on success and the reason as text on failure.
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("B"))), std::nullopt);
    const QStringList files = historyFiles(folder);
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().contains(u'-' + HistoryWriter::loginName() + u'-'));
    QVERIFY(files.first().contains(QString::number(QCoreApplication::applicationPid())));
    const QList<QByteArray> lines = readAll(folder + u'/' + files.first()).split('\n');
    QCOMPARE(lines.size(), 3); // two whole lines
    // Splitting text that ends in a line break leaves an empty last part; anything else here would
    // be an unfinished line.
    QVERIFY(lines.last().isEmpty());
    const std::optional<HistoryEntry> first = HistoryEntry::fromJsonLine(lines[0]);
    const std::optional<HistoryEntry> second = HistoryEntry::fromJsonLine(lines[1]);
    QVERIFY(first && second);
    // Numbering starts at 1, and the first entry has no previous digest. Each later one carries
    // the digest of the line before it, taken without the line break, which is how the reader
    // notices a changed line.
    QCOMPARE(first->sequence, 1);
    QCOMPARE(first->previousDigest, QString());
    QCOMPARE(second->sequence, 2);
    QCOMPARE(second->previousDigest, HistoryEntry::lineDigest(lines[0]));
    // A second console in the same process (a restart) writes a file of its own.
    HistoryWriter other(folder);
    QCOMPARE(other.append(deviceEntry(QStringLiteral("C"))), std::nullopt);
    // Both names hold the same process id, so the id alone cannot keep the two files apart.
    QCOMPARE(historyFiles(folder).size(), 2);
    HistoryReader reader(folder);
    // Each file is a chain of its own: the second one starting again at sequence number 1 is no
    // problem to the reader.
    QCOMPARE(reader.follow().size(), 3);
    QCOMPARE(problemTexts(reader), QStringList());
}

void TestHistory::verifyFindsBreaks_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("found");
    QTest::newRow("an entry removed") << "remove" << "line 2 has sequence number 3 where 2 was due";
    QTest::newRow("an entry altered") << "alter" << "line 3 does not follow the line before it";
    // The numbers now run 1, 3, 2, 4, so the first message is the same as for a removed entry.
    QTest::newRow("two entries swapped") << "swap" << "line 2 has sequence number 3 where 2 was due";
    QTest::newRow("an entry no longer JSON") << "garble" << "line 2 is no history entry";
}

void TestHistory::verifyFindsBreaks()
{
    QFETCH(QString, damage);
    QFETCH(QString, found);
    QTemporaryDir dir;
    HistoryWriter writer(dir.path());
    for (const char *device : {"A", "B", "C", "D"})
        QCOMPARE(writer.append(deviceEntry(QString::fromLatin1(device))), std::nullopt);
    const QString path = writer.currentFile();
    QList<QByteArray> lines = readAll(path).split('\n');
    // Drops the empty part after the last line break, so that joining the lines and adding one
    // break gives the file back in its old form.
    lines.removeLast();
    {
        // The intact file has to pass first; otherwise the problems found below could not be put
        // down to the damage.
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
    else
        lines[1].chop(3);
    writeAll(path, lines.join('\n') + '\n');
    HistoryReader reader(dir.path());
    reader.follow();
    const QStringList problems = problemTexts(reader);
    // One damage can lead to several messages, so only the beginning of the first is compared.
    QVERIFY2(!problems.isEmpty() && problems.first().startsWith(found), qPrintable(problems.join(u'\n')));
    QVERIFY(!reader.breaks().isEmpty());
}

void TestHistory::tornLastLineIsNoEntry()
{
    QTemporaryDir dir;
    HistoryWriter writer(dir.path());
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("B"))), std::nullopt);
    const QByteArray whole = readAll(writer.currentFile());
    // A crash mid-append: the second line lost its end and its last bytes.
    writeAll(writer.currentFile(), whole.left(whole.size() - 10));
    // Ten bytes are gone: the final line break and the last nine bytes of B's entry. A's line is
    // untouched.
    HistoryReader reader(dir.path());
    const QList<HistoryReader::ReadEntry> entries = reader.follow();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().entry.deviceName, QStringLiteral("A"));
    QCOMPARE(reader.problems().size(), 1);
    QVERIFY(reader.problems().first().torn);
    QCOMPARE(reader.problems().first().what, QStringLiteral("line 2 is torn (a write cut short)"));
    // A torn last line is listed as a problem but not as a break in the chain, unlike the damage
    // in verifyFindsBreaks.
    QVERIFY(reader.breaks().isEmpty());
}

void TestHistory::followReadsOnlyNewLines()
{
    QTemporaryDir dir;
    HistoryWriter writer(dir.path());
    HistoryReader reader(dir.path());
    // An empty folder is no error. The file appears only after this call, so the reader has to
    // look for new files each time it follows.
    QCOMPARE(reader.follow().size(), 0);
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    QCOMPARE(reader.follow().size(), 1);
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("B"))), std::nullopt);
    // Only B is returned, though its previous digest refers to A. The reader must remember where
    // it stopped and the chain up to there, or the problems checked below would not be empty.
    const QList<HistoryReader::ReadEntry> fresh = reader.follow();
    QCOMPARE(fresh.size(), 1);
    QCOMPARE(fresh.first().entry.deviceName, QStringLiteral("B"));
    // follow returns what is new, while entries keeps all that has been read so far.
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
    // The merge compares the next entry of each file: 2a at 1 second goes before 1a at 10, then 1a
    // before 2b at 20, and 1b follows at once. Sorting by time alone would put 1b, at 5 seconds,
    // ahead of 1a.
    QCOMPARE(order, (QStringList{"2a", "1a", "1b", "2b"}));
}

void TestHistory::unwritableFolderRecordsGap()
{
    QTemporaryDir dir;
    const PermissionBitsEnforced bits;
    HistoryWriter writer(dir.path());
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("A"))), std::nullopt);
    // Both permissions have to go. Without write access to the folder no new file can be made, but
    // the present one could still be appended to until it is read-only as well.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(QFile::setPermissions(writer.currentFile(), QFile::ReadOwner));
    const std::optional<QString> failure = writer.append(deviceEntry(QStringLiteral("B")));
    QVERIFY(failure);
    QCOMPARE(*failure, QStringLiteral("Permission denied"));
    // A returned text means failure, so C is lost like B, and the gap has to count both.
    QVERIFY(writer.append(deviceEntry(QStringLiteral("C"))));
    // The folder needs its write permission back for the next append, and also for the temporary
    // folder to be removed at the end.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFile::setPermissions(writer.currentFile(), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(writer.append(deviceEntry(QStringLiteral("D"))), std::nullopt);
    HistoryReader reader(dir.path());
    const QList<HistoryReader::ReadEntry> entries = reader.follow();
    // The entries are A, the gap and D. B and C are not written later; the first append that
    // succeeds puts a gap entry ahead of its own, with their number and the reason.
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0].entry.deviceName, QStringLiteral("A"));
    QCOMPARE(entries[1].entry.kind, HistoryEntry::Kind::Gap);
    QVERIFY2(entries[1].entry.gap.startsWith(u"2 entries missing between "), qPrintable(entries[1].entry.gap));
    QVERIFY(entries[1].entry.gap.endsWith(u": Permission denied"));
    QCOMPARE(entries[2].entry.deviceName, QStringLiteral("D"));
    // The gap entry takes its own place in the chain, so the reader finds nothing missing in the
    // numbering.
    QCOMPARE(problemTexts(reader), QStringList());
}

void TestHistory::twoProcessesAppendAtOnce()
{
    // Two consoles, each a process of the writer tool, append at once into one folder.
    QTemporaryDir dir;
    constexpr int kEntries = 200;
    QProcess one, two;
    // Both processes are started before either is waited for, so that their writing can overlap.
    for (QProcess *process : {&one, &two})
        process->start(QStringLiteral(KELVORA_HISTORY_WRITER), {dir.path(), QString::number(kEntries)});
    for (QProcess *process : {&one, &two}) {
        QVERIFY(process->waitForFinished(60000));
        QCOMPARE(process->exitCode(), 0);
    }
    // Each process has a file of its own, so the two never append to the same chain.
    QCOMPARE(historyFiles(dir.path()).size(), 2);
    HistoryReader reader(dir.path());
    // All 400 entries have to arrive, and the check below shows both chains to be whole.
    QCOMPARE(reader.follow().size(), 2 * kEntries);
    QCOMPARE(problemTexts(reader), QStringList());
}

void TestHistory::outsideChanges_data()
{
    QTest::addColumn<QStringList>("shownRecord");
    QTest::addColumn<bool>("seen");
    QTest::addColumn<Changes>("differences");
    QTest::newRow("as last recorded") << QStringList{"1", "T", "Temperature", "90", "0"} << false << Changes();
    // 60 is not the latest value but matches the older entry, and any recorded state counts as
    // made by a console.
    QTest::newRow("as an older entry left it (another clock)")
        << QStringList{"1", "T", "Temperature", "60", "0"} << false << Changes();
    // 30 matches neither recorded state. The difference is told against the newer one, so the old
    // value is 90 and not 60.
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
    older.state.record = QStringList{"1", "T", "Temperature", "60", "0"};
    // The copy has the same time as the older entry, so only the order of the two add calls makes
    // it the newer one.
    HistoryEntry newer = older;
    newer.state.record[3] = QStringLiteral("90");
    recorded.add(older);
    recorded.add(newer);
    const ShownState shown{QStringLiteral("device1"), shownRecord, {}};
    // The result has a value only if the shown state matches nothing recorded; it then holds the
    // differences.
    const auto change = recorded.changeSeen(older.file, QStringLiteral("T"), shown);
    QCOMPARE(change.has_value(), seen);
    if (change)
        QCOMPARE(*change, differences);
    // Nothing recorded of a device: nothing to compare with.
    QVERIFY(!recorded.changeSeen(older.file, QStringLiteral("Other"), shown));
}

void TestHistory::restoresDevicePage()
{
    // The file after the save: AlarmModes is 1, but the second limits section is still there with
    // its values.
    const QByteArray unit = "[device1]\nDeviceName=T\nCaptionInterval=90\nAlarmModes=1\n"
                            "[TLimits0]\npriority=1\nStarttime=8:00\nEndtime=17:00\nMinlimit=18\nMaxlimit=30\n"
                            "[TLimits1]\npriority=2\nStarttime=0:00\nEndtime=8:00\nMinlimit=\"5\"\nMaxlimit=40\n";
    // The page shows one limits row, as the count of 1 allows; the second record can only be had
    // from the file's bytes.
    ShownDevice shown{QStringLiteral("Hall.ini"), QStringLiteral("T"), QStringLiteral("device1"), {},
                                   {"1", "T", "Temperature", "90", "1"}, {"1", "8:00", "17:00", "18", "30"}};
    HistoryEntry entry = deviceEntry(QStringLiteral("T"));
    // The old values are kept as they stood in the file, with the blank before 60 and the quotes
    // around 26.
    entry.changes = {KeyChange{"device1", "CaptionInterval", QStringLiteral(" 60"), QStringLiteral("90")},
                     KeyChange{"device1", "AlarmModes", QStringLiteral("2"), QStringLiteral("1")},
                     KeyChange{"TLimits0", "Maxlimit", QStringLiteral("\"26\""), QStringLiteral("30")}};
    // AlarmModes goes back to 2, so two rows are due. Row 1 is the shown one with its Maxlimit
    // replaced by the old text, quotes included; row 2 is read from TLimits1, where the quotes
    // around 5 are dropped. The interval loses its leading blank.
    const EntryRestore::DevicePage page = EntryRestore::devicePage(entry, shown, unit);
    QCOMPARE(page.interval, QStringLiteral("60"));
    // The record that the lowered count hid comes back from the file.
    QCOMPARE(page.limitRows, (QList<QStringList>{{"1", "8:00", "17:00", "18", "\"26\""},
                                                 {"2", "0:00", "8:00", "5", "40"}}));
    // A change that added a record: the count goes back, the record goes off the page.
    entry.changes = {KeyChange{"device1", "AlarmModes", QStringLiteral("0"), QStringLiteral("1")},
                     KeyChange{"TLimits0", "priority", std::nullopt, QStringLiteral("1")}};
    // With the count back at 0 no row remains, although the page shows one and the file still has
    // its section.
    QCOMPARE(EntryRestore::devicePage(entry, shown, unit).limitRows, QList<QStringList>());
}

void TestHistory::restoresTargetRows()
{
    AlarmTargetsReading shown;
    // The columns are number, name, mail address and phone number; the section Target2 belongs to
    // the row numbered 2.
    shown.records = {{"1", "Desk", "desk@example.com", "+1"}, {"2", "Former", "former@example.com", "+2"}};
    HistoryEntry entry;
    entry.kind = HistoryEntry::Kind::AlarmTargetsSave;
    entry.changes = {KeyChange{"Target2", "TargetName", QStringLiteral("Manager"), QStringLiteral("Former")},
                     KeyChange{"Target2", "GSM", QStringLiteral("+358 1"), QStringLiteral("+2")}};
    // Only the name and the phone number are in the entry, so the second row keeps the mail
    // address shown now, and the first row stays as it is.
    QCOMPARE(EntryRestore::targetRows(entry, shown),
             (QList<QStringList>{{"1", "Desk", "desk@example.com", "+1"}, {"2", "Manager", "former@example.com", "+358 1"}}));
}

// The tests need no window, so this main sets up a QCoreApplication and runs without a display.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
