// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/DirectoryListing.h"

#include "store/NativeFileName.h"

#include <cstring>
#include <dirent.h>

std::optional<QStringList> DirectoryListing::names(const QString &dir)
{
    DIR *stream = ::opendir(NativeFileName::encode(dir).constData());
    if (!stream)
        return std::nullopt;
    QStringList names;
    while (const dirent *entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << NativeFileName::decode(entry->d_name);
    }
    ::closedir(stream);
    return names;
}
