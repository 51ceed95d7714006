#include "store/ProfileFile.h"

#include "store/LineCursor.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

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

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

const char *findByte(const char *begin, const char *end, char byte)
{
    return static_cast<const char *>(std::memchr(begin, byte, size_t(end - begin)));
}

// A seeded FNV-1a hash over folded names: cheap enough to take while folding,
// and the seed keeps crafted names from colliding on purpose.
class NameHash {
public:
    void add(char c) { value = (value ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL; }
    size_t result() const { return size_t(value); }

private:
    quint64 value = 0xcbf29ce484222325ULL ^ quint64(qGlobalQHashSeed());
};

// A name in the form in which names compare: blanks around it dropped, letter
// case folded, with its hash. Every read looks up a section and a key by name,
// so short ASCII names, nearly all of them, are folded on the stack.
class LookupName {
public:
    // A raw name from a file; fold gives its folded form where it is not a
    // short ASCII name.
    template <typename Fold>
    LookupName(QByteArrayView raw, Fold fold)
    {
        if (raw.size() > kShort) {
            setFolded(fold(raw));
            return;
        }
        NameHash hash;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] & 0x80) {
                setFolded(fold(raw));
                return;
            }
            shortName[i] = asciiLower(raw[i]);
            hash.add(shortName[i]);
        }
        shortSize = raw.size();
        nameHash = hash.result();
    }

    explicit LookupName(QStringView name)
    {
        while (!name.isEmpty() && name.front().unicode() < 0x80 && isBlank(char(name.front().unicode())))
            name = name.sliced(1);
        while (!name.isEmpty() && name.back().unicode() < 0x80 && isBlank(char(name.back().unicode())))
            name.chop(1);
        if (name.size() > kShort) {
            setFolded(name.toString().toCaseFolded().toUtf8());
            return;
        }
        NameHash hash;
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (name[i].unicode() >= 0x80) {
                setFolded(name.toString().toCaseFolded().toUtf8());
                return;
            }
            shortName[i] = asciiLower(char(name[i].unicode()));
            hash.add(shortName[i]);
        }
        shortSize = name.size();
        nameHash = hash.result();
    }

    QByteArrayView view() const
    {
        return folded.isNull() ? QByteArrayView(shortName, shortSize) : QByteArrayView(folded);
    }
    size_t hash() const { return nameHash; }

private:
    static constexpr qsizetype kShort = 64;

    void setFolded(QByteArray bytes)
    {
        folded = std::move(bytes);
        if (folded.isNull())
            folded = QByteArray(""); // empty, but not null: view() tells the two forms apart by it
        NameHash hash;
        for (const char c : folded)
            hash.add(c);
        nameHash = hash.result();
    }

    char shortName[kShort];
    qsizetype shortSize = 0;
    QByteArray folded;
    size_t nameHash = 0;
};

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
    // Only section lines matter here, and each starts with "[" after blanks:
    // the search leaps from "[" to "[" instead of walking every line.
    const char *data = content.constData();
    const qsizetype size = content.size();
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
        qsizetype contentEnd = first;
        while (contentEnd < size && data[contentEnd] != '\r' && data[contentEnd] != '\n')
            ++contentEnd;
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
    }
    indexSections();
}

void ProfileFile::indexSections()
{
    size_t slotCount = 8;
    while (slotCount < 2 * sections.size())
        slotCount *= 2;
    sectionSlots.assign(slotCount, SectionSlot{});
    const auto fold = [this](QByteArrayView raw) { return foldedName(raw); };
    for (size_t i = 0; i < sections.size(); ++i) {
        const QByteArrayView raw = rawName(sections[i]);
        // An ASCII name, as nearly all are, is hashed as it is read; another
        // is folded first.
        NameHash asciiHash;
        const bool ascii = std::all_of(raw.begin(), raw.end(), [&](char c) {
            asciiHash.add(asciiLower(c));
            return (c & 0x80) == 0;
        });
        const size_t hash = ascii ? asciiHash.result() : LookupName(raw, fold).hash();
        for (size_t slot = hash & (slotCount - 1);; slot = (slot + 1) & (slotCount - 1)) {
            SectionSlot &taken = sectionSlots[slot];
            if (taken.section == 0) {
                taken = SectionSlot{qsizetype(i) + 1, hash};
                break;
            }
            if (taken.hash == hash && rawNamesMatch(rawName(sections[size_t(taken.section - 1)]), raw))
                break; // the first section of a name wins
        }
    }
}

