// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/InstallationFindings.h"

#include "check/RouteCheck.h"
#include "store/ConfigFileNames.h"
#include "store/ConfigPath.h"
#include "store/GUIControl.h"
#include "store/NativeFileName.h"
#include "store/StoreError.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

// Keeps the findings of the whole installation by unit file, so that a change costs a new check of
// the units it touches and not of all. refresh() picks the units whose file was saved or has
// another stamp, and those whose alarms go through a changed target; where more than that may
// differ it falls back on checkAll(). Both end in take(), which files the result. The units stay
// in the listing's order, and the index of a unit is relied on throughout.
std::optional<QString> alarmUnitPath(QLatin1StringView name, ConfigPath::CaseRule rule)
{
    try {
        return ConfigPath::find({ConfigFileNames::kConfigDirectory, name}, rule);
    } catch (const StoreError &) {
        return std::nullopt; // ambiguous: the reading names it
    }
}

bool sameRecord(const InstallationReading::Record &a, const InstallationReading::Record &b)
{
    return a.section == b.section && a.inSight == b.inSight && a.fields == b.fields;
}

} // namespace

// A missing file and an empty path both give the default stamp, so callers can pass
// value_or(QString()) for a path that was not found.
InstallationFindings::Stamp InstallationFindings::stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified().toMSecsSinceEpoch()};
}

QString InstallationFindings::unitPath(const QString &directory, const QString &unitFile)
{
    return directory + u'/' + unitFile;
}

// Returns target numbers, not sections, as these are what the routes name. Records are paired by
// section without regard to case, and take() removes each pair, so what is left in old has gone
// from the file.
QStringList InstallationFindings::changedTargets(const InstallationReading::RecordFile &before,
                                                 const InstallationReading::RecordFile &after)
{
    QHash<QString, const InstallationReading::Record *> old;
    for (const InstallationReading::Record &record : before.records)
        old.insert(record.section.toLower(), &record);
    QStringList changed;
    for (const InstallationReading::Record &record : after.records) {
        const InstallationReading::Record *was = old.take(record.section.toLower());
        if (was && sameRecord(*was, record))
            continue;
        // Both numbers count: where a record's number goes from 3 to 5, units that send to 3 lose
        // their target and units that send to 5 gain one.
        changed << record.fields.value(0);
        if (was)
            changed << was->fields.value(0);
    }
    for (const InstallationReading::Record *gone : std::as_const(old))
        changed << gone->fields.value(0);
    return changed;
}

void InstallationFindings::checkAll()
{
    QStringList files;
    std::optional<QString> directory;
    try {
        files = TGUIControl().GetSurveillanceUnitFiles();
        directory = ConfigPath::find({ConfigFileNames::kUnitDirectory});
    } catch (const StoreError &) {
        // the whole reading names it
    }
    unitDirectory = directory.value_or(QString());
    // Stamps are taken before the files are read. A file written in between then keeps its older
    // stamp and is checked again at the next refresh; a stamp taken afterwards would hide that
    // change.
    priorityStamp = stampOf(alarmUnitPath(ConfigFileNames::kPriorityFile, ConfigPath::CaseRule::ExactWins).value_or(QString()));
    targetStamp = stampOf(alarmUnitPath(ConfigFileNames::kAlarmTargetFileRead, ConfigPath::CaseRule::AnyCaseAlike)
                              .value_or(QString()));
    std::vector<Stamp> stamps;
    for (const QString &file : files)
        stamps.push_back(directory ? stampOf(unitPath(*directory, file)) : Stamp());
    const InstallationReading reading = InstallationReading::readAll();
    // The listing the reading took is the one that counts.
    listing.clear();
    for (qsizetype i = 0; i < reading.unitCount(); ++i)
        listing << reading.unitFile(i);
    // take() matches stamps to units by position, so they are built anew where the listing has
    // changed meanwhile.
    if (listing != files) {
        stamps.clear();
        for (const QString &file : listing)
            stamps.push_back(directory ? stampOf(unitPath(*directory, file)) : Stamp());
    }
    // take() appends when it is given a whole check, so the former units must go first.
    units.clear();
    // The alarm unit's files without units, kept as the base from which refresh() reads single
    // units.
    alarmUnit = reading.withUnits({});
    take(reading, stamps, true);
}

