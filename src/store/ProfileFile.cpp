#include "store/ProfileFile.h"

#include "store/LineCursor.h"
#include "store/NameCharacters.h"
#include "store/NameHash.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace {

using NameCharacters::asciiLower;
using NameCharacters::isBlank;

// The [begin, end) range without the blanks around it.
std::pair<qsizetype, qsizetype> trimmed(const char *data, qsizetype begin, qsizetype end)
{
    while (begin < end && isBlank(data[begin]))
        ++begin;
    while (end > begin && isBlank(data[end - 1]))
        --end;
    return {begin, end};
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

// Whether a byte of the word is c: the result is not zero exactly then.
quint64 holdsByte(quint64 word, char c)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    const quint64 differences = word ^ (kOnes * static_cast<unsigned char>(c));
    return (differences - kOnes) & ~differences & (kOnes << 7);
}

// Where the line that holds from ends: the first CR or LF in [from, end), or
// end. Lines are walked eight bytes at a time up to the word that ends them.
qsizetype lineEnd(const char *data, qsizetype from, qsizetype end)
{
    for (; end - from >= 8; from += 8) {
        quint64 word;
        std::memcpy(&word, data + from, sizeof word);
        if (holdsByte(word, '\r') | holdsByte(word, '\n'))
            break;
    }
    while (from < end && data[from] != '\r' && data[from] != '\n')
        ++from;
    return from;
}

void prefetch(const void *address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    Q_UNUSED(address)
#endif
}

const char *findByte(const char *begin, const char *end, char byte)
{
    return static_cast<const char *>(std::memchr(begin, byte, size_t(end - begin)));
}

} // namespace

ProfileFile::ProfileFile(QByteArray bytes) : content(std::move(bytes))
{
    if (content.startsWith("\xEF\xBB\xBF"))
        bodyStart = 3;
    parse();
}

TextEncoding ProfileFile::encoding() const
{
    // Only values and names with non-ASCII bytes need it; most reads never ask.
    if (!detectedEncoding)
        detectedEncoding = TextEncoding::detect(QByteArrayView(content).sliced(bodyStart));
    return *detectedEncoding;
}

void ProfileFile::parse()
{
    // Sized for sections of a few lines each, as unit files have them; a file
    // of more sections makes the index grow.
    size_t slotCount = 16;
    while (slotCount < size_t(content.size() / 64))
        slotCount *= 2;
    sectionSlots.assign(slotCount, SectionSlot{});
    sections.reserve(size_t(content.size() / 96));
    // Only section lines matter here, and each starts with "[" after blanks:
    // the search leaps from "[" to "[" instead of walking every line.
    const char *data = content.constData();
    const qsizetype size = content.size();
    struct PendingSection {
        quint32 index;
        quint32 hash;
    };
    std::optional<PendingSection> pending;
    qsizetype from = bodyStart;
    while (const char *bracket = findByte(data + from, data + size, '[')) {
        const qsizetype first = bracket - data;
        qsizetype lineBegin = first;
        while (lineBegin > bodyStart && isBlank(data[lineBegin - 1]))
            --lineBegin;
        if (lineBegin > bodyStart && data[lineBegin - 1] != '\n' && data[lineBegin - 1] != '\r') {
            from = first + 1; // inside a line
            continue;
        }
        // The line ends at CR LF, LF or a lone CR, as LineCursor has it.
        const qsizetype contentEnd = lineEnd(data, first, size);
        qsizetype next = contentEnd;
        if (next < size)
            next += (data[next] == '\r' && next + 1 < size && data[next + 1] == '\n') ? 2 : 1;
        from = next;
        // The name runs to the last "]"; a line without one opens no section.
        qsizetype close = contentEnd - 1;
        while (close > first && data[close] != ']')
            --close;
        if (close == first)
            continue;
        if (!sections.empty())
            sections.back().end = lineBegin;
        const auto [nameBegin, nameEnd] = trimmed(data, first + 1, close);
        sections.push_back(Section{lineBegin, next, size, nameBegin, nameEnd});
        // Hashed while its line is still in the cache, and indexed one section
        // later, when the slot it asks for has been fetched meanwhile. A
        // section takes at least three bytes, so 32 bits number the sections
        // of any file that fits in memory.
        const auto hash = quint32(rawNameHash(rawName(sections.back())));
        prefetch(&sectionSlots[hash & (sectionSlots.size() - 1)]);
        if (pending)
            indexSection(pending->index, pending->hash);
        pending = PendingSection{quint32(sections.size() - 1), hash};
    }
    if (pending)
        indexSection(pending->index, pending->hash);
}

