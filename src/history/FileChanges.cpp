// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/FileChanges.h"

#include "store/EntryLine.h"
#include "store/LineCursor.h"
#include "store/ProfileFile.h"

#include <QCryptographicHash>

#include <map>
#include <vector>

namespace {

// The keys of one section as the reading rules see them, in file order.
struct SectionKeys {
    QString name;
    std::vector<std::pair<QString, QByteArray>> keys; // the key as written, its folded name
    std::map<QByteArray, QString> texts;             // folded name -> the value's text
};

// The sections of a parsed file, first of each name, in file order; keys above
// the first section belong to the section without a name.
struct FileKeys {
    std::vector<SectionKeys> sections;
    std::map<QByteArray, size_t> byName; // folded name -> index

    explicit FileKeys(const ProfileFile &profile)
    {
        const QByteArray &bytes = profile.bytes();
        const TextEncoding encoding = profile.encoding();
        const auto text = [&](qsizetype begin, qsizetype end) {
            return encoding.decode(QByteArrayView(bytes).sliced(begin, end - begin));
        };
        SectionKeys *current = section(QString());
        LineCursor cursor(bytes, profile.contentBegin(), bytes.size());
        while (!cursor.atEnd()) {
            const LineCursor::Line line = cursor.nextLine();
            qsizetype first = line.begin;
            while (first < line.contentEnd && (bytes[first] == ' ' || bytes[first] == '\t'))
                ++first;
            if (first < line.contentEnd && bytes[first] == '[') {
                qsizetype close = line.contentEnd - 1;
                while (close > first && bytes[close] != ']')
                    --close;
                if (close > first) {
                    current = section(text(first + 1, close).trimmed());
                    continue;
                }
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

bool isEmptyNameless(const SectionKeys &section)
{
    return section.name.isEmpty() && section.keys.empty();
}

} // namespace

FileChanges::FileChanges(const std::optional<QByteArray> &beforeBytes, const QByteArray &afterBytes)
    : before(beforeBytes ? fileDigest(*beforeBytes) : QString()), after(fileDigest(afterBytes))
{
    const ProfileFile oldProfile(beforeBytes.value_or(QByteArray()));
    const ProfileFile newProfile(afterBytes);
    const FileKeys oldKeys(oldProfile);
    const FileKeys newKeys(newProfile);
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
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
