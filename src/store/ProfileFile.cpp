// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/ProfileFile.h"

#include "store/EntryLine.h"
#include "store/LineCursor.h"
#include "store/NameCharacters.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

using NameCharacters::asciiLower;

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

} // namespace

ProfileFile::ProfileFile(QByteArray fileBytes) : ProfileFile(parsedForm(std::move(fileBytes)))
{
}

ProfileFile::ParsedForm ProfileFile::parsedForm(QByteArray fileBytes)
{
    const std::optional<TextEncoding> utf16 = TextEncoding::ofUtf16Mark(fileBytes);
    if (!utf16)
        return ParsedForm{std::move(fileBytes), std::nullopt};
    std::optional<QByteArray> text = utf16->parsedForm(fileBytes);
    return ParsedForm{text.value_or(QByteArray()), utf16, text.has_value()};
}

ProfileFile::ProfileFile(ParsedForm form)
    : content(std::move(form.bytes)), index(content.size()), detectedEncoding(form.utf16), decodable(form.decodable)
{
    if (content.startsWith("\xEF\xBB\xBF"))
        bodyStart = 3;
    parse();
}

ProfileFile::ProfileFile(ParsedForm form, Unparsed)
    : content(std::move(form.bytes)), index(0), detectedEncoding(form.utf16), decodable(form.decodable)
{
}

QString ProfileFile::undecodableReason()
{
    return QStringLiteral("it starts with a UTF-16 byte-order mark, but its text is no valid UTF-16");
}

TextEncoding ProfileFile::encoding() const
{
    // Only values and names with non-ASCII bytes need it; most reads never ask.
    if (!detectedEncoding)
        detectedEncoding = TextEncoding::detect(QByteArrayView(content).sliced(bodyStart));
    return *detectedEncoding;
}

template <typename Opened>
void ProfileFile::findSections(std::vector<Section> &into, qsizetype from, qsizetype to, Opened opened) const
{
    // Only section lines matter here, and each starts with "[" after blanks.
    const char *data = content.constData();
    LineCursor cursor(content, from, to);
    LineCursor::Line line;
    qsizetype bracket;
    while (cursor.nextLineStartingWith('[', line, bracket)) {
        // The name runs to the last "]"; a line without one opens no section.
        qsizetype close = line.contentEnd - 1;
        while (close > bracket && data[close] != ']')
            --close;
        if (close == bracket)
            continue;
        if (!into.empty())
            into.back().end = line.begin;
        const auto [nameBegin, nameEnd] = NameCharacters::trimmed(data, bracket + 1, close);
        into.push_back(Section{line.begin, line.next, to, nameBegin, nameEnd});
        opened();
    }
}

void ProfileFile::parse()
{
    sections.reserve(size_t(content.size() / 96));
    std::optional<std::pair<size_t, size_t>> pending; // a section's number and hash
    findSections(sections, bodyStart, content.size(), [&] {
        // Hashed while its line is still in the cache, and indexed one section
        // later, when the slot it asks for has been fetched meanwhile.
        const size_t hash = SectionIndex::hashOf(rawName(sections.back()), [this](QByteArrayView name) {
            return foldedName(name);
        });
        index.prefetch(hash);
        if (pending)
            indexSection(pending->first, pending->second);
        pending = std::pair{sections.size() - 1, hash};
    });
    if (pending)
        indexSection(pending->first, pending->second);
}

void ProfileFile::indexSection(size_t number, size_t hash)
{
    const QByteArrayView raw = rawName(sections[number]);
    sections[number].firstOfName = index.add(number, hash, [&](size_t other) {
        return rawNamesMatch(rawName(sections[other]), raw);
    });
}

