// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "report/ReportDocument.h"

#include "check/CheckReport.h"
#include "history/HistoryEntry.h"
#include "store/RecordDefinition.h"
#include "text/PrintableText.h"

#include <QHash>

namespace {

using Doc = ReportDocument;

// Turns a ReportContent into the flat list of blocks that a writer lays out. ReportDocument::of
// calls one function per part, and each appends to the same doc.blocks, so the order of the calls
// is the order of the report. Tables are built in step: each row pushed gets one entry in marked,
// and the widths add up to the whole line. Names, field values and messages from the files go
// through Doc::shown before they enter a block, since a writer gets them as finished plain text.
QString hex(const QByteArray &digest)
{
    return digest.isEmpty() ? QStringLiteral("(no bytes)") : QString::fromLatin1(digest.toHex());
}

// Built from the content alone, so the table on the cover and the one at the end hold the same
// rows.
Doc::Table filesTable(const ReportContent &content)
{
    Doc::Table table;
    table.columns = {QStringLiteral("File"), QStringLiteral("SHA-256 of its bytes"), QStringLiteral("State")};
    // The shares add up to 1; the digest gets the widest column because a SHA-256 takes 64 hex
    // digits. codeColumn counts from 0 and so points at that column.
    table.widths = {0.26, 0.58, 0.16};
    table.codeColumn = 1;
    for (const ReportContent::File &file : content.files) {
        table.rows.push_back({Doc::shown(file.displayName), hex(file.sha256),
                              file.state.isEmpty() ? QStringLiteral("read") : Doc::shown(file.state)});
        // A non-empty state is the reason a file was not read, so exactly those rows are marked.
        table.marked.push_back(!file.state.isEmpty());
    }
    return table;
}

// Takes its heading from doc.title, which therefore has to be set before this is called.
void cover(Doc &doc, const ReportContent &content)
{
    doc.blocks.push_back(Doc::Heading{1, doc.title});
    Doc::Fields fields;
    // The operator and host are joined first and escaped as one text. Qt's ISO form of a plain
    // local time carries no offset from UTC, hence withOffset before the times are written.
    fields.lines = {
        {QStringLiteral("Installation"), Doc::shown(content.installationFolder)},
        {QStringLiteral("Made"), withOffset(content.made).toString(Qt::ISODate)},
        {QStringLiteral("Program"), QStringLiteral("kelvora ") + content.programVersion},
        {QStringLiteral("Operator"), Doc::shown(content.operatorName + u'@' + content.host)},
        {QStringLiteral("Units"),
         content.unitFilter.isEmpty() ? QStringLiteral("every unit of the installation")
                                      : QStringLiteral("unit %1 only").arg(Doc::shown(content.unitFilter))},
        {QStringLiteral("Changes"),
         content.since ? QStringLiteral("the history's entries since %1").arg(withOffset(*content.since).toString(Qt::ISODate))
                       : QStringLiteral("not part of this report")},
        {QStringLiteral("Route check"), content.summary},
    };
    doc.blocks.push_back(std::move(fields));
    doc.blocks.push_back(Doc::Heading{2, QStringLiteral("Files described")});
    doc.blocks.push_back(Doc::Paragraph{QStringLiteral("The SHA-256 of each file as this report read it: a file "
                                                       "whose bytes still give the same digest still holds what "
                                                       "the report describes."),
                                        true});
    doc.blocks.push_back(filesTable(content));
    doc.blocks.push_back(Doc::PageBreak{});
}

// Names the covered spans and the gaps between them. The spans are minutes of the day with both
// ends included, and must be in ascending order without overlap.
QString coverageCaption(const std::vector<DayCoverage::Span> &covered)
{
    if (covered.empty())
        return QStringLiteral("No limit at any hour of the day");
    // Without this case a fully covered day would reach the last line with no gaps to name, and
    // the caption would end in an empty list.
    if (covered.size() == 1 && covered.front() == DayCoverage::Span(0, DayCoverage::minutesPerDay - 1))
        return QStringLiteral("Covered the whole day, from 00:00 to 23:59");
    std::vector<DayCoverage::Span> uncovered;
    // from is the first minute not yet accounted for. The single span 480 to 719 (08:00 to 11:59)
    // gives the gap 0 to 479, moves from to 720, and the step after the loop adds 720 to 1439. A
    // span that starts at 0 leaves no gap before it.
    int from = 0;
    for (const auto &[first, last] : covered) {
        if (first > from)
            uncovered.emplace_back(from, first - 1);
        from = last + 1;
    }
    if (from < DayCoverage::minutesPerDay)
        uncovered.emplace_back(from, DayCoverage::minutesPerDay - 1);
    return QStringLiteral("Covered %1; no limit %2")
        .arg(DayCoverage::spanTexts(covered).join(QStringLiteral(", ")),
             DayCoverage::spanTexts(uncovered).join(QStringLiteral(", ")));
}

void units(Doc &doc, const ReportContent &content)
{
    doc.blocks.push_back(Doc::Heading{2, QStringLiteral("Units and devices")});
    // A route's words are the same for every row that names its priority.
    QHash<const AlarmWay *, QString> described;
    // Describes and escapes a way on its first use and returns the stored text afterwards; the
    // copies share their characters, so many rows with one way cost little.
    const auto routeText = [&](const AlarmWay &way) {
        auto found = described.constFind(&way);
        if (found == described.cend())
            found = described.insert(&way, Doc::shown(way.isBroken() ? QStringLiteral("broken: ") + way.description()
                                                                     : way.description()));
        return *found;
    };
    for (const ReportContent::Unit &unit : content.units) {
        // Both names go into one arg call, which fills the places in a single pass: a "%2" inside
        // a unit's name stays text. Two chained calls would replace it.
        doc.blocks.push_back(Doc::Heading{3, QStringLiteral("%1 (%2)").arg(Doc::shown(unit.name), Doc::shown(unit.displayName))});
        // An unread unit has no devices in the content either; without the early continue it would
        // be described as having none, although they are merely unknown.
        if (!unit.error.isEmpty()) {
            doc.blocks.push_back(Doc::Paragraph{Doc::shown(unit.error) + QStringLiteral(": its devices are unknown")});
            continue;
        }
        if (unit.devices.empty())
            doc.blocks.push_back(Doc::Paragraph{QStringLiteral("No devices."), true});
        for (const ReportContent::Device &device : unit.devices) {
            doc.blocks.push_back(Doc::Heading{4, QStringLiteral("%1 [%2]").arg(Doc::shown(device.name), device.section)});
            Doc::Fields fields;
            fields.lines = {{QStringLiteral("Type"), Doc::shown(device.type)},
                            {QStringLiteral("Interval"), Doc::shown(device.captionInterval)},
                            {QStringLiteral("Limit records"), Doc::shown(device.alarmModes)}};
            fields.oneLine = true;
            doc.blocks.push_back(std::move(fields));
            // Stops before the day bar and the table: an empty bar would read as a gap in the
            // supervision of a device that has no limits to supervise.
            if (device.camera) {
                doc.blocks.push_back(Doc::Paragraph{QStringLiteral("A camera: it raises no alarm by limits."), true});
                continue;
            }
            // Comes before the test for rows, so that a device without any limit record still
            // shows a bar, with the caption that no hour has a limit.
            doc.blocks.push_back(Doc::DayBar{device.covered, coverageCaption(device.covered)});
            if (device.rows.empty())
                continue;
            Doc::Table table;
            table.columns = {QStringLiteral("Row"), QStringLiteral("Priority"), QStringLiteral("Start"),
                             QStringLiteral("End"), QStringLiteral("Min."), QStringLiteral("Max."),
                             QStringLiteral("Route")};
            // Five narrow columns and the row number leave 0.59 of the line for the route, the
            // longest text; together they make 1.
            table.widths = {0.05, 0.08, 0.07, 0.07, 0.07, 0.07, 0.59};
            for (const ReportContent::LimitRow &row : device.rows) {
                // One row stands for the whole run: row 2 with lastRow 3 gives "2 to 3", a single
                // missing record just "2". The five empty cells keep the explanation in the Route
                // column.
                if (row.absent) {
                    table.rows.push_back({row.lastRow > row.row
                                              ? QStringLiteral("%1 to %2").arg(row.row).arg(row.lastRow)
                                              : QString::number(row.row),
                                          QString(), QString(), QString(), QString(), QString(),
                                          QStringLiteral("not in the file: AlarmModes counts it, but the file holds "
                                                         "no such limit record")});
                    table.marked.push_back(true);
                    continue;
                }
                table.rows.push_back({QString::number(row.row), Doc::shown(row.priority), Doc::shown(row.startTime),
                                      Doc::shown(row.endTime), Doc::shown(row.minLimit), Doc::shown(row.maxLimit),
                                      row.way ? routeText(*row.way) : QString()});
                // A row without a way has an empty route cell and stays unmarked; the pointer is
                // tested before isBroken is asked.
                table.marked.push_back(row.way && row.way->isBroken());
            }
            doc.blocks.push_back(std::move(table));
        }
    }
}

// Goes through all findings once per severity, so the broken ones come first while the findings of
// one severity keep the check's order.
void findings(Doc &doc, const ReportContent &content)
{
    doc.blocks.push_back(Doc::PageBreak{});
    doc.blocks.push_back(Doc::Heading{2, QStringLiteral("Findings of the route check")});
    doc.blocks.push_back(Doc::Paragraph{content.summary});
    for (const CheckFinding::Severity severity :
         {CheckFinding::Severity::Broken, CheckFinding::Severity::Suspect, CheckFinding::Severity::Note}) {
        Doc::Table table;
        table.columns = {QStringLiteral("Message"), QStringLiteral("Where")};
        table.widths = {0.64, 0.36};
        for (const CheckFinding &finding : content.findings) {
            // Findings of another severity are left to their own pass; one with a severity outside
            // the three listed would appear in no table.
            if (finding.severity != severity)
                continue;
            table.rows.push_back({Doc::shown(finding.message), Doc::shown(CheckReport::placeOf(finding))});
            table.marked.push_back(severity == CheckFinding::Severity::Broken);
        }
        const QString name = CheckFinding::severityName(severity);
        // Reads the number of rows while the table still has them: further down it is moved into
        // the document. The heading stands even for a severity without findings, with "None."
        // below it.
        doc.blocks.push_back(Doc::Heading{3, QStringLiteral("%1%2 (%3)").arg(name.left(1).toUpper(), name.mid(1)).arg(table.rows.size())});
        if (table.rows.empty())
            doc.blocks.push_back(Doc::Paragraph{QStringLiteral("None."), true});
        else
            doc.blocks.push_back(std::move(table));
    }
}

// The columns follow the definition, between a fixed first and last one, so priorities and alarm
// targets share this code. The fields of each record have to match the definition in number and
// order, or the cells would slip under the wrong headings.
Doc::Table recordTable(const RecordDefinition &definition, const std::vector<ReportContent::Record> &records)
{
    Doc::Table table;
    table.columns << QStringLiteral("Section");
    for (const RecordField &field : definition.fields())
        table.columns << QString(field.writtenKey);
    table.columns << QStringLiteral("Read");
    // What the outer columns (0.12 and 0.10) leave is split evenly: with 6 fields each gets 0.13,
    // and the sum stays 1.
    const double share = 0.78 / double(definition.fieldCount());
    table.widths.push_back(0.12);
    for (qsizetype i = 0; i < definition.fieldCount(); ++i)
        table.widths.push_back(share);
    table.widths.push_back(0.10);
    for (const ReportContent::Record &record : records) {
        QStringList row{Doc::shown(record.section)};
        for (const QString &field : record.fields)
            row << Doc::shown(field);
        // A record beyond NumberOf is listed all the same, with the reason in words; it is not
        // marked, as marking stands for something broken.
        row << (record.inSight ? QStringLiteral("yes") : QStringLiteral("no: beyond NumberOf"));
        table.rows.push_back(std::move(row));
        table.marked.push_back(false);
    }
    return table;
}

void alarmUnit(Doc &doc, const ReportContent &content)
{
    doc.blocks.push_back(Doc::PageBreak{});
    doc.blocks.push_back(Doc::Heading{2, QStringLiteral("Alarm unit")});
    // Writes one file's heading and records. An empty NumberOf is printed as "absent", so that the
    // heading never shows a blank where a number belongs.
    const auto part = [&](const QString &what, const QString &file, const QString &numberOf,
                          const RecordDefinition &definition, const std::vector<ReportContent::Record> &records) {
        doc.blocks.push_back(Doc::Heading{3, QStringLiteral("%1 (%2, NumberOf %3)")
                                                 .arg(what, Doc::shown(file),
                                                      numberOf.isEmpty() ? QStringLiteral("absent") : Doc::shown(numberOf))});
        if (records.empty())
            doc.blocks.push_back(Doc::Paragraph{QStringLiteral("No records."), true});
        else
            doc.blocks.push_back(recordTable(definition, records));
    };
    part(QStringLiteral("Priorities"), content.priorityFile, content.priorityNumberOf, RecordDefinition::priority(),
         content.priorities);
    part(QStringLiteral("Alarm targets"), content.targetFile, content.targetNumberOf, RecordDefinition::alarmTarget(),
         content.targets);
}

void history(Doc &doc, const ReportContent &content)
{
    // Returns before the page break, so a report without a date gets neither an empty page nor a
    // heading for the history.
    if (!content.since)
        return;
    doc.blocks.push_back(Doc::PageBreak{});
    doc.blocks.push_back(Doc::Heading{2, QStringLiteral("Changes since %1").arg(withOffset(*content.since).toString(Qt::ISODate))});
    doc.blocks.push_back(Doc::Paragraph{QStringLiteral("%1 entries of the change history, oldest first, changes made "
                                                       "outside the console included.")
                                            .arg(content.historyEntries.size())});
    Doc::Table table;
    table.columns = {QStringLiteral("Entry")};
    table.widths = {1.0};
    table.monospace = true;
    for (const QString &entry : content.historyEntries) {
        // A newline is a control character itself, so escaping the whole block would run its lines
        // together. Each line is escaped alone and the real line breaks are put back, which keeps
        // the entry in one cell.
        QStringList lines = entry.split(u'\n');
        for (QString &line : lines)
            line = Doc::shown(line);
        table.rows.push_back({lines.join(u'\n')});
        table.marked.push_back(false);
    }
    // With no entries the paragraph above already says 0, and a table would be a bare header.
    // Problems are written either way, since a history can be damaged without yielding an entry.
    if (!table.rows.empty())
        doc.blocks.push_back(std::move(table));
    for (const QString &problem : content.historyProblems)
        doc.blocks.push_back(Doc::Paragraph{Doc::shown(problem)});
}

} // namespace

QString ReportDocument::shown(const QString &text)
{
    // The text itself where nothing needed escaping: it shares the content's
    // characters, which a report of a large installation holds by the million.
    QString escaped = PrintableText::forTerminal(text);
    return escaped == text ? text : escaped;
}

// The document holds its own strings and spans and no reference to content, which may go away once
// this returns.
ReportDocument ReportDocument::of(const ReportContent &content)
{
    ReportDocument doc;
    doc.title = QStringLiteral("Kelvora installation report");
    cover(doc, content);
    units(doc, content);
    findings(doc, content);
    alarmUnit(doc, content);
    history(doc, content);
    // The digests are repeated on a fresh page directly before the signature, so that the signed
    // page names the bytes the report describes.
    doc.blocks.push_back(Doc::PageBreak{});
    doc.blocks.push_back(Doc::Heading{2, QStringLiteral("Files described, again")});
    doc.blocks.push_back(filesTable(content));
    doc.blocks.push_back(Doc::Signature{});
    return doc;
}
