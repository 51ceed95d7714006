#include "store/ProfileFile.h"

#include "store/LineCursor.h"

#include <QHashFunctions>
#include <QVarLengthArray>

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

// A name in the form in which names compare: blanks around it dropped, letter
// case folded. Every read looks up a section and a key by name, so ASCII
// names, nearly all of them, are folded on the stack without allocating.
class LookupName {
public:
    // A raw name from a file; fold gives the form of one that is not ASCII.
    template <typename Fold>
    LookupName(QByteArrayView raw, Fold fold)
    {
        if (!isAscii(raw)) {
            unicode = fold(raw);
            return;
        }
        ascii.resize(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i)
            ascii[i] = asciiLower(raw[i]);
    }

    explicit LookupName(QStringView name)
    {
        while (!name.isEmpty() && name.front().unicode() < 0x80 && isBlank(char(name.front().unicode())))
            name = name.sliced(1);
        while (!name.isEmpty() && name.back().unicode() < 0x80 && isBlank(char(name.back().unicode())))
            name.chop(1);
        if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x80; })) {
            unicode = name.toString().toCaseFolded().toUtf8();
            return;
        }
        ascii.resize(name.size());
        for (qsizetype i = 0; i < name.size(); ++i)
            ascii[i] = asciiLower(char(name[i].unicode()));
    }

    QByteArrayView view() const
    {
        return unicode.isNull() ? QByteArrayView(ascii.constData(), ascii.size()) : QByteArrayView(unicode);
    }
    size_t hash() const { return qHashBits(view().data(), size_t(view().size()), qGlobalQHashSeed()); }

private:
    QVarLengthArray<char, 64> ascii;
    QByteArray unicode;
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
    sectionSlots.assign(slotCount, 0);
    const auto fold = [this](QByteArrayView raw) { return foldedName(raw); };
    for (size_t i = 0; i < sections.size(); ++i) {
        const LookupName name(rawName(sections[i]), fold);
        for (size_t slot = name.hash() & (slotCount - 1);; slot = (slot + 1) & (slotCount - 1)) {
            if (sectionSlots[slot] == 0) {
                sectionSlots[slot] = qsizetype(i) + 1;
                break;
            }
            if (nameMatches(rawName(sections[size_t(sectionSlots[slot] - 1)]), name.view()))
                break; // the first section of a name wins
        }
    }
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
    for (size_t slot = lookup.hash() & mask; sectionSlots[slot] != 0; slot = (slot + 1) & mask) {
        const Section &section = sections[size_t(sectionSlots[slot] - 1)];
        if (nameMatches(rawName(section), lookup.view()))
            return &section;
    }
    return nullptr;
}

std::optional<ProfileFile::Entry> ProfileFile::findEntry(const Section &section, QStringView key) const
{
    const LookupName lookup(key);
    const QByteArrayView folded = lookup.view();
    const char *data = content.constData();
    LineCursor cursor(content, section.bodyBegin, section.end);
    while (!cursor.atEnd()) {
        const LineCursor::Line line = cursor.nextLine();
        const char *equals = findByte(data + line.begin, data + line.contentEnd, '=');
        if (!equals)
            continue;
        const auto [keyBegin, keyEnd] = trimmed(data, line.begin, equals - data);
        if (!nameMatches(QByteArrayView(data + keyBegin, keyEnd - keyBegin), folded))
            continue;
        const auto [valueBegin, valueEnd] = trimmed(data, equals - data + 1, line.contentEnd);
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

std::optional<QString> ProfileFile::value(QStringView sectionName, QStringView key) const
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