void InstallationFindings::refresh(const Saved &saved)
{
    if (!everChecked) {
        checkAll();
        return;
    }
    QStringList files;
    try {
        files = TGUIControl().GetSurveillanceUnitFiles();
    } catch (const StoreError &) {
        checkAll();
        return;
    }
    const Stamp priorities =
        stampOf(alarmUnitPath(ConfigFileNames::kPriorityFile, ConfigPath::CaseRule::ExactWins).value_or(QString()));
    // Units come and go, or every route may lead elsewhere: all of it again.
    if (files != listing || unitDirectory.isEmpty() || !(priorities == priorityStamp)) {
        checkAll();
        return;
    }
    QList<qsizetype> again;
    std::vector<Stamp> stamps;
    for (qsizetype i = 0; i < qsizetype(units.size()); ++i) {
        const Stamp now = stampOf(unitPath(unitDirectory, units[size_t(i)].file));
        // The saved unit is checked even if its stamp looks the same.
        if (units[size_t(i)].file == saved.unitFile || !(now == units[size_t(i)].stamp)) {
            again << i;
            stamps.push_back(now);
        }
    }
    const Stamp targetsNow = stampOf(alarmUnitPath(ConfigFileNames::kAlarmTargetFileRead,
                                                   ConfigPath::CaseRule::AnyCaseAlike)
                                         .value_or(QString()));
    const bool targetsChanged = saved.alarmTargets || !(targetsNow == targetStamp);
    targetStamp = targetsNow;
    if (targetsChanged) {
        // After a save the bytes are known and are used as they are; otherwise the files are read
        // again.
        InstallationReading now = saved.alarmTargets && !saved.path.isEmpty()
            ? alarmUnit->withUnits({}, {}, InstallationReading::KnownFile{saved.path, saved.bytes})
            : InstallationReading::readAlarmUnit();
        // The target file has become readable or has ceased to be, which can affect any unit, so
        // comparing records is not enough.
        if (now.alarmTargets().error.isEmpty() != alarmUnit->alarmTargets().error.isEmpty()) {
            checkAll();
            return;
        }
        const QStringList changed = changedTargets(alarmUnit->alarmTargets(), now.alarmTargets());
        alarmUnit = std::move(now);
        for (qsizetype i = 0; i < qsizetype(units.size()); ++i) {
            // A unit already chosen must not be entered twice.
            if (again.contains(i))
                continue;
            const QStringList &targets = units[size_t(i)].targets;
            // The targets are those of the unit's last check. They are compared with sameNumber(),
            // as the route check's own rule for numbers, and not as plain text.
            const bool through = std::any_of(targets.begin(), targets.end(), [&](const QString &target) {
                return std::any_of(changed.begin(), changed.end(),
                                   [&](const QString &number) { return RouteCheck::sameNumber(target, number); });
            });
            if (through) {
                again << i;
                // The unit's own file was found unchanged above, so its stamp still holds.
                stamps.push_back(units[size_t(i)].stamp);
            }
        }
    }
    // Checked in the listing's order, as a whole check reads them.
    std::vector<std::pair<qsizetype, Stamp>> order;
    for (qsizetype n = 0; n < again.size(); ++n)
        order.emplace_back(again[n], stamps[size_t(n)]);
    // Units reached through a target were added last: unit 4 changed and unit 1 reached by its
    // target stand as 4, 1 and are put as 1, 4. The stamps move along in the pairs.
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList some;
    std::vector<Stamp> someStamps;
    for (const auto &[i, stamp] : order) {
        some << units[size_t(i)].file;
        someStamps.push_back(stamp);
    }
    QHash<QString, InstallationReading::KnownFile> known;
    if (!saved.unitFile.isEmpty() && !saved.path.isEmpty())
        known.insert(saved.unitFile, {saved.path, saved.bytes});
    // Done even when no unit was chosen, as take() also renews the findings that belong to no
    // unit.
    take(alarmUnit->withUnits(some, known), someStamps, false);
}

void InstallationFindings::take(const InstallationReading &reading, const std::vector<Stamp> &unitStamps, bool all)
{
    const RouteCheck::Result result = RouteCheck(reading).run();
    // The findings of no unit come first, then those of the units in turn. Of 10 findings with
    // parts of 3 and 4, the first 3 are the head, 3 to 5 belong to the first unit and 6 to 9 to
    // the second.
    qsizetype headCount = qsizetype(result.findings.size());
    for (const RouteCheck::Result::UnitPart &part : result.units)
        headCount -= part.findings;
    head.assign(result.findings.begin(), result.findings.begin() + headCount);
    renewed.clear();
    qsizetype nextFinding = headCount;
    qsizetype nextRoute = 0;
    QHash<QString, qsizetype> unitAt;
    if (!all)
        for (qsizetype i = 0; i < qsizetype(units.size()); ++i)
            unitAt.insert(units[size_t(i)].file, i);
    for (size_t p = 0; p < result.units.size(); ++p) {
        const RouteCheck::Result::UnitPart &part = result.units[p];
        UnitState state;
        state.file = part.unitFile;
        state.stamp = p < unitStamps.size() ? unitStamps[p] : Stamp();
        state.routes = part.routes;
        state.findings.assign(result.findings.begin() + nextFinding, result.findings.begin() + nextFinding + part.findings);
        for (qsizetype r = nextRoute; r < nextRoute + part.routes; ++r) {
            const AlarmWay &way = *result.routes[size_t(r)].way;
            // Routes that use the local device alone do not depend on a target. One whose target
            // was not found is still noted, so that adding the record later has the unit checked
            // again.
            if (way.priorityFound && (way.email || way.sms) && !state.targets.contains(way.target))
                state.targets << way.target;
        }
        nextFinding += part.findings;
        nextRoute += part.routes;
        renewed << part.unitFile;
        // In a partial check the unit takes the place it had, which keeps the listing's order. The
        // files asked for came from units, so the lookup finds them.
        if (all)
            units.push_back(std::move(state));
        else
            units[size_t(unitAt.value(part.unitFile))] = std::move(state);
    }
    whole = all;
    everChecked = true;
}

std::vector<CheckFinding> InstallationFindings::findings() const
{
    // Put together at each call in the order of a whole check: the head, then the units as listed.
    std::vector<CheckFinding> all = head;
    for (const UnitState &unit : units)
        all.insert(all.end(), unit.findings.begin(), unit.findings.end());
    return all;
}

QString InstallationFindings::summary() const
{
    // Summed over the stored units, since the result of a partial check counts the routes of the
    // renewed units alone.
    qsizetype routes = 0;
    for (const UnitState &unit : units)
        routes += unit.routes;
    return RouteCheck::Result::summaryOf(routes, findings());
}
