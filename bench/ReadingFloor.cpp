// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "ReadingFloor.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

void ReadingFloor::read(const QString &path, QByteArray &buffer)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    buffer.resize(file.size());
    qsizetype length = 0;
    while (length < buffer.size()) {
        const qint64 got = file.read(buffer.data() + length, buffer.size() - length);
        if (got <= 0)
            break;
        length += got;
    }
    buffer.resize(length);
}

qsizetype ReadingFloor::readAndSplit(const QString &path)
{
    read(path, bytes);
    lines.clear();
    const char *data = bytes.constData();
    const char *end = data + bytes.size();
    while (data < end) {
        const char *newline = static_cast<const char *>(std::memchr(data, '\n', size_t(end - data)));
        const char *lineEnd = newline ? newline : end;
        lines.emplace_back(data, lineEnd - data);
        data = newline ? newline + 1 : end;
    }
    return qsizetype(lines.size());
}

QStringList ReadingFloor::filesBelow(const QString &directory)
{
    QStringList paths;
    QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    std::sort(paths.begin(), paths.end());
    return paths;
}

qint64 ReadingFloor::totalSize(const QStringList &paths)
{
    qint64 bytes = 0;
    for (const QString &path : paths)
        bytes += QFileInfo(path).size();
    return bytes;
}
