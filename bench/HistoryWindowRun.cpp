// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "HistoryWindowRun.h"

#include "MedianTimer.h"

#include "history/HistoryEntry.h"
#include "history/HistoryReader.h"
#include "support/ConsoleHarness.h"
#include "ui/HistoryWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QWindow>

#include <stdexcept>
#include <vector>

namespace {

const QString kFolder = QStringLiteral("kelvora-history");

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
    std::vector<double> floors;
    qsizetype entries = 0;
    for (int i = 0; i < 3; ++i)
        floors.push_back(MedianTimer::once([&] {
            HistoryReader reader(kFolder);
            entries = reader.follow().size();
        }));
    figures[QStringLiteral("history_floor")] = MedianTimer::medianOf(floors);
    figures[QStringLiteral("history_entries")] = double(entries);

    std::vector<double> starts;
    ConsoleHarness *console = nullptr;
    std::unique_ptr<ConsoleHarness> made;
    starts.push_back(MedianTimer::once([&] { made = std::make_unique<ConsoleHarness>(); }));
    console = made.get();
    console->form->show();
    while (!console->form->windowHandle() || !console->form->windowHandle()->isExposed())
        QCoreApplication::processEvents();
    figures[QStringLiteral("history_startup")] = starts.front();
    figures[QStringLiteral("history_open")] = MedianTimer::once([&] {
        console->find<QAction>("History1")->trigger();
        HistoryWindow *window = console->form->historyWindow();
        while (!window->windowHandle() || !window->windowHandle()->isExposed())
            QCoreApplication::processEvents();
        window->repaint();
    });
    return figures;
}
