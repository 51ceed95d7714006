// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryReader.h"

#include "history/EntryLineParser.h"
#include "history/HistoryFolderView.h"
#include "history/HistoryLines.h"
#include "history/LineDigest.h"
#include "history/HistoryMerge.h"

#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Lines are parsed in batches on the thread pool while the file is read on,
// a few batches ahead of the merge. What all files of a merge read ahead
// together is bounded, however many there are: each takes its share, and at
// least the line that waits for the merge.
constexpr qsizetype kBatchBytes = qsizetype(128) << 10;
constexpr qsizetype kBatchLines = 256;
constexpr qsizetype kBatchesAhead = 4;
constexpr qsizetype kBytesAhead = qsizetype(8) << 20;

// A line read, in the place where it waits for the merge.
struct Parsed {
    HistoryReader::ReadEntry read; // its entry, where isEntry
    bool isEntry = false;
    QString digest;
    bool outOfMemory = false;
    // What the merge orders it by: read from the line where only that is
    // wanted, otherwise made from the entry once it waits for the merge.
    std::optional<HistoryMerge::Heading> heading;
};

struct Batch {
    QByteArray bytes;
    std::vector<std::pair<qsizetype, qsizetype>> lines; // start, length in bytes
    qint64 endOffset = 0;                              // the file offset past its last line
};

// Into a Parsed of its own place: an entry has some twenty members to move.
void parseLine(QByteArrayView line, HistoryReader::Detail detail, bool digests, Parsed &parsed)
{
    thread_local EntryLineParser fastParser;
    thread_local LineDigest digest;
    try {
        parsed.read.line = line.toByteArray();
        HistoryEntry &entry = parsed.read.entry;
        switch (detail) {
        case HistoryReader::Detail::Whole:
            parsed.isEntry = fastParser.parse(line, EntryLineParser::Fields::Whole, entry);
            break;
        case HistoryReader::Detail::CountChanges:
            parsed.isEntry = fastParser.parse(line, EntryLineParser::Fields::CountChanges, entry);
            break;
        case HistoryReader::Detail::Heading:
            parsed.isEntry = fastParser.parse(line, EntryLineParser::Fields::Heading, entry);
            break;
        case HistoryReader::Detail::Ordering:
            parsed.isEntry = fastParser.parseOrdering(line, entry, parsed.heading.emplace());
            break;
        case HistoryReader::Detail::Merging:
            parsed.isEntry = fastParser.parse(line, EntryLineParser::Fields::Merging, entry);
            break;
        case HistoryReader::Detail::Shown:
            parsed.isEntry = fastParser.parse(line, EntryLineParser::Fields::WithState, entry);
            break;
        case HistoryReader::Detail::Changes:
            parsed.isEntry = fastParser.parse(line, EntryLineParser::Fields::WithChanges, entry);
            break;
        }
        if (digests)
            parsed.digest = digest.of(line);
    } catch (const std::bad_alloc &) {
        // A line within the bound whose entry needs more memory than there
        // is: named, never the end of the reading.
        parsed = Parsed();
        parsed.outOfMemory = true;
    }
}

std::vector<Parsed> parse(const Batch &batch, HistoryReader::Detail detail, bool digests)
{
    std::vector<Parsed> parsed(batch.lines.size());
    for (size_t n = 0; n < batch.lines.size(); ++n) {
        const auto &[start, length] = batch.lines[n];
        parseLine(QByteArrayView(batch.bytes).sliced(start, length), detail, digests, parsed[n]);
    }
    return parsed;
}

} // namespace

// One file's new lines as entries in its order, parsed ahead on the pool.
// The file is open only while lines are read from it: once they are queued
// it is closed (most files are read whole by then), and where more are
// wanted it is opened again by its name in the folder held, and read only
// where it is still the file it was (device and inode).
class HistoryReader::FileCursor {
public:
    FileCursor(HistoryReader &reader, const HistoryFolderView &folder, const QString &name, FileState &state,
               const Notice &notice, qsizetype aheadBytes)
        : reader(reader), folder(folder), name(name), state(state), notice(notice), aheadBytes(aheadBytes)
    {
        std::variant<HistoryFile, QString> opened = folder.open(name);
        if (QString *refusal = std::get_if<QString>(&opened)) {
            if (state.refusal != *refusal)
                reader.report(Problem{name, 0, *refusal, false, true}, notice);
            state.refusal = *refusal;
            return;
        }
        state.refusal.clear();
        const HistoryFile &file = std::get<HistoryFile>(opened);
        if (!startsWhereLeft(file))
            return;
        more = true;
        queuedTo = state.offset;
        readAhead(file);
    }

