// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/EntryLineParser.h"

#include <simdjson.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The view points into the parser's own buffers, which the next parse overwrites; fromUtf8 copies
// the text, so the result outlives the line.
QString text(element value)
{
    // A field that is no string reads as empty, as QJsonValue::toString() gives it.
    std::string_view view;
    if (value.get_string().get(view) != simdjson::SUCCESS)
        return QString();
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

// Keeps a field that is null or no string apart from one that is an empty string: the first gives
// nothing, the second a text of length 0. readChanges needs the difference, since a change without
// an old text is not the same as one whose old text was empty.
std::optional<QString> optionalText(element value)
{
    std::string_view view;
    if (value.get_string().get(view) != simdjson::SUCCESS)
        return std::nullopt;
    return QString::fromUtf8(view.data(), qsizetype(view.size()));
}

// The integer of a number, as QJsonValue::toInteger() takes it: 0 where it
// has a fraction or does not fit.
qint64 integer(element value)
{
    int64_t whole = 0;
    // The whole number is tried first because a double holds only 53 bits: 9007199254740993 comes
    // out exact here but would end in 992 by way of a double.
    if (value.get_int64().get(whole) == simdjson::SUCCESS)
        return whole;
    double number = 0;
    if (value.get_double().get(number) != simdjson::SUCCESS)
        return 0;
    const double truncated = std::trunc(number);
    // The two bounds differ on purpose. The lowest qint64 is exact as a double, but the highest
    // rounds up to 2^63, which no longer fits, so that value itself must be refused before the
    // cast. 3.0 gives 3, while 3.5 and 1e19 give 0.
    if (truncated != number || number < double(std::numeric_limits<qint64>::min())
        || number >= double(std::numeric_limits<qint64>::max()))
        return 0;
    return qint64(number);
}

QStringList texts(element value)
{
    QStringList list;
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS)
        return list;
    // An item that is no string is kept as an empty text, so the items after it keep their
    // positions: ["a", 5, "b"] gives "a", "" and "b". Rows are read by position, so dropping one
    // would shift the others.
    for (element item : array)
        list << text(item);
    return list;
}

// The time as a console writes it ("2026-12-15T09:30:01.250+02:00", or "Z"
// for UTC) read directly, as Qt's reading gives it; any other text by Qt.
// Where its moment alone is wanted, it is given in UTC: a time that keeps an
// offset of its own is a block of memory more for every entry.
QDateTime timeOf(std::string_view text, bool momentAlone)
{
    // Reads count decimal digits from position at, without checking the length; it may be called
    // only once the text is known to be long enough.
    const auto digits = [&](size_t at, size_t count, int &value) {
        value = 0;
        for (size_t n = at; n < at + count; ++n) {
            if (text[n] < '0' || text[n] > '9')
                return false;
            value = value * 10 + (text[n] - '0');
        }
        return true;
    };
    int year, month, day, hour, minute, second, millisecond, offsetHours = 0, offsetMinutes = 0;
    // These two lengths come first in the condition below, and everything after them is skipped
    // where neither holds. That is what keeps the fixed positions, up to text[28], inside the
    // text.
    const bool utc = text.size() == 24 && text[23] == 'Z';
    const bool offset = text.size() == 29 && (text[23] == '+' || text[23] == '-') && text[26] == ':';
    if ((utc || offset) && text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':' && text[16] == ':'
        && text[19] == '.' && digits(0, 4, year) && digits(5, 2, month) && digits(8, 2, day) && digits(11, 2, hour)
        && digits(14, 2, minute) && digits(17, 2, second) && digits(20, 3, millisecond)
        && (utc || (digits(24, 2, offsetHours) && digits(27, 2, offsetMinutes)))) {
        const QDate date(year, month, day);
        const QTime clock(hour, minute, second, millisecond);
        // The offset is what the clock is ahead of UTC, so it is subtracted to reach the moment:
        // "+02:00" gives 7200 seconds, and 09:30:01.250 becomes 07:30:01.250 UTC.
        const int seconds = (offsetHours * 60 + offsetMinutes) * 60 * (text[23] == '-' ? -1 : 1);
        // The digits may still name no real time, such as a 30th of February or an hour of 25.
        // Such a text goes on to Qt's reading below, and read() refuses the line if that yields no
        // valid time either.
        if (date.isValid() && clock.isValid() && offsetHours < 24 && offsetMinutes < 60)
            return utc || momentAlone ? QDateTime(date, clock, Qt::UTC).addSecs(-seconds)
                                      : QDateTime(date, clock, Qt::OffsetFromUTC, seconds);
    }
    return QDateTime::fromString(QString::fromUtf8(text.data(), qsizetype(text.size())), Qt::ISODateWithMs);
}

