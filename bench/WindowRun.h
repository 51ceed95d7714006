// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// What one run of the window benchmark measures, and where.
struct WindowRunPlan {
    QString installation;      // a working directory holding ./kelvora
    QString unitFileName;      // the unit whose devices are clicked and saved
    QStringList deviceNames;   // devices of that unit, clicked in turn
    QString alarmInstallation; // where the alarm unit page is saved; empty for none
    int repeats = 5;           // clicks and saves per run
};

// One run of the window benchmark, in a process of its own so that its peak
// memory is that of one start-up: the real main window started on an
// installation, a click on a device node, "Save new settings" on that device
// and "Save" on the alarm unit page, each beside its floor (reading the files
// concerned once and splitting them into lines; for "Save new settings" also
// the least a crash-safe save of the unit file does). Figures are milliseconds,
// the peak memory kilobytes. Throws std::runtime_error when the window does
// not do what the operator expects, or shows an error.
class WindowRun {
public:
    using Figures = QMap<QString, double>;

    explicit WindowRun(WindowRunPlan plan) : runPlan(std::move(plan)) {}
    Figures measure();

    // Figures pass between processes as "name value" lines.
    static QByteArray format(const Figures &figures);
    static Figures parse(const QByteArray &text);

private:
    void measureDevicePage(Figures &figures);
    void measureAlarmUnitPage(Figures &figures);

    WindowRunPlan runPlan;
};
