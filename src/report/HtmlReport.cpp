// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "report/HtmlReport.h"

namespace {

using Doc = ReportDocument;

const char *const kStyle = R"(
body { font-family: "Liberation Sans", Arial, sans-serif; font-size: 10pt; margin: 2em; color: #111; }
h1 { font-size: 18pt; } h2 { font-size: 14pt; margin-top: 1.6em; } h3 { font-size: 12pt; margin-top: 1.2em; }
h4 { font-size: 10.5pt; margin: 1em 0 0.2em; }
table { border-collapse: collapse; width: 100%; margin: 0.3em 0 0.6em; }
th, td { border: 1px solid #bbb; padding: 2px 4px; text-align: left; vertical-align: top; }
th { background: #eee; }
tr.broken td { background: #fde2e0; }
td.code, td.digest { font-family: "Liberation Mono", monospace; white-space: pre-wrap; word-break: break-all; }
dl { display: grid; grid-template-columns: max-content auto; gap: 0 1em; margin: 0.2em 0; }
dt { color: #555; } dd { margin: 0; }
.muted { color: #666; }
.bar { display: flex; height: 10px; border: 1px solid #888; max-width: 40em; }
.bar span { display: block; height: 100%; }
.bar .covered { background: #3a7d44; } .bar .open { background: #f4f4f4; }
.hours { display: flex; justify-content: space-between; max-width: 40.2em; font-size: 7pt; color: #666; }
.signature { margin-top: 3em; display: grid; grid-template-columns: 1fr 1fr; gap: 3em; }
.signature div { border-top: 1px solid #000; padding-top: 0.3em; }
.page-break { break-after: page; }
@page { margin: 2cm; @bottom-right { content: "Page " counter(page) " of " counter(pages); } }
)";

// The page as it is written, in UTF-8 from the start: the page of a large
// installation is a hundred megabytes.
class Utf8 {
public:
    Utf8 &operator+=(const QString &text)
    {
        bytes += text.toUtf8();
        return *this;
    }
    Utf8 &operator+=(const char *text)
    {
        bytes += text;
        return *this;
    }
    QByteArray bytes;
};

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

void table(Utf8 &out, const Doc::Table &table)
{
    out += QStringLiteral("<table>\n<tr>");
    for (const QString &column : table.columns)
        out += QStringLiteral("<th>") + escaped(column) + QStringLiteral("</th>");
    out += QStringLiteral("</tr>\n");
    for (size_t r = 0; r < table.rows.size(); ++r) {
        out += table.marked[r] ? QStringLiteral("<tr class=\"broken\">") : QStringLiteral("<tr>");
        for (qsizetype c = 0; c < table.rows[r].size(); ++c) {
            if (table.monospace)
                out += QStringLiteral("<td class=\"code\">");
            else if (c == table.codeColumn)
                out += QStringLiteral("<td class=\"digest\">");
            else
                out += QStringLiteral("<td>");
            out += escaped(table.rows[r][c]) + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n");
}

void dayBar(Utf8 &out, const Doc::DayBar &bar)
{
    out += QStringLiteral("<div class=\"bar\" role=\"img\" aria-label=\"") + escaped(bar.caption) + QStringLiteral("\">");
    int from = 0;
    const auto span = [&](int first, int last, bool covered) {
        const double share = 100.0 * (last - first + 1) / DayCoverage::minutesPerDay;
        out += QStringLiteral("<span class=\"%1\" style=\"width:%2%\" title=\"%3 to %4\"></span>")
                   .arg(covered ? QStringLiteral("covered") : QStringLiteral("open"))
                   .arg(share, 0, 'f', 4)
                   .arg(DayCoverage::timeText(first), DayCoverage::timeText(last));
    };
    for (const auto &[first, last] : bar.covered) {
        if (first > from)
            span(from, first - 1, false);
        span(first, last, true);
        from = last + 1;
    }
    if (from < DayCoverage::minutesPerDay)
        span(from, DayCoverage::minutesPerDay - 1, false);
    out += QStringLiteral("</div>\n<div class=\"hours\"><span>0:00</span><span>6:00</span><span>12:00</span>"
                          "<span>18:00</span><span>24:00</span></div>\n<p class=\"muted\">")
        + escaped(bar.caption) + QStringLiteral("</p>\n");
}

} // namespace

QByteArray HtmlReport::write(const ReportDocument &document)
{
    Utf8 out;
    out.bytes.reserve(qsizetype(document.blocks.size()) * 400);
    out += QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                          "style-src 'unsafe-inline'\">\n<title>")
        + escaped(document.title) + QStringLiteral("</title>\n<style>");
    out += kStyle;
    out += "</style>\n</head>\n<body>\n";
    for (const Doc::Block &block : document.blocks) {
        if (const auto *heading = std::get_if<Doc::Heading>(&block)) {
            out += QStringLiteral("<h%1>%2</h%1>\n").arg(heading->level).arg(escaped(heading->text));
        } else if (const auto *paragraph = std::get_if<Doc::Paragraph>(&block)) {
            out += (paragraph->muted ? QStringLiteral("<p class=\"muted\">") : QStringLiteral("<p>"))
                + escaped(paragraph->text) + QStringLiteral("</p>\n");
        } else if (const auto *fields = std::get_if<Doc::Fields>(&block)) {
            if (fields->oneLine) {
                QStringList pairs;
                for (const auto &[label, value] : fields->lines)
                    pairs << QStringLiteral("<span class=\"muted\">%1:</span> %2").arg(escaped(label), escaped(value));
                out += QStringLiteral("<p>") + pairs.join(QStringLiteral(" &middot; ")) + QStringLiteral("</p>\n");
            } else {
                out += QStringLiteral("<dl>");
                for (const auto &[label, value] : fields->lines)
                    out += QStringLiteral("<dt>%1</dt><dd>%2</dd>").arg(escaped(label), escaped(value));
                out += QStringLiteral("</dl>\n");
            }
        } else if (const auto *rows = std::get_if<Doc::Table>(&block)) {
            table(out, *rows);
        } else if (const auto *bar = std::get_if<Doc::DayBar>(&block)) {
            dayBar(out, *bar);
        } else if (std::holds_alternative<Doc::PageBreak>(block)) {
            out += QStringLiteral("<div class=\"page-break\"></div>\n");
        } else if (std::holds_alternative<Doc::Signature>(block)) {
            out += QStringLiteral("<div class=\"signature\"><div>Signature</div><div>Date</div></div>\n");
        }
    }
    out += QStringLiteral("</body>\n</html>\n");
    return out.bytes;
}
