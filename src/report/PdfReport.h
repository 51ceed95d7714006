// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "report/ReportDocument.h"

#include <QByteArray>

#include <functional>

// A report as a PDF of A4 pages, laid out and drawn with QPainter on a
// QPdfWriter: every text is drawn as plain text, never read as markup. Each
// page carries the report's title and time, and "Page n of m". Needs a
// QGuiApplication (for the fonts); the offscreen platform serves.
class PdfReport {
public:
    // done blocks of total drawn.
    using Progress = std::function<void(qsizetype done, qsizetype total)>;
    static QByteArray write(const ReportDocument &document, const QString &madeText, const Progress &progress = {});
};
