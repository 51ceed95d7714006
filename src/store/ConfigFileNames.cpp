// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/ConfigFileNames.h"

bool ConfigFileNames::isAlarmTargetFile(const QStringList &components)
{
    return components.size() == 2 && components[0].compare(kConfigDirectory, Qt::CaseInsensitive) == 0
        && components[1].compare(kAlarmTargetFileRead, Qt::CaseInsensitive) == 0;
}

QString ConfigFileNames::unitFile(const QString &unitName)
{
    return unitName + kUnitExtension;
}

QString ConfigFileNames::unitName(const QString &fileName)
{
    return fileName.size() >= kUnitExtension.size() ? fileName.chopped(kUnitExtension.size()) : fileName;
}