    // The file's next entry, or nothing where it has none left.
    ReadEntry *peek()
    {
        Parsed *next = peekParsed();
        return next ? &next->read : nullptr;
    }
    // What the merge orders the next entry by.
    const HistoryMerge::Heading &heading(HistoryMerge &merge)
    {
        if (!head->heading)
            head->heading = merge.headingOf(head->read.entry);
        return *head->heading;
    }
    ReadEntry take()
    {
        ReadEntry taken = std::move(head->read);
        head = nullptr;
        return taken;
    }

private:
    Parsed *peekParsed()
    {
        while (!head) {
            if (readyAt == ready.size() && !refill()) {
                checkLastSeal();
                if (tornAfterBatches) {
                    tornAfterBatches = false;
                    state.tornAtSize = sizeWhenOpened;
                    reportTorn();
                }
                return nullptr;
            }
            if (readyAt == ready.size())
                continue;
            Parsed &next = ready[readyAt++];
            if (accept(next))
                head = &next;
        }
        return head;
    }
    // Whether there is anything to read: the same file grown since, or
    // another file under the name, read from its start.
    bool startsWhereLeft(const HistoryFile &file)
    {
        if (state.opened && state.identity != file.identity()) {
            reader.report(Problem{name, 0,
                                  QStringLiteral("was replaced by another file since it was read; read again from its "
                                                 "start"),
                                  false, false, true},
                          notice);
            resetState();
        } else if (state.opened && file.size() < state.offset) {
            reader.report(Problem{name, state.lines, QStringLiteral("was cut after line %1").arg(state.lines), false,
                                  false, true},
                          notice);
            resetState();
        }
        state.opened = true;
        state.identity = file.identity();
        if (state.stopped)
            return false;
        if (state.tornAtSize >= 0 && file.size() == state.tornAtSize) {
            // Not read again until it grows: the same torn line as before.
            reportTorn();
            return false;
        }
        state.tornAtSize = -1;
        return true;
    }
    void resetState()
    {
        const QString refusal = state.refusal;
        state = FileState();
        state.refusal = refusal;
    }
    void reportTorn()
    {
        reader.report(Problem{name, state.lines + 1,
                              QStringLiteral("line %1 is torn (a write cut short)").arg(state.lines + 1), true},
                      notice);
    }

