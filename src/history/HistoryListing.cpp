// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryListing.h"

#include "history/EntryLineParser.h"
#include "history/HistoryFolderView.h"
#include "history/HistoryLines.h"
#include "history/HistoryLinesBackward.h"
#include "history/HistoryMerge.h"

#include <QHash>
#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <optional>

namespace {

// As the reader does: lines parsed in batches on the pool, a few ahead, and
// what all files read ahead together bounded, each file taking its share.
constexpr qsizetype kBatchLines = 256;
constexpr qsizetype kBatchBytes = qsizetype(256) << 10;
constexpr qsizetype kBatchesAhead = 4;
constexpr qsizetype kBytesAhead = qsizetype(8) << 20;
// The first rows go out at once, the rest in larger steps.
constexpr size_t kFirstRows = 200;
constexpr size_t kLaterRows = 4096;

struct Parsed {
    HistoryMerge::Heading order; // what the merge looks at
    HistoryListing::Row row;
};

struct Batch {
    QByteArray bytes;
    std::vector<std::pair<qsizetype, qint64>> lines; // start in bytes, offset in the file
    std::vector<qsizetype> lengths;
};

// Equal texts made one, so that each is held once per thread that parses,
// up to a bound on the texts kept.
class SharedTexts {
public:
    QString shared(const QString &text)
    {
        const auto found = known.constFind(text);
        if (found != known.cend())
            return *found;
        if (known.size() < kMostTexts)
            known.insert(text, text);
        return text;
    }

private:
    static constexpr qsizetype kMostTexts = 100000;
    QHash<QString, QString> known;
};

std::vector<Parsed> parse(const Batch &batch, int historyFile)
{
    thread_local EntryLineParser fastParser;
    std::vector<Parsed> parsed;
    parsed.reserve(batch.lines.size());
    for (size_t n = 0; n < batch.lines.size(); ++n) {
        const QByteArrayView line = QByteArrayView(batch.bytes).sliced(batch.lines[n].first, batch.lengths[n]);
        std::optional<HistoryEntry> entry;
        try {
            entry = fastParser.parse(line, EntryLineParser::Fields::WithChanges);
        } catch (const std::bad_alloc &) {
            // Too large to decode here: no row, as for a line that is no entry.
        }
        if (!entry)
            continue;
        Parsed each;
        each.row = HistoryListing::rowOf(*entry);
        // The texts that rows repeat are kept once: a long history lists few
        // operators, units and devices. Each thread that parses shares its
        // own, beside the merge, and its own counts of their users.
        thread_local SharedTexts texts;
        for (QString *text : {&each.row.operatorName, &each.row.subject, &each.row.unit, &each.row.device,
                              &each.row.file})
            *text = texts.shared(*text);

        each.row.historyFile = historyFile;
        each.row.offset = batch.lines[n].second;
        each.row.length = line.size();
        thread_local HistoryMerge::FoldedNames fileNames;
        each.order = HistoryMerge::headingOf(*entry, fileNames);
        parsed.push_back(std::move(each));
    }
    return parsed;
}

// One file's entries from its last on. The file is open only while lines
// are read from it: once they are queued it is closed, and where more are
// wanted it is opened again by its name and read on only where it is still
// the file it was (device and inode); a file replaced meanwhile is read no
// further, its rows read so far kept.
class BackwardCursor {
public:
    BackwardCursor(const HistoryFolderView &folder, QString name, const HistoryFile &file, int index,
                   qsizetype aheadBytes)
        : folder(folder), name(std::move(name)), identity(file.identity()), index(index), aheadBytes(aheadBytes)
    {
        readAhead(file);
    }

