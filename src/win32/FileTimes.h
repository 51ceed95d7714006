// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QtGlobal>

#include <windows.h>

// File times of Windows (100-nanosecond steps since 1601) as the store counts
// them: whole seconds since 1970.
class FileTimes {
public:
    static qint64 toSeconds(const FILETIME &time)
    {
        const qint64 steps = (qint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
        return steps / 10'000'000 - kSecondsFrom1601To1970;
    }

private:
    static constexpr qint64 kSecondsFrom1601To1970 = 11'644'473'600;
};
