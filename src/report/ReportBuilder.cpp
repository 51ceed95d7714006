// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "report/ReportBuilder.h"

#include "check/RouteCheck.h"
#include "history/ConsoleHistory.h"
#include "history/HistoryReader.h"
#include "history/HistoryReport.h"
#include "history/HistoryWriter.h"
#include "store/ConfigPath.h"
#include "store/GUIControl.h"
#include "store/RecordDefinition.h"
#include "store/UnitFile.h"

#include <QDir>

#include <stdexcept>

namespace {

// Gathers what a report says into one ReportContent, so that the later layout needs no file of the
// installation. build takes a single reading, runs the route check over it and lets the check's
// callback copy each unit into its own slot; attachRoutes then lays the check's routes beside the
// copied limit rows, so it has to follow the run. The file states, the alarm unit's records and,
// with a date, the history are added last. The callback runs on the check's threads, which is why
// its slots are sized beforehand and its counter is atomic.
const QString kCamera = QStringLiteral("Camera");

// Why a file was not read, without its name, which the table shows beside it.
QString stateOf(const QString &displayName, const QString &error)
{
    // An error "a.ini is locked" for the file "a.ini" becomes "is locked"; an error that does not
    // start with the name and a space stays whole. An empty error stays empty, which the file
    // table takes as a file that was read.
    return error.startsWith(displayName + u' ') ? error.mid(displayName.size() + 1) : error;
}

// Several files can match one name, since letter case is ignored, and all of them are returned.
// The result is never empty: without a match this throws, before build has read anything.
QStringList unitFilesOf(const QString &unit)
{
    QStringList files;
    for (const QString &file : TGUIControl().GetSurveillanceUnitFiles())
        if (UnitFile::shownUnitName(file).compare(unit, Qt::CaseInsensitive) == 0)
            files << file;
    if (files.isEmpty())
        throw UnknownUnitError(QStringLiteral("There is no unit '%1' in kelvora/surveillanceunits").arg(unit).toStdString());
    return files;
}

// Turns the reading's string views into strings of the content's own, so that the unit no longer
// depends on the reading. A camera's records are copied too; only its flag tells the later steps
// to pass over them.
ReportContent::Unit unitOf(const InstallationReading::Unit &read)
{
    ReportContent::Unit unit;
    unit.fileName = read.fileName;
    unit.name = read.name;
    unit.displayName = read.displayName;
    unit.error = read.error;
    unit.devices.reserve(read.devices.size());
    for (const InstallationReading::Device &readDevice : read.devices) {
        ReportContent::Device device;
        device.name = readDevice.name.toString();
        device.section = readDevice.section();
        device.type = readDevice.type.toString();
        device.captionInterval = readDevice.captionInterval.toString();
        device.alarmModes = readDevice.alarmModes.toString();
        device.camera = readDevice.type == kCamera;
        DayCoverage day;
        // n counts records from 0, the row shown counts from 1. The start and end times also go
        // into day, so that the covered minutes come from the held records alone.
        const auto held = [&](qsizetype n) {
            const std::span<const QStringView> fields = read.limit(readDevice, n);
            ReportContent::LimitRow row;
            row.row = int(n + 1);
            row.priority = fields[0].toString();
            row.startTime = fields[1].toString();
            row.endTime = fields[2].toString();
            row.minLimit = fields[3].toString();
            row.maxLimit = fields[4].toString();
            day.add(fields[1], fields[2]);
            device.rows.push_back(std::move(row));
        };
        // In record order; a run of records that the file does not hold is
        // one row, however many AlarmModes counts.
        qsizetype n = 0;
        // Each range is half open and counted from 0, and the ranges have to come in ascending
        // order. With limitCount 5 and the range 1 to 3, held(0) gives row 1, the absent row spans
        // 2 to 3, n moves on to 3, and the loop below adds rows 4 and 5.
        for (const auto &[first, end] : readDevice.absentLimits) {
            for (; n < first; ++n)
                held(n);
            ReportContent::LimitRow absent;
            absent.row = int(first + 1);
            absent.lastRow = int(end);
            absent.absent = true;
            device.rows.push_back(std::move(absent));
            n = end;
        }
        for (; n < readDevice.limitCount; ++n)
            held(n);
        device.covered = day.covered();
        unit.devices.push_back(std::move(device));
    }
    return unit;
}

// The routes of the check, in the order it gives them (the listing's, then
// the devices' and their rows'), put beside the rows they belong to.
void attachRoutes(ReportContent &content, const RouteCheck::Result &result)
{
    // Index of the next route not yet handed out, carried across the units. With 3 routes for the
    // first unit and 2 for the second, the first takes 0 to 2 and the second 3 and 4.
    qsizetype next = 0;
    for (size_t i = 0; i < result.units.size() && i < content.units.size(); ++i) {
        const qsizetype end = next + result.units[i].routes;
        for (ReportContent::Device &device : content.units[i].devices) {
            // Cameras and absent rows are skipped without moving next, because the check gives no
            // route for them; counting them would shift every later route by one row.
            if (device.camera)
                continue;
            for (ReportContent::LimitRow &row : device.rows) {
                if (row.absent)
                    continue;
                if (next >= end)
                    throw std::logic_error("the route check gave fewer routes than the unit has limit records");
                const AlarmRoute &route = result.routes[size_t(next++)];
                // Position alone pairs a route with its row, so device name and row number are
                // compared as a cross-check. A mismatch ends the report rather than printing a
                // route beside the wrong record.
                if (route.device != device.name || route.row != row.row)
                    throw std::logic_error("the route check's routes are not in the order of the records");
                row.way = route.way;
            }
        }
        next = end;
    }
}

std::vector<ReportContent::Record> recordsOf(const InstallationReading::RecordFile &file)
{
    std::vector<ReportContent::Record> records;
    for (const InstallationReading::Record &record : file.records)
        records.push_back({record.section, record.inSight, record.fields});
    return records;
}

void addHistory(ReportContent &content, const ReportRequest &request)
{
    const HistoryReport::Filter filter{request.unit, QString(), request.since};
    HistoryReport::forEachEntry(
        ConsoleHistory::defaultFolder(), filter, HistoryReader::Detail::Changes,
        [&](const HistoryReader::ReadEntry &read) {
            QString block = HistoryReport::textBlock(read.entry);
            // The document later splits the block at its newlines, and a closing one would add an
            // empty line to every entry.
            if (block.endsWith(u'\n'))
                block.chop(1);
            content.historyEntries << block;
        },
        [&](const HistoryReader::Problem &problem) { content.historyProblems << HistoryReport::problemLine(problem); });
}

} // namespace