    Parsed *peek()
    {
        while (ready.empty()) {
            if (more && (pending.empty() || queuedBytes < aheadBytes / 2))
                readAgain();
            if (!pending.empty()) {
                Queued next = std::move(pending.front());
                pending.pop_front();
                for (Parsed &each : next.parsed.get())
                    ready.push_back(std::move(each));
                queuedBytes -= next.bytes;
            } else if (!older.empty()) {
                ready = std::exchange(older, {});
            } else {
                return nullptr;
            }
        }
        return &ready.front();
    }
    Parsed take()
    {
        Parsed taken = std::move(ready.front());
        ready.pop_front();
        return taken;
    }

private:
    void readAgain()
    {
        const std::variant<HistoryFile, QString> opened = folder.open(name);
        const HistoryFile *file = std::get_if<HistoryFile>(&opened);
        if (!file || file->identity() != identity) {
            more = false;
            return;
        }
        readAhead(*file);
    }
    // Reads batches before the oldest line read, until this file's share is
    // queued or the file's start is reached.
    void readAhead(const HistoryFile &file)
    {
        HistoryLinesBackward lines(file, HistoryEntry::maxLineBytes, oldestRead);
        while (more && queuedBytes < aheadBytes)
            readBatch(lines, file);
    }
    void readBatch(HistoryLinesBackward &lines, const HistoryFile &file)
    {
        const qsizetype bound = std::min(kBatchBytes, aheadBytes);
        auto batch = std::make_shared<Batch>();
        QByteArrayView line;
        qint64 offset = 0;
        while (qsizetype(batch->lines.size()) < kBatchLines && batch->bytes.size() < bound) {
            const HistoryLinesBackward::Previous previous = lines.previous(line, offset);
            if (previous != HistoryLinesBackward::Previous::Line) {
                more = false; // the start, or no further
                if (previous == HistoryLinesBackward::Previous::TooLong)
                    readOlderForwards(file);
                break;
            }
            oldestRead = offset;
            batch->lines.emplace_back(batch->bytes.size(), offset);
            batch->lengths.push_back(line.size());
            batch->bytes.append(line.data(), line.size());
        }
        if (batch->lines.empty())
            return;
        const qsizetype bytes = batch->bytes.size();
        queuedBytes += bytes;
        pending.push_back(Queued{parsedLater(std::move(batch)), bytes});
    }
    std::future<std::vector<Parsed>> parsedLater(std::shared_ptr<Batch> batch) const
    {
        auto promise = std::make_shared<std::promise<std::vector<Parsed>>>();
        std::future<std::vector<Parsed>> parsed = promise->get_future();
        QThreadPool::globalInstance()->start([batch = std::move(batch), promise, at = index] {
            try {
                promise->set_value(parse(*batch, at));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return parsed;
    }
    // A line too long to be an entry stops the reading backwards; the lines
    // before it are read forwards, as the command line reads them, up to
    // the first line too long, so that none of them is left out.
    void readOlderForwards(const HistoryFile &file)
    {
        const qint64 end = oldestRead < 0 ? std::numeric_limits<qint64>::max() : oldestRead;
        HistoryLines forward(file, 0, HistoryEntry::maxLineBytes);
        std::vector<std::future<std::vector<Parsed>>> parts;
        auto batch = std::make_shared<Batch>();
        QByteArrayView line;
        for (qint64 start = 0; start < end && forward.next(line) == HistoryLines::Next::Line;
             start = forward.offset()) {
            batch->lines.emplace_back(batch->bytes.size(), start);
            batch->lengths.push_back(line.size());
            batch->bytes.append(line.data(), line.size());
            if (qsizetype(batch->lines.size()) >= kBatchLines)
                parts.push_back(parsedLater(std::exchange(batch, std::make_shared<Batch>())));
        }
        if (!batch->lines.empty())
            parts.push_back(parsedLater(std::move(batch)));
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
            std::vector<Parsed> parsed = part->get();
            for (auto each = parsed.rbegin(); each != parsed.rend(); ++each)
                older.push_back(std::move(*each));
        }
    }

    const HistoryFolderView &folder;
    QString name;
    HistoryFile::Identity identity;
    int index;
    qsizetype aheadBytes; // this file's share of what the listing reads ahead
    bool more = true;     // lines may come before those queued
    qint64 oldestRead = -1; // where the oldest line read backwards starts; -1 before the first
    // A batch of lines waiting for the merge, parsed or being parsed.
    struct Queued {
        std::future<std::vector<Parsed>> parsed;
        qsizetype bytes = 0; // its lines' bytes
    };
    std::deque<Queued> pending;
    qsizetype queuedBytes = 0; // the lines' bytes in pending
    std::deque<Parsed> ready;
    std::deque<Parsed> older; // newest first, before the line too long
};

} // namespace

HistoryListing::HistoryListing(QString folder) : folderPath(std::move(folder)) {}

HistoryListing::~HistoryListing()
{
    stopping = true;
    if (reading.joinable())
        reading.join();
}

void HistoryListing::start(Deliver deliver)
{
    reading = std::thread([this, deliver = std::move(deliver)] {
        try {
            read(deliver);
        } catch (const std::exception &) {
            deliver({}, true); // what was delivered stands
        }
    });
}

void HistoryListing::read(const Deliver &deliver)
{
    const HistoryFolderView folder(folderPath);
    const QStringList found = folder.historyNames();
    const qsizetype aheadBytes =
        std::clamp<qsizetype>(kBytesAhead / std::max<qsizetype>(found.size(), 1), 1, kBatchesAhead * kBatchBytes);
    std::vector<std::unique_ptr<BackwardCursor>> cursors;
    for (const QString &name : found) {
        if (stopping)
            break;
        const std::variant<HistoryFile, QString> opened = folder.open(name);
        if (const HistoryFile *file = std::get_if<HistoryFile>(&opened)) {
            identities.push_back(file->identity());
            cursors.push_back(std::make_unique<BackwardCursor>(folder, name, *file, int(names.size()), aheadBytes));
            names << name;
        }
    }
    HistoryMerge merge(HistoryMerge::Direction::NewestFirst);
    std::vector<const HistoryMerge::Heading *> heads(cursors.size());
    Rows rows;
    size_t delivered = 0;
    while (!stopping) {
        for (size_t at = 0; at < cursors.size(); ++at) {
            Parsed *head = cursors[at] ? cursors[at]->peek() : nullptr;
            heads[at] = head ? &head->order : nullptr;
            if (!head)
                cursors[at].reset();
        }
        const qsizetype next = merge.choose(heads);
        if (next < 0)
            break;
        Parsed taken = cursors[size_t(next)]->take();
        merge.taken(taken.order);
        rows.push_back(std::move(taken.row));
        if (rows.size() >= (delivered == 0 ? kFirstRows : kLaterRows)) {
            delivered += rows.size();
            deliver(std::exchange(rows, {}), false);
        }
    }
    deliver(std::move(rows), true);
}

std::optional<HistoryEntry> HistoryListing::entry(const Row &row) const
{
    if (row.historyFile < 0 || row.historyFile >= names.size() || row.length > HistoryEntry::maxLineBytes)
        return std::nullopt;
    const HistoryFolderView folder(folderPath);
    std::variant<HistoryFile, QString> opened = folder.open(names[row.historyFile]);
    const HistoryFile *file = std::get_if<HistoryFile>(&opened);
    if (!file || file->identity() != identities[size_t(row.historyFile)] || file->size() < row.offset + row.length)
        return std::nullopt;
    QByteArray line(qsizetype(row.length), Qt::Uninitialized);
    qint64 got = 0;
    while (got < row.length) {
        const qint64 read = file->readAt(row.offset + got, line.data() + got, row.length - got, nullptr);
        if (read <= 0)
            return std::nullopt;
        got += read;
    }
    return HistoryEntry::fromJsonLine(line);
}

HistoryListing::Row HistoryListing::rowOf(const HistoryEntry &entry)
{
    Row row;
    row.time = entry.time;
    row.operatorName = entry.operatorName + u'@' + entry.host;
    row.subject = entry.subject();
    row.summary = entry.summary();
    row.unit = entry.unit;
    row.device = entry.isDeviceEntry() ? entry.deviceName : row.subject;
    row.file = entry.file;
    QStringList texts;
    for (const KeyChange &change : entry.changes)
        texts << change.key << change.oldText.value_or(QString()) << change.newText.value_or(QString());
    row.changesText = texts.join(u'\n');
    row.kind = entry.kind;
    row.hasChanges = !entry.changes.isEmpty();
    return row;
}
