// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryWriter.h"

#include "history/EntrySpelling.h"
#include "store/ConfigPath.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSysInfo>

namespace {

using Problem = HistoryFolder::Outcome::Problem;

// A file name part without separators or other characters that shares refuse.
QString namePart(QString text)
{
    // "ops pc/1" becomes "ops_pc_1". Different names can end up alike here; the other parts of the
    // file name still tell the consoles apart.
    for (QChar &c : text)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            c = u'_';
    return text.isEmpty() ? QStringLiteral("unknown") : text;
}

// Each call gives a new name, through the time in milliseconds and 64 random bits written as 16
// hex digits. The arg() calls can be chained because namePart() turns "%" into "_", so no name
// brings in a marker of its own.
QString consoleFileBase()
{
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(namePart(HistoryWriter::hostName()), namePart(HistoryWriter::loginName()))
        .arg(HistoryFolder::processId())
        .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz")))
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Why the folder cannot be written, in the words of the box that says so.
QString folderRefusal(const HistoryFolder::Outcome &outcome)
{
    switch (outcome.problem) {
    case Problem::Link:
        return QStringLiteral("it is a symbolic link, which the console does not follow");
    case Problem::NotFolder:
        return QStringLiteral("it is no folder");
    case Problem::Missing:
        return QStringLiteral("it is gone");
    default:
        return outcome.systemError;
    }
}

// What stood at the name of this console's file in place of it.
QString fileReplacement(const HistoryFolder::Outcome &outcome)
{
    switch (outcome.problem) {
    case Problem::Link:
        return QStringLiteral("a symbolic link stands at its name");
    case Problem::NotRegularFile:
        return QStringLiteral("something other than a file stands at its name");
    case Problem::OtherFile:
        return QStringLiteral("another file stands at its name");
    case Problem::OtherOwner:
        return QStringLiteral("it belongs to another user");
    case Problem::Missing:
        return QStringLiteral("it was removed");
    default:
        return outcome.systemError;
    }
}

// Separates a file that lost its name, after which append() tries again with a new file, from a
// plain failure, which ends the attempt and counts the entry as missing.
bool isReplacement(Problem problem)
{
    return problem == Problem::Link || problem == Problem::NotRegularFile || problem == Problem::OtherFile
        || problem == Problem::OtherOwner || problem == Problem::Missing;
}

} // namespace

// `directory` is declared before `pending` and so is built by the time `pending` is given it. The
// name drawn for `pending` is not the one of the history file, for which startNewFile() draws
// another.
HistoryWriter::HistoryWriter(QString folder)
    : directory(folder, QFileInfo(folder).absoluteDir().filePath(ConfigPath::kRootName)),
      pending(directory, consoleFileBase())
{
    startNewFile();
}

HistoryWriter::~HistoryWriter()
{
    // `missing` is back at 0 once writeNotes() has recorded the gap, so only an unrecorded one is
    // kept here. There is no current entry to end it, hence the time of the last one missed.
    if (missing > 0) {
        PendingGaps::Gap gap = gapSoFar(lastMissed);
        gap.closed = true;
        pending.keep(gap);
    }
}

QString HistoryWriter::loginName()
{
    return HistoryFolder::loginName();
}

QString HistoryWriter::hostName()
{
    return QSysInfo::machineHostName();
}

// Begins a new chain: the next entry gets sequence number 1 and an empty previous digest. The gap
// counters, `lastWritten` and `replacedNote` stay, since they have yet to be told in the new file.
void HistoryWriter::startNewFile()
{
    // Must come before the new name is drawn, while `fileName` is still that of the file being
    // left.
    if (fileMade)
        directory.release(fileName);
    fileName = consoleFileBase() + QStringLiteral(".jsonl");
    fileMade = false;
    sequence = 0;
    previousDigest.clear();
}

// Operator, host and version come from the entry about to be written, the time from the clock.
// writeEntry() adds the sequence number and digest, so a note is a link of the chain like any
// other entry.
HistoryEntry HistoryWriter::noteEntry(const HistoryEntry &like, const QString &text) const
{
    HistoryEntry note;
    note.kind = HistoryEntry::Kind::Gap;
    note.time = QDateTime::currentDateTime();
    note.operatorName = like.operatorName;
    note.host = like.host;
    note.programVersion = like.programVersion;
    note.gap = text;
    return note;
}

std::optional<QString> HistoryWriter::openFolder()
{
    bool replaced = false;
    const HistoryFolder::Outcome outcome = directory.open(nullptr, &replaced);
    // Handled before the outcome is looked at, so that the old file is given up even where the
    // folder now at that name cannot be opened.
    if (replaced) {
        // The entries so far are in the folder that had the name; the readers
        // read the one that has it now.
        if (fileMade)
            replacedNote = QStringLiteral("The history folder %1 was replaced by another program after this "
                                          "console's last entry: its entries up to then are in its file %2 in the "
                                          "folder that had that name")
                               .arg(shown(directory.path()), fileName);
        // Cleared first so that startNewFile() does not release a name that belonged to the
        // earlier folder. The note above needs the old `fileName` and so is put together before
        // this.
        fileMade = false;
        startNewFile();
    }
    if (!outcome.ok())
        return folderRefusal(outcome);
    return std::nullopt;
}

std::optional<QString> HistoryWriter::append(HistoryEntry entry)
{
    EntrySpelling::apply(entry);
    // Another program may replace this console's file again and again: each
    // time the entry goes to a new file, a few times, then it is missing.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (const std::optional<QString> refused = openFolder()) {
            noteMissing(entry, *refused);
            return refused;
        }
        // The notes go first, and the entry follows only if all of them were written. A note that
        // fails therefore makes the entry itself count as missing.
        Attempt attempted = writeNotes(entry);
        if (attempted.result == Written::Yes)
            attempted = writeEntry(entry);
        // The next round begins with the note on the replaced file, which writeEntry() or
        // openFolder() left in `replacedNote`.
        if (attempted.result == Written::Replaced)
            continue;
        if (attempted.result == Written::Failed) {
            noteMissing(entry, attempted.reason);
            return attempted.reason;
        }
        return std::nullopt;
    }
    // Reached only when all three attempts ended in Replaced; every other result has returned from
    // within the loop.
    const QString reason =
        QStringLiteral("another program replaces the history files of this console as fast as it makes them");
    noteMissing(entry, reason);
    return reason;
}

