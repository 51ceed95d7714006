// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

// The application title shown on message boxes, made from the executable's
// file name: no directory, nothing from the first full stop on, and every
// character after the first in lower case ("KELVORA.EXE" gives "Kelvora").
class ApplicationTitle {
public:
    static QString fromExecutable(const QString &path);
    static QString current();
};
