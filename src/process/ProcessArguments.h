// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>
#include <QStringList>

// The program's command line as text, before there is an application object:
// the arguments as the system gives them, the first the program as it was
// started. On Windows they come from the wide-character command line, so a
// DIR of any language arrives whole, whatever the ANSI code page.
class ProcessArguments {
public:
    static QStringList of(int argc, char **argv);
    // The program's name as messages give it: the file name it was started
    // by, on Windows without its ".exe" or ".com".
    static QString programName(const QString &started);
};
