// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "support/ConsoleWindow.h"
#include "support/ErrorBoxSpy.h"
#include "support/ScratchInstallation.h"

#include <memory>

// The console shown on a scratch copy of the demo installation, with the
// error box watched: where the tests of the demo's pages start from.
class DemoConsole {
public:
    DemoConsole()
    {
        installation.copyDemo();
        console = std::make_unique<ConsoleWindow>(); // reads the files just copied
        console->show();
    }

    ScratchInstallation installation{ScratchInstallation::LineEnds::CrLf};
    ErrorBoxSpy box;
    std::unique_ptr<ConsoleWindow> console;
};
