// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "report/ReportDocument.h"

#include <QByteArray>

// A report as one self-contained HTML page in UTF-8: its style inline, no
// script, no picture and nothing fetched from elsewhere. Every text is
// escaped, so that a text of the files is never markup.
class HtmlReport {
public:
    static QByteArray write(const ReportDocument &document);
};
