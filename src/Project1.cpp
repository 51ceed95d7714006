// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "CheckCommand.h"
#include "CommandLine.h"
#include "ReportCommand.h"
#include "heap/MemoryReuse.h"
#include "process/ProcessArguments.h"
#include "ui/KelvoraMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    MemoryReuse::apply();
    const QStringList arguments = ProcessArguments::of(argc, argv);
    CommandLine commandLine(ProcessArguments::programName(arguments.value(0)));
    // --help, --version and a wrong command line are answered before the
    // application object needs a display.
    if (const std::optional<int> exitCode = commandLine.read(arguments))
        return *exitCode;
    // The route check needs no display and no application object.
    if (const std::optional<CommandLine::CheckFormat> format = commandLine.check())
        return CheckCommand::run(*format, commandLine.quiet());
    // Nor does the report: it takes the offscreen platform itself.
    if (const std::optional<CommandLine::Report> &report = commandLine.report())
        return ReportCommand::run(*report);
    MemoryReuse::faultInOnThread();
    QApplication application(argc, argv);
    // Lets the desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kelvora.Console"));
    // The main window runs the start-up as it is made, then makes the About
    // window, hidden.
    TForm1 mainWindow;
    mainWindow.show();
    application.exec();
    return 0;
}
