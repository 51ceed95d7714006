// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/StaleTemporaryFiles.h"

#include "store/TemporaryFileName.h"
#include "win32/FileHandle.h"
#include "win32/FileTimes.h"
#include "win32/WidePath.h"

namespace {

// Removes the entry if it is, on the handle that removes it, a regular file
// with a single name that nobody has written to since untouchedSince.
void removeIfStale(const std::wstring &path, qint64 untouchedSince)
{
    // The entry itself, never what a link leads to; opened with every sharing
    // so that a writer that still has it open keeps it (its open fails the
    // removal).
    const FileHandle file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.isOpen())
        return;
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(file.get(), &information)
        || (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        || information.nNumberOfLinks != 1 || FileTimes::toSeconds(information.ftLastWriteTime) > untouchedSince)
        return;
    FILE_DISPOSITION_INFO disposition {TRUE};
    SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

} // namespace

void StaleTemporaryFiles::removeIn(const QByteArray &dir, qint64 now)
{
    // Every save sweeps the folder of its file, which may hold thousands of
    // units: only the names with the prefix are listed.
    std::wstring folder = WidePath::of(QString::fromUtf8(dir));
    if (!folder.ends_with(L'\\'))
        folder += L'\\';
    const std::wstring pattern = folder + TemporaryFileName::kPrefix.toString().toStdWString() + L'*';
    WIN32_FIND_DATAW entry {};
    const HANDLE search =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const qint64 untouchedSince = now - qint64(kUntouchedMinutes) * 60;
    do {
        const QString name = QString::fromWCharArray(entry.cFileName);
        // The pattern also matches short names and names of other letter case.
        if (TemporaryFileName::isWriteFile(name))
            removeIfStale(folder + entry.cFileName, untouchedSince);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}
