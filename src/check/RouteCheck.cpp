// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/RouteCheck.h"

#include "history/ConsoleHistory.h"
#include "check/DayCoverage.h"

#include "store/AlarmUnitFiles.h"
#include "store/ConfigFile.h"
#include "store/IntegerText.h"
#include "store/ProfileFile.h"
#include "store/RecordDefinition.h"

#include <QLocale>
#include <QThread>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace {

using Kind = CheckFinding::Kind;
using File = CheckFinding::File;

// The fields of the records, in RecordDefinition's order.
enum LimitField { kPriority, kStartTime, kEndTime, kMinLimit, kMaxLimit };
// The first field here and in TargetField must stay the number that records are looked up by,
// since indexOf() takes field 0 of either file as the key.
enum PriorityField { kPriorityValue, kUseSms, kUseEmail, kUseLocalDevice, kRepeatInterval, kTarget };
enum TargetField { kTargetNumber, kTargetName, kEmail, kGsm };

// Compared exactly, letter case included; a device of this type gets no routes, no absent records
// and no hours in device().
const QString kCamera = QStringLiteral("Camera");

bool flagSet(const QString &text)
{
    // Whatever booleanText() does not turn into "true" counts as off, so a means with an
    // unreadable flag is treated as not used.
    return AlarmUnitFiles::booleanText(text) == u"true";
}

bool isDigit(QChar c)
{
    // Not QChar::isDigit(), which also accepts the decimal digits of other scripts; digit()
    // subtracts u'0' and would give wrong values for those.
    return c >= u'0' && c <= u'9';
}

// Of a character that isDigit.
int digit(QChar c)
{
    return c.unicode() - u'0';
}

