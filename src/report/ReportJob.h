// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "report/ReportBuilder.h"
#include "report/ReportFile.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// A report from the installation below the working directory to its file,
// in the form its name ends in: the files read once and checked, the
// document laid out, the file written. Nothing else is written.
class ReportJob {
public:
    enum class Format { Pdf, Html };
    // ".pdf" or ".html", letter case aside; nothing for any other ending.
    static std::optional<Format> formatOf(const QString &path);

    // per mille done, from any thread.
    using Progress = std::function<void(int perMille)>;
    struct Written {
        qint64 bytes = 0;
    };
    // Throws ReportFileError where the file cannot take the report, and
    // std::runtime_error where the report cannot be made (or cancel was set).
    static Written run(const QString &path, Format format, const ReportRequest &request,
                       ReportFile::Existing existing, const Progress &progress = {},
                       const std::atomic<bool> *cancel = nullptr);
};
