// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// kelvora-generate: writes an installation of the given size below a directory,
// for benchmarks and for trying the console on large configurations.
#include "GenerateInstallation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes DIR/kelvora with generated configuration files."));
    parser.addHelpOption();
    const QCommandLineOption units(QStringLiteral("units"), QStringLiteral("Number of unit files."), QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption devices(QStringLiteral("devices"), QStringLiteral("Devices per unit file."), QStringLiteral("D"), QStringLiteral("10"));
    const QCommandLineOption limits(QStringLiteral("limits"), QStringLiteral("Limit records per device."), QStringLiteral("L"), QStringLiteral("3"));
    const QCommandLineOption priorities(QStringLiteral("priorities"), QStringLiteral("Number of priorities."), QStringLiteral("P"), QStringLiteral("3"));
    const QCommandLineOption targets(QStringLiteral("targets"), QStringLiteral("Number of alarm targets."), QStringLiteral("T"), QStringLiteral("2"));
    const QCommandLineOption cameras(QStringLiteral("camera-every"), QStringLiteral("Every n-th device is a camera (0: none)."), QStringLiteral("C"), QStringLiteral("0"));
    parser.addOptions({units, devices, limits, priorities, targets, cameras});
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("The working directory to write ./kelvora into."));
    parser.process(app);

    QTextStream err(stderr);
    if (parser.positionalArguments().size() != 1) {
        err << "kelvora-generate: give one directory\n";
        return 2;
    }
    InstallationSize size;
    const auto count = [&](const QCommandLineOption &option, int &into) {
        bool ok = false;
        into = parser.value(option).toInt(&ok);
        if (!ok || into < 0) {
            err << "kelvora-generate: --" << option.names().first() << " needs a whole number of 0 or more\n";
            return false;
        }
        return true;
    };
    if (!count(units, size.unitFiles) || !count(devices, size.devicesPerUnit) || !count(limits, size.limitsPerDevice)
        || !count(priorities, size.priorities) || !count(targets, size.alarmTargets) || !count(cameras, size.cameraEvery))
        return 2;
    QString error;
    if (!GenerateInstallation(size).writeTo(parser.positionalArguments().first(), &error)) {
        err << "kelvora-generate: " << error << '\n';
        return 1;
    }
    return 0;
}
