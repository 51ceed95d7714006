// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "report/ReportContent.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>

// What a report is to describe.
struct ReportRequest {
    QString unit; // a unit's name as the tree shows it, letter case aside; empty for all
    std::optional<QDateTime> since; // the history's entries from then on; none for no history
};

// The unit a report was asked for is not in the installation.
class UnknownUnitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Gathers a report's content from the installation below the working
// directory: every file read once (the SHA-256 of each taken from the bytes
// read), the route check run on them, and with a date the history's entries
// since. It writes nothing.
class ReportBuilder {
public:
    // done units of total read and checked; called on the threads of the check.
    using Progress = std::function<void(qsizetype done, qsizetype total)>;

    // Throws UnknownUnitError where the unit asked for is not there, and
    // std::runtime_error where cancel is set before it is done.
    static ReportContent build(const ReportRequest &request, const Progress &progress = {},
                               const std::atomic<bool> *cancel = nullptr);
};
