// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "CommandLine.h"

// "kelvora --report FILE": writes the report of the installation below the
// working directory, without a display (the program takes the offscreen
// platform itself, for the fonts that the PDF is drawn with). Returns the
// exit code: 0 once it is written, 1 where it cannot be, and
// CommandLine::usageError where ./kelvora or the unit asked for is missing.
class ReportCommand {
public:
    static int run(const CommandLine::Report &report);
};
