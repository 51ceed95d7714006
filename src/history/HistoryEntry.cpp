// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryEntry.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

namespace {

constexpr std::array kKindNames{
    std::pair{HistoryEntry::Kind::DeviceSave, QLatin1StringView("Save new settings")},
    std::pair{HistoryEntry::Kind::AlarmTargetsSave, QLatin1StringView("Save")},
    std::pair{HistoryEntry::Kind::Overwrite, QLatin1StringView("Overwrite")},
    std::pair{HistoryEntry::Kind::OutsideChange, QLatin1StringView("changed outside the console")},
    std::pair{HistoryEntry::Kind::Gap, QLatin1StringView("entries missing")},
};

std::optional<HistoryEntry::Kind> kindNamed(const QString &name)
{
    for (const auto &[kind, text] : kKindNames)
        if (name == text)
            return kind;
    return std::nullopt;
}

QJsonArray array(const QStringList &texts)
{
    return QJsonArray::fromStringList(texts);
}

QStringList strings(const QJsonValue &value)
{
    QStringList texts;
    for (const QJsonValue &item : value.toArray())
        texts << item.toString();
    return texts;
}

QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

std::optional<QString> optionalText(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

QJsonObject stateObject(const ShownState &state)
{
    QJsonArray records;
    for (const QStringList &record : state.records)
        records.append(array(record));
    return QJsonObject{{QStringLiteral("section"), state.section},
                       {QStringLiteral("record"), array(state.record)},
                       {QStringLiteral("records"), records}};
}

ShownState stateOf(const QJsonObject &object)
{
    ShownState state;
    state.section = object.value(QStringLiteral("section")).toString();
    state.record = strings(object.value(QStringLiteral("record")));
    for (const QJsonValue &record : object.value(QStringLiteral("records")).toArray())
        state.records << strings(record);
    return state;
}

// The seal's member as a line holds it, before its 64 hex digits. Inside a
// JSON string every quote is escaped, so the text occurs as a member only.
constexpr QByteArrayView kSeal = "\"seal\":\"";
constexpr qsizetype kSealDigits = 64;

// Cut to a length that a list shows.
QString shortened(const QString &text)
{
    constexpr qsizetype kShown = 40;
    return text.size() <= kShown ? text : text.left(kShown - 1) + QChar(0x2026);
}

} // namespace

QDateTime withOffset(const QDateTime &time)
{
    // A local time's text would name no offset; a time with its offset always does.
    return time.toOffsetFromUtc(time.offsetFromUtc());
}

QByteArray ShownState::digest() const
{
    return QCryptographicHash::hash(QJsonDocument(stateObject(*this)).toJson(QJsonDocument::Compact),
                                    QCryptographicHash::Sha256);
}

QString HistoryEntry::kindName(Kind kind)
{
    for (const auto &[each, text] : kKindNames)
        if (each == kind)
            return text;
    return {};
}

QString HistoryEntry::subject() const
{
    if (kind == Kind::Gap)
        return QString();
    if (!isDeviceEntry())
        return QStringLiteral("alarm targets");
    return unit + QStringLiteral(" / ") + deviceName;
}

QString HistoryEntry::summary() const
{
    if (kind == Kind::Gap)
        return gap;
    if (changes.isEmpty() && sectionsAdded.isEmpty() && sectionsRemoved.isEmpty())
        return kind == Kind::OutsideChange ? kindName(kind) : QStringLiteral("no change");
    QStringList parts;
    for (const QString &section : sectionsAdded)
        parts << QStringLiteral("[%1] added").arg(section);
    for (const QString &section : sectionsRemoved)
        parts << QStringLiteral("[%1] removed").arg(section);
    for (const KeyChange &change : changes) {
        if (sectionsAdded.contains(change.section) || sectionsRemoved.contains(change.section))
            continue;
        parts << QStringLiteral("%1: %2 \u2192 %3")
                     .arg(change.key, shortened(change.oldText.value_or(QStringLiteral("(none)"))),
                          shortened(change.newText.value_or(QStringLiteral("(none)"))));
    }
    QString text = parts.join(QStringLiteral("; "));
    return kind == Kind::OutsideChange ? kindName(kind) + QStringLiteral(": ") + text : text;
}

QByteArray HistoryEntry::jsonLine() const
{
    QJsonArray changeList;
    for (const KeyChange &change : changes) {
        changeList.append(QJsonObject{{QStringLiteral("section"), change.section},
                                      {QStringLiteral("key"), change.key},
                                      {QStringLiteral("old"), optionalText(change.oldText)},
                                      {QStringLiteral("new"), optionalText(change.newText)}});
    }
    QJsonObject object{
        {QStringLiteral("seq"), sequence},
        {QStringLiteral("prev"), previousDigest},
        {QStringLiteral("time"), withOffset(time).toString(Qt::ISODateWithMs)},
        {QStringLiteral("operator"), operatorName},
        {QStringLiteral("host"), host},
        {QStringLiteral("version"), programVersion},
        {QStringLiteral("kind"), kindName(kind)},
    };
    if (kind == Kind::Gap) {
        object.insert(QStringLiteral("gap"), gap);
    } else {
        object.insert(QStringLiteral("file"), file);
        object.insert(QStringLiteral("unit"), unit);
        object.insert(QStringLiteral("device"), isDeviceEntry() ? deviceName : QStringLiteral("alarm targets"));
        object.insert(QStringLiteral("changes"), changeList);
        object.insert(QStringLiteral("sectionsAdded"), array(sectionsAdded));
        object.insert(QStringLiteral("sectionsRemoved"), array(sectionsRemoved));
        object.insert(QStringLiteral("sha256Before"), digestBefore);
        object.insert(QStringLiteral("sha256After"), digestAfter);
        object.insert(QStringLiteral("state"), stateObject(state));
    }
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (!seal.isEmpty())
        line.insert(line.size() - 1, ',' + kSeal.toByteArray() + seal.toLatin1() + '"');
    return line;
}

std::optional<HistoryEntry> HistoryEntry::fromJsonLine(QByteArrayView line, Detail detail)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<Kind> kind = kindNamed(object.value(QStringLiteral("kind")).toString());
    const QDateTime time = QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    if (!kind || !time.isValid() || !object.value(QStringLiteral("seq")).isDouble())
        return std::nullopt;
    HistoryEntry entry;
    entry.kind = *kind;
    entry.sequence = object.value(QStringLiteral("seq")).toInteger();
    entry.previousDigest = object.value(QStringLiteral("prev")).toString();
    entry.time = time;
    entry.operatorName = object.value(QStringLiteral("operator")).toString();
    entry.host = object.value(QStringLiteral("host")).toString();
    entry.programVersion = object.value(QStringLiteral("version")).toString();
    entry.gap = object.value(QStringLiteral("gap")).toString();
    entry.file = object.value(QStringLiteral("file")).toString();
    entry.unit = object.value(QStringLiteral("unit")).toString();
    const QString device = object.value(QStringLiteral("device")).toString();
    entry.deviceName = entry.unit.isEmpty() && device == u"alarm targets" ? QString() : device;
    entry.digestBefore = object.value(QStringLiteral("sha256Before")).toString();
    entry.digestAfter = object.value(QStringLiteral("sha256After")).toString();
    if (detail == Detail::Heading)
        return entry;
    for (const QJsonValue &value : object.value(QStringLiteral("changes")).toArray()) {
        const QJsonObject change = value.toObject();
        entry.changes << KeyChange{change.value(QStringLiteral("section")).toString(),
                                   change.value(QStringLiteral("key")).toString(),
                                   optionalText(change.value(QStringLiteral("old"))),
                                   optionalText(change.value(QStringLiteral("new")))};
    }
    entry.sectionsAdded = strings(object.value(QStringLiteral("sectionsAdded")));
    entry.sectionsRemoved = strings(object.value(QStringLiteral("sectionsRemoved")));
    entry.state = stateOf(object.value(QStringLiteral("state")).toObject());
    entry.seal = object.value(QStringLiteral("seal")).toString();
    return entry;
}

