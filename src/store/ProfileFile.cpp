#include "store/ProfileFile.h"

#include "store/LineCursor.h"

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
    const char *data = content.constData();
    LineCursor cursor(content, bodyStart, content.size());
    while (!cursor.atEnd()) {
        const LineCursor::Line line = cursor.nextLine();
        qsizetype first = line.begin;
        while (first < line.contentEnd && isBlank(data[first]))
            ++first;
        if (first == line.contentEnd || data[first] != '[')
            continue;
        // The name runs to the last "]"; a line without one opens no section.
        qsizetype close = line.contentEnd - 1;
        while (close > first && data[close] != ']')
            --close;
        if (close == first)
            continue;
        if (!sections.empty())
            sections.back().end = line.begin;
        sections.push_back(Section{line.begin, line.next, content.size()});
        const auto [nameBegin, nameEnd] = trimmed(data, first + 1, close);
        QByteArray key = foldedName(QByteArrayView(data + nameBegin, nameEnd - nameBegin));
        if (!firstSectionByName.contains(key))
            firstSectionByName.insert(std::move(key), qsizetype(sections.size() - 1));
    }
}

QByteArray ProfileFile::foldedName(QStringView name)
{
    // Names in the file are read without the blanks around them; so are these.
    while (!name.isEmpty() && name.front().unicode() < 0x80 && isBlank(char(name.front().unicode())))
        name = name.sliced(1);
    while (!name.isEmpty() && name.back().unicode() < 0x80 && isBlank(char(name.back().unicode())))
        name.chop(1);
    return name.toString().toCaseFolded().toUtf8();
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

bool ProfileFile::nameMatches(QByteArrayView raw, const QByteArray &folded) const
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
    const auto found = firstSectionByName.constFind(foldedName(name));
    return found == firstSectionByName.cend() ? nullptr : &sections[size_t(*found)];
}

std::optional<ProfileFile::Entry> ProfileFile::findEntry(const Section &section, QStringView key) const
{
    const QByteArray folded = foldedName(key);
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