ProfileFile ProfileFile::spliced(QByteArray bytes, qsizetype begin, qsizetype end) const
{
    const qsizetype shift = bytes.size() - content.size();
    // Parsed anew: from the last section line before the part (a line put at
    // a section line's start belongs to the section before it) to the first
    // section line after it, which stays where it was, moved along.
    const auto headerBefore = [](qsizetype at) { return [at](const Section &s) { return s.headerBegin < at; }; };
    const size_t before = size_t(std::partition_point(sections.begin(), sections.end(), headerBefore(begin))
                                 - sections.begin());
    const size_t first = before == 0 ? 0 : before - 1;
    const size_t last = size_t(std::partition_point(sections.begin(), sections.end(), headerBefore(end + 1))
                               - sections.begin());
    const qsizetype from = before == 0 ? bodyStart : sections[first].headerBegin;
    const qsizetype to = last < sections.size() ? sections[last].headerBegin + shift : bytes.size();

    ProfileFile edited(ParsedForm{std::move(bytes), std::nullopt, true}, Unparsed());
    edited.bodyStart = bodyStart;
    std::vector<Section> part;
    edited.findSections(part, from, to, [] {});
    const size_t kept = last - first;
    // Sections may be added only where the part reaches the end.
    bool same = last < sections.size() ? part.size() == kept : part.size() >= kept;
    for (size_t i = 0; same && i < kept; ++i)
        same = edited.rawName(part[i]) == rawName(sections[first + i]);
    if (!same)
        return ProfileFile(ParsedForm{std::move(edited.content), std::nullopt, true});

    edited.sections.reserve(sections.size() + part.size() - kept);
    edited.sections.assign(sections.begin(), sections.begin() + qsizetype(first));
    for (size_t i = 0; i < part.size(); ++i) {
        if (i < kept)
            part[i].firstOfName = sections[first + i].firstOfName;
        edited.sections.push_back(part[i]);
    }
    for (size_t i = last; i < sections.size(); ++i) {
        Section moved = sections[i];
        for (qsizetype *offset : {&moved.headerBegin, &moved.bodyBegin, &moved.end, &moved.nameBegin, &moved.nameEnd})
            *offset += shift;
        edited.sections.push_back(moved);
    }
    // Every section kept keeps its number, so the index holds them still.
    edited.index = index;
    const auto fold = [&edited](QByteArrayView name) { return edited.foldedName(name); };
    for (size_t number = sections.size(); number < edited.sections.size(); ++number)
        edited.indexSection(number, SectionIndex::hashOf(edited.rawName(edited.sections[number]), fold));
    return edited;
}

bool ProfileFile::rawNamesMatch(QByteArrayView first, QByteArrayView second) const
{
    // Asked only where the hashes are equal: for names that match, or nearly never.
    return nameMatches(second, foldedName(first));
}

QByteArray ProfileFile::foldedName(QStringView name)
{
    // Names in the file are read without the blanks around them; so are these.
    return FoldedName(name).view().toByteArray();
}

QByteArray ProfileFile::foldedName(QByteArrayView raw) const
{
    if (isAscii(raw)) {
        QByteArray folded(raw.data(), raw.size());
        for (char &c : folded)
            c = asciiLower(c);
        return folded;
    }
    return encoding().decode(raw).toCaseFolded().toUtf8();
}

bool ProfileFile::nameMatches(QByteArrayView raw, QByteArrayView folded) const
{
    // The folded form of a name starts with its leading ASCII bytes in lower
    // case, so a difference there settles it without folding the rest.
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] & 0x80)
            return foldedName(raw) == folded;
        if (i >= folded.size() || asciiLower(raw[i]) != folded[i])
            return false;
    }
    return raw.size() == folded.size();
}

const ProfileFile::Section *ProfileFile::findSection(QStringView name) const
{
    return findSection(FoldedName(name));
}

const ProfileFile::Section *ProfileFile::findSection(const FoldedName &name) const
{
    const std::optional<size_t> found = index.find(name.hash(), [&](size_t number) {
        return nameMatches(rawName(sections[number]), name.view());
    });
    return found ? &sections[*found] : nullptr;
}

