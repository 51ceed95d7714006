// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// A console's history writer in a process of its own, for the test of two
// consoles appending into one history folder at once: history_writer FOLDER N
// appends N entries and exits 1 where one fails.
#include "history/HistoryWriter.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    HistoryWriter writer(arguments[1]);
    const int count = arguments[2].toInt();
    for (int i = 0; i < count; ++i) {
        HistoryEntry entry;
        entry.time = QDateTime::currentDateTime();
        entry.operatorName = HistoryWriter::loginName();
        entry.host = HistoryWriter::hostName();
        entry.file = QStringLiteral("surveillanceunits/Hall.ini");
        entry.unit = QStringLiteral("Hall");
        entry.deviceName = QStringLiteral("Device%1").arg(i);
        if (writer.append(entry))
            return 1;
    }
    return 0;
}
