// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "PowerCutStates.h"

#include <algorithm>

namespace {

using Kind = SaveSteps::Kind;
using Step = SaveSteps::Step;

// What became of a write that was not flushed.
enum class Fate { Lost, CutShort, Zeros, Whole };
constexpr Fate kFates[] = {Fate::Lost, Fate::CutShort, Fate::Zeros, Fate::Whole};
constexpr const char *kFateNames[] = {"lost", "cut short", "zeros", "whole"};
// Beyond this many unflushed writes, each is tried alone with the others whole.
constexpr qsizetype kCombinedWrites = 5;

struct Write {
    const Step *step;
    bool flushed;
};

QByteArray contentAfter(QByteArray bytes, const QList<Write> &writes, const QList<Fate> &fates)
{
    qsizetype unflushed = 0;
    for (const Write &write : writes) {
        const Fate fate = write.flushed ? Fate::Whole : fates[unflushed++];
        const QByteArray &data = write.step->bytes;
        const qsizetype kept = fate == Fate::Whole ? data.size() : fate == Fate::CutShort ? data.size() / 2 : 0;
        const qsizetype end = write.step->offset + (fate == Fate::CutShort ? kept : data.size());
        if (fate == Fate::Lost)
            continue;
        if (end > bytes.size())
            bytes.resize(end, '\0');
        std::copy(data.cbegin(), data.cbegin() + kept, bytes.begin() + write.step->offset);
    }
    return bytes;
}

// Every combination of fates for n unflushed writes, or each write's fates
// alone where there are too many to combine.
QList<QList<Fate>> fatesFor(qsizetype n)
{
    QList<QList<Fate>> all{{}};
    if (n <= kCombinedWrites) {
        for (qsizetype i = 0; i < n; ++i) {
            QList<QList<Fate>> longer;
            for (const QList<Fate> &start : all) {
                for (const Fate fate : kFates)
                    longer << (QList<Fate>(start) << fate);
            }
            all = longer;
        }
        return all;
    }
    all.clear();
    for (qsizetype i = 0; i < n; ++i) {
        for (const Fate fate : kFates) {
            QList<Fate> fates(n, Fate::Whole);
            fates[i] = fate;
            all << fates;
        }
    }
    return all;
}

QString describe(const QList<Fate> &fates)
{
    QStringList words;
    for (qsizetype i = 0; i < fates.size(); ++i)
        words << QStringLiteral("unflushed write %1 %2").arg(i + 1).arg(QLatin1StringView(kFateNames[int(fates[i])]));
    return words.join(QStringLiteral(", "));
}

} // namespace

QList<PowerCutStates::State> PowerCutStates::of(const SaveSteps &save, const QByteArray &file,
                                                const std::optional<QByteArray> &before)
{
    const QList<Step> &steps = save.steps();
    const QByteArray directory = SaveSteps::directoryOf(file);
    QList<State> states;
    for (qsizetype cut = 0; cut <= steps.size(); ++cut) {
        const QString when = cut == 0 ? QStringLiteral("before the first step")
                                      : QStringLiteral("after step %1 (%2)").arg(cut).arg(QString::fromLatin1(steps[cut - 1].call));
        const auto end = steps.cbegin() + cut;
        const auto durable = [&](auto from) {
            return std::any_of(from + 1, end, [&](const Step &step) {
                return step.kind == Kind::SyncDirectory && step.path == directory;
            });
        };
        // The file is replaced by a rename, or written by its own name: onto
        // the old content, or where there was none, once a step created it.
        const auto rename = std::find_if(steps.cbegin(), end, [&](const Step &step) {
            return step.kind == Kind::Rename && step.to == file;
        });
        const auto creation = std::find_if(steps.cbegin(), end, [&](const Step &step) {
            return step.kind == Kind::Create && step.path == file;
        });
        QList<QByteArray> names{file};
        QByteArray start;
        QString kept;
        if (rename != end) {
            if (!durable(rename))
                states << State{when + QStringLiteral(", the rename lost"), cut, before};
            // The renamed file's writes: under its temporary names before
            // the rename, under those and the file's name after it.
            names = save.namesOf(rename->path, rename - steps.cbegin());
            kept = QStringLiteral(", the rename kept");
        } else if (before) {
            start = *before;
        } else if (creation != end) {
            if (!durable(creation))
                states << State{when + QStringLiteral(", the creation lost"), cut, std::nullopt};
            kept = QStringLiteral(", the creation kept");
        } else {
            states << State{when, cut, before};
            continue;
        }
        QList<Write> writes;
        for (auto step = steps.cbegin(); step != end; ++step) {
            if (step == rename)
                names << file;
            if (step->kind == Kind::Write && names.contains(step->path))
                writes << Write{&*step, false};
            if (step->kind == Kind::Sync && names.contains(step->path)) {
                for (Write &write : writes)
                    write.flushed = true;
            }
        }
        const qsizetype unflushed = std::count_if(writes.cbegin(), writes.cend(), [](const Write &w) { return !w.flushed; });
        for (const QList<Fate> &fates : fatesFor(unflushed))
            states << State{when + kept + (fates.isEmpty() ? QString() : QStringLiteral(", ") + describe(fates)), cut,
                            contentAfter(start, writes, fates)};
    }
    return states;
}
