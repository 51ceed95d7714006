// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "ReportCommand.h"

#include "check/InstallationReading.h"
#include "report/ReportBuilder.h"
#include "report/ReportJob.h"
#include "store/StoreError.h"
#include "text/PrintableText.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Checks that the configuration root exists, starts a Qt application on the offscreen platform,
// has ReportJob write the report and turns the outcome into an exit code. The root is looked for
// first, so a wrong working directory is told before Qt starts. Messages go through print(), which
// escapes them for the terminal, converts them to the local encoding and flushes at once.
void print(FILE *stream, const QString &text)
{
    std::fputs(PrintableText::forTerminal(text).append(u'\n').toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

int ReportCommand::run(const CommandLine::Report &report)
{
    bool rootFound = false;
    try {
        rootFound = InstallationReading::rootExists();
    } catch (const StoreError &error) {
        print(stderr, error.message());
        return CommandLine::usageError;
    }
    if (!rootFound) {
        print(stderr, CommandLine::noConfigurationRoot());
        return CommandLine::usageError;
    }
    // Whatever display the caller has, or none: the report needs only fonts.
    char platformOption[] = "-platform";
    char platform[] = "offscreen";
    char name[] = "kelvora";
    // Qt keeps referring to count and this array while the application lives, so both are declared
    // before it and outlast it. The closing nullptr is not among the 3.
    char *arguments[] = {name, platformOption, platform, nullptr};
    int count = 3;
    const QGuiApplication application(count, arguments);
    try {
        const ReportJob::Written written =
            ReportJob::run(report.path, report.format, report.request,
                           report.force ? ReportFile::Existing::Replace : ReportFile::Existing::Refuse);
        print(stdout, QStringLiteral("Report written to %1 (%2 bytes).")
                          .arg(QDir::toNativeSeparators(report.path))
                          .arg(written.bytes));
        return 0;
    } catch (const ReportFileError &error) {
        // Handlers are tried in order, so the specific ones stand before std::exception. Their
        // text is read as UTF-8, that of other exceptions in the local encoding.
        print(stderr, QString::fromStdString(error.what()));
        return 1;
    } catch (const UnknownUnitError &error) {
        print(stderr, QString::fromStdString(error.what()));
        return CommandLine::usageError;
    } catch (const std::exception &error) {
        // Out of memory, the PDF writer failing, or a reading that broke off.
        print(stderr, QStringLiteral("Unable to write the report: %1").arg(QString::fromLocal8Bit(error.what())));
        return 1;
    }
}
