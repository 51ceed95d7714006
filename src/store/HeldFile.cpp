// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/HeldFile.h"

#include "store/ConfigPath.h"

HeldFile::HeldFile(HeldFolder folder, QString name, QString asked, bool link)
    : held(std::move(folder)), fileName(std::move(name)), askedPath(std::move(asked)), throughLink(link)
{
}

QString HeldFile::shownPath() const
{
    return ConfigPath::displayName(askedPath);
}

FileReading HeldFile::read() const
{
    FileReading reading = RegularFileReader::readIn(held, fileName);
    // The link that led here leads nowhere now, or on and on.
    if (throughLink && reading.problem.kind() == ReadProblem::Kind::Missing)
        reading.problem = ReadProblem::of(ReadProblem::Kind::LinkToNothing);
    if (throughLink && reading.problem.kind() == ReadProblem::Kind::LinkAtName)
        reading.problem = ReadProblem::of(ReadProblem::Kind::LinkLoop);
    return reading;
}
