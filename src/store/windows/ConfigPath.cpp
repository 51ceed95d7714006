// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/ConfigPath.h"

#include "win32/FileHandle.h"
#include "win32/RelativeFile.h"
#include "win32/WidePath.h"

#include <QFileInfo>

namespace {

// Whether the folder's entry for the path's last name has exactly that
// name: Windows finds a name in any letter case, and the store's rules
// decide which entry a name means. A link's own entry counts.
bool entryHasExactName(const QString &path)
{
    WIN32_FIND_DATAW entry {};
    const HANDLE search =
        FindFirstFileExW(WidePath::of(path).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return QString::fromWCharArray(entry.cFileName) == QFileInfo(path).fileName();
}

} // namespace

bool ConfigPath::entryExists(const QString &path)
{
    return entryHasExactName(path);
}

bool ConfigPath::leadsSomewhere(const QString &path)
{
    const FileHandle opened(CreateFileW(WidePath::of(path).c_str(), FILE_READ_ATTRIBUTES, RelativeFile::kShareAll,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return opened.isOpen() && entryHasExactName(path);
}