QString HistoryEntry::lineDigest(QByteArrayView line)
{
    return QString::fromLatin1(QCryptographicHash::hash(line, QCryptographicHash::Sha256).toHex());
}

QByteArray HistoryEntry::sealed(const QByteArray &line)
{
    if (!line.endsWith('}'))
        return line;
    QByteArray open = line;
    open.chop(1);
    open += (line.size() > 2 ? "," : "") + kSeal.toByteArray() + "\"}";
    const QByteArray digest = QCryptographicHash::hash(open, QCryptographicHash::Sha256).toHex();
    return open.insert(open.size() - 2, digest);
}

bool HistoryEntry::hasSeal(QByteArrayView line)
{
    return line.indexOf(kSeal) >= 0;
}

std::optional<bool> HistoryEntry::sealHolds(QByteArrayView line)
{
    const qsizetype at = line.indexOf(kSeal);
    if (at < 0)
        return std::nullopt;
    const qsizetype digits = at + kSeal.size();
    if (line.size() < digits + kSealDigits + 1 || line[digits + kSealDigits] != '"')
        return false;
    QByteArray open = line.toByteArray();
    const QByteArray digest = open.mid(digits, kSealDigits);
    open.remove(digits, kSealDigits);
    return QCryptographicHash::hash(open, QCryptographicHash::Sha256).toHex() == digest;
}