void ProfileFile::indexSection(quint32 index, quint32 hash)
{
    // At most three quarters full, where linear probing stays short.
    if ((size_t(index) + 1) * 4 > sectionSlots.size() * 3)
        growIndex();
    const QByteArrayView raw = rawName(sections[index]);
    const size_t mask = sectionSlots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        SectionSlot &taken = sectionSlots[slot];
        if (taken.section == 0) {
            taken = SectionSlot{index + 1, hash};
            sections[index].firstOfName = true;
            return;
        }
        if (taken.hash == hash && rawNamesMatch(rawName(sections[taken.section - 1]), raw))
            return; // the first section of a name wins
    }
}

void ProfileFile::growIndex()
{
    std::vector<SectionSlot> old(sectionSlots.size() * 2);
    old.swap(sectionSlots);
    const size_t mask = sectionSlots.size() - 1;
    // Every name is in the table once, so the order in which they go back
    // into it does not matter.
    for (const SectionSlot &taken : old) {
        if (taken.section == 0)
            continue;
        size_t slot = taken.hash & mask;
        while (sectionSlots[slot].section != 0)
            slot = (slot + 1) & mask;
        sectionSlots[slot] = taken;
    }
}

size_t ProfileFile::rawNameHash(QByteArrayView raw) const
{
    // An ASCII name, as nearly all are, is hashed as it is; another is folded first.
    if (const std::optional<size_t> hash = NameHash::ofAscii(raw))
        return *hash;
    return NameHash::of(foldedName(raw));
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
    const auto hash = quint32(name.hash());
    const size_t mask = sectionSlots.size() - 1;
    for (size_t slot = hash & mask; sectionSlots[slot].section != 0; slot = (slot + 1) & mask) {
        if (sectionSlots[slot].hash != hash)
            continue;
        const Section &section = sections[sectionSlots[slot].section - 1];
        if (nameMatches(rawName(section), name.view()))
            return &section;
    }
    return nullptr;
}

template <typename Found>
void ProfileFile::findEntries(const Section &section, std::span<const QByteArrayView> keys, Found found) const
{
    const char *data = content.constData();
    // Lines end in CR LF, LF or a lone CR, as LineCursor has it.
    for (qsizetype begin = section.bodyBegin; begin < section.end;) {
        const qsizetype contentEnd = lineEnd(data, begin, section.end);
        qsizetype equals = begin;
        while (equals < contentEnd && data[equals] != '=')
            ++equals;
        const qsizetype lineBegin = begin;
        begin = contentEnd;
        if (begin < section.end)
            begin += (data[begin] == '\r' && begin + 1 < section.end && data[begin + 1] == '\n') ? 2 : 1;
        if (equals == contentEnd)
            continue;
        const auto [keyBegin, keyEnd] = trimmed(data, lineBegin, equals);
        const QByteArrayView rawKey(data + keyBegin, keyEnd - keyBegin);
        for (size_t i = 0; i < keys.size(); ++i) {
            // Most lines differ from most keys in their first letter, which
            // settles it where that is ASCII.
            if (!rawKey.isEmpty() && !(rawKey.front() & 0x80)
                && (keys[i].isEmpty() || asciiLower(rawKey.front()) != keys[i].front()))
                continue;
            if (!nameMatches(rawKey, keys[i]))
                continue;
            const auto [valueBegin, valueEnd] = trimmed(data, equals + 1, contentEnd);
            if (found(i, Entry{valueBegin, valueEnd}))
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
    const char *data = content.constData();
    LineCursor cursor(content, section.headerBegin, section.end);
    LineCursor::Line last = cursor.nextLine(); // the header
    while (!cursor.atEnd()) {
        const LineCursor::Line line = cursor.nextLine();
        if (findByte(data + line.begin, data + line.contentEnd, '='))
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

void ProfileFile::readStrings(const Section *section, std::span<const KeyRead> keys, QStringList &out) const
{
    QVarLengthArray<std::optional<Entry>, 8> entries(qsizetype(keys.size()));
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
    for (size_t i = 0; i < keys.size(); ++i) {
        // Kept apart: a string made here is moved in, not shared and released.
        if (const std::optional<Entry> &entry = entries[qsizetype(i)]) {
            const QByteArrayView raw = storedValue(*entry);
            if (keys[i].repeats)
                out.append(keys[i].repeats->text(raw, [&] { return text(raw); }));
            else
                out.append(text(raw));
        } else
            out.append(keys[i].defaultValue);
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
