// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "WindowRun.h"

// The History window on a large generated history: the entries of several
// consoles' files, chained as the console chains them, and the opening of the
// window timed against one reading and parsing of those files.
class HistoryWindowRun {
public:
    // Writes entries spread over that many console files into the folder.
    static void generate(const QString &folder, int entries, int consoles);
    // In the installation's working directory: "history_floor" (read and
    // parse every history file once) and "history_open" (the menu command
    // until the window is shown), in milliseconds.
    static WindowRun::Figures measure(const QString &installation);
};