std::optional<double> numberOf(QStringView text)
{
    // Whole numbers of a few digits, as nearly every limit is, without the
    // general conversion.
    const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
    if (!digits.isEmpty() && digits.size() <= 9 && std::all_of(digits.begin(), digits.end(), isDigit)) {
        int value = 0;
        for (const QChar c : digits)
            value = value * 10 + digit(c);
        // The views differ in length only where a leading "-" was cut off: "-15" leaves the digits
        // "15", the loop builds 1 and then 15, and -15 is returned.
        return digits.size() < text.size() ? -value : value;
    }
    bool ok = false;
    const double value = text.toDouble(&ok); // the C locale's form, whatever the system's
    // "nan", "inf" and their signed forms convert, but no limit is either.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// local@domain: one "@" with text around it, and no blank anywhere.
bool isEmailAddress(QStringView text)
{
    const qsizetype at = text.indexOf(u'@');
    // With no "@" at all, at is -1 and the first test fails. "@b" fails there too with at 0, and
    // "a@" fails the second test, as at 1 is not below 2 - 1.
    return at > 0 && at < text.size() - 1 && text.indexOf(u'@', at + 1) < 0
        && std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// Digits with an optional leading "+" and spaces.
bool isGsmNumber(QStringView text)
{
    if (text.startsWith(u'+'))
        text = text.mid(1);
    // At least one digit is asked for on its own, because "+" alone or a text of blanks would pass
    // the second test. Only one "+" was cut off, so that of "++49" which remains fails.
    return std::any_of(text.begin(), text.end(), isDigit)
        && std::all_of(text.begin(), text.end(), [](QChar c) { return isDigit(c) || c == u' '; });
}

QString sectionList(const QStringList &sections)
{
    QStringList bracketed;
    for (const QString &section : sections)
        bracketed << u'[' + section + u']';
    return bracketed.join(QStringLiteral(", "));
}

// "[device3], [device5] to [device9]": numbered sections in order, runs
// of three or more as their first and last.
QString numberedSectionList(QLatin1StringView word, const std::vector<qint64> &numbers)
{
    // The numbers must come in ascending order, as a run is found by comparing neighbours. 1, 2, 4
    // gives "[device1], [device2], [device4]": the run from 1 to 2 has last - i = 1, too short for
    // the "to" form.
    QStringList parts;
    for (size_t i = 0; i < numbers.size();) {
        size_t last = i;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1)
            ++last;
        const QString first = QStringLiteral("[%1%2]").arg(word).arg(numbers[i]);
        if (last - i >= 2)
            parts << QStringLiteral("%1 to [%2%3]").arg(first, word).arg(numbers[last]);
        else
            for (size_t j = i; j <= last; ++j)
                parts << QStringLiteral("[%1%2]").arg(word).arg(numbers[j]);
        i = last + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QString isOrAre(qsizetype count)
{
    return count == 1 ? QStringLiteral("is") : QStringLiteral("are");
}

// The absent records of a device named one by one; past this many, the rest
// in one finding, so that a hostile count cannot fill the report.
constexpr qint64 kAbsentRecordsNamedApart = 100;

} // namespace

// Where a priority text leads, the same for every limit record that names it:
// the route without its device, and the findings on the way without their
// place. A finding of the unit file is about the limit's "priority".
struct Followed {
    // Kept without unit, device or limit row, because many limits may share it; route() adds those
    // when it reports the finding for one limit.
    struct Finding {
        Kind kind;
        File fileKind;
        QString section;
        QString key;
        QString body;
        // The row of the priority or target record that the finding is about, 0 where it is about
        // none; route() copies it to the reported finding.
        int recordRow = 0;
    };
    // Shared, not copied, by the routes of all limits that name this priority text in one run, so
    // a change made through one route would show in the others.
    std::shared_ptr<AlarmWay> way = std::make_shared<AlarmWay>();
    std::vector<Finding> findings;
};

// One run of the check: the findings so far, and where they are.
class RouteCheck::Run {
public:
    // Both the check and the result are only referred to and must outlive the run, or the result
    // at least until reportTo() names another.
    Run(const RouteCheck &check, Result &result) : check(check), result(&result) {}
    // Where the findings and routes from here on go.
    void reportTo(Result &to) { result = &to; }

    void unit(const InstallationReading::Unit &unit);
    void alarmUnitFile(const InstallationReading::RecordFile &file, File kind);
    void unitListing(const QString &error);
    // deviceName: the device's name as a string, which all its routes share.
    AlarmRoute route(const InstallationReading::Unit &unit, const InstallationReading::Device &device,
                     const QString &deviceName, int row, bool report);

private:
    // What a finding is about, from coarse to fine: no unit for the alarm unit files and the
    // listing, no device for a whole unit, and row 0 where no single limit is meant. It points
    // into the unit being checked and must not outlive it.
    struct Place {
        const InstallationReading::Unit *unit = nullptr;
        const InstallationReading::Device *device = nullptr;
        int row = 0;
        QString text() const;
    };
    CheckFinding &add(Kind kind, const Place &place, File fileKind, const QString &section, const QString &key,
                      const QString &body);
    void device(const InstallationReading::Unit &unit, const InstallationReading::Device &device);
    // The limit sections that AlarmModes does not reach: left by a save that
    // removed their rows, or hidden.
    void sectionsBeyondCount(const Place &place);
    void absentRecords(const Place &place);
    static QString refusedCount(const QString &error);
    void namesOf(const InstallationReading::Unit &unit);
    void limitValues(const Place &place, qsizetype n);
    void hoursOf(const Place &place);
    const Followed &followed(QStringView priority);
    Followed follow(const QString &priority) const;
    const QString &fileName(File kind, const Place &place) const;

    const RouteCheck &check;
    Result *result;
    // Keyed by the text as written, not by its integer value, so two spellings of one number are
    // followed apart; the findings quote the text. It has no lock, which is why run() gives each
    // thread a Run of its own.
    QHash<QString, Followed> priorities;
};

QString RouteCheck::Run::Place::text() const
{
    // Needs a unit; add() asks for this text only where there is one. A full place reads like
    // "Unit / Device, limit row 3".
    QString text = unit->name;
    if (device) {
        text += QStringLiteral(" / ");
        text += device->name;
    }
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
    // Only a finding about the listing as a whole has the Unit kind and no unit. The string is
    // static because the function returns a reference.
    static const QString unitDirectory = QStringLiteral("kelvora/surveillanceunits");
    return place.unit ? place.unit->displayName : unitDirectory;
}

CheckFinding &RouteCheck::Run::add(Kind kind, const Place &place, File fileKind, const QString &section,
                                   const QString &key, const QString &body)
{
    CheckFinding finding;
    finding.kind = kind;
    finding.severity = CheckFinding::severityOf(kind);
    finding.fileKind = fileKind;
    finding.file = fileName(fileKind, place);
    finding.section = section;
    finding.key = key;
    // Without a unit there is nothing to put before the body, and the finding's unit fields keep
    // their defaults.
    if (place.unit) {
        finding.unitFile = place.unit->fileName;
        finding.unit = place.unit->name;
        finding.message = place.text() + QStringLiteral(": ") + body;
    } else {
        finding.message = body;
    }
    if (place.device) {
        finding.deviceNumber = place.device->number;
        finding.device = place.device->name.toString();
    }
    finding.limitRow = place.row;
    result->findings.push_back(std::move(finding));
    // The reference holds only until the next finding is added, as push_back() may move the list;
    // set what is missing at once, as route() does with recordRow.
    return result->findings.back();
}

void RouteCheck::Run::alarmUnitFile(const InstallationReading::RecordFile &file, File kind)
{
    // Asked before the error, because a refused count comes with an error text too and would
    // otherwise be reported as an unreadable file.
    if (file.countRefused)
        add(Kind::CountTooLarge, Place(), kind, QStringLiteral("general"), QStringLiteral("NumberOf"),
            refusedCount(file.error));
    else if (!file.error.isEmpty())
        add(Kind::FileUnreadable, Place(), kind, QString(), QString(),
            file.error + QStringLiteral(": the routes through it are unknown"));
}

QString RouteCheck::Run::refusedCount(const QString &error)
{
    // One arg() for both: the error names a file, whose name may hold "%1".
    return QStringLiteral("%1 (the console reads %2 records at most): the console refuses the file, and the routes "
                          "through it are unknown")
        .arg(error, QString::number(ConfigFile::maxRecords));
}

void RouteCheck::Run::unitListing(const QString &error)
{
    if (!error.isEmpty())
        add(Kind::FileUnreadable, Place(), File::Unit, QString(), QString(),
            error + QStringLiteral(": the routes of every unit are unknown"));
}

void RouteCheck::Run::unit(const InstallationReading::Unit &unit)
{
    // A refused or unreadable unit gives this one finding and no routes; its devices are not
    // looked at. Absent devices, in contrast, are reported below and the devices that were read
    // are still checked.
    if (unit.countRefused) {
        add(Kind::CountTooLarge, Place{&unit}, File::Unit, QStringLiteral("general"), QStringLiteral("NumberOf"),
            refusedCount(unit.error));
        return;
    }
    if (!unit.error.isEmpty()) {
        add(Kind::FileUnreadable, Place{&unit}, File::Unit, QString(), QString(),
            unit.error + QStringLiteral(": the routes through it are unknown"));
        return;
    }
    if (!unit.absentDevices.empty()) {
        const qsizetype absent = qsizetype(unit.absentDevices.size());
        add(Kind::AbsentDeviceSection, Place{&unit}, File::Unit, QStringLiteral("general"), QStringLiteral("NumberOf"),
            QStringLiteral("NumberOf %1 counts %2 that the file does not hold (%3): the file may be cut short or "
                           "damaged, and the alarms of %4 are unknown")
                .arg(unit.numberOf,
                     absent == 1 ? QStringLiteral("a device") : QStringLiteral("%1 devices").arg(absent),
                     numberedSectionList(QLatin1StringView("device"), unit.absentDevices),
                     absent == 1 ? QStringLiteral("that device") : QStringLiteral("those devices")));
    }
    namesOf(unit);
    for (const InstallationReading::Device &device : unit.devices)
        this->device(unit, device);
}

void RouteCheck::Run::namesOf(const InstallationReading::Unit &unit)
{
    for (const InstallationReading::Device &device : unit.devices) {
        // Negative where the device shares its limit records with no other; otherwise the index in
        // unit.devices of the device it shares them with, which the message names first.
        if (device.sharesLimitsWith < 0)
            continue;
        const InstallationReading::Device &other = unit.devices[size_t(device.sharesLimitsWith)];
        const Place place{&unit, &device};
        // The two names already share their records, so an exact comparison is enough to tell one
        // name used twice from names that differ in letter case.
        if (other.name == device.name)
            add(Kind::SharedDeviceName, place, File::Unit, device.section(), QStringLiteral("DeviceName"),
                QStringLiteral("[%1] and [%2] are both named '%3': they share one set of limit records, and the "
                               "page shows only the first")
                    .arg(other.section(), device.section(), device.name));
        else
            add(Kind::NamesDifferInCase, place, File::Unit, device.section(), QStringLiteral("DeviceName"),
                QStringLiteral("the names '%1' ([%2]) and '%3' ([%4]) differ only in letter case: they share one "
                               "set of limit records, and a save of either is refused")
                    .arg(other.name, other.section(), device.name, device.section()));
    }
}

void RouteCheck::Run::device(const InstallationReading::Unit &unit, const InstallationReading::Device &device)
{
    const Place place{&unit, &device};
    // A text that is no number and a number of zero or less give the same finding, which quotes
    // the text as it stands in the file.
    const std::optional<double> interval = numberOf(device.captionInterval);
    if (!interval || *interval <= 0)
        add(Kind::CaptionIntervalNotPositive, place, File::Unit, device.section(), QStringLiteral("CaptionInterval"),
            QStringLiteral("CaptionInterval '%1' is not a positive number").arg(device.captionInterval));
    const bool camera = device.type == kCamera;
    // The order of the cases matters: sections beyond the count can be told only once the count is
    // known to be readable and within bounds, so they come last, and a device gets one of these
    // findings at most by kind of trouble with its count.
    if (device.alarmModesTooLarge) {
        // The page reads no limit records of a camera.
        if (!camera)
            add(Kind::CountTooLarge, place, File::Unit, device.section(), QStringLiteral("AlarmModes"),
                QStringLiteral("AlarmModes %1 counts more limit records than the console reads (%2 at most): the "
                               "console refuses them, and the alarms of this device are unknown")
                    .arg(device.alarmModes, QString::number(ConfigFile::maxRecords)));
    } else if (!device.alarmModesRead) {
        // The page fails to read the limit records of such a count.
        if (camera)
            add(Kind::RecordsOutOfSight, place, File::Unit, device.section(), QStringLiteral("AlarmModes"),
                QStringLiteral("AlarmModes '%1' is no count: its limit records are out of sight")
                    .arg(device.alarmModes));
        else
            add(Kind::CountNotANumber, place, File::Unit, device.section(), QStringLiteral("AlarmModes"),
                QStringLiteral("AlarmModes '%1' is no whole number: the console refuses to read the limit records "
                               "of this device, and its alarms are unknown")
                    .arg(device.alarmModes));
    } else if (!device.limitsOutOfSight.isEmpty()) {
        // Done for cameras as well, since the return for them comes only afterwards.
        sectionsBeyondCount(place);
    }
    if (camera)
        return;
    // Converted once, so that the routes of the device share one string instead of each making its
    // own from the view.
    const QString deviceName = device.name.toString();
    // forEachLimit() counts records from 0, while rows in routes and messages count from 1: record
    // 0 is row 1. route() subtracts the 1 again before it reads the record.
    device.forEachLimit(
        [&](qsizetype n) { result->routes.push_back(route(unit, device, deviceName, int(n) + 1, true)); });
    absentRecords(place);
    // With a count that was not read, "no limit" at some hour could not be told from limits that
    // are merely unknown.
    if (device.alarmModesRead)
        hoursOf(place);
}

void RouteCheck::Run::sectionsBeyondCount(const Place &place)
{
    const InstallationReading::Device &device = *place.device;
    std::vector<qint64> numbers;
    for (const InstallationReading::Device::NumberedSection &section : device.limitsOutOfSight)
        numbers.push_back(section.number);
    // The answers come in the order of the numbers, one each, so index i serves both lists below.
    // Say a save lowered the count from 5 to 3 and another program then set it to 2: sections 3
    // and 4 are credited to the save, while section 2 has no answer and counts as hidden.
    const std::vector<std::optional<RemovedLimitRows::Removal>> removals =
        check.removedRows->removals(place.unit->fileName, device.name.toString(), device.limitCount, numbers);
    QStringList hidden;
    // The sections each save left, in the order of the sections.
    QList<std::pair<RemovedLimitRows::Removal, QStringList>> removed;
    for (qsizetype i = 0; i < device.limitsOutOfSight.size(); ++i) {
        const QString &name = device.limitsOutOfSight[i].name;
        const std::optional<RemovedLimitRows::Removal> &removal = removals[size_t(i)];
        if (!removal) {
            hidden << name;
            continue;
        }
        // One save is known by its time, operator and host together, so the sections it left are
        // named in one phrase. Removals stay in the order in which their first section appears.
        const auto same = std::find_if(removed.begin(), removed.end(), [&](const auto &byOne) {
            return byOne.first.time == removal->time && byOne.first.operatorName == removal->operatorName
                && byOne.first.host == removal->host;
        });
        if (same != removed.end())
            same->second << name;
        else
            removed.append({*removal, {name}});
    }
    // Hidden sections and those left by a save are separate findings of different kinds, and one
    // device can have both.
    if (!hidden.isEmpty())
        add(Kind::RecordsOutOfSight, place, File::Unit, device.section(), QStringLiteral("AlarmModes"),
            QStringLiteral("AlarmModes %1 is lower than the limit records present: %2 %3 out of sight")
                .arg(device.alarmModes, sectionList(hidden), isOrAre(hidden.size())));
    if (removed.isEmpty())
        return;
    QStringList bySaves;
    qsizetype sections = 0;
    for (const auto &[removal, names] : removed) {
        // The total over all saves chooses the wording at the end, while each phrase follows its
        // own number: saves that left one and two sections give "the row", "the rows" and then,
        // for 3, "the sections stay".
        sections += names.size();
        // All values go into one arg() call, which replaces the places in a single pass; an
        // operator or host name holding "%1" is thus left as it is.
        bySaves << QStringLiteral("the %1 of %2 %3 removed by the save of %4@%5 at %6")
                       .arg(names.size() == 1 ? QStringLiteral("row") : QStringLiteral("rows"), sectionList(names),
                            names.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"), removal.operatorName,
                            removal.host, withOffset(removal.time).toString(Qt::ISODate));
    }
    add(Kind::RemovedLimitRows, place, File::Unit, device.section(), QStringLiteral("AlarmModes"),
        QStringLiteral("%1 (change history): %2 beyond AlarmModes %3, and nothing reads %4")
            .arg(bySaves.join(QStringLiteral("; ")),
                 sections == 1 ? QStringLiteral("the section stays") : QStringLiteral("the sections stay"),
                 device.alarmModes, sections == 1 ? QStringLiteral("it") : QStringLiteral("them")));
}

void RouteCheck::Run::absentRecords(const Place &place)
{
    const InstallationReading::Device &device = *place.device;
    qint64 named = 0;
    for (const auto &[first, end] : device.absentLimits) {
        for (qint64 n = first; n < end; ++n) {
            // Reached only when another absent record follows the hundredth, so exactly 100 are
            // all named and no closing finding is added.
            if (named == kAbsentRecordsNamedApart) {
                // Counts what is left from record n on, over all ranges; those that end at or
                // before n are already named. With the ranges 0 to 60 and 70 to 200, ends
                // excluded, 60 and then 40 records are named, n is 110, and the rest is 200 - 110
                // = 90.
                qint64 rest = 0;
                for (const auto &[restFirst, restEnd] : device.absentLimits)
                    if (restEnd > n)
                        rest += restEnd - std::max(restFirst, n);
                add(Kind::AbsentLimitRecord, Place{place.unit, place.device, int(n) + 1}, File::Unit, device.section(),
                    QStringLiteral("AlarmModes"),
                    QStringLiteral("AlarmModes %1 counts %2 more limit records from row %3 on that the file does not "
                                   "hold: the alarm unit would read each as priority 0 from 0:00 to 0:00, a limit "
                                   "that nobody set")
                        .arg(device.alarmModes)
                        .arg(rest)
                        .arg(n + 1));
                // Leaves both loops, since the finding above already stands for the later ranges.
                return;
            }
            ++named;
            add(Kind::AbsentLimitRecord, Place{place.unit, place.device, int(n) + 1}, File::Unit, device.section(),
                QStringLiteral("AlarmModes"),
                QStringLiteral("AlarmModes %1 counts the limit record [%2], which the file does not hold: the alarm "
                               "unit would read it as priority 0 from 0:00 to 0:00, a limit that nobody set")
                    .arg(device.alarmModes, device.limitSection(n)));
        }
    }
}

void RouteCheck::Run::limitValues(const Place &place, qsizetype n)
{
    // Here n counts from 0 and must be the record of place.row, which is one higher; the caller
    // passes both. The fields are indexed by LimitField.
    const std::span<const QStringView> fields = place.unit->limit(*place.device, n);
    const auto unreadable = [&](int field, const QString &what) {
        // The field number picks both the key name and the value, so LimitField has to keep the
        // order of the definition's fields.
        const RecordField &key = RecordDefinition::alarmLimit().fields()[field];
        add(Kind::UnreadableValue, place, File::Unit, place.device->limitSection(n), key.readKey,
            QStringLiteral("%1 '%2' does not read as %3").arg(key.readKey, fields[field], what));
    };
    for (const int field : {kStartTime, kEndTime})
        if (!DayCoverage::minuteOf(fields[field]))
            unreadable(field, QStringLiteral("a time H:MM"));
    const std::optional<double> min = numberOf(fields[kMinLimit]);
    const std::optional<double> max = numberOf(fields[kMaxLimit]);
    if (!min)
        unreadable(kMinLimit, QStringLiteral("a number"));
    if (!max)
        unreadable(kMaxLimit, QStringLiteral("a number"));
    // The limits are compared only if both could be read, as an unreadable one has its own finding
    // already. Equal limits pass.
    if (min && max && *min > *max)
        add(Kind::MinAboveMax, place, File::Unit, place.device->limitSection(n), QStringLiteral("Minlimit"),
            QStringLiteral("Minlimit %1 is greater than Maxlimit %2").arg(fields[kMinLimit], fields[kMaxLimit]));
}

void RouteCheck::Run::hoursOf(const Place &place)
{
    // Only the records that the file holds cover anything.
    DayCoverage day;
    // Stays -1 if the file holds no limit record of the device, which decides below where the
    // finding points.
    qsizetype firstHeld = -1;
    place.device->forEachLimit([&](qsizetype n) {
        if (firstHeld < 0)
            firstHeld = n;
        const std::span<const QStringView> limit = place.unit->limit(*place.device, n);
        day.add(limit[kStartTime], limit[kEndTime]);
    });
    const std::vector<DayCoverage::Span> gaps = day.uncovered();
    if (gaps.empty())
        return;
    // A gap belongs to no single record, so the finding points at the first limit that the file
    // holds, or at the device's AlarmModes where there is none.
    const bool noLimits = firstHeld < 0;
    const QString section = noLimits ? place.device->section() : place.device->limitSection(firstHeld);
    const QString key = noLimits ? QStringLiteral("AlarmModes") : QStringLiteral("Starttime");
    // A span includes both its ends, so a whole day without limits is one gap from 0 to
    // minutesPerDay - 1; it gets words of its own instead of a span of hours.
    if (gaps.size() == 1 && gaps.front() == DayCoverage::Span(0, DayCoverage::minutesPerDay - 1)) {
        add(Kind::UncoveredHours, place, File::Unit, section, key, QStringLiteral("no limit at any hour of the day"));
        return;
    }
    add(Kind::UncoveredHours, place, File::Unit, section, key,
        QStringLiteral("no limit %1").arg(DayCoverage::spanTexts(gaps).join(QStringLiteral(", "))));
}

const Followed &RouteCheck::Run::followed(QStringView priority)
{
    // The cache needs its own copy, since a view owns no text and the unit it points into is read
    // over by the next one.
    const QString text = priority.toString();
    auto found = priorities.constFind(text);
    if (found == priorities.cend())
        found = priorities.insert(text, follow(text));
    // The reference is good until the next priority is put into the hash; route() is done with it
    // before it asks for another.
    return *found;
}

Followed RouteCheck::Run::follow(const QString &priorityText) const
{
    // Follows the text to its priority record, from there to the target record and on to its
    // addresses, and returns early where the way ends. What was learned up to that point stays in
    // the route, with the reason in breaks.
    Followed followed;
    AlarmWay &route = *followed.way;
    route.priority = priorityText;
    // Enters one trouble twice: in the route's breaks, which go with every limit of this priority,
    // and in the findings, which are reported only when a report is wanted.
    const auto broken = [&](Kind kind, File fileKind, const QString &section, const QString &key,
                            const QString &body, int recordRow = 0) {
        route.breaks << body;
        followed.findings.push_back({kind, fileKind, section, key, body, recordRow});
    };

    const InstallationReading::RecordFile &priorityFile = check.reading.priorities();
    if (!priorityFile.error.isEmpty()) {
        // Only the route is marked: a finding here would repeat the file's single error for each
        // limit that was followed.
        route.breaks << priorityFile.error; // its own finding names it once
        return followed;
    }
    const QString key = indexKey(priorityText);
    // Holds only records that NumberOf reaches. Those beyond it are in an index of their own, used
    // just below to explain why a priority that stands in the file is still not found.
    const QList<qsizetype> matches = check.priorities.value(key);
    if (matches.isEmpty()) {
        QString body = QStringLiteral("priority %1 exists in no priority record").arg(priorityText);
        QStringList beyond;
        for (const qsizetype i : check.prioritiesOutOfSight.value(key))
            beyond << priorityFile.records[i].section;
        if (!beyond.isEmpty())
            body += QStringLiteral(" that is read (%1 beyond NumberOf %2)").arg(sectionList(beyond), priorityFile.numberOf);
        // Filed under the unit file with an empty section, because the trouble lies in the limit's
        // own priority; route() puts the section of the limit there.
        broken(Kind::NoPriorityRecord, File::Unit, QString(), QStringLiteral("priority"),
               body + QStringLiteral(": this alarm reaches nobody"));
        return followed;
    }
    // Where several records hold the priority, the ambiguity is reported and the rest of the way
    // is still shown by the first of them, in the order of the file's records.
    const InstallationReading::Record &priority = priorityFile.records[matches.first()];
    const int priorityRow = int(priority.number) + 1;
    route.priorityFound = true;
    if (matches.size() > 1) {
        QStringList sections;
        for (const qsizetype i : matches)
            sections << priorityFile.records[i].section;
        broken(Kind::SeveralPriorityRecords, File::Priority, priority.section, QStringLiteral("PriorityValue"),
               QStringLiteral("priority %1 is held by several priority records (%2): which one is followed is unknown")
                   .arg(priorityText, sectionList(sections)),
               priorityRow);
    }
    route.sms = flagSet(priority.fields[kUseSms]);
    route.email = flagSet(priority.fields[kUseEmail]);
    route.localDevice = flagSet(priority.fields[kUseLocalDevice]);
    route.target = priority.fields[kTarget];
    // Without any means the target does not matter, so it is not looked up and cannot cause a
    // second finding.
    if (!route.sms && !route.email && !route.localDevice) {
        broken(Kind::PriorityWithoutMeans, File::Priority, priority.section, QStringLiteral("UseSMS"),
               QStringLiteral("priority %1 ([%2]) uses no means (UseSMS, UseEmail and UseLocalDevice are all off): "
                              "this alarm reaches nobody")
                   .arg(priorityText, priority.section),
               priorityRow);
        return followed;
    }
    if (!route.sms && !route.email)
        return followed; // the local device needs no target

    const InstallationReading::RecordFile &targetFile = check.reading.alarmTargets();
    if (!targetFile.error.isEmpty()) {
        route.breaks << targetFile.error;
        return followed;
    }
    const QString targetKey = indexKey(route.target);
    // The target is matched like the priority, by integer value where it is an integer, so it need
    // not be spelled the same in both files.
    const QList<qsizetype> targetMatches = check.targets.value(targetKey);
    if (targetMatches.isEmpty()) {
        // A record beyond NumberOf is reported at that record in the target file; a target that
        // has no record at all is reported at the priority record that names it.
        const QList<qsizetype> beyond = check.targetsOutOfSight.value(targetKey);
        if (!beyond.isEmpty()) {
            const InstallationReading::Record &unread = targetFile.records[beyond.first()];
            broken(Kind::TargetBeyondCount, File::AlarmTarget, unread.section, QStringLiteral("Target"),
                   QStringLiteral("priority %1 sends to target %2, whose record [%3] lies beyond NumberOf %4 of the "
                                  "alarm target file and is never read: its %5 reaches nobody")
                       .arg(priorityText, route.target, unread.section, targetFile.numberOf, route.means()),
                   int(unread.number));
        } else {
            broken(Kind::NoTarget, File::Priority, priority.section, QStringLiteral("Target"),
                   QStringLiteral("priority %1 ([%2]) sends to target %3, which no alarm target record has: its %4 "
                                  "reaches nobody")
                       .arg(priorityText, priority.section, route.target, route.means()),
                   priorityRow);
        }
        return followed;
    }
    const InstallationReading::Record &target = targetFile.records[targetMatches.first()];
    if (targetMatches.size() > 1) {
        QStringList sections;
        for (const qsizetype i : targetMatches)
            sections << targetFile.records[i].section;
        broken(Kind::SeveralTargetRecords, File::AlarmTarget, target.section, QStringLiteral("Target"),
               QStringLiteral("priority %1 sends to target %2, which several alarm target records hold (%3): which "
                              "one the alarm unit follows is unknown")
                   .arg(priorityText, route.target, sectionList(sections)),
               int(target.number));
    }
    // Set only once a record within NumberOf is found; until then the name and both addresses stay
    // empty.
    route.targetFound = true;
    route.targetName = target.fields[kTargetName];
    route.emailAddress = target.fields[kEmail];
    route.gsmNumber = target.fields[kGsm];
    const QString who = QStringLiteral("target %1 '%2'").arg(route.target, route.targetName);
    const int targetRow = int(target.number);
    // An empty address breaks the route for this means, while a malformed one is only a finding
    // and leaves breaks alone. E-mail and SMS are judged apart, so a priority that uses both can
    // break for one and still have an address for the other.
    const auto address = [&](const QString &means, const QString &addressKey, const QString &address, bool wellFormed,
                             Kind malformed, const QString &name, const QString &form) {
        if (address.isEmpty())
            broken(Kind::EmptyAddress, File::AlarmTarget, target.section, addressKey,
                   QStringLiteral("priority %1 sends %2 to %3, which has no %4: this %2 reaches nobody")
                       .arg(priorityText, means, who, name),
                   targetRow);
        else if (!wellFormed)
            followed.findings.push_back({malformed, File::AlarmTarget, target.section, addressKey,
                                         QStringLiteral("the %1 '%2' of %3 is not %4").arg(name, address, who, form),
                                         targetRow});
    };
    if (route.email)
        address(QStringLiteral("e-mail"), QStringLiteral("Email"), route.emailAddress,
                isEmailAddress(route.emailAddress), Kind::MalformedEmail, QStringLiteral("e-mail address"),
                QStringLiteral("of the form local@domain"));
    if (route.sms)
        address(QStringLiteral("SMS"), QStringLiteral("GSM"), route.gsmNumber, isGsmNumber(route.gsmNumber),
                Kind::MalformedGsm, QStringLiteral("GSM number"),
                QStringLiteral("digits with an optional leading '+' and spaces"));
    return followed;
}

AlarmRoute RouteCheck::Run::route(const InstallationReading::Unit &unit, const InstallationReading::Device &device,
                                  const QString &deviceName, int row, bool report)
{
    const Place place{&unit, &device, row};
    // A question about one route passes false: the way is worked out just the same, but the values
    // are not checked and nothing is added to the result.
    if (report)
        limitValues(place, row - 1);
    const Followed &way = followed(unit.limit(device, row - 1)[kPriority]);
    // The findings of the shared way are repeated for each limit that uses it, each time with that
    // limit's place in the message.
    if (report)
        for (const Followed::Finding &finding : way.findings)
            add(finding.kind, place, finding.fileKind,
                finding.fileKind == File::Unit ? device.limitSection(row - 1) : finding.section, finding.key,
                finding.body)
                .recordRow = finding.recordRow;
    return AlarmRoute{unit.name, deviceName, row, way.way};
}

// The reading is only referred to and must outlive the check. The four indexes are filled here and
// then only read, so the threads of run() share them without a lock; the change history is not
// read before the first question about it.
RouteCheck::RouteCheck(const InstallationReading &reading)
    : reading(reading),
      removedRows(std::make_shared<RemovedLimitRows>(ConsoleHistory::defaultFolder())),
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
    // Records are added in the order of the file, so first() of a key is the earliest one.
    // value(0) gives an empty text for a record without fields instead of reading past the end.
    for (qsizetype i = 0; i < qsizetype(file.records.size()); ++i)
        if (file.records[i].inSight == inSight)
            index[indexKey(file.records[i].fields.value(0))].append(i);
    return index;
}

RouteCheck::Result RouteCheck::run(int threads, const UnitSeen &seen) const
{
    Result result;
    Run run(*this, result);
    // These findings belong to no unit and go in before the threads start, so they stand at the
    // head of the joined list.
    run.alarmUnitFile(reading.priorities(), File::Priority);
    run.alarmUnitFile(reading.alarmTargets(), File::AlarmTarget);
    run.unitListing(reading.unitListingError());
    // Each unit's findings and routes apart, joined in the listing's order.
    std::vector<Result> units(size_t(reading.unitCount()));
    // Hands out the units: each index goes to one thread, which alone writes to that element of
    // units. The vector has its full size beforehand and never moves while the threads run.
    std::atomic<qsizetype> next = 0;
    std::mutex failureGuard;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            InstallationReading::Unit unit;
            Result unused;
            Run own(*this, unused); // follows each priority once per thread
            // The index taken is tested, not next itself: each thread that runs out of work has
            // raised next once more, so it can pass the number of units.
            for (qsizetype i; (i = next++) < reading.unitCount();) {
                reading.readUnit(i, unit);
                // Has to come before unit(), or the findings would go to the result of the unit
                // before, or at first to the unused one.
                own.reportTo(units[size_t(i)]);
                own.unit(unit);
                // Called on the thread that checked the unit, so calls may overlap and come out of
                // the listing's order; the callback must bear both.
                if (seen)
                    seen(i, unit);
            }
        } catch (...) {
            // Makes the other threads stop after the unit they are at, as the next index they take
            // is past the end. Only the first failure is kept.
            next = reading.unitCount();
            const std::lock_guard lock(failureGuard);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    // The calling thread works too, so t starts at 1: 4 threads and 10 units start three helpers,
    // 4 threads and 2 units start one, and a number of 1 or less starts none.
    for (int t = 1; t < threads && t < reading.unitCount(); ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error &) {
            break; // no thread to be had: those there do the work
        }
    }
    // work() lets no exception out, so the joins below are always reached; the helpers use local
    // variables of this function and must end before it does.
    work();
    for (std::thread &helper : helpers)
        helper.join();
    // Looked at only after the joins, when no thread can still write to it.
    if (failure)
        std::rethrow_exception(failure);
    result.units.reserve(units.size());
    for (qsizetype i = 0; i < qsizetype(units.size()); ++i) {
        Result &unit = units[size_t(i)];
        // The counts let a reader find a unit's part of the joined lists. With 3 and 2 routes, the
        // second unit's begin at index 3; for findings, those that belong to no unit come first
        // and have to be added to the offset.
        result.units.push_back({reading.unitFile(i), qsizetype(unit.routes.size()), qsizetype(unit.findings.size())});
        std::move(unit.routes.begin(), unit.routes.end(), std::back_inserter(result.routes));
        std::move(unit.findings.begin(), unit.findings.end(), std::back_inserter(result.findings));
    }
    return result;
}

