// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "SaveFloor.h"

#include "FloorFiles.h"
#include "MedianTimer.h"
#include "ReadingFloor.h"

#include <QFile>
#include <QFileInfo>

SaveFloor::SaveFloor(QString path, QString historyFolder, qsizetype historyLineBytes)
    : source(std::move(path))
{
    if (historyLineBytes > 0) {
        historyFile = QFile::encodeName(historyFolder) + "/.save-floor-history";
        historyLine = QByteArray(historyLineBytes - 1, 'x') + '\n';
    }
    const QFileInfo info(source);
    directory = QFile::encodeName(info.absolutePath());
    scratch = directory + "/.save-floor-copy";
    temporary = directory + "/.save-floor-new";
    save(); // the scratch copy, and a first save that sizes the buffer
}

SaveFloor::~SaveFloor()
{
    FloorFiles::remove(scratch);
    FloorFiles::remove(temporary);
    if (!historyFile.isEmpty())
        FloorFiles::remove(historyFile);
}

double SaveFloor::measure()
{
    return MedianTimer::once([this] { save(); });
}

double SaveFloor::medianRatio(const std::vector<double> &saves, const std::vector<double> &floors)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < saves.size() && i < floors.size(); ++i)
        ratios.push_back(saves[i] / floors[i]);
    return MedianTimer::medianOf(std::move(ratios));
}

void SaveFloor::save()
{
    ReadingFloor::read(source, bytes);
    FloorFiles::writeFlushed(temporary, FloorFiles::Mode::New, bytes);
    FloorFiles::renameOver(temporary, scratch, directory);
    if (!historyFile.isEmpty())
        FloorFiles::writeFlushed(historyFile, FloorFiles::Mode::Append, historyLine);
}
