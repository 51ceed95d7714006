// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// Times the store's readers and its device settings save on one large unit
// file against their floors: for the readers, reading that file once and
// splitting it into lines; for the saves, the least a crash-safe save does
// (SaveFloor), timed in turn with them, each save against the floor timed
// just before it.
// Usage: bench_store [--devices N] [--limits L] [--runs R] [--check]
#include "heap/MemoryReuse.h"
#include "GenerateInstallation.h"
#include "MedianTimer.h"
#include "ReadingFloor.h"
#include "SaveFloor.h"

#include "store/AlarmUnitFiles.h"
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
    size.unitFiles = 2; // the second one is read between the timed readings of the first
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
    // The store keeps the parse of the bytes it read last: each reading is
    // timed after one of another unit file, so that it parses its file. The
    // floor is timed so too, as that reading leaves the processor's caches
    // full of the other file.
    const QString otherUnitFile = GenerateInstallation::unitFileName(1);
    const auto afterAnotherFile = [&](const std::function<void()> &read) {
        return MedianTimer::median(options.runs, read, [&] {
            sink += control.GetNumberOf(QStringLiteral("\\surveillanceunits\\") + otherUnitFile);
        });
    };
    ReadingFloor readingFloor;
    const double floor = afterAnotherFile([&] { sink += readingFloor.readAndSplit(path); });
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
        double target;
        double saveRatio = 0; // held to the save floor, not the reading floor, where not 0
    };
    const auto timedSave = [&](const char *name, const std::function<void()> &save) {
        save(); // warm the page cache and the allocator
        std::vector<double> times, floors;
        for (int run = 0; run < options.runs; ++run) {
            floors.push_back(saveFloor.measure());
            times.push_back(MedianTimer::once(save));
        }
        allSaveFloors.insert(allSaveFloors.end(), floors.begin(), floors.end());
        return Result{name, MedianTimer::medianOf(times), 2, SaveFloor::medianRatio(times, floors)};
    };
    int flip = 0;
    const auto readDevice = [&] {
        const DeviceReading reading = UnitFile(unitFile).readDevice(lastDevice);
        sink += reading.deviceDatas().size() + reading.alarmLimits().size();
    };
    const std::vector<Result> results = {
        {"GetDevices", afterAnotherFile([&] { sink += control.GetDevices(unitFile).size(); }), 3},
        {"GetDeviceDatas (last device)",
         afterAnotherFile([&] { sink += control.GetDeviceDatas(unitFile, lastDevice).size(); }), 3},
        {"GetAlarmLimits (last device)",
         afterAnotherFile([&] { sink += control.GetAlarmLimits(unitFile, lastDevice).size(); }), 3},
        // What a click on a device in the window reads: one reading for both.
        {"ReadDevice + alarmLimits (last)", afterAnotherFile(readDevice), 3},
        // A click on another device of the unit clicked last.
        {"the same, the file read just before", MedianTimer::median(options.runs, readDevice), 3},
        timedSave("SaveDeviceSettings (last device)", [&] {
            settings[1] = (++flip % 2) ? QStringLiteral("7:00") : QStringLiteral("7:30"); // a real change each time
            control.SaveDeviceSettings(unitName, lastDevice, settings);
        }),
        // What "Save new settings" in the window writes.
        timedSave("SaveDeviceSettingsAndInterval", [&] {
            settings[1] = (++flip % 2) ? QStringLiteral("7:00") : QStringLiteral("7:30");
            UnitFile::ofUnit(unitName).saveDeviceSettingsAndInterval(lastDevice, settings, QStringLiteral("90"));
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
        const bool ok = ratio <= result.target;
        met = met && ok;
        std::printf("%-34s %10.2f ms %6.2fx %s (target %.0fx) %s\n", result.name, result.milliseconds, ratio,
                    save ? "save floor" : "floor", result.target, ok ? "ok" : "MISSED");
    }
    if (sink < 0)
        std::printf("%lld\n", static_cast<long long>(sink)); // keeps the work from being optimised away
    return options.check && !met ? 1 : 0;
}
