// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/RegularFileReader.h"

#include "store/ConfigPath.h"
#include "store/StoreError.h"

std::optional<QByteArray> RegularFileReader::read(const QString &path)
{
    FileReading reading = readFile(path);
    if (reading.bytes || reading.problem.meansNoFile())
        return std::move(reading.bytes);
    throw ReadError::unreadable(ConfigPath::displayName(path), reading.problem.reason());
}
