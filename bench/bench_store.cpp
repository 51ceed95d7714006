// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// Times what the window asks of the store on one large unit file (a click on
// a device, "Save new settings") against their floors: for a reading, reading
// that file once and splitting it into lines; for a save, the least a
// crash-safe save does (SaveFloor), timed in turn with it. The store's other
// operations are timed as figures without a target.
// Usage: bench_store [--devices N] [--limits L] [--runs R] [--check]
#include "heap/MemoryReuse.h"
#include "GenerateInstallation.h"
#include "MedianTimer.h"
#include "ReadingFloor.h"
#include "SaveFloor.h"

#include "store/GUIControl.h"
#include "store/UnitFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Options {
    int devices = 10000;
    int limits = 3;
    int runs = 9;
    bool check = false; // exit non-zero when a target is missed
};

Options parse(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const auto next = [&] { return i + 1 < arguments.size() ? arguments[++i].toInt() : 0; };
        if (argument == u"--devices")
            options.devices = qMax(1, next());
        else if (argument == u"--limits")
            options.limits = qMax(0, next());
        else if (argument == u"--runs")
            options.runs = qMax(1, next());
        else if (argument == u"--check")
            options.check = true;
    }
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    MemoryReuse::apply(); // as the program's main() does
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());

    QTemporaryDir dir;
    InstallationSize size;
    size.unitFiles = 1;
    size.devicesPerUnit = options.devices;
    size.limitsPerDevice = options.limits;
    QString error;
    if (!dir.isValid() || !GenerateInstallation(size).writeTo(dir.path(), &error))
        qFatal("cannot generate the installation: %s", qPrintable(error));
    QDir::setCurrent(dir.path());

    const QString unitFile = GenerateInstallation::unitFileName(0);
    const QString unitName = unitFile.chopped(4);
    const QString lastDevice = GenerateInstallation::deviceName(0, options.devices - 1);
    const QString path = QStringLiteral("kelvora/surveillanceunits/") + unitFile;
    QStringList settings;
    for (int n = 0; n < options.limits; ++n)
        settings << QString::number(n + 1) << QStringLiteral("7:00") << QStringLiteral("19:00") << QStringLiteral("-3") << QStringLiteral("35");
    settings << QString::number(options.limits);

    TGUIControl control;
    qsizetype sink = 0;
    ReadingFloor readingFloor;
    const double floor = MedianTimer::median(options.runs, [&] { sink += readingFloor.readAndSplit(path); });
    const double readOnly = MedianTimer::median(options.runs, [&] {
        QFile file(path);
        sink += file.open(QIODevice::ReadOnly) ? file.readAll().size() : 0;
    });
    // Each save is timed in turn with the save floor, so that a passing load
    // on the machine (or the disk) falls on both alike.
    SaveFloor saveFloor(path);
    std::vector<double> allSaveFloors;
    struct Result {
        const char *name;
        double milliseconds;
        double target;          // none where 0: a figure the window does not wait for
        double saveRatio = 0;   // held to the save floor, not the reading floor, where not 0
    };
    const auto timedSave = [&](const char *name, double target, const std::function<void()> &save) {
        save(); // warm the page cache and the allocator
        std::vector<double> times, floors;
        for (int run = 0; run < options.runs; ++run) {
            floors.push_back(saveFloor.measure());
            times.push_back(MedianTimer::once(save));
        }
        allSaveFloors.insert(allSaveFloors.end(), floors.begin(), floors.end());
        return Result{name, MedianTimer::medianOf(times), target, SaveFloor::medianRatio(times, floors)};
    };
    const auto timedRead = [&](const char *name, double target, const std::function<void()> &read) {
        return Result{name, MedianTimer::median(options.runs, read), target};
    };
    int flip = 0;
    const UnitFile unit(unitFile);
    // What a click on a device makes the window do with the file.
    const auto shownOnPage = [](const DeviceReading &reading) {
        return reading.shownDevice(reading.shownAlarmLimits());
    };
    ShownDevice shown = shownOnPage(unit.readDevice(lastDevice));
    const std::vector<Result> results = {
        timedRead("a click: readDevice, shown whole", 3, [&] { sink += shownOnPage(unit.readDevice(lastDevice)).alarmLimits.size(); }),
        // "Save new settings", and the device as the page then shows it.
        timedSave("Save new settings: saveShownDevice", 2, [&] {
            settings[1] = (++flip % 2) ? QStringLiteral("7:00") : QStringLiteral("7:30"); // a real change each time
            const PageSave<DeviceReading> save = unit.saveShownDevice(shown, settings, QStringLiteral("90"), ConflictCheck::Check);
            shown = shownOnPage(*save.written);
        }),
        timedRead("GetDevices", 0, [&] { sink += control.GetDevices(unitFile).size(); }),
        timedRead("GetDeviceDatas (last device)", 0, [&] { sink += control.GetDeviceDatas(unitFile, lastDevice).size(); }),
        timedRead("GetAlarmLimits (last device)", 0, [&] { sink += control.GetAlarmLimits(unitFile, lastDevice).size(); }),
        timedSave("SaveDeviceSettings (last device)", 0, [&] {
            settings[1] = (++flip % 2) ? QStringLiteral("7:00") : QStringLiteral("7:30");
            control.SaveDeviceSettings(unitName, lastDevice, settings);
        }),
    };

    std::printf("unit file: %d devices x %d limit records, %lld bytes; median of %d runs\n", options.devices,
                options.limits, static_cast<long long>(QFile(path).size()), options.runs);
    std::printf("%-34s %10.2f ms\n", "reading alone (for comparison)", readOnly);
    std::printf("%-34s %10.2f ms\n", "floor (read once, split into lines)", floor);
    std::printf("%-34s %10.2f ms\n", "save floor (write, fsync, rename)", MedianTimer::medianOf(allSaveFloors));
    bool met = true;
    for (const Result &result : results) {
        const bool save = result.saveRatio > 0;
        const double ratio = save ? result.saveRatio : result.milliseconds / floor;
        const char *against = save ? "save floor" : "floor";
        if (result.target <= 0) {
            std::printf("%-34s %10.2f ms %6.2fx %s\n", result.name, result.milliseconds, ratio, against);
            continue;
        }
        const bool ok = ratio <= result.target;
        met = met && ok;
        std::printf("%-34s %10.2f ms %6.2fx %s (target %.0fx) %s\n", result.name, result.milliseconds, ratio, against,
                    result.target, ok ? "ok" : "MISSED");
    }
    if (sink < 0)
        std::printf("%lld\n", static_cast<long long>(sink)); // keeps the work from being optimised away
    return options.check && !met ? 1 : 0;
}
