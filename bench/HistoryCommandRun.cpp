// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "HistoryCommandRun.h"

#include "MedianTimer.h"
#include "ReadingFloor.h"

#include "history/LineDigest.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct ProcessFigures {
    double milliseconds = 0;
    double peakKilobytes = 0;
};

// Runs the program with its output thrown away; its own peak memory from wait4.
ProcessFigures runProgram(const QString &program, const QStringList &arguments)
{
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        throw std::runtime_error("the history command failed: " + program.toStdString());
    return ProcessFigures{double(clock.nsecsElapsed()) / 1e6, double(usage.ru_maxrss)};
}

} // namespace

WindowRun::Figures HistoryCommandRun::measure(const QString &program, const QString &installation)
{
    WindowRun::Figures figures;
    // The program first, while this process is small: a child's peak memory
    // starts from its parent's.
    const ProcessFigures json =
        runProgram(program, {QStringLiteral("-C"), installation, QStringLiteral("--history"), QStringLiteral("--format"),
                             QStringLiteral("json")});
    figures[QStringLiteral("json")] = json.milliseconds;
    figures[QStringLiteral("json_kb")] = json.peakKilobytes;
    const ProcessFigures verify =
        runProgram(program, {QStringLiteral("-C"), installation, QStringLiteral("--history"), QStringLiteral("--verify")});
    figures[QStringLiteral("verify")] = verify.milliseconds;
    figures[QStringLiteral("verify_kb")] = verify.peakKilobytes;
    const QStringList files = ReadingFloor::filesBelow(installation + QStringLiteral("/kelvora-history"));
    ReadingFloor floor;
    QByteArray bytes;
    LineDigest digest;
    std::vector<double> lineFloors, hashFloors;
    for (int i = 0; i < 3; ++i) {
        lineFloors.push_back(MedianTimer::once([&] {
            for (const QString &path : files)
                floor.readAndSplit(path);
        }));
        hashFloors.push_back(MedianTimer::once([&] {
            for (const QString &path : files) {
                ReadingFloor::read(path, bytes);
                qsizetype begin = 0;
                while (begin < bytes.size()) {
                    qsizetype end = bytes.indexOf('\n', begin);
                    if (end < 0)
                        end = bytes.size();
                    digest.of(QByteArrayView(bytes).sliced(begin, end - begin));
                    begin = end + 1;
                }
            }
        }));
    }
    figures[QStringLiteral("floor_lines")] = MedianTimer::medianOf(lineFloors);
    figures[QStringLiteral("floor_hashes")] = MedianTimer::medianOf(hashFloors);
    return figures;
}
