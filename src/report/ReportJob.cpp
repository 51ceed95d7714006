// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "report/ReportJob.h"

#include "history/HistoryEntry.h"
#include "report/HtmlReport.h"
#include "report/PdfReport.h"

#include <stdexcept>

// Makes one report from request to finished file. The path is tested first, then the content is
// built, turned into a document, rendered whole in memory as PDF or HTML, and only then given to
// ReportFile::write. Progress runs from 0 to 1000 across these steps, and a set cancel flag or a
// failed step ends the run with an exception before the file is begun.
std::optional<ReportJob::Format> ReportJob::formatOf(const QString &path)
{
    if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return Format::Pdf;
    if (path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive))
        return Format::Html;
    return std::nullopt;
}

ReportJob::Written ReportJob::run(const QString &path, Format format, const ReportRequest &request,
                                  ReportFile::Existing existing, const Progress &progress,
                                  const std::atomic<bool> *cancel)
{
    // Refused before any work, and again as it is written.
    if (const std::optional<QString> refused = ReportFile::refusal(path))
        throw ReportFileError(QStringLiteral("Unable to write the report: %1").arg(*refused));
    // Reading and checking is the first half of the work, laying out the second.
    const ReportContent content = ReportBuilder::build(
        request,
        [&](qsizetype done, qsizetype total) {
            // With 3 of 4 done this gives 375; the lower bound of 1 avoids dividing by zero when
            // total is 0.
            if (progress)
                progress(int(500 * done / std::max<qsizetype>(total, 1)));
        },
        cancel);
    const ReportDocument document = ReportDocument::of(content);
    QByteArray bytes;
    if (format == Format::Html) {
        bytes = HtmlReport::write(document);
    } else {
        bytes = PdfReport::write(document, withOffset(content.made).toString(Qt::ISODate),
                                 [&](qsizetype done, qsizetype total) {
                                     if (cancel && *cancel)
                                         throw std::runtime_error("The report was cancelled");
                                     // Layout covers 500 to 999, so 1000 is reported only once the
                                     // file is written.
                                     if (progress)
                                         progress(500 + int(499 * done / std::max<qsizetype>(total, 1)));
                                 });
    }
    // The HTML branch takes no callback, so a cancel during it is noticed here. Past this point
    // the write runs to its end.
    if (cancel && *cancel)
        throw std::runtime_error("The report was cancelled");
    ReportFile::write(path, bytes, existing);
    if (progress)
        progress(1000);
    return {bytes.size()};
}
