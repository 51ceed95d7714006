// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QString>

// The size of a generated installation.
struct InstallationSize {
    int unitFiles = 3;
    int devicesPerUnit = 10;
    int limitsPerDevice = 3;
    int priorities = 3;
    int alarmTargets = 2;
    int cameraEvery = 0; // every n-th device is a camera without limits; 0 for none
};

// Writes installations of any size as they are found in the field: ./kelvora
// with its unit files, priority file and alarm target file, CR LF lines, a
// comment on top and blank lines between sections. Benchmarks use it.
class GenerateInstallation {
public:
    explicit GenerateInstallation(InstallationSize size) : installationSize(size) {}

    static QString unitFileName(int unit);
    static QString deviceName(int unit, int device);
    QByteArray unitFile(int unit) const;
    QByteArray priorityFile() const;
    QByteArray alarmTargetFile() const;

    // Creates workingDirectory/kelvora and everything below it; false and a
    // reason when a file cannot be written.
    bool writeTo(const QString &workingDirectory, QString *error = nullptr) const;

private:
    InstallationSize installationSize;
};
