// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/RouteCheck.h"

#include "store/GUIControl.h"
#include "store/IntegerText.h"
#include "store/ProfileFile.h"
#include "store/RecordDefinition.h"

#include <QLocale>
#include <QRegularExpression>

#include <bitset>
#include <optional>

namespace {

using Kind = CheckFinding::Kind;
using File = CheckFinding::File;

// The fields of the records, in RecordDefinition's order.
enum LimitField { kPriority, kStartTime, kEndTime, kMinLimit, kMaxLimit };
enum PriorityField { kPriorityValue, kUseSms, kUseEmail, kUseLocalDevice, kRepeatInterval, kTarget };
enum TargetField { kTargetNumber, kTargetName, kEmail, kGsm };

constexpr int kMinutesPerDay = 24 * 60;
const QString kCamera = QStringLiteral("Camera");

bool flagSet(const QString &text)
{
    static const TGUIControl rules;
    return rules.StringToBooleanString(text) == u"true";
}

std::optional<double> numberOf(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// "H:MM" or "HH:MM", from 0:00 to 23:59, in minutes.
std::optional<int> minuteOf(const QString &text)
{
    static const QRegularExpression time(QStringLiteral("^([01]?[0-9]|2[0-3]):([0-5][0-9])$"));
    const QRegularExpressionMatch match = time.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.capturedView(1).toInt() * 60 + match.capturedView(2).toInt();
}

QString timeText(int minute)
{
    return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

bool isEmailAddress(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    return form.match(text).hasMatch();
}

bool isGsmNumber(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\+?[0-9 ]*[0-9][0-9 ]*$"));
    return form.match(text).hasMatch();
}

QString sectionList(const QStringList &sections)
{
    QStringList bracketed;
    for (const QString &section : sections)
        bracketed << u'[' + section + u']';
    return bracketed.join(QStringLiteral(", "));
}

} // namespace

// One run of the check: the findings so far, and where they are.
class RouteCheck::Run {
public:
    Run(const RouteCheck &check, Result &result) : check(check), result(result) {}

    void unit(const InstallationReading::Unit &unit);
    AlarmRoute route(const InstallationReading::Unit &unit, const InstallationReading::Device &device, int row,
                     bool reportValues);
    void alarmUnitFile(const InstallationReading::RecordFile &file, File kind);

private:
    struct Place {
        const InstallationReading::Unit *unit = nullptr;
        const InstallationReading::Device *device = nullptr;
        int row = 0;
        QString text() const;
    };
    CheckFinding &add(Kind kind, const Place &place, File fileKind, const QString &file, const QString &section,
                      const QString &key, const QString &body);
    void device(const InstallationReading::Unit &unit, const InstallationReading::Device &device);
    void namesOf(const InstallationReading::Unit &unit);
    void limitValues(const Place &place, const InstallationReading::Limit &limit);
    void hoursOf(const Place &place);
    void address(AlarmRoute &route, const Place &place, const InstallationReading::Record &target,
                 const QString &means, const QString &key, const QString &address, bool wellFormed);
    void broken(AlarmRoute &route, Kind kind, const Place &place, File fileKind, const QString &section,
                const QString &key, const QString &body, int recordRow = 0);
    const QString &fileName(File kind, const Place &place) const;

    const RouteCheck &check;
    Result &result;
    bool reporting = true;
};

QString RouteCheck::Run::Place::text() const
{
    QString text = unit->name;
    if (device)
        text += QStringLiteral(" / ") + device->name;
    if (row > 0)
        text += QStringLiteral(", limit row %1").arg(row);
    return text;
}

const QString &RouteCheck::Run::fileName(File kind, const Place &place) const
{
    switch (kind) {
    case File::Priority:
        return check.reading.priorities().displayName;
    case File::AlarmTarget:
        return check.reading.alarmTargets().displayName;
    case File::Unit:
        break;
    }
    return place.unit->displayName;
}

CheckFinding &RouteCheck::Run::add(Kind kind, const Place &place, File fileKind, const QString &file,
                                   const QString &section, const QString &key, const QString &body)
{
    CheckFinding finding;
    finding.kind = kind;
    finding.severity = CheckFinding::severityOf(kind);
    finding.fileKind = fileKind;
    finding.file = file;
    finding.section = section;
    finding.key = key;
    if (place.unit) {
        finding.unitFile = place.unit->fileName;
        finding.unit = place.unit->name;
        finding.message = place.text() + QStringLiteral(": ") + body;
    } else {
        finding.message = body;
    }
    if (place.device) {
        finding.deviceNumber = place.device->number;
        finding.device = place.device->name;
    }
    finding.limitRow = place.row;
    result.findings.push_back(std::move(finding));
    return result.findings.back();
}

void RouteCheck::Run::broken(AlarmRoute &route, Kind kind, const Place &place, File fileKind,
                             const QString &section, const QString &key, const QString &body, int recordRow)
{
    route.breaks << body;
    if (reporting)
        add(kind, place, fileKind, fileName(fileKind, place), section, key, body).recordRow = recordRow;
}

void RouteCheck::Run::alarmUnitFile(const InstallationReading::RecordFile &file, File kind)
{
    if (!file.error.isEmpty())
        add(Kind::FileUnreadable, Place(), kind, file.displayName, QString(), QString(),
            file.error + QStringLiteral(": the routes through it are unknown"));
}

void RouteCheck::Run::unit(const InstallationReading::Unit &unit)
{
    if (!unit.error.isEmpty()) {
        add(Kind::FileUnreadable, Place{&unit}, File::Unit, unit.displayName, QString(), QString(),
            unit.error + QStringLiteral(": the routes through it are unknown"));
        return;
    }
    namesOf(unit);
    for (const InstallationReading::Device &device : unit.devices)
        this->device(unit, device);
}

void RouteCheck::Run::namesOf(const InstallationReading::Unit &unit)
{
    // Names that fold alike share their limit sections.
    QHash<QByteArray, const InstallationReading::Device *> first;
    for (const InstallationReading::Device &device : unit.devices) {
        const QByteArray folded = ProfileFile::foldedName(device.name);
        const auto found = first.constFind(folded);
        if (found == first.cend()) {
            first.insert(folded, &device);
            continue;
        }
        const InstallationReading::Device &other = **found;
        const Place place{&unit, &device};
        if (other.name == device.name)
            add(Kind::SharedDeviceName, place, File::Unit, unit.displayName, device.section,
                QStringLiteral("DeviceName"),
                QStringLiteral("[%1] and [%2] are both named '%3': they share one set of limit records, and the "
                               "page shows only the first")
                    .arg(other.section, device.section, device.name));
        else
            add(Kind::NamesDifferInCase, place, File::Unit, unit.displayName, device.section,
                QStringLiteral("DeviceName"),
                QStringLiteral("the names '%1' ([%2]) and '%3' ([%4]) differ only in letter case: they share one "
                               "set of limit records, and a save of either is refused")
                    .arg(other.name, other.section, device.name, device.section));
    }
}

void RouteCheck::Run::device(const InstallationReading::Unit &unit, const InstallationReading::Device &device)
{
    const Place place{&unit, &device};
    const std::optional<double> interval = numberOf(device.captionInterval);
    if (!interval || *interval <= 0)
        add(Kind::CaptionIntervalNotPositive, place, File::Unit, unit.displayName, device.section,
            QStringLiteral("CaptionInterval"),
            QStringLiteral("CaptionInterval '%1' is not a positive number").arg(device.captionInterval));
    if (!device.alarmModesRead)
        add(Kind::RecordsOutOfSight, place, File::Unit, unit.displayName, device.section,
            QStringLiteral("AlarmModes"),
            QStringLiteral("AlarmModes '%1' is no count: its limit records are out of sight").arg(device.alarmModes));
    else if (!device.limitsOutOfSight.isEmpty())
        add(Kind::RecordsOutOfSight, place, File::Unit, unit.displayName, device.section,
            QStringLiteral("AlarmModes"),
            QStringLiteral("AlarmModes %1 is lower than the limit records present: %2 %3 out of sight")
                .arg(device.alarmModes, sectionList(device.limitsOutOfSight),
                     device.limitsOutOfSight.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
    if (device.type == kCamera)
        return;
    for (int n = 0; n < int(device.limits.size()); ++n)
        result.routes.push_back(route(unit, device, n + 1, true));
    if (device.alarmModesRead)
        hoursOf(place);
}

void RouteCheck::Run::limitValues(const Place &place, const InstallationReading::Limit &limit)
{
    const QString &file = place.unit->displayName;
    const auto unreadable = [&](int field, const QString &what) {
        const RecordField &key = RecordDefinition::alarmLimit().fields()[field];
        add(Kind::UnreadableValue, place, File::Unit, file, limit.section, key.readKey,
            QStringLiteral("%1 '%2' does not read as %3").arg(key.readKey, limit.fields[field], what));
    };
    for (const int field : {kStartTime, kEndTime})
        if (!minuteOf(limit.fields[field]))
            unreadable(field, QStringLiteral("a time H:MM"));
    const std::optional<double> min = numberOf(limit.fields[kMinLimit]);
    const std::optional<double> max = numberOf(limit.fields[kMaxLimit]);
    if (!min)
        unreadable(kMinLimit, QStringLiteral("a number"));
    if (!max)
        unreadable(kMaxLimit, QStringLiteral("a number"));
    if (min && max && *min > *max)
        add(Kind::MinAboveMax, place, File::Unit, file, limit.section, QStringLiteral("Minlimit"),
            QStringLiteral("Minlimit %1 is greater than Maxlimit %2").arg(limit.fields[kMinLimit], limit.fields[kMaxLimit]));
}

void RouteCheck::Run::hoursOf(const Place &place)
{
    // Each record covers the minutes from its start to its end, both
    // included; an end before the start runs past midnight, and an end equal
    // to the start goes all the way round.
    std::bitset<kMinutesPerDay> covered;
    for (const InstallationReading::Limit &limit : place.device->limits) {
        const std::optional<int> start = minuteOf(limit.fields[kStartTime]);
        const std::optional<int> end = minuteOf(limit.fields[kEndTime]);
        if (!start || !end)
            continue;
        if (*start == *end) {
            covered.set();
            break;
        }
        const int minutes = (*end - *start + kMinutesPerDay) % kMinutesPerDay + 1;
        for (int step = 0; step < minutes; ++step)
            covered.set((*start + step) % kMinutesPerDay);
    }
    if (covered.all())
        return;
    const QString &file = place.unit->displayName;
    const QString section = place.device->limits.empty() ? place.device->section : place.device->limits.front().section;
    const QString key = place.device->limits.empty() ? QStringLiteral("AlarmModes") : QStringLiteral("Starttime");
    if (covered.none()) {
        add(Kind::UncoveredHours, place, File::Unit, file, section, key, QStringLiteral("no limit at any hour of the day"));
        return;
    }
    // Start after a covered minute, so that a gap across midnight is one.
    int origin = 0;
    while (!covered.test(origin))
        ++origin;
    QStringList gaps;
    for (int step = 1; step <= kMinutesPerDay; ++step) {
        const int minute = (origin + step) % kMinutesPerDay;
        if (covered.test(minute) || !covered.test((minute + kMinutesPerDay - 1) % kMinutesPerDay))
            continue;
        int last = minute;
        while (!covered.test((last + 1) % kMinutesPerDay))
            last = (last + 1) % kMinutesPerDay;
        gaps << QStringLiteral("from %1 to %2").arg(timeText(minute), timeText(last));
    }
    add(Kind::UncoveredHours, place, File::Unit, file, section, key,
        QStringLiteral("no limit %1").arg(gaps.join(QStringLiteral(", "))));
}

void RouteCheck::Run::address(AlarmRoute &route, const Place &place, const InstallationReading::Record &target,
                              const QString &means, const QString &key, const QString &address, bool wellFormed)
{
    const QString who = QStringLiteral("target %1 '%2'").arg(route.target, route.targetName);
    const int targetRow = int(target.number);
    if (address.isEmpty()) {
        broken(route, Kind::EmptyAddress, place, File::AlarmTarget, target.section, key,
               QStringLiteral("priority %1 sends %2 to %3, which has no %4: this %2 reaches nobody")
                   .arg(route.priority, means, who, key == u"Email" ? QStringLiteral("e-mail address")
                                                                      : QStringLiteral("GSM number")),
               targetRow);
    } else if (!wellFormed && reporting) {
        add(Kind(key == u"Email" ? Kind::MalformedEmail : Kind::MalformedGsm), place, File::AlarmTarget,
            fileName(File::AlarmTarget, place), target.section, key,
            key == u"Email" ? QStringLiteral("the e-mail address '%1' of %2 is not of the form local@domain").arg(address, who)
                            : QStringLiteral("the GSM number '%1' of %2 is not digits with an optional leading '+' "
                                             "and spaces")
                                  .arg(address, who))
            .recordRow = targetRow;
    }
}

AlarmRoute RouteCheck::Run::route(const InstallationReading::Unit &unit, const InstallationReading::Device &device,
                                  int row, bool reportValues)
{
    reporting = reportValues;
    const Place place{&unit, &device, row};
    const InstallationReading::Limit &limit = device.limits[row - 1];
    if (reporting)
        limitValues(place, limit);
    AlarmRoute route;
    route.unit = unit.name;
    route.device = device.name;
    route.row = row;
    route.priority = limit.fields[kPriority];

    const InstallationReading::RecordFile &priorityFile = check.reading.priorities();
    if (!priorityFile.error.isEmpty()) {
        route.breaks << priorityFile.error;
        return route;
    }
    const QList<qsizetype> matches = check.priorities.value(indexKey(route.priority));
    if (matches.isEmpty()) {
        QString body = QStringLiteral("priority %1 exists in no priority record").arg(route.priority);
        QStringList beyond;
        for (const qsizetype i : check.prioritiesOutOfSight.value(indexKey(route.priority)))
            beyond << priorityFile.records[i].section;
        if (!beyond.isEmpty())
            body += QStringLiteral(" that is read (%1 beyond NumberOf %2)").arg(sectionList(beyond), priorityFile.numberOf);
        broken(route, Kind::NoPriorityRecord, place, File::Unit, limit.section, QStringLiteral("priority"),
               body + QStringLiteral(": this alarm reaches nobody"));
        return route;
    }
    const InstallationReading::Record &priority = priorityFile.records[matches.first()];
    const int priorityRow = int(priority.number) + 1;
    route.priorityFound = true;
    if (matches.size() > 1) {
        QStringList sections;
        for (const qsizetype i : matches)
            sections << priorityFile.records[i].section;
        broken(route, Kind::SeveralPriorityRecords, place, File::Priority, priority.section,
               QStringLiteral("PriorityValue"),
               QStringLiteral("priority %1 is held by several priority records (%2): which one is followed is unknown")
                   .arg(route.priority, sectionList(sections)),
               priorityRow);
    }
    route.sms = flagSet(priority.fields[kUseSms]);
    route.email = flagSet(priority.fields[kUseEmail]);
    route.localDevice = flagSet(priority.fields[kUseLocalDevice]);
    route.target = priority.fields[kTarget];
    if (!route.sms && !route.email && !route.localDevice) {
        broken(route, Kind::PriorityWithoutMeans, place, File::Priority, priority.section, QStringLiteral("UseSMS"),
               QStringLiteral("priority %1 ([%2]) uses no means (UseSMS, UseEmail and UseLocalDevice are all off): "
                              "this alarm reaches nobody")
                   .arg(route.priority, priority.section),
               priorityRow);
        return route;
    }
    if (!route.sms && !route.email)
        return route; // the local device needs no target

    const InstallationReading::RecordFile &targetFile = check.reading.alarmTargets();
    if (!targetFile.error.isEmpty()) {
        route.breaks << targetFile.error;
        return route;
    }
    const QList<qsizetype> targetMatches = check.targets.value(indexKey(route.target));
    if (targetMatches.isEmpty()) {
        const QList<qsizetype> beyond = check.targetsOutOfSight.value(indexKey(route.target));
        if (!beyond.isEmpty()) {
            const InstallationReading::Record &unread = targetFile.records[beyond.first()];
            broken(route, Kind::TargetBeyondCount, place, File::AlarmTarget, unread.section, QStringLiteral("Target"),
                   QStringLiteral("priority %1 sends to target %2, whose record [%3] lies beyond NumberOf %4 of the "
                                  "alarm target file and is never read: its %5 reaches nobody")
                       .arg(route.priority, route.target, unread.section, targetFile.numberOf, route.means()),
                   int(unread.number));
        } else {
            broken(route, Kind::NoTarget, place, File::Priority, priority.section, QStringLiteral("Target"),
                   QStringLiteral("priority %1 ([%2]) sends to target %3, which no alarm target record has: its %4 "
                                  "reaches nobody")
                       .arg(route.priority, priority.section, route.target, route.means()),
                   priorityRow);
        }
        return route;
    }
    const InstallationReading::Record &target = targetFile.records[targetMatches.first()];
    route.targetFound = true;
    route.targetName = target.fields[kTargetName];
    route.emailAddress = target.fields[kEmail];
    route.gsmNumber = target.fields[kGsm];
    if (route.email)
        address(route, place, target, QStringLiteral("e-mail"), QStringLiteral("Email"), route.emailAddress,
                isEmailAddress(route.emailAddress));
    if (route.sms)
        address(route, place, target, QStringLiteral("SMS"), QStringLiteral("GSM"), route.gsmNumber,
                isGsmNumber(route.gsmNumber));
    return route;
}

RouteCheck::RouteCheck(const InstallationReading &reading)
    : reading(reading),
      priorities(indexOf(reading.priorities(), true)),
      prioritiesOutOfSight(indexOf(reading.priorities(), false)),
      targets(indexOf(reading.alarmTargets(), true)),
      targetsOutOfSight(indexOf(reading.alarmTargets(), false))
{
}

QString RouteCheck::indexKey(const QString &text)
{
    // Integers by their value, other texts as they are: the two never meet.
    if (const std::optional<qint32> number = IntegerText::parse(text))
        return u'#' + QString::number(*number);
    return u'"' + text;
}

bool RouteCheck::sameNumber(const QString &first, const QString &second)
{
    return indexKey(first) == indexKey(second);
}

RouteCheck::Index RouteCheck::indexOf(const InstallationReading::RecordFile &file, bool inSight)
{
    Index index;
    for (qsizetype i = 0; i < qsizetype(file.records.size()); ++i)
        if (file.records[i].inSight == inSight)
            index[indexKey(file.records[i].fields.value(0))].append(i);
    return index;
}

RouteCheck::Result RouteCheck::run() const
{
    Result result;
    Run run(*this, result);
    run.alarmUnitFile(reading.priorities(), File::Priority);
    run.alarmUnitFile(reading.alarmTargets(), File::AlarmTarget);
    for (const InstallationReading::Unit &unit : reading.units())
        run.unit(unit);
    return result;
}

AlarmRoute RouteCheck::route(const InstallationReading::Unit &unit, const InstallationReading::Device &device,
                             int row) const
{
    if (row < 1 || row > int(device.limits.size())) {
        AlarmRoute route;
        route.row = row;
        route.breaks << QStringLiteral("limit row %1 is not in the file").arg(row);
        return route;
    }
    Result unused;
    return Run(*this, unused).route(unit, device, row, false);
}

int RouteCheck::Result::count(CheckFinding::Severity severity) const
{
    return int(std::count_if(findings.begin(), findings.end(),
                             [severity](const CheckFinding &finding) { return finding.severity == severity; }));
}

QString RouteCheck::Result::summary() const
{
    const int notes = count(CheckFinding::Severity::Note);
    return QStringLiteral("%1 routes checked: %2 broken, %3 suspect, %4 %5")
        .arg(routes.size())
        .arg(count(CheckFinding::Severity::Broken))
        .arg(count(CheckFinding::Severity::Suspect))
        .arg(notes)
        .arg(notes == 1 ? QStringLiteral("note") : QStringLiteral("notes"));
}

int RouteCheck::Result::exitCode() const
{
    return count(CheckFinding::Severity::Broken) + count(CheckFinding::Severity::Suspect) > 0 ? 1 : 0;
}