// Compares the bytes exactly, letter case included. A name outside this list gives nothing, and
// read() then takes the line for no entry, so a new kind has to be added to the array here to be
// read at all.
std::optional<HistoryEntry::Kind> kindNamed(std::string_view name)
{
    constexpr std::array kinds{HistoryEntry::Kind::DeviceSave, HistoryEntry::Kind::AlarmTargetsSave,
                               HistoryEntry::Kind::Overwrite, HistoryEntry::Kind::OutsideChange,
                               HistoryEntry::Kind::Gap};
    // The entries' own names of their kinds, in UTF-8, taken once.
    static const std::array<QByteArray, kinds.size()> names = [&] {
        // A static local is initialised once even where several threads, each with its own parser,
        // arrive here together; afterwards the names are only read.
        std::array<QByteArray, kinds.size()> each;
        for (size_t n = 0; n < kinds.size(); ++n)
            each[n] = HistoryEntry::kindName(kinds[n]).toUtf8();
        return each;
    }();
    for (size_t n = 0; n < kinds.size(); ++n)
        if (std::string_view(names[n].constData(), size_t(names[n].size())) == name)
            return kinds[n];
    return std::nullopt;
}

QString optionalField(const std::optional<element> &slot)
{
    return slot ? text(*slot) : QString();
}

// The state a page showed: its section and record, and its records where asked.
void readState(const std::optional<element> &value, bool withRecords, ShownState &state)
{
    simdjson::dom::object shown;
    // A state that is missing or no object leaves the caller's state as it came.
    if (!value || value->get_object().get(shown) != simdjson::SUCCESS)
        return;
    std::optional<element> section, record, records;
    for (const simdjson::dom::key_value_pair part : shown) {
        if (part.key == "section")
            section = part.value;
        else if (part.key == "record")
            record = part.value;
        else if (part.key == "records")
            records = part.value;
    }
    state.section = optionalField(section);
    if (record)
        state.record = texts(*record);
    simdjson::dom::array rows;
    // Rows are appended, not assigned, so the state must come in empty; a reused entry would keep
    // its old rows in front of these.
    if (withRecords && records && records->get_array().get(rows) == simdjson::SUCCESS)
        for (element row : rows)
            state.records << texts(row);
}

// The changes, or those of AlarmModes alone (its letter case aside, as the
// rows removed are told), the others then not decoded at all.
void readChanges(const std::optional<element> &value, bool countsAlone, QList<KeyChange> &changes)
{
    simdjson::dom::array list;
    if (!value || value->get_array().get(list) != simdjson::SUCCESS)
        return;
    // An item that is no object still gives an empty change in a full reading, so the list keeps
    // its length; with countsAlone it is left out.
    for (element item : list) {
        KeyChange change;
        simdjson::dom::object parts;
        if (item.get_object().get(parts) == simdjson::SUCCESS) {
            std::optional<element> section, key, old, now;
            for (const simdjson::dom::key_value_pair part : parts) {
                if (part.key == "section")
                    section = part.value;
                else if (part.key == "key")
                    key = part.value;
                else if (part.key == "old")
                    old = part.value;
                else if (part.key == "new")
                    now = part.value;
            }
            change.key = optionalField(key);
            // The key is decoded and tested before the other parts, so a change that is passed
            // over costs no further texts.
            if (countsAlone && change.key.compare(u"AlarmModes", Qt::CaseInsensitive) != 0)
                continue;
            change.section = optionalField(section);
            change.oldText = old ? optionalText(*old) : std::nullopt;
            change.newText = now ? optionalText(*now) : std::nullopt;
        } else if (countsAlone) {
            continue;
        }
        changes << change;
    }
}

