// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "process/ProcessArguments.h"

#include <QFileInfo>

QStringList ProcessArguments::of(int argc, char **argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

QString ProcessArguments::programName(const QString &started)
{
    return QFileInfo(started).fileName();
}
