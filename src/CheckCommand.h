// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "CommandLine.h"

// "kelvora --check": checks the routes of the installation below the working
// directory and prints the report, without a display. Returns the exit code:
// 0 when nothing is broken or suspect, 1 when something is, and
// CommandLine::usageError when ./kelvora is missing or the check cannot run;
// in the plugin form the plugin's codes (CheckReport::PluginStatus). quiet:
// nothing is printed where nothing is broken or suspect.
class CheckCommand {
public:
    static int run(CommandLine::CheckFormat format, bool quiet);
};
