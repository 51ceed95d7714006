// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/FileChanges.h"

#include "history/LineDigest.h"
#include "store/EntryLine.h"
#include "store/LineCursor.h"
#include "store/ProfileFile.h"

#include <algorithm>
#include <future>
#include <iterator>
#include <map>
#include <vector>

namespace {

qsizetype headerOpen(const QByteArray &bytes, const LineCursor::Line &line)
{
    qsizetype first = line.begin;
    while (first < line.contentEnd && (bytes[first] == ' ' || bytes[first] == '\t'))
        ++first;
    return first;
}

// Where a section line's name ends (its last "]"); nothing for other lines.
std::optional<qsizetype> headerClose(const QByteArray &bytes, const LineCursor::Line &line)
{
    const qsizetype open = headerOpen(bytes, line);
    if (open >= line.contentEnd || bytes[open] != '[')
        return std::nullopt;
    qsizetype close = line.contentEnd - 1;
    while (close > open && bytes[close] != ']')
        --close;
    return close > open ? std::optional(close) : std::nullopt;
}

// The keys of one section as the reading rules see them, in file order.
struct SectionKeys {
    QString name;
    std::vector<std::pair<QString, QByteArray>> keys; // the key as written, its folded name
    std::map<QByteArray, QString> texts;             // folded name -> the value's text
};

// The sections of a range of a file's text, first of each name, in file
// order; keys above the first section belong to the section without a name.
struct FileKeys {
    std::vector<SectionKeys> sections;
    std::map<QByteArray, size_t> byName; // folded name -> index

    FileKeys(const QByteArray &bytes, qsizetype begin, qsizetype end, const TextEncoding &encoding)
    {
        const auto text = [&](qsizetype from, qsizetype to) {
            return encoding.decode(QByteArrayView(bytes).sliced(from, to - from));
        };
        SectionKeys *current = section(QString());
        LineCursor cursor(bytes, begin, end);
        while (!cursor.atEnd()) {
            const LineCursor::Line line = cursor.nextLine();
            if (const std::optional<qsizetype> close = headerClose(bytes, line)) {
                current = section(text(headerOpen(bytes, line) + 1, *close).trimmed());
                continue;
            }
            const std::optional<EntryLine> entry = EntryLine::of(bytes, line);
            if (!entry || !current)
                continue;
            const QString key = text(entry->keyBegin, entry->keyEnd);
            const QByteArray folded = ProfileFile::foldedName(key);
            if (current->texts.contains(folded))
                continue;
            // The value's whole text: from just after the "=" to the line end.
            qsizetype equals = entry->keyEnd;
            while (bytes[equals] != '=')
                ++equals;
            current->keys.emplace_back(key, folded);
            current->texts.emplace(folded, text(equals + 1, line.contentEnd));
        }
    }

    // The section of that name to add keys to; none where an earlier section
    // of the name is the one read.
    SectionKeys *section(const QString &name)
    {
        const QByteArray folded = ProfileFile::foldedName(name);
        if (byName.contains(folded))
            return nullptr;
        byName.emplace(folded, sections.size());
        sections.push_back(SectionKeys{name, {}, {}});
        return &sections.back();
    }

    const SectionKeys *find(const QString &name) const
    {
        const auto found = byName.find(ProfileFile::foldedName(name));
        return found == byName.end() ? nullptr : &sections[found->second];
    }
};

// The text as the reading rules parse it: a UTF-16 file in its UTF-8 form.
QByteArray parsedForm(const QByteArray &bytes)
{
    return TextEncoding::ofUtf16Mark(bytes) ? ProfileFile(bytes).bytes() : bytes;
}

// The part of two texts where they differ, widened to whole sections: the
// same count of bytes from the start (begin) and from the end (endTail) of
// each. The sections outside it are the same bytes in both.
struct ChangedSections {
    qsizetype begin = 0;
    qsizetype endTail = 0;
};

qsizetype lineStartBefore(const QByteArray &bytes, qsizetype at)
{
    while (at > 0 && bytes[at - 1] != '\n' && bytes[at - 1] != '\r')
        --at;
    return at;
}

ChangedSections changedSections(const QByteArray &a, const QByteArray &b, qsizetype contentBegin)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    const char *const first = a.constData();
    const char *const second = b.constData();
    const qsizetype prefix = std::mismatch(first, first + shorter, second).first - first;
    const auto backwards = std::mismatch(std::make_reverse_iterator(first + a.size()),
                                         std::make_reverse_iterator(first + prefix),
                                         std::make_reverse_iterator(second + b.size()),
                                         std::make_reverse_iterator(second + prefix));
    const qsizetype suffix = backwards.first - std::make_reverse_iterator(first + a.size());
    ChangedSections part;
    // Back to the section line at or before the first difference.
    qsizetype at = lineStartBefore(b, std::min(prefix, b.size()));
    for (;;) {
        LineCursor cursor(b, at, b.size());
        if (at <= contentBegin || headerClose(b, cursor.nextLine()))
            break;
        at = lineStartBefore(b, at - 1);
    }
    part.begin = std::max(at, contentBegin);
    // On to the first section line wholly after the last difference.
    qsizetype from = b.size() - suffix;
    while (from < b.size() && b[from] != '\n' && b[from] != '\r')
        ++from;
    LineCursor cursor(b, from, b.size());
    if (!cursor.atEnd())
        cursor.nextLine(); // the rest of that line end
    while (!cursor.atEnd()) {
        const LineCursor::Line line = cursor.nextLine();
        if (headerClose(b, line)) {
            part.endTail = b.size() - line.begin;
            break;
        }
    }
    return part;
}