HistoryWriter::Attempt HistoryWriter::writeNotes(const HistoryEntry &like)
{
    // Each is done with once it is written, whatever comes after it.
    if (!replacedNote.isEmpty()) {
        const Attempt attempted = writeEntry(noteEntry(like, replacedNote));
        if (attempted.result != Written::Yes)
            return attempted;
        replacedNote.clear();
    }
    if (missing > 0) {
        const QString gap = QStringLiteral("%1 entries missing between %2 and %3: %4")
                                .arg(missing)
                                .arg(withOffset(lastWritten.isValid() ? lastWritten : firstMissing).toString(Qt::ISODate),
                                     withOffset(QDateTime::currentDateTime()).toString(Qt::ISODate), missingReason);
        const Attempt attempted = writeEntry(noteEntry(like, gap));
        if (attempted.result != Written::Yes)
            return attempted;
        // Reset only after the note is written: on a failure the count stands and goes on growing
        // with the next missed entry.
        missing = 0;
        pending.recorded();
    }
    // Looked for once the folder is open, and until they are recorded.
    if (!leftBehind)
        leftBehind = pending.leftBehind();
    // Taken from the front one by one, each forgotten only once written, so a failure leaves the
    // rest for the next append(). An empty list stays set, and the search is not repeated.
    while (!leftBehind->isEmpty()) {
        const Attempt attempted = writeEntry(noteEntry(like, leftBehind->first().text()));
        if (attempted.result != Written::Yes)
            return attempted;
        pending.forget(leftBehind->takeFirst());
    }
    return {};
}

// Works on its own copy of the entry. The writer's sequence number and digest move on only at the
// end, after a successful append, so a failed entry uses up no number.
HistoryWriter::Attempt HistoryWriter::writeEntry(HistoryEntry entry)
{
    entry.sequence = sequence + 1;
    entry.previousDigest = previousDigest;
    entry.seal.clear(); // made anew below, for this line
    QByteArray line = entry.jsonLine();
    // Checked before the file is made, with the seal's bytes counted in, so an entry that is too
    // long leaves no empty file behind.
    if (line.size() + HistoryEntry::sealBytes > HistoryEntry::maxLineBytes)
        return {Written::Failed,
                QStringLiteral("its entry would be a line of %1 bytes, and the history takes lines of up to %2")
                    .arg(QLocale::c().toString(line.size() + HistoryEntry::sealBytes),
                         QLocale::c().toString(HistoryEntry::maxLineBytes))};
    line = HistoryEntry::sealed(line);
    const bool newFile = !fileMade;
    // The file is made with its first entry, not with its name: a console that records nothing
    // leaves none.
    if (newFile) {
        const HistoryFolder::Outcome created = directory.createFile(fileName);
        if (!created.ok())
            return {Written::Failed, created.systemError};
        fileMade = true;
    }
    const HistoryFolder::Outcome outcome = directory.append(fileName, line + '\n');
    if (isReplacement(outcome.problem)) {
        replacedNote = QStringLiteral("This console's history file %1 was replaced by another program after its "
                                      "last entry (%2): nothing more is written there, and its entries in it may "
                                      "be lost")
                           .arg(fileName, fileReplacement(outcome));
        startNewFile();
        return {Written::Replaced, QString()};
    }
    // With some bytes written, a further append would run on from the torn line, so a new file is
    // begun. With none written, the same file and chain go on.
    if (!outcome.ok()) {
        // Whatever reached the file stays its torn last line.
        if (outcome.written > 0)
            startNewFile();
        return {Written::Failed, outcome.systemError};
    }
    if (newFile)
        directory.flush();
    ++sequence;
    // Taken of the sealed line without its line end, the form in which the reader sees it when it
    // checks the next entry.
    previousDigest = HistoryEntry::lineDigest(line);
    lastWritten = entry.time;
    return {};
}

void HistoryWriter::noteMissing(const HistoryEntry &entry, const QString &reason)
{
    // Entries missed at 10:00, 10:05 and 10:10 give a count of 3, `firstMissing` 10:00 and
    // `lastMissed` 10:10; the reason is that of the latest. The gap is kept anew after each miss,
    // so that it is up to date if the console ends abruptly.
    if (missing++ == 0)
        firstMissing = entry.time;
    lastMissed = entry.time;
    missingReason = reason;
    pending.keep(gapSoFar(entry.time));
}

PendingGaps::Gap HistoryWriter::gapSoFar(const QDateTime &lastMissedTime) const
{
    PendingGaps::Gap gap;
    gap.host = hostName();
    gap.operatorName = loginName();
    gap.processId = HistoryFolder::processId();
    gap.missing = missing;
    // The gap runs from the last entry written, or from the first one missed where this console
    // has written none yet.
    gap.from = lastWritten.isValid() ? lastWritten : firstMissing;
    gap.to = lastMissedTime;
    gap.reason = missingReason;
    return gap;
}
