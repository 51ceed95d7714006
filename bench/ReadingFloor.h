// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

// The least any reader of the configuration must do: read a file once and find
// its lines. The benchmarks give their figures as multiples of it. The buffers
// are kept from one reading to the next: fresh memory costs a page fault per
// page touched, which a reader can avoid, so the floor does not pay it either.
class ReadingFloor {
public:
    // Reads the file and splits it into lines; returns the number of lines.
    qsizetype readAndSplit(const QString &path);
    // Reads the whole file into the buffer, which keeps its memory.
    static void read(const QString &path, QByteArray &buffer);

    // Every file below a directory, in a fixed order: the files a full reading
    // of an installation touches.
    static QStringList filesBelow(const QString &directory);
    static qint64 totalSize(const QStringList &paths);

private:
    QByteArray bytes;
    std::vector<QByteArrayView> lines;
};
