// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// Times the report of a generated installation (every file read once and
// checked, the document laid out, the file written), as a PDF and as an HTML
// page, against the route check of the same files on one thread: the check
// reads and follows every record, the report does that and lays out and
// draws each of them. Figures per 1,000 devices: the time and the file's size.
// Usage: bench_report [--units U] [--devices N] [--runs R] [--check]
#include "GenerateInstallation.h"
#include "MedianTimer.h"

#include "check/InstallationReading.h"
#include "check/RouteCheck.h"
#include "heap/MemoryReuse.h"
#include "report/ReportJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

// The targets, to the check on one thread.
constexpr double kPdfRatio = 200;
constexpr double kHtmlRatio = 15;
constexpr double kPdfBytesPerThousand = 2e6;

struct Options {
    int units = 100;
    int devices = 100;
    int runs = 3;
    bool check = false;
};

Options parse(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const auto next = [&] { return i + 1 < arguments.size() ? qMax(1, arguments[++i].toInt()) : 1; };
        if (argument == u"--units")
            options.units = next();
        else if (argument == u"--devices")
            options.devices = next();
        else if (argument == u"--runs")
            options.runs = next();
        else if (argument == u"--check")
            options.check = true;
    }
    return options;
}

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

} // namespace

int main(int argc, char *argv[])
{
    MemoryReuse::apply();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const Options options = parse(app.arguments());

    QTemporaryDir dir;
    InstallationSize size;
    size.unitFiles = options.units;
    size.devicesPerUnit = options.devices;
    size.limitsPerDevice = 3;
    size.priorities = 1000;
    size.alarmTargets = 1000;
    QString error;
    if (!dir.isValid() || !GenerateInstallation(size).writeTo(dir.path(), &error))
        qFatal("cannot generate the installation: %s", qPrintable(error));
    QDir::setCurrent(dir.path());
    QDir().mkdir(QStringLiteral("reports"));
    const double thousands = double(options.units) * options.devices / 1000;

    qsizetype routes = 0;
    const double check = MedianTimer::median(options.runs, [&] {
        const InstallationReading reading = InstallationReading::readAll();
        routes = qsizetype(RouteCheck(reading).run(1).routes.size());
    });
    qint64 bytes[2] = {0, 0};
    const auto report = [&](ReportJob::Format format) {
        const int which = format == ReportJob::Format::Pdf ? 0 : 1;
        const QString path = format == ReportJob::Format::Pdf ? QStringLiteral("reports/r.pdf") : QStringLiteral("reports/r.html");
        return MedianTimer::median(
            options.runs, [&] { bytes[which] = ReportJob::run(path, format, {}, ReportFile::Existing::Refuse).bytes; },
            [&] { QFile::remove(path); });
    };
    const double html = report(ReportJob::Format::Html);
    const double pdf = report(ReportJob::Format::Pdf);

    std::printf("installation: %d units x %d devices x 3 limit records (%lld routes), 1,000 priorities, 1,000 "
                "targets; median of %d runs; peak memory %.0f MB\n",
                options.units, options.devices, static_cast<long long>(routes), options.runs, peakMegabytes());
    std::printf("%-44s %10.2f ms %9.2f ms per 1,000 devices\n", "route check on one thread", check, check / thousands);
    bool met = true;
    const auto row = [&](const char *what, double time, qint64 fileBytes, double ratioTarget, double bytesTarget) {
        const double ratio = time / check;
        const double perThousand = double(fileBytes) / thousands;
        const bool ok = ratio <= ratioTarget && perThousand <= bytesTarget;
        met &= ok;
        std::printf("%-44s %10.2f ms %9.2f ms per 1,000 devices, %6.1fx the check (target %.0fx); %.2f MB per 1,000 "
                    "devices (target %.1f MB) %s\n",
                    what, time, time / thousands, ratio, ratioTarget, perThousand / 1e6, bytesTarget / 1e6,
                    ok ? "ok" : "MISSED");
    };
    row("report as PDF, written", pdf, bytes[0], kPdfRatio, kPdfBytesPerThousand);
    row("report as HTML, written", html, bytes[1], kHtmlRatio, 2 * kPdfBytesPerThousand);
    return options.check && !met ? 1 : 0;
}
