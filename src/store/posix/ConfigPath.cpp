// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/ConfigPath.h"

#include "store/NativeFileName.h"

#include <sys/stat.h>

bool ConfigPath::entryExists(const QString &path)
{
    struct stat status {};
    return ::lstat(NativeFileName::encode(path).constData(), &status) == 0;
}

bool ConfigPath::leadsSomewhere(const QString &path)
{
    struct stat status {};
    return ::stat(NativeFileName::encode(path).constData(), &status) == 0;
}
