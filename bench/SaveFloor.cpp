// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "SaveFloor.h"

#include "MedianTimer.h"
#include "ReadingFloor.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const char *step, const QByteArray &path)
{
    throw std::runtime_error(std::string("save floor: cannot ") + step + ' ' + path.toStdString() + ": "
                             + std::strerror(errno));
}

void writeAll(int fd, const QByteArray &bytes, const QByteArray &path)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0)
            fail("write", path);
        done += written;
    }
}

// Writes the bytes to the file opened with those flags and flushes them to disk.
void writeFlushed(const QByteArray &path, int flags, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd < 0)
        fail("open", path);
    writeAll(fd, bytes, path);
    if (::fsync(fd) != 0)
        fail("flush", path);
    ::close(fd);
}

} // namespace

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
    ::unlink(scratch.constData());
    ::unlink(temporary.constData());
    if (!historyFile.isEmpty())
        ::unlink(historyFile.constData());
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
    writeFlushed(temporary, O_EXCL, bytes);
    if (::rename(temporary.constData(), scratch.constData()) != 0)
        fail("rename over", scratch);
    const int dir = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0)
        fail("sync", directory);
    ::close(dir);
    if (!historyFile.isEmpty())
        writeFlushed(historyFile, O_APPEND, historyLine);
}
