// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "CommandLine.h"

// "kelvora --check": checks the routes of the installation below the working
// directory and prints the report, without a display. Returns the exit code:
// 0 when nothing is broken or suspect, 1 when something is, and
// CommandLine::usageError when ./kelvora is missing.
class CheckCommand {
public:
    static int run(CommandLine::CheckFormat format);
};