bool ProfileFile::rawNamesMatch(QByteArrayView first, QByteArrayView second) const
{
    // Asked only where the hashes are equal: for names that match, or nearly never.
    return nameMatches(second, foldedName(first));
}

QByteArrayView ProfileFile::rawName(const Section &section) const
{
    return QByteArrayView(content.constData() + section.nameBegin, section.nameEnd - section.nameBegin);
}

QByteArray ProfileFile::foldedName(QStringView name)
{
    // Names in the file are read without the blanks around them; so are these.
    return LookupName(name).view().toByteArray();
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
    if (isAscii(raw)) {
        if (raw.size() != folded.size())
            return false;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (asciiLower(raw[i]) != folded[i])
                return false;
        }
        return true;
    }
    return foldedName(raw) == folded;
}

const ProfileFile::Section *ProfileFile::findSection(QStringView name) const
{
    const LookupName lookup(name);
    const size_t mask = sectionSlots.size() - 1;
    for (size_t slot = lookup.hash() & mask; sectionSlots[slot].section != 0; slot = (slot + 1) & mask) {
        const Section &section = sections[size_t(sectionSlots[slot].section - 1)];
        if (sectionSlots[slot].hash == lookup.hash() && nameMatches(rawName(section), lookup.view()))
            return &section;
    }
    return nullptr;
}

std::optional<ProfileFile::Entry> ProfileFile::findEntry(const Section &section, QStringView key) const
{
    const LookupName lookup(key);
    const QByteArrayView folded = lookup.view();
    const char *data = content.constData();
    // One pass over each line finds both its "=" and its end (CR LF, LF or a
    // lone CR, as LineCursor has it); entry lines are short.
    for (qsizetype begin = section.bodyBegin; begin < section.end;) {
        qsizetype contentEnd = begin;
        qsizetype equals = -1;
        for (; contentEnd < section.end && data[contentEnd] != '\r' && data[contentEnd] != '\n'; ++contentEnd) {
            if (data[contentEnd] == '=' && equals < 0)
                equals = contentEnd;
        }
        const qsizetype lineBegin = begin;
        begin = contentEnd;
        if (begin < section.end)
            begin += (data[begin] == '\r' && begin + 1 < section.end && data[begin + 1] == '\n') ? 2 : 1;
        if (equals < 0)
            continue;
        const auto [keyBegin, keyEnd] = trimmed(data, lineBegin, equals);
        if (!nameMatches(QByteArrayView(data + keyBegin, keyEnd - keyBegin), folded))
            continue;
        const auto [valueBegin, valueEnd] = trimmed(data, equals + 1, contentEnd);
        return Entry{valueBegin, valueEnd};
    }
    return std::nullopt;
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

std::optional<QByteArrayView> ProfileFile::storedValue(QStringView sectionName, QStringView key) const
{
    const Section *section = findSection(sectionName);
    if (!section)
        return std::nullopt;
    const std::optional<Entry> entry = findEntry(*section, key);
    if (!entry)
        return std::nullopt;
    QByteArrayView raw(content.constData() + entry->valueBegin, entry->valueEnd - entry->valueBegin);
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front())
        raw = raw.sliced(1, raw.size() - 2);
    return raw;
}

std::optional<QString> ProfileFile::value(QStringView sectionName, QStringView key) const
{
    const std::optional<QByteArrayView> stored = storedValue(sectionName, key);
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

bool ProfileFile::readStringEquals(QStringView section, QStringView key, QStringView defaultValue,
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
