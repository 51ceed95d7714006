// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryReader.h"

#include <QDir>
#include <QFile>

#include <utility>


HistoryReader::HistoryReader(QString folder, bool keepEntries) : folderPath(std::move(folder)), keeping(keepEntries)
{
}

QList<HistoryReader::ReadEntry> HistoryReader::follow()
{
    // A torn line found before may have been completed since.
    found.removeIf([](const Problem &problem) { return problem.torn; });
    QList<ReadEntry> fresh;
    const QStringList names =
        QDir(folderPath).entryList({QStringLiteral("*.jsonl")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names)
        readFile(name, fresh);
    mergeByTime(fresh);
    if (!keeping)
        return fresh;
    const bool inOrder = all.isEmpty() || fresh.isEmpty()
        || all.last().entry.time <= fresh.first().entry.time;
    all += fresh;
    if (!inOrder)
        mergeByTime(all);
    return fresh;
}

void HistoryReader::readFile(const QString &name, QList<ReadEntry> &out)
{
    FileState &state = files[name];
    QFile file(folderPath + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) {
        found << Problem{name, 0, QStringLiteral("cannot be read: %1").arg(file.errorString())};
        return;
    }
    if (file.size() < state.offset) {
        found << Problem{name, state.lines, QStringLiteral("was cut after line %1").arg(state.lines)};
        state = FileState();
    }
    file.seek(state.offset);
    const QByteArray bytes = file.readAll();
    QByteArrayView last, beforeLast; // the last whole lines read now
    qsizetype begin = 0;
    while (begin < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', begin);
        if (end < 0) {
            found << Problem{name, state.lines + 1, QStringLiteral("line %1 is torn (a write cut short)").arg(state.lines + 1),
                             true};
            break;
        }
        const QByteArrayView line = QByteArrayView(bytes).sliced(begin, end - begin);
        beforeLast = std::exchange(last, line);
        begin = end + 1;
        state.offset += line.size() + 1;
        const qint64 number = ++state.lines;
        const QString digest = HistoryEntry::lineDigest(line);
        std::optional<HistoryEntry> entry = HistoryEntry::fromJsonLine(line);
        if (!entry) {
            found << Problem{name, number, QStringLiteral("line %1 is no history entry").arg(number)};
            state.lastDigest = digest;
            ++state.sequence;
            continue;
        }
        if (entry->sequence != state.sequence + 1)
            found << Problem{name, number,
                             QStringLiteral("line %1 has sequence number %2 where %3 was due: entries are missing "
                                            "or out of order")
                                 .arg(number)
                                 .arg(entry->sequence)
                                 .arg(state.sequence + 1)};
        else if (entry->previousDigest != state.lastDigest)
            found << Problem{name, number,
                             QStringLiteral("line %1 does not follow the line before it: an entry before it was "
                                            "altered, removed or reordered")
                                 .arg(number)};
        state.sequence = entry->sequence;
        state.lastDigest = digest;
        out << ReadEntry{std::move(*entry), name};
    }
    // No later line hashes the last one: its own seal shows an edit, and
    // its seal taken out shows where the line before it had one.
    if (!last.isEmpty()) {
        state.sealing = state.sealing || (!beforeLast.isEmpty() && HistoryEntry::hasSeal(beforeLast));
        const std::optional<bool> seal = HistoryEntry::sealHolds(last);
        if (seal == false || (!seal && state.sealing))
            found << Problem{name, state.lines,
                             QStringLiteral("line %1, the last of its file, was altered after it was written: its "
                                            "seal does not hold")
                                 .arg(state.lines)};
        state.sealing = state.sealing || seal.has_value();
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

void HistoryReader::mergeByTime(QList<ReadEntry> &entries)
{
    // Each file's entries stay in their order (clocks may step back); the
    // files are merged by the time of the entry each has next.
    QHash<QString, QList<ReadEntry>> byFile;
    QStringList names;
    for (ReadEntry &read : entries) {
        auto found = byFile.find(read.file);
        if (found == byFile.end()) {
            names << read.file;
            found = byFile.insert(read.file, {});
        }
        found->append(std::move(read));
    }
    names.sort();
    QList<QList<ReadEntry> *> queues;
    for (const QString &name : names)
        queues << &byFile[name];
    QList<qsizetype> next(queues.size(), 0);
    entries.clear();
    for (;;) {
        qsizetype best = -1;
        for (qsizetype q = 0; q < queues.size(); ++q) {
            if (next[q] >= queues[q]->size())
                continue;
            if (best < 0 || (*queues[q])[next[q]].entry.time < (*queues[best])[next[best]].entry.time)
                best = q;
        }
        if (best < 0)
            break;
        entries << std::move((*queues[best])[next[best]++]);
    }
}
