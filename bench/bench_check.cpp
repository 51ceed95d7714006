// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// Times the route check of a generated installation (every unit file, the
// priority file and the alarm target file read, every route followed)
// against its floor: reading each of those files once and splitting it into
// lines, on one thread. The check as the console runs it reads the unit files
// on several threads at once; its time on one thread is given beside it.
// Usage: bench_check [--units U] [--devices N] [--priorities P] [--targets T] [--runs R] [--check]
#include "heap/MemoryReuse.h"
#include "GenerateInstallation.h"
#include "MedianTimer.h"
#include "ReadingFloor.h"

#include "check/InstallationReading.h"
#include "check/RouteCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr double kTarget = 2; // to the reading floor

struct Options {
    int units = 1000;
    int devices = 100;
    int priorities = 1000;
    int targets = 1000;
    int runs = 5;
    bool check = false; // exit non-zero when the target is missed
};

Options parse(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const auto next = [&] { return i + 1 < arguments.size() ? qMax(1, arguments[++i].toInt()) : 1; };
        if (argument == u"--units")
            options.units = next();
        else if (argument == u"--devices")
            options.devices = next();
        else if (argument == u"--priorities")
            options.priorities = next();
        else if (argument == u"--targets")
            options.targets = next();
        else if (argument == u"--runs")
            options.runs = next();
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
    size.unitFiles = options.units;
    size.devicesPerUnit = options.devices;
    size.limitsPerDevice = 3;
    size.priorities = options.priorities;
    size.alarmTargets = options.targets;
    QString error;
    if (!dir.isValid() || !GenerateInstallation(size).writeTo(dir.path(), &error))
        qFatal("cannot generate the installation: %s", qPrintable(error));
    QDir::setCurrent(dir.path());

    const QStringList files = ReadingFloor::filesBelow(QStringLiteral("kelvora"));
    qsizetype sink = 0;
    ReadingFloor reading;
    const double floor = MedianTimer::median(options.runs, [&] {
        for (const QString &file : files)
            sink += reading.readAndSplit(file);
    });
    const double readingAlone = MedianTimer::median(options.runs, [&] {
        InstallationReading::readAll().readUnits([&](const InstallationReading::Unit &unit) {
            sink += qsizetype(unit.devices.size());
        });
    });
    int routes = 0;
    int findings = 0;
    const auto checkOn = [&](int threads) {
        return MedianTimer::median(options.runs, [&] {
            const InstallationReading installation = InstallationReading::readAll();
            const RouteCheck::Result result = RouteCheck(installation).run(threads);
            routes = int(result.routes.size());
            findings = int(result.findings.size());
        });
    };
    const int threads = RouteCheck::defaultThreads();
    const double check = checkOn(threads);
    const double oneThread = checkOn(1);

    const double ratio = check / floor;
    const bool met = ratio <= kTarget;
    std::printf("installation: %d units x %d devices x 3 limit records, %d priorities, %d targets, %lld bytes in "
                "%lld files; median of %d runs\n",
                options.units, options.devices, options.priorities, options.targets,
                static_cast<long long>(ReadingFloor::totalSize(files)), static_cast<long long>(files.size()),
                options.runs);
    std::printf("%-40s %10.2f ms\n", "floor (read every file, split lines)", floor);
    std::printf("%-40s %10.2f ms %6.2fx floor (target %.0fx) %s\n",
                qPrintable(QStringLiteral("route check on %1 threads").arg(threads)), check, ratio, kTarget,
                met ? "ok" : "MISSED");
    std::printf("%-40s %10.2f ms %6.2fx floor\n", "route check on one thread", oneThread, oneThread / floor);
    std::printf("%-40s %10.2f ms %6.2fx floor\n", "  of which reading the files", readingAlone, readingAlone / floor);
    std::printf("%d routes, %d findings\n", routes, findings);
    if (sink < 0)
        std::printf("%lld\n", static_cast<long long>(sink)); // keeps the work from being optimised away
    return options.check && !met ? 1 : 0;
}
