// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/DayCoverage.h"
#include "report/ReportContent.h"

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

// A report as a sequence of plain blocks that the PDF and the HTML writer
// each lay out their own way. Every text is plain text: the writers never
// read markup in it, and control characters are already written as escapes.
struct ReportDocument {
    struct Heading {
        int level = 1; // 1 the report's title, 2 a part, 3 a unit, 4 a device
        QString text;
    };
    struct Paragraph {
        QString text;
        bool muted = false;
    };
    // Label and value pairs, one a line.
    struct Fields {
        std::vector<std::pair<QString, QString>> lines;
        bool oneLine = false; // all pairs in one line, as a device's are
    };
    struct Table {
        QStringList columns;
        std::vector<double> widths; // shares of the line, one per column
        std::vector<QStringList> rows;
        std::vector<bool> marked; // a row that is broken, one per row
        bool monospace = false;
        int codeColumn = -1; // a column of digests or codes, in a fixed-width font
    };
    // The 24 hours of a day, the spans covered drawn full, with a caption
    // that names them to the minute.
    struct DayBar {
        std::vector<DayCoverage::Span> covered;
        QString caption;
    };
    struct PageBreak {};
    // Empty fields for a signature and a date.
    struct Signature {};
    using Block = std::variant<Heading, Paragraph, Fields, Table, DayBar, PageBreak, Signature>;

    QString title;
    std::vector<Block> blocks;

    // Control characters written as escapes, so that no text of the files
    // can hide or forge a line of the report.
    static QString shown(const QString &text);
    // The report's blocks for its content: cover, units and devices,
    // findings, alarm unit, history, file hashes and signature.
    static ReportDocument of(const ReportContent &content);
};
