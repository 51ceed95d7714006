// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/EntrySpelling.h"

#include "history/HistoryEntry.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>

namespace {

using namespace Qt::StringLiterals;

// The keys of the unit, priority and alarm target files as the layout names them.
constexpr std::array kKeys{
    "NumberOf"_L1,  "sensorID"_L1,      "DeviceName"_L1, "Type"_L1,     "CaptionInterval"_L1,
    "AlarmModes"_L1, "priority"_L1,     "Starttime"_L1,  "Endtime"_L1,  "Minlimit"_L1,
    "Maxlimit"_L1,  "PriorityValue"_L1, "UseSMS"_L1,     "UseEmail"_L1, "UseLocalDevice"_L1,
    "RepeatInterval"_L1, "Target"_L1,   "TargetName"_L1, "Email"_L1,    "GSM"_L1,
};

// Sections named by a word and a number, as [device3] and [Target1].
constexpr std::array kNumberedSections{"device"_L1, "Priority"_L1, "Target"_L1};

bool isNumber(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The digits that end a name after a word, where it is word + digits.
qsizetype numberAfter(QStringView name, QLatin1StringView word)
{
    qsizetype digits = name.size();
    while (digits > 0 && name[digits - 1] >= u'0' && name[digits - 1] <= u'9')
        --digits;
    if (digits == name.size() || digits < word.size())
        return -1;
    return name.sliced(digits - word.size(), word.size()).compare(word, Qt::CaseInsensitive) == 0 ? digits : -1;
}

} // namespace

QString EntrySpelling::key(const QString &key)
{
    for (const QLatin1StringView known : kKeys)
        if (key.compare(known, Qt::CaseInsensitive) == 0)
            return known;
    return key;
}

QString EntrySpelling::section(const QString &section, const QString &deviceName)
{
    if (section.compare("general"_L1, Qt::CaseInsensitive) == 0)
        return QStringLiteral("general");
    // [<DeviceName>Limits<n>] before the others: a device may be called "Target".
    const QLatin1StringView limits = "Limits"_L1;
    if (const qsizetype digits = numberAfter(section, limits); digits > limits.size()) {
        const QStringView device = QStringView(section).first(digits - limits.size());
        const bool thisDevice = !deviceName.isEmpty() && device.compare(deviceName, Qt::CaseInsensitive) == 0;
        return (thisDevice ? deviceName : device.toString()) + limits + section.sliced(digits);
    }
    for (const QLatin1StringView word : kNumberedSections)
        if (section.size() > word.size() && section.first(word.size()).compare(word, Qt::CaseInsensitive) == 0
            && isNumber(QStringView(section).sliced(word.size())))
            return QString(word) + section.sliced(word.size());
    return section;
}

void EntrySpelling::apply(HistoryEntry &entry)
{
    for (KeyChange &change : entry.changes) {
        change.key = key(change.key);
        change.section = section(change.section, entry.deviceName);
    }
    for (QStringList *sections : {&entry.sectionsAdded, &entry.sectionsRemoved})
        for (QString &name : *sections)
            name = section(name, entry.deviceName);
}