// The content is returned only when every step has succeeded; an exception leaves the caller with
// none.
ReportContent ReportBuilder::build(const ReportRequest &request, const Progress &progress,
                                   const std::atomic<bool> *cancel)
{
    ReportContent content;
    content.installationFolder = QDir::current().absoluteFilePath(ConfigPath::kRootName);
    content.made = QDateTime::currentDateTime();
    content.programVersion = QStringLiteral(KELVORA_VERSION);
    content.operatorName = HistoryWriter::loginName();
    content.host = HistoryWriter::hostName();
    content.unitFilter = request.unit;
    content.since = request.since;

    // Both ways take the digests during the reading itself, so that a digest and the content
    // described stem from the same bytes.
    const InstallationReading reading =
        request.unit.isEmpty() ? InstallationReading::readAll(InstallationReading::Digests::Take)
                               : InstallationReading::readSome(unitFilesOf(request.unit),
                                                               InstallationReading::Digests::Take);
    const qsizetype total = reading.unitCount();
    // Sized before the threads start: each callback writes only to element i, so no lock is needed
    // and the units keep the reading's order whichever finishes first.
    content.units.resize(size_t(total));
    std::vector<ReportContent::File> unitFiles(static_cast<size_t>(total));
    std::atomic<qsizetype> done = 0;
    const RouteCheck::Result result =
        RouteCheck(reading).run(RouteCheck::defaultThreads(), [&](qsizetype i, const InstallationReading::Unit &unit) {
            // The flag is looked at once per unit, so a cancel takes effect when the next unit is
            // reached, not in the middle of one.
            if (cancel && *cancel)
                throw std::runtime_error("The report was cancelled");
            content.units[size_t(i)] = unitOf(unit);
            unitFiles[size_t(i)] = {unit.displayName, stateOf(unit.displayName, unit.error), unit.sha256};
            // Two threads may count 4 and 5 and yet report 5 first, so a receiver must not expect
            // done to rise steadily.
            if (progress)
                progress(++done, total);
        });
    attachRoutes(content, result);
    content.summary = result.summary();
    content.findings = result.findings;

    content.files = std::move(unitFiles);
    for (const InstallationReading::RecordFile *file : {&reading.priorities(), &reading.alarmTargets()})
        content.files.push_back({file->displayName, stateOf(file->displayName, file->error), file->sha256});
    // A failed listing has no bytes of its own, so its row carries the error and an empty digest.
    if (!reading.unitListingError().isEmpty())
        content.files.push_back({QStringLiteral("kelvora/surveillanceunits"), reading.unitListingError(), {}});
    content.priorityFile = reading.priorities().displayName;
    content.priorityNumberOf = reading.priorities().numberOf;
    content.priorities = recordsOf(reading.priorities());
    content.targetFile = reading.alarmTargets().displayName;
    content.targetNumberOf = reading.alarmTargets().numberOf;
    content.targets = recordsOf(reading.alarmTargets());
    if (request.since)
        addHistory(content, request);
    return content;
}
