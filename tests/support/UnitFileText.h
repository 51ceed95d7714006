// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QStringList>

// The text of a surveillance unit file holding the named devices, in order.
inline QByteArray unitFileText(const QStringList &deviceNames)
{
    QByteArray text = "[general]\nNumberOf=" + QByteArray::number(deviceNames.size()) + "\n";
    for (qsizetype k = 0; k < deviceNames.size(); ++k)
        text += "[device" + QByteArray::number(k) + "]\nDeviceName=" + deviceNames[k].toUtf8() + "\nType=Temperature\n";
    return text;
}