int RouteCheck::defaultThreads()
{
    return std::max(QThread::idealThreadCount(), 1);
}

AlarmRoute RouteCheck::route(const InstallationReading::Unit &unit, const InstallationReading::Device &device,
                             int row) const
{
    // A row that the file does not hold, 0 among them, gets a route with a single break, since
    // there is no record to take a priority from.
    if (!device.holdsLimit(row - 1)) {
        auto way = std::make_shared<AlarmWay>();
        way->breaks << QStringLiteral("limit row %1 is not in the file").arg(row);
        return AlarmRoute{unit.name, device.name.toString(), row, way};
    }
    Result unused;
    // A run for this one question: it follows the priority anew, and the result it refers to stays
    // empty. The route keeps the way alive through its shared pointer after the run is gone.
    return Run(*this, unused).route(unit, device, device.name.toString(), row, false);
}

int RouteCheck::Result::count(CheckFinding::Severity severity) const
{
    return int(std::count_if(findings.begin(), findings.end(),
                             [severity](const CheckFinding &finding) { return finding.severity == severity; }));
}

QString RouteCheck::Result::summary() const
{
    return summaryOf(qsizetype(routes.size()), findings);
}

// Takes the number of routes and the findings apart, so that a caller can word a summary without a
// Result at hand.
QString RouteCheck::Result::summaryOf(qsizetype routes, const std::vector<CheckFinding> &findings)
{
    const auto count = [&](CheckFinding::Severity severity) {
        return std::count_if(findings.begin(), findings.end(),
                             [severity](const CheckFinding &finding) { return finding.severity == severity; });
    };
    const qsizetype notes = count(CheckFinding::Severity::Note);
    return QStringLiteral("%1 routes checked: %2 broken, %3 suspect, %4 %5")
        .arg(routes)
        .arg(count(CheckFinding::Severity::Broken))
        .arg(count(CheckFinding::Severity::Suspect))
        .arg(notes)
        .arg(notes == 1 ? QStringLiteral("note") : QStringLiteral("notes"));
}

int RouteCheck::Result::exitCode() const
{
    // Notes alone leave the code at 0; one broken or suspect finding is enough for 1, and more do
    // not raise it.
    return count(CheckFinding::Severity::Broken) + count(CheckFinding::Severity::Suspect) > 0 ? 1 : 0;
}
