// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "CheckCommand.h"

#include "check/CheckReport.h"
#include "check/InstallationReading.h"
#include "check/RouteCheck.h"
#include "process/StandardStream.h"
#include "store/StoreError.h"

#include <cstdio>

namespace {

void write(FILE *stream, const QByteArray &bytes)
{
    StandardStream::write(stream, bytes);
}

} // namespace

int CheckCommand::run(CommandLine::CheckFormat format)
{
    bool rootFound = false;
    try {
        rootFound = InstallationReading::rootExists();
    } catch (const StoreError &error) {
        write(stderr, error.message().toUtf8() + '\n');
        return CommandLine::usageError;
    }
    if (!rootFound) {
        write(stderr, QByteArrayLiteral("There is no configuration root ./kelvora here; give the directory that "
                                        "holds it with -C DIR.\n"));
        return CommandLine::usageError;
    }
    const InstallationReading reading = InstallationReading::readAll();
    const RouteCheck::Result result = RouteCheck(reading).run();
    write(stdout, format == CommandLine::CheckFormat::Json ? CheckReport::json(result) : CheckReport::text(result).toUtf8());
    return result.exitCode();
}
