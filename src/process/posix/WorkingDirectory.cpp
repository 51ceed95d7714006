// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "process/WorkingDirectory.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

std::optional<QString> WorkingDirectory::change(const QString &dir)
{
    if (::chdir(QFile::encodeName(dir).constData()) == 0)
        return std::nullopt;
    return QString::fromLocal8Bit(std::strerror(errno));
}
