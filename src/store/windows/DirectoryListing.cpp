// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/DirectoryListing.h"

#include "win32/WidePath.h"

#include <windows.h>

std::optional<QStringList> DirectoryListing::names(const QString &dir)
{
    std::wstring pattern = WidePath::of(dir);
    if (!pattern.ends_with(L'\\'))
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry {};
    // Only the names are needed: no short names, and the entries fetched in
    // large batches (a unit folder may hold thousands).
    const HANDLE search =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // A drive's root has no "." entry: an empty one lists nothing at all.
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return QStringList();
        return std::nullopt;
    }
    QStringList names;
    do {
        const std::wstring_view name(entry.cFileName);
        if (name != L"." && name != L"..")
            names << QString::fromWCharArray(name.data(), qsizetype(name.size()));
    } while (FindNextFileW(search, &entry));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        return std::nullopt;
    return names;
}
