// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/RegularFileReader.h"

#include "store/ConfigPath.h"
#include "store/StoreError.h"

#include <algorithm>
#include <new>

std::optional<QByteArray> RegularFileReader::read(const QString &path)
{
    FileReading reading = readFile(path);
    if (reading.bytes || reading.problem.meansNoFile())
        return std::move(reading.bytes);
    throw ReadError::unreadable(ConfigPath::displayName(path), reading.problem.reason());
}

FileReading FileReading::failed(ReadProblem problem)
{
    FileReading reading;
    reading.problem = std::move(problem);
    return reading;
}

FileReading RegularFileReader::readToTheEnd(qint64 size, FileReading reading, const ReadSome &readSome)
{
    // A file that grows while it is read is read to its new end, and one that
    // the file system says is empty (those below /proc) to its real end.
    try {
        // A byte more than the file holds, so that the reading ends at its end.
        QByteArray bytes(qsizetype(std::min<qint64>(size, maxBytes)) + 1, Qt::Uninitialized);
        qsizetype length = 0;
        for (;;) {
            if (length == bytes.size()) {
                if (length > maxBytes)
                    return FileReading::failed(ReadProblem::tooLarge(-1));
                bytes.resize(std::min<qsizetype>(bytes.size() + std::max<qsizetype>(bytes.size() / 2, 64 * 1024),
                                                 maxBytes + 1));
            }
            FileReading failure;
            const qint64 got = readSome(bytes.data() + length, bytes.size() - length, &failure);
            if (got < 0)
                return failure;
            if (got == 0)
                break;
            length += qsizetype(got);
        }
        if (length > maxBytes)
            return FileReading::failed(ReadProblem::tooLarge(-1));
        bytes.truncate(length);
        reading.bytes = std::move(bytes);
    } catch (const std::bad_alloc &) {
        return FileReading::failed(ReadProblem::outOfMemory(size));
    }
    return reading;
}
