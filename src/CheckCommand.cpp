// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "CheckCommand.h"

#include "check/CheckReport.h"
#include "check/InstallationReading.h"
#include "check/RouteCheck.h"
#include "process/StandardStream.h"
#include "store/StoreError.h"
#include "text/PrintableText.h"

#include <cstdio>
#include <exception>
#include <optional>

namespace {

void write(FILE *stream, const QByteArray &bytes)
{
    StandardStream::write(stream, bytes);
}

// The check could not run: said on standard error, and in the plugin form
// also as the plugin's line.
int cannotRun(CommandLine::CheckFormat format, const QString &reason)
{
    if (format == CommandLine::CheckFormat::Plugin) {
        write(stdout, CheckReport::pluginUnknownLine(reason).toUtf8());
        write(stderr, PrintableText::forTerminal(reason).toUtf8() + '\n');
        return int(CheckReport::PluginStatus::Unknown);
    }
    write(stderr, PrintableText::forTerminal(reason).toUtf8() + '\n');
    return CommandLine::usageError;
}

} // namespace

int CheckCommand::run(CommandLine::CheckFormat format, bool quiet)
{
    std::optional<RouteCheck::Result> checked;
    try {
        if (!InstallationReading::rootExists())
            return cannotRun(format, CommandLine::noConfigurationRoot());
        const InstallationReading reading = InstallationReading::readAll();
        checked = RouteCheck(reading).run();
    } catch (const StoreError &error) {
        return cannotRun(format, error.message());
    } catch (const std::exception &error) {
        // Out of memory, say: said as such, never a crash.
        return cannotRun(format,
                         QStringLiteral("The check could not be completed: %1").arg(QString::fromLocal8Bit(error.what())));
    }
    const RouteCheck::Result &result = *checked;
    const CheckReport::PluginStatus status = CheckReport::pluginStatus(result);
    if (!quiet || status != CheckReport::PluginStatus::Ok) {
        switch (format) {
        case CommandLine::CheckFormat::Text:
            write(stdout, CheckReport::text(result).toUtf8());
            break;
        case CommandLine::CheckFormat::Json:
            write(stdout, CheckReport::json(result));
            break;
        case CommandLine::CheckFormat::Plugin:
            write(stdout, CheckReport::pluginLine(result).toUtf8());
            break;
        }
    }
    return format == CommandLine::CheckFormat::Plugin ? int(status) : result.exitCode();
}
