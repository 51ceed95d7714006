// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QtGlobal>

// The text with one occurrence of a line replaced; the line must be there once.
inline QByteArray replacedLine(const QByteArray &text, const QByteArray &line, const QByteArray &by)
{
    if (text.count(line) != 1)
        qFatal("\"%s\" is not there exactly once", line.constData());
    QByteArray result = text;
    return result.replace(line, by);
}
