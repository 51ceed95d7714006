// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

// Windows' own text for an error code, in the user's language, as a part of
// a message: without the full stop and line end that Windows puts after it.
class SystemErrorText {
public:
    static QString of(unsigned long error);
    // The text of GetLastError().
    static QString last();
};
