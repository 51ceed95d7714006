// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A scratch working directory for one test: the configuration root ./kelvora
// below it, filled from the demo installation or file by file. The previous
// working directory comes back when it goes, and the directory goes whole,
// whatever its entries are called.
class ScratchInstallation {
public:
    // How write() puts down the line ends of what it is given.
    enum class LineEnds {
        AsGiven, // byte for byte: for tests of the exact bytes that files hold
        CrLf,    // each "\n" becomes CR LF, as the installations' files end their lines
    };
    // What the directory holds from the start.
    enum class Start {
        Nothing,            // not even ./kelvora
        EmptyConfiguration, // ./kelvora with its unit and configuration directories, both empty
    };

    // The directory is made below base, or below the system's temporary
    // directory when base is empty.
    explicit ScratchInstallation(LineEnds lineEnds, Start start = Start::Nothing, const QString &base = QString());
    ~ScratchInstallation();
    ScratchInstallation(const ScratchInstallation &) = delete;
    ScratchInstallation &operator=(const ScratchInstallation &) = delete;

    // Copies the demo installation's ./kelvora tree.
    void copyDemo();
    // Copies the findings example's ./kelvora tree, byte for byte.
    void copyFindingsExample();
    // Writes a file below the working directory, its directories made first.
    void write(const QString &relativePath, const QByteArray &text);
    // The file's bytes, or "<absent>" where it cannot be read.
    QByteArray read(const QString &relativePath) const;
    void remove(const QString &relativePath);
    QString path(const QString &relativePath = QString()) const;

    // The same for a file of the unit directory.
    void writeUnit(const QString &name, const QByteArray &text);
    QByteArray readUnit(const QString &name) const;
    // Every entry of the unit directory, hidden ones included, by name.
    QStringList unitDirectory() const;

private:
    void copyExample(const QString &source);
    QTemporaryDir dir;
    QString previous;
    LineEnds lineEnds;
};
