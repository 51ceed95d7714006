// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "HistoryWindowRun.h"

#include "MedianTimer.h"
#include "ReadingFloor.h"

#include "history/HistoryEntry.h"
#include "support/ConsoleHarness.h"
#include "ui/HistoryWindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTableView>
#include <QDir>
#include <QFile>
#include <QWindow>

#include <stdexcept>
#include <sys/resource.h>
#include <vector>

namespace {

const QString kFolder = QStringLiteral("kelvora-history");

double peakKilobytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss); // kilobytes on Linux
}

HistoryEntry generatedEntry(int n)
{
    HistoryEntry entry;
    entry.kind = HistoryEntry::Kind::DeviceSave;
    entry.time = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(n);
    entry.operatorName = QStringLiteral("operator%1").arg(n % 7);
    entry.host = QStringLiteral("desk%1").arg(n % 3);
    entry.programVersion = QStringLiteral("1.0");
    entry.file = QStringLiteral("surveillanceunits/Unit%1.ini").arg(n % 50);
    entry.unit = QStringLiteral("Unit%1").arg(n % 50);
    entry.deviceName = QStringLiteral("Device%1").arg(n % 1000);
    const QString limits = entry.deviceName + QStringLiteral("Limits0");
    entry.changes = {KeyChange{QStringLiteral("device4"), QStringLiteral("CaptionInterval"), QStringLiteral("60"),
                               QString::number(n % 600)},
                     KeyChange{limits, QStringLiteral("Maxlimit"), QStringLiteral("26"), QString::number(n % 40)}};
    entry.digestBefore = QString(64, u'a');
    entry.digestAfter = QString(64, u'b');
    entry.state.section = QStringLiteral("device4");
    entry.state.record = {QString::number(n), entry.deviceName, QStringLiteral("Temperature"),
                          QString::number(n % 600), QStringLiteral("3")};
    for (int r = 0; r < 3; ++r)
        entry.state.records << QStringList{QString::number(r + 1), QStringLiteral("8:00"), QStringLiteral("17:00"),
                                           QStringLiteral("18"), QString::number(n % 40)};
    return entry;
}

} // namespace

void HistoryWindowRun::generate(const QString &folder, int entries, int consoles)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot make " + folder.toStdString());
    std::vector<std::unique_ptr<QFile>> files;
    std::vector<QString> previous(static_cast<size_t>(consoles), QString());
    std::vector<qint64> sequence(size_t(consoles), 0);
    for (int c = 0; c < consoles; ++c) {
        files.push_back(std::make_unique<QFile>(QStringLiteral("%1/desk%2-operator-%2-bench.jsonl").arg(folder).arg(c)));
        if (!files.back()->open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write " + files.back()->fileName().toStdString());
    }
    for (int n = 0; n < entries; ++n) {
        const size_t c = size_t(n % consoles);
        HistoryEntry entry = generatedEntry(n);
        entry.sequence = ++sequence[c];
        entry.previousDigest = previous[c];
        const QByteArray line = entry.jsonLine();
        previous[c] = HistoryEntry::lineDigest(line);
        files[c]->write(line + '\n');
    }
}

WindowRun::Figures HistoryWindowRun::measure(const QString &installation)
{
    if (!QDir::setCurrent(installation))
        throw std::runtime_error("no directory " + installation.toStdString());
    WindowRun::Figures figures;
    // The floor: every history file's bytes read and their line ends found.
    const QStringList files = ReadingFloor::filesBelow(kFolder);
    std::vector<double> floors;
    qsizetype lines = 0;
    ReadingFloor floor;
    for (int i = 0; i < 4; ++i)
        floors.push_back(MedianTimer::once([&] {
            lines = 0;
            for (const QString &path : files)
                lines += floor.readAndSplit(path);
        }));
    floors.erase(floors.begin()); // the first sizes the buffers
    figures[QStringLiteral("history_floor")] = MedianTimer::medianOf(floors);
    figures[QStringLiteral("history_entries")] = double(lines);
    figures[QStringLiteral("history_bytes")] = double(ReadingFloor::totalSize(files));

    std::unique_ptr<ConsoleHarness> console;
    figures[QStringLiteral("history_startup")] = MedianTimer::once([&] { console = std::make_unique<ConsoleHarness>(); });
    console->form->show();
    while (!console->form->windowHandle() || !console->form->windowHandle()->isExposed())
        QCoreApplication::processEvents();
    HistoryWindow *window = nullptr;
    QTableView *table = nullptr;
    QElapsedTimer clock;
    clock.start();
    console->find<QAction>("History1")->trigger();
    window = console->form->historyWindow();
    table = window->findChild<QTableView *>(QStringLiteral("HistoryTable"));
    // The newest rows on the screen.
    while (!window->windowHandle() || !window->windowHandle()->isExposed() || table->model()->rowCount() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    window->repaint();
    figures[QStringLiteral("history_first")] = double(clock.nsecsElapsed()) / 1e6;
    while (!window->filled())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    window->repaint();
    figures[QStringLiteral("history_filled")] = double(clock.nsecsElapsed()) / 1e6;
    if (table->model()->rowCount() != lines)
        throw std::runtime_error("the History window does not list every entry");
    figures[QStringLiteral("history_peak_kb")] = peakKilobytes();
    return figures;
}
