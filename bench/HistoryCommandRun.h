// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "WindowRun.h"

// The history on the command line: "kelvora --history --format json" and
// "kelvora --history --verify" on a generated history, each a process of its
// own whose time and peak memory are taken, against the floors of reading
// every history file's bytes and finding their line ends, and for --verify
// also the SHA-256 of every line (LineDigest, as the reader hashes).
class HistoryCommandRun {
public:
    // "json", "verify" (milliseconds), "json_kb", "verify_kb" (peak resident
    // memory), "floor_lines", "floor_hashes" (milliseconds).
    static WindowRun::Figures measure(const QString &program, const QString &installation);
};
