// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/AccessRightsCopy.h"

QString AccessRightsCopy::listNotKept(const QString &systemText)
{
    return QStringLiteral("the file that replaces it would not get its access list%1")
        .arg(systemText.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(systemText));
}