template <typename Found>
void ProfileFile::findEntries(const Section &section, std::span<const QByteArrayView> keys, Found found) const
{
    const char *data = content.constData();
    for (LineCursor cursor(content, section.bodyBegin, section.end); !cursor.atEnd();) {
        const std::optional<EntryLine> entry = EntryLine::of(content, cursor.nextLine());
        if (!entry)
            continue;
        const QByteArrayView rawKey(data + entry->keyBegin, entry->keyEnd - entry->keyBegin);
        for (size_t i = 0; i < keys.size(); ++i) {
            // Most lines differ from most keys in their first letter, which
            // settles it where that is ASCII.
            if (!rawKey.isEmpty() && !(rawKey.front() & 0x80)
                && (keys[i].isEmpty() || asciiLower(rawKey.front()) != keys[i].front()))
                continue;
            if (!nameMatches(rawKey, keys[i]))
                continue;
            if (found(i, Entry{entry->valueBegin, entry->valueEnd}))
                return;
        }
    }
}

std::optional<ProfileFile::Entry> ProfileFile::findEntry(const Section &section, QStringView key) const
{
    return findEntry(section, FoldedName(key));
}

std::optional<ProfileFile::Entry> ProfileFile::findEntry(const Section &section, const FoldedName &key) const
{
    std::optional<Entry> first;
    const QByteArrayView keys[] = {key.view()};
    findEntries(section, keys, [&](size_t, const Entry &entry) {
        first = entry;
        return true;
    });
    return first;
}

ProfileFile::InsertionPoint ProfileFile::insertionPoint(const Section &section) const
{
    LineCursor cursor(content, section.headerBegin, section.end);
    LineCursor::Line last = cursor.nextLine(); // the header
    while (!cursor.atEnd()) {
        const LineCursor::Line line = cursor.nextLine();
        if (EntryLine::of(content, line))
            last = line;
    }
    return InsertionPoint{last.next, last.next == last.contentEnd};
}

QByteArrayView ProfileFile::storedValue(const Entry &entry) const
{
    QByteArrayView raw(content.constData() + entry.valueBegin, entry.valueEnd - entry.valueBegin);
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        raw = raw.sliced(1, raw.size() - 2);
    return raw;
}

std::optional<QByteArrayView> ProfileFile::storedValue(const Section *section, const FoldedName &key) const
{
    if (!section)
        return std::nullopt;
    const std::optional<Entry> entry = findEntry(*section, key);
    if (!entry)
        return std::nullopt;
    return storedValue(*entry);
}

std::optional<QString> ProfileFile::value(QStringView sectionName, QStringView key) const
{
    const std::optional<QByteArrayView> stored = storedValue(findSection(sectionName), FoldedName(key));
    if (!stored)
        return std::nullopt;
    return text(*stored);
}

QString ProfileFile::sectionName(const Section &section) const
{
    return text(rawName(section));
}

QStringView ProfileFile::text(QByteArrayView stored, TextArena &arena) const
{
    if (stored.size() <= kMaxValueLength && isAscii(stored))
        return arena.widened(stored);
    return arena.copied(text(stored));
}

QString ProfileFile::text(QByteArrayView raw) const
{
    QString text = isAscii(raw) ? QString::fromLatin1(raw) : encoding().decode(raw);
    if (text.size() > kMaxValueLength) {
        qsizetype length = kMaxValueLength;
        if (text[length - 1].isHighSurrogate() && text[length].isLowSurrogate())
            --length; // never cut a character in two
        text.truncate(length);
    }
    return text;
}

