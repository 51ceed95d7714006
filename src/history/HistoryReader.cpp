// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryReader.h"

#include "history/EntryLineParser.h"
#include "history/HistoryFolderView.h"
#include "history/HistoryLines.h"
#include "history/LineDigest.h"
#include "history/HistoryMerge.h"

#include <QThreadPool>

#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Lines are parsed in batches on the thread pool while the file is read on,
// a few batches ahead of the merge: a bounded amount of memory per file.
constexpr qsizetype kBatchBytes = qsizetype(128) << 10;
constexpr qsizetype kBatchLines = 256;
constexpr qsizetype kBatchesAhead = 4;

struct Parsed {
    std::optional<HistoryEntry> entry;
    QString digest;
    QByteArray line;
    bool outOfMemory = false;
};

struct Batch {
    QByteArray bytes;
    std::vector<std::pair<qsizetype, qsizetype>> lines; // start, length in bytes
    qint64 endOffset = 0;                              // the file offset past its last line
};

Parsed parseLine(QByteArrayView line, HistoryReader::Detail detail, bool digests)
{
    thread_local EntryLineParser fastParser;
    thread_local LineDigest digest;
    Parsed parsed;
    try {
        parsed.line = line.toByteArray();
        switch (detail) {
        case HistoryReader::Detail::Whole:
            // Only what is JSON to the letter is an entry, whichever reading
            // looks at it: Qt's would take a control character raw in a string.
            if (fastParser.parse(line, EntryLineParser::Fields::Merging))
                parsed.entry = HistoryEntry::fromJsonLine(line);
            break;
        case HistoryReader::Detail::Heading:
            parsed.entry = fastParser.parse(line, EntryLineParser::Fields::Heading);
            break;
        case HistoryReader::Detail::Merging:
            parsed.entry = fastParser.parse(line, EntryLineParser::Fields::Merging);
            break;
        case HistoryReader::Detail::Shown:
            parsed.entry = fastParser.parse(line, EntryLineParser::Fields::WithState);
            break;
        case HistoryReader::Detail::Changes:
            parsed.entry = fastParser.parse(line, EntryLineParser::Fields::WithChanges);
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
    return parsed;
}

std::vector<Parsed> parse(const Batch &batch, HistoryReader::Detail detail, bool digests)
{
    std::vector<Parsed> parsed;
    parsed.reserve(batch.lines.size());
    for (const auto &[start, length] : batch.lines)
        parsed.push_back(parseLine(QByteArrayView(batch.bytes).sliced(start, length), detail, digests));
    return parsed;
}

} // namespace

// One file's new lines as entries in its order, parsed ahead on the pool.
class HistoryReader::FileCursor {
public:
    FileCursor(HistoryReader &reader, const HistoryFolderView &folder, const QString &name, FileState &state,
               const Notice &notice)
        : reader(reader), name(name), state(state), notice(notice)
    {
        std::variant<HistoryFile, QString> opened = folder.open(name);
        if (QString *refusal = std::get_if<QString>(&opened)) {
            if (state.refusal != *refusal)
                reader.report(Problem{name, 0, *refusal}, notice);
            state.refusal = *refusal;
            return;
        }
        state.refusal.clear();
        file.emplace(std::move(std::get<HistoryFile>(opened)));
        if (!startsWhereLeft())
            file.reset();
        else
            lines.emplace(*file, state.offset, HistoryEntry::maxLineBytes);
    }

    // The file's next entry, or nothing where it has none left.
    ReadEntry *peek()
    {
        while (!head) {
            if (ready.empty() && !refill()) {
                checkLastSeal();
                if (tornAfterBatches) {
                    tornAfterBatches = false;
                    state.tornAtSize = file->size();
                    reportTorn();
                }
                return nullptr;
            }
            if (ready.empty())
                continue;
            Parsed parsed = std::move(ready.front());
            ready.pop_front();
            head = accept(std::move(parsed));
        }
        return &*head;
    }
    ReadEntry take()
    {
        ReadEntry taken = std::move(*head);
        head.reset();
        return taken;
    }

private:
    // Whether there is anything to read: the same file grown since, or
    // another file under the name, read from its start.
    bool startsWhereLeft()
    {
        if (state.opened && state.identity != file->identity()) {
            reader.report(Problem{name, 0, QStringLiteral("was replaced by another file since it was read; read "
                                                           "again from its start")},
                          notice);
            resetState();
        } else if (state.opened && file->size() < state.offset) {
            reader.report(Problem{name, state.lines, QStringLiteral("was cut after line %1").arg(state.lines)},
                          notice);
            resetState();
        }
        state.opened = true;
        state.identity = file->identity();
        if (state.stopped)
            return false;
        if (state.tornAtSize >= 0 && file->size() == state.tornAtSize) {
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

    // Parses the next batch, or takes in the next one parsed; false at the
    // file's end.
    bool refill()
    {
        while (lines && qsizetype(pending.size()) < kBatchesAhead)
            if (!readBatch())
                break;
        if (pending.empty())
            return false;
        std::vector<Parsed> parsed = pending.front().get();
        pending.pop_front();
        for (Parsed &each : parsed)
            ready.push_back(std::move(each));
        state.offset = batchEnds.front();
        batchEnds.pop_front();
        return true;
    }
    bool readBatch()
    {
        const Detail detail = reader.options.detail;
        const bool digests = reader.options.checkChains;
        if (detail != Detail::Whole && !digests)
            return readInline();
        auto batch = std::make_shared<Batch>();
        batch->bytes.reserve(kBatchBytes + kBatchBytes / 4);
        batch->lines.reserve(size_t(kBatchLines));
        QByteArrayView line;
        for (;;) {
            const HistoryLines::Next next = lines->next(line);
            if (next != HistoryLines::Next::Line) {
                finish(next);
                break;
            }
            batch->lines.emplace_back(batch->bytes.size(), line.size());
            batch->bytes.append(line.data(), line.size());
            ++linesQueued;
            if (batch->bytes.size() >= kBatchBytes || qsizetype(batch->lines.size()) >= kBatchLines)
                break;
        }
        if (batch->lines.empty())
            return false;
        batch->endOffset = lines ? lines->offset() : endOffset;
        // A batch holds whole lines only; the bytes of a torn or too long
        // line are never in one.
        auto promise = std::make_shared<std::promise<std::vector<Parsed>>>();
        pending.push_back(promise->get_future());
        batchEnds.push_back(batch->endOffset);
        QThreadPool::globalInstance()->start([batch, promise, detail, digests] {
            try {
                promise->set_value(parse(*batch, detail, digests));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return bool(lines);
    }
    // The heading alone, unhashed, is read here as fast as the pool could
    // hand it back, and without freeing on this thread what the pool's
    // threads allocated.
    bool readInline()
    {
        std::vector<Parsed> parsed;
        QByteArrayView line;
        while (qsizetype(parsed.size()) < kBatchLines) {
            const HistoryLines::Next next = lines->next(line);
            if (next != HistoryLines::Next::Line) {
                finish(next);
                break;
            }
            ++linesQueued;
            parsed.push_back(parseLine(line, reader.options.detail, false));
        }
        if (parsed.empty())
            return false;
        std::promise<std::vector<Parsed>> done;
        pending.push_back(done.get_future());
        done.set_value(std::move(parsed));
        batchEnds.push_back(lines ? lines->offset() : endOffset);
        return bool(lines);
    }
    // The reading ended: say why, where it is not the file's end.
    void finish(HistoryLines::Next how)
    {
        endOffset = lines->offset();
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
                                      .arg(HistoryEntry::maxLineBytes >> 20)},
                          notice);
            break;
        case HistoryLines::Next::Failed:
            reader.report(Problem{name, line, QStringLiteral("cannot be read from line %1 on: %2").arg(line).arg(
                                                  lines->error())},
                          notice);
            break;
        default:
            break;
        }
        lines.reset();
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

    std::optional<ReadEntry> accept(Parsed parsed)
    {
        --linesQueued;
        // Shared with the entry's own copy: no bytes are copied.
        beforeLast = std::exchange(last, parsed.line);
        const qint64 number = ++state.lines;
        const bool chains = reader.options.checkChains;
        if (!parsed.entry) {
            reader.report(Problem{name, number,
                                  parsed.outOfMemory
                                      ? QStringLiteral("line %1 cannot be read: there is not enough memory").arg(number)
                                      : QStringLiteral("line %1 is no history entry").arg(number)},
                          notice);
            state.lastDigest = parsed.digest;
            ++state.sequence;
            return std::nullopt;
        }
        HistoryEntry &entry = *parsed.entry;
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
        return ReadEntry{std::move(entry), name, std::move(parsed.line)};
    }
    HistoryReader &reader;
    QString name;
    FileState &state;
    const Notice &notice;
    std::optional<HistoryFile> file;
    std::optional<HistoryLines> lines;
    std::deque<std::future<std::vector<Parsed>>> pending;
    std::deque<qint64> batchEnds;
    std::deque<Parsed> ready;
    std::optional<ReadEntry> head;
    qint64 endOffset = 0;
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
    // A torn line found before may have been completed since.
    found.removeIf([](const Problem &problem) { return problem.torn; });
    const HistoryFolderView folder(folderPath);
    if (folder.problem()) {
        if (folderRefusal != *folder.problem())
            report(Problem{QString(), 0, *folder.problem()}, notice);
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
    std::vector<std::unique_ptr<FileCursor>> cursors;
    for (const QString &name : folder.historyNames()) {
        auto cursor = std::make_unique<FileCursor>(*this, folder, name, files[name], notice);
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
    std::vector<const HistoryEntry *> heads(cursors.size());
    for (;;) {
        for (size_t at = 0; at < cursors.size(); ++at) {
            ReadEntry *head = cursors[at] ? cursors[at]->peek() : nullptr;
            heads[at] = head ? &head->entry : nullptr;
            if (!head)
                cursors[at].reset(); // done: its memory goes
        }
        const qsizetype next = stopping ? -1 : merge.choose(heads);
        if (next < 0)
            break;
        ReadEntry read = cursors[size_t(next)]->take();
        merge.taken(read.entry);
        hand(std::move(read));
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