// Together with std::equal_to<>, is_transparent lets the map be searched with a string_view,
// without building a std::string for each lookup.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// A field's text; none where it is no text, as text() reads it.
std::string_view stringOf(const std::optional<element> &slot)
{
    // The view is good only until the same parser reads its next line; whoever keeps the text must
    // copy it.
    std::string_view view;
    if (!slot || slot->get_string().get(view) != simdjson::SUCCESS)
        return {};
    return view;
}

} // namespace

struct EntryLineParser::Parser {
    simdjson::dom::parser json;
    // The copy of the current line with simdjson's padding behind it. It grows to the longest line
    // met and is not shrunk.
    std::vector<char> padded;
    // The configuration files' names folded, each once: a history names few.
    std::unordered_map<std::string, QString, NameHash, std::equal_to<>> foldedNames;
    // A bound on the memory of foldedNames: once it is full, further names are still folded, but
    // anew each time.
    static constexpr size_t kMostNames = 100000;

    QString folded(std::string_view name)
    {
        // A name found here is handed out as a QString that shares its data with the stored one,
        // so many headings of one file hold a single copy of its folded name.
        if (const auto found = foldedNames.find(name); found != foldedNames.end())
            return found->second;
        QString made = QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded();
        if (foldedNames.size() < kMostNames)
            foldedNames.emplace(std::string(name), made);
        return made;
    }
};

EntryLineParser::EntryLineParser() : parser(std::make_unique<Parser>()) {}

// Defined here, where Parser is complete, because the unique_ptr must be able to delete it; in the
// header Parser is only declared.
EntryLineParser::~EntryLineParser() = default;

std::optional<HistoryEntry> EntryLineParser::parse(QByteArrayView line, Fields fields)
{
    // Made where it is returned: an entry has some twenty members to move.
    std::optional<HistoryEntry> made(std::in_place);
    if (!parse(line, fields, *made))
        return std::nullopt;
    return made;
}

bool EntryLineParser::parse(QByteArrayView line, Fields fields, HistoryEntry &entry)
{
    return read(line, fields, entry, nullptr);
}

// Asks for Merging so that the time is made in UTC; the heading then takes the place of the
// entry's other fields.
bool EntryLineParser::parseOrdering(QByteArrayView line, HistoryEntry &entry, HistoryMerge::Heading &heading)
{
    return read(line, Fields::Merging, entry, &heading);
}