QString ProfileFile::readString(QStringView section, QStringView key, const QString &defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

QString ProfileFile::readString(const Section *section, const FoldedName &key, const QString &defaultValue) const
{
    const std::optional<QByteArrayView> stored = storedValue(section, key);
    return stored ? text(*stored) : defaultValue;
}

ProfileFile::KeyEntries ProfileFile::firstEntries(const Section *section, std::span<const KeyRead> keys) const
{
    KeyEntries entries(qsizetype(keys.size()));
    if (section && !keys.empty()) {
        QVarLengthArray<QByteArrayView, 8> names;
        for (const KeyRead &key : keys)
            names.append(key.key.view());
        qsizetype missing = names.size();
        findEntries(*section, names, [&](size_t i, const Entry &entry) {
            if (entries[qsizetype(i)])
                return false; // the first key of a name wins
            entries[qsizetype(i)] = entry;
            return --missing == 0;
        });
    }
    return entries;
}

void ProfileFile::readStrings(const Section *section, std::span<const KeyRead> keys, QStringList &out) const
{
    const KeyEntries entries = firstEntries(section, keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (const std::optional<Entry> &entry = entries[qsizetype(i)])
            out.append(text(storedValue(*entry)));
        else
            out.append(keys[i].defaultValue);
    }
}

void ProfileFile::readTexts(const Section *section, std::span<const KeyRead> keys, TextArena &arena,
                            std::vector<QStringView> &out) const
{
    const KeyEntries entries = firstEntries(section, keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (const std::optional<Entry> &entry = entries[qsizetype(i)])
            out.push_back(text(storedValue(*entry), arena));
        else
            out.push_back(arena.copied(keys[i].defaultValue));
    }
}

bool ProfileFile::readStringEquals(QStringView section, QStringView key, QStringView defaultValue,
                                   QStringView expected) const
{
    return readStringEquals(findSection(section), FoldedName(key), defaultValue, expected);
}

bool ProfileFile::readStringEquals(const Section *section, const FoldedName &key, QStringView defaultValue,
                                   QStringView expected) const
{
    const std::optional<QByteArrayView> stored = storedValue(section, key);
    if (!stored)
        return defaultValue == expected;
    // An ASCII value short of the length limit reads as its bytes: compared
    // as they are, without making a string of them.
    if (stored->size() > kMaxValueLength || !isAscii(*stored))
        return text(*stored) == expected;
    if (stored->size() != expected.size())
        return false;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        if (expected[i].unicode() != static_cast<unsigned char>((*stored)[i]))
            return false;
    }
    return true;
}

bool ProfileFile::readStringStartsNamesAs(const Section *section, const FoldedName &key, QStringView defaultValue,
                                          const FoldedName &start) const
{
    const std::optional<QByteArrayView> stored = storedValue(section, key);
    if (!stored)
        return FoldedName::start(defaultValue).view() == start.view();
    // An ASCII value short of the length limit reads as its bytes, so they
    // compare as a name in the file does. Any other is read as readString
    // reads it (a longer one cut, UTF-8 without a byte-order mark at its
    // start, which would otherwise hide the blanks after it) and compared so.
    if (stored->size() > kMaxValueLength || !isAscii(*stored))
        return FoldedName::start(text(*stored)).view() == start.view();
    QByteArrayView raw = *stored;
    while (!raw.isEmpty() && NameCharacters::isBlank(raw.front()))
        raw = raw.sliced(1);
    return nameMatches(raw, start.view());
}

ProfileFile::NumberedSections::NumberedSections(const ProfileFile &profile, QStringView sectionName)
    : file(profile), name(sectionName)
{
}

const ProfileFile::Section *ProfileFile::NumberedSections::find(qint64 number)
{
    const FoldedName wanted = FoldedName::numbered(name, number);
    if (const Section *found = lookAhead(wanted.view()))
        return found;
    const Section *found = file.findSection(wanted);
    if (found)
        next = size_t(found - file.sections.data()) + 1;
    return found;
}

const ProfileFile::Section *ProfileFile::NumberedSections::lookAhead(QByteArrayView folded)
{
    const std::vector<Section> &sections = file.sections;
    // A section of the name that is the first of it is the one the index holds.
    for (size_t i = next; i < sections.size() && i < next + kLookAhead; ++i) {
        if (sections[i].firstOfName && file.nameMatches(file.rawName(sections[i]), folded)) {
            next = i + 1;
            return &sections[i];
        }
    }
    return nullptr;
}