    // Takes in the next batch parsed, reading more where few are left;
    // false at the file's end.
    bool refill()
    {
        if (more && (pending.empty() || queuedBytes < aheadBytes / 2))
            readAgain();
        if (pending.empty())
            return false;
        Queued next = std::move(pending.front());
        pending.pop_front();
        ready = next.parsed.get();
        readyAt = 0;
        queuedBytes -= next.bytes;
        state.offset = next.endOffset;
        return true;
    }
    // The file opened again by its name, for the lines after those queued.
    void readAgain()
    {
        const qint64 line = state.lines + linesQueued + 1;
        std::variant<HistoryFile, QString> opened = folder.open(name);
        if (const QString *refusal = std::get_if<QString>(&opened)) {
            more = false;
            reader.report(Problem{name, line,
                                  QStringLiteral("was not read from line %1 on: opened again, it %2").arg(line).arg(*refusal),
                                  false, true},
                          notice);
            return;
        }
        const HistoryFile &file = std::get<HistoryFile>(opened);
        if (file.identity() != state.identity) {
            more = false;
            reader.report(Problem{name, line,
                                  QStringLiteral("was replaced by another file while it was read: not read from line "
                                                 "%1 on")
                                      .arg(line),
                                  false, true},
                          notice);
            return;
        }
        readAhead(file);
    }
    // Reads batches from where the last one ended, until this file's share
    // is queued or the file ends.
    void readAhead(const HistoryFile &file)
    {
        sizeWhenOpened = file.size();
        HistoryLines lines(file, queuedTo, HistoryEntry::maxLineBytes);
        while (more && queuedBytes < aheadBytes)
            readBatch(lines);
        queuedTo = lines.offset();
    }
    void readBatch(HistoryLines &lines)
    {
        const Detail detail = reader.options.detail;
        const bool digests = reader.options.checkChains;
        if (detail != Detail::Whole && !digests) {
            readInline(lines);
            return;
        }
        const qsizetype bound = std::min(kBatchBytes, aheadBytes);
        auto batch = std::make_shared<Batch>();
        batch->bytes.reserve(bound + bound / 4);
        batch->lines.reserve(size_t(std::min<qsizetype>(kBatchLines, bound / 64 + 1)));
        QByteArrayView line;
        for (;;) {
            const HistoryLines::Next next = lines.next(line);
            if (next != HistoryLines::Next::Line) {
                finish(next, lines);
                break;
            }
            batch->lines.emplace_back(batch->bytes.size(), line.size());
            batch->bytes.append(line.data(), line.size());
            ++linesQueued;
            if (batch->bytes.size() >= bound || qsizetype(batch->lines.size()) >= kBatchLines)
                break;
        }
        if (batch->lines.empty())
            return;
        batch->endOffset = lines.offset();
        // A batch holds whole lines only; the bytes of a torn or too long
        // line are never in one.
        auto promise = std::make_shared<std::promise<std::vector<Parsed>>>();
        queue(promise->get_future(), batch->endOffset, batch->bytes.size());
        QThreadPool::globalInstance()->start([batch, promise, detail, digests] {
            try {
                promise->set_value(parse(*batch, detail, digests));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
    }
    // The heading alone, unhashed, is read here as fast as the pool could
    // hand it back, and without freeing on this thread what the pool's
    // threads allocated.
    void readInline(HistoryLines &lines)
    {
        const qsizetype bound = std::min(kBatchBytes, aheadBytes);
        std::vector<Parsed> parsed;
        parsed.reserve(size_t(std::min<qsizetype>(kBatchLines, bound / 64 + 1)));
        qsizetype bytes = 0;
        QByteArrayView line;
        while (qsizetype(parsed.size()) < kBatchLines && bytes < bound) {
            const HistoryLines::Next next = lines.next(line);
            if (next != HistoryLines::Next::Line) {
                finish(next, lines);
                break;
            }
            ++linesQueued;
            bytes += line.size();
            parseLine(line, reader.options.detail, false, parsed.emplace_back());
        }
        if (parsed.empty())
            return;
        std::promise<std::vector<Parsed>> done;
        done.set_value(std::move(parsed));
        queue(done.get_future(), lines.offset(), bytes);
    }
    void queue(std::future<std::vector<Parsed>> batch, qint64 endOffset, qsizetype bytes)
    {
        pending.push_back(Queued{std::move(batch), endOffset, bytes});
        queuedBytes += bytes;
    }
    // The reading ended: say why, where it is not the file's end.
    void finish(HistoryLines::Next how, const HistoryLines &lines)
    {
        more = false;
        const qint64 line = state.lines + linesQueued + 1;
        switch (how) {
        case HistoryLines::Next::Torn:
            tornAfterBatches = true;
            break;
        case HistoryLines::Next::TooLong:
            state.stopped = true;
            reader.report(Problem{name, line,
                                  QStringLiteral("line %1 is longer than %2 MiB, longer than any entry: the file "
                                                 "is read no further")
                                      .arg(line)
                                      .arg(HistoryEntry::maxLineBytes >> 20),
                                  false, true},
                          notice);
            break;
        case HistoryLines::Next::Failed:
            reader.report(Problem{name, line,
                                  QStringLiteral("cannot be read from line %1 on: %2").arg(line).arg(lines.error()),
                                  false, true},
                          notice);
            break;
        default:
            break;
        }
    }
    // No later line hashes a file's last one: its own seal shows an edit,
    // and its seal taken out shows where the line before it had one.
    void checkLastSeal()
    {
        if (!reader.options.checkChains || last.isEmpty())
            return;
        state.sealing = state.sealing || (!beforeLast.isEmpty() && HistoryEntry::hasSeal(beforeLast));
        const std::optional<bool> seal = HistoryEntry::sealHolds(last);
        if (seal == false || (!seal && state.sealing))
            reader.report(Problem{name, state.lines,
                                  QStringLiteral("line %1, the last of its file, was altered after it was written: "
                                                 "its seal does not hold")
                                      .arg(state.lines)},
                          notice);
        state.sealing = state.sealing || seal.has_value();
        last.clear();
        beforeLast.clear();
    }

    // Whether the line is an entry, to be the head.
    bool accept(Parsed &parsed)
    {
        --linesQueued;
        // Shared with the entry's own copy: no bytes are copied.
        beforeLast = std::exchange(last, parsed.read.line);
        const qint64 number = ++state.lines;
        const bool chains = reader.options.checkChains;
        if (!parsed.isEntry) {
            reader.report(Problem{name, number,
                                  parsed.outOfMemory
                                      ? QStringLiteral("line %1 cannot be read: there is not enough memory").arg(number)
                                      : QStringLiteral("line %1 is no history entry").arg(number),
                                  false, parsed.outOfMemory},
                          notice);
            state.lastDigest = parsed.digest;
            ++state.sequence;
            return false;
        }
        const HistoryEntry &entry = parsed.read.entry;
        if (chains && entry.sequence != state.sequence + 1)
            reader.report(Problem{name, number,
                                  QStringLiteral("line %1 has sequence number %2 where %3 was due: entries are "
                                                 "missing or out of order")
                                      .arg(number)
                                      .arg(entry.sequence)
                                      .arg(state.sequence + 1)},
                          notice);
        else if (chains && entry.previousDigest != state.lastDigest)
            reader.report(Problem{name, number,
                                  QStringLiteral("line %1 does not follow the line before it: an entry before it "
                                                 "was altered, removed or reordered")
                                      .arg(number)},
                          notice);
        state.sequence = entry.sequence;
        state.lastDigest = parsed.digest;
        parsed.read.file = name;
        return true;
    }
    HistoryReader &reader;
    const HistoryFolderView &folder;
    QString name;
    FileState &state;
    const Notice &notice;
    qsizetype aheadBytes;     // this file's share of what a merge reads ahead
    bool more = false;        // lines may follow those queued
    qint64 queuedTo = 0;      // the file offset past the last line queued
    qint64 sizeWhenOpened = 0;
    // A batch of lines waiting for the merge, parsed or being parsed.
    struct Queued {
        std::future<std::vector<Parsed>> parsed;
        qint64 endOffset = 0; // the file offset past its last line
        qsizetype bytes = 0;  // its lines' bytes
    };
    std::deque<Queued> pending;
    qsizetype queuedBytes = 0; // the lines' bytes in pending
    std::vector<Parsed> ready; // the batch taken in, from readyAt on
    size_t readyAt = 0;
    Parsed *head = nullptr; // in ready

    qint64 linesQueued = 0;
    QByteArray last, beforeLast; // the last whole lines read now
    bool tornAfterBatches = false;
};

HistoryReader::HistoryReader(QString folder, bool keepEntries)
    : HistoryReader(std::move(folder), Options{keepEntries, true, Detail::Whole})
{
}

HistoryReader::HistoryReader(QString folder, Options options) : folderPath(std::move(folder)), options(options) {}

HistoryReader::~HistoryReader() = default;

void HistoryReader::report(const Problem &problem, const Notice &notice)
{
    if (notice)
        notice(problem);
    if (found.size() < maxKeptProblems)
        found << problem;
}

QList<HistoryReader::ReadEntry> HistoryReader::follow()
{
    QList<ReadEntry> fresh;
    follow([&](ReadEntry &&read) { fresh << std::move(read); });
    return fresh;
}

void HistoryReader::follow(const Visit &visit, const Notice &notice)
{
    readFiles(true, visit, notice);
}

void HistoryReader::readEachFile(const Visit &visit, const Notice &notice)
{
    readFiles(false, visit, notice);
}

void HistoryReader::readFiles(bool merged, const Visit &visit, const Notice &notice)
{
    if (stopping)
        return;
    // A torn line found before may have been completed since.
    found.removeIf([](const Problem &problem) { return problem.torn; });
    const HistoryFolderView folder(folderPath);
    if (folder.problem()) {
        listed.clear();
        if (folderRefusal != *folder.problem())
            report(Problem{QString(), 0, *folder.problem(), false, true}, notice);
        folderRefusal = *folder.problem();
        return;
    }
    folderRefusal.clear();
    const auto hand = [&](ReadEntry &&read) {
        ++count;
        if (options.keepEntries)
            all << read;
        visit(std::move(read));
    };
    const QStringList names = folder.historyNames();
    listed = names;
    // A file read alone has the whole of what is read ahead; in a merge, its share.
    constexpr qsizetype kMostAhead = kBatchesAhead * kBatchBytes;
    const qsizetype aheadBytes =
        merged ? std::clamp<qsizetype>(kBytesAhead / std::max<qsizetype>(names.size(), 1), 1, kMostAhead) : kMostAhead;
    std::vector<std::unique_ptr<FileCursor>> cursors;
    for (const QString &name : names) {
        if (stopping)
            return;
        auto cursor = std::make_unique<FileCursor>(*this, folder, name, files[name], notice, aheadBytes);
        if (merged) {
            cursors.push_back(std::move(cursor));
            continue;
        }
        while (!stopping && cursor->peek())
            hand(cursor->take());
    }
    if (!merged)
        return;
    HistoryMerge merge;
    std::vector<const HistoryMerge::Heading *> heads(cursors.size());
    for (;;) {
        for (size_t at = 0; at < cursors.size(); ++at) {
            ReadEntry *head = cursors[at] ? cursors[at]->peek() : nullptr;
            heads[at] = head ? &cursors[at]->heading(merge) : nullptr;
            if (!head)
                cursors[at].reset(); // done: its memory goes
        }
        const qsizetype next = stopping ? -1 : merge.choose(heads);
        if (next < 0)
            break;
        merge.taken(*heads[size_t(next)]);
        hand(cursors[size_t(next)]->take());
    }
}

QList<HistoryReader::Problem> HistoryReader::breaks() const
{
    QList<Problem> result;
    for (const Problem &problem : found)
        if (!problem.torn)
            result << problem;
    return result;
}