// How the text of that range reads: ASCII reads alike in every encoding, so
// only a range with other bytes needs the whole file's.
TextEncoding encodingOf(const QByteArray &text, qsizetype begin, qsizetype end)
{
    const QByteArrayView range = QByteArrayView(text).sliced(begin, end - begin);
    const bool ascii = std::all_of(range.begin(), range.end(), [](char c) { return (c & 0x80) == 0; });
    return TextEncoding::detect(ascii ? range : QByteArrayView(text));
}

bool isEmptyNameless(const SectionKeys &section)
{
    return section.name.isEmpty() && section.keys.empty();
}

} // namespace

FileChanges::FileChanges(const std::optional<QByteArray> &beforeBytes, const QByteArray &afterBytes)
{
    // The two whole files are hashed at once, the older one on a second thread.
    std::future<QString> beforeDigest = std::async(std::launch::async | std::launch::deferred, [&] {
        return beforeBytes ? fileDigest(*beforeBytes) : QString();
    });
    after = fileDigest(afterBytes);
    // Only the sections where the two differ are parsed: a save changes a few
    // lines of a file of megabytes.
    const QByteArray oldText = parsedForm(beforeBytes.value_or(QByteArray()));
    const QByteArray newText = parsedForm(afterBytes);
    const qsizetype contentBegin = newText.startsWith("\xEF\xBB\xBF") && oldText.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const ChangedSections part = beforeBytes ? changedSections(oldText, newText, contentBegin) : ChangedSections();
    const qsizetype oldBegin = std::min(part.begin, oldText.size());
    const FileKeys oldKeys(oldText, oldBegin, oldText.size() - part.endTail,
                           encodingOf(oldText, oldBegin, oldText.size() - part.endTail));
    const FileKeys newKeys(newText, part.begin, newText.size() - part.endTail,
                           encodingOf(newText, part.begin, newText.size() - part.endTail));
    for (const SectionKeys &section : newKeys.sections) {
        const SectionKeys *old = oldKeys.find(section.name);
        if (!old && !isEmptyNameless(section))
            added << section.name;
        for (const auto &[key, folded] : section.keys) {
            std::optional<QString> oldText;
            if (old)
                if (const auto found = old->texts.find(folded); found != old->texts.end())
                    oldText = found->second;
            const QString &newText = section.texts.at(folded);
            if (oldText != newText)
                keyChanges << KeyChange{section.name, key, oldText, newText};
        }
        if (old)
            for (const auto &[key, folded] : old->keys)
                if (!section.texts.contains(folded))
                    keyChanges << KeyChange{section.name, key, old->texts.at(folded), std::nullopt};
    }
    for (const SectionKeys &section : oldKeys.sections) {
        if (newKeys.find(section.name))
            continue;
        if (!isEmptyNameless(section))
            removed << section.name;
        for (const auto &[key, folded] : section.keys)
            keyChanges << KeyChange{section.name, key, section.texts.at(folded), std::nullopt};
    }
    before = beforeDigest.get();
}

void FileChanges::fill(HistoryEntry &entry) const
{
    entry.changes = keyChanges;
    entry.sectionsAdded = added;
    entry.sectionsRemoved = removed;
    entry.digestBefore = before;
    entry.digestAfter = after;
}

QString FileChanges::fileDigest(const QByteArray &bytes)
{
    thread_local LineDigest digest;
    return digest.of(bytes);
}