// The one path behind all the public readings: the line is copied and parsed, its fields are
// gathered in a single pass, kind, time and seq are checked, and only then is the entry written.
// No step after the first assignment to the entry can fail, which is how a refused line leaves the
// entry untouched. Any new check that returns false belongs before that point.
bool EntryLineParser::read(QByteArrayView line, Fields fields, HistoryEntry &entry, HistoryMerge::Heading *heading)
{
    // simdjson reads a few bytes past the end: the line is copied where it may.
    const size_t length = size_t(line.size());
    if (parser->padded.size() < length + simdjson::SIMDJSON_PADDING)
        parser->padded.resize(length + simdjson::SIMDJSON_PADDING);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (length > 0)
        std::memcpy(parser->padded.data(), line.data(), length);
    element document;
    if (parser->json.capacity() < length && parser->json.allocate(length) != simdjson::SUCCESS)
        return false;
    // The false tells simdjson that the buffer already has its padding, so it makes no second
    // copy.
    if (parser->json.parse(parser->padded.data(), length, false).get(document) != simdjson::SUCCESS)
        return false;
    simdjson::dom::object object;
    if (document.get_object().get(object) != simdjson::SUCCESS)
        return false;
    // A name given twice counts with its last value, as in Qt's reading.
    std::optional<element> kind, time, seq, prev, operatorName, host, version, gap, file, unit, device, before, after,
        changes, added, removed, state, seal;
    // The slots hold light references into the parsed document; no QString is made until a field
    // is asked for below, so fields that a reading skips cost little.
    for (const simdjson::dom::key_value_pair field : object) {
        const std::string_view key = field.key;
        // Returns true on a match, which ends the chain of || below at that name. A name that
        // matches none is ignored.
        const auto take = [&](std::string_view name, std::optional<element> &slot) {
            if (key != name)
                return false;
            slot = field.value;
            return true;
        };
        take("kind", kind) || take("time", time) || take("seq", seq) || take("prev", prev)
            || take("operator", operatorName) || take("host", host) || take("version", version) || take("gap", gap)
            || take("file", file) || take("unit", unit) || take("device", device) || take("sha256Before", before)
            || take("sha256After", after) || take("changes", changes) || take("sectionsAdded", added)
            || take("sectionsRemoved", removed) || take("state", state) || take("seal", seal);
    }
    std::string_view kindText, timeText;
    if (!kind || kind->get_string().get(kindText) != simdjson::SUCCESS)
        return false;
    const std::optional<HistoryEntry::Kind> known = kindNamed(kindText);
    // The number must be a JSON number: "7" in quotes makes the line no entry, while 7.5 is
    // accepted and integer() reads it as 0.
    if (!known || !time || time->get_string().get(timeText) != simdjson::SUCCESS
        || !seq || !(seq->type() == element_type::INT64 || seq->type() == element_type::UINT64
                     || seq->type() == element_type::DOUBLE))
        return false;
    const QDateTime when = timeOf(timeText, fields == Fields::Merging);
    if (!when.isValid())
        return false;
    entry.kind = *known;
    entry.sequence = integer(*seq);
    entry.time = when;
    // For Merging and WithState these fields stay as they were in the entry passed in.
    if (fields == Fields::Heading || fields == Fields::WithChanges || fields == Fields::Whole
        || fields == Fields::CountChanges) {
        entry.previousDigest = optionalField(prev);
        entry.operatorName = optionalField(operatorName);
        entry.host = optionalField(host);
        entry.programVersion = optionalField(version);
        entry.gap = optionalField(gap);
        entry.seal = optionalField(seal);
    }
    if (heading) {
        // Read as HistoryMerge::headingOf reads them from the entry.
        heading->time = when.toMSecsSinceEpoch();
        heading->gap = entry.kind == HistoryEntry::Kind::Gap;
        // A gap gets no file name even where its line gives one.
        heading->file = heading->gap ? QString() : parser->folded(stringOf(file));
        // EntryDigest copies the bytes, so the heading stays valid after the parser moves on to
        // the next line.
        heading->before = EntryDigest(stringOf(before));
        heading->after = EntryDigest(stringOf(after));
        return true;
    }
    entry.file = optionalField(file);
    entry.unit = optionalField(unit);
    const QString deviceText = optionalField(device);
    // The unit has to be set before this test. Without a unit, the device "alarm targets" stands
    // for the targets and the name is left empty; with a unit, the same text is kept as a device's
    // name.
    entry.deviceName = entry.unit.isEmpty() && deviceText == u"alarm targets" ? QString() : deviceText;
    entry.digestBefore = optionalField(before);
    entry.digestAfter = optionalField(after);
    // CountChanges takes the section and record of the state but not its list of records.
    if (fields == Fields::WithState || fields == Fields::Whole || fields == Fields::CountChanges)
        readState(state, fields != Fields::CountChanges, entry.state);
    if (fields == Fields::WithChanges || fields == Fields::Whole || fields == Fields::CountChanges)
        readChanges(changes, fields == Fields::CountChanges, entry.changes);
    if (fields == Fields::WithChanges || fields == Fields::Whole) {
        if (added)
            entry.sectionsAdded = texts(*added);
        if (removed)
            entry.sectionsRemoved = texts(*removed);
    }
    return true;
}
