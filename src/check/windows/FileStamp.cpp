// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/FileStamp.h"

#include "store/windows/FileInformation.h"

#include <QDir>

#include <string>
#include <windows.h>

FileStamp FileStamp::of(const QString &path)
{
    if (path.isEmpty())
        return {};
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Opened for its attributes alone and sharing everything, so that no
    // other program is kept from the file meanwhile.
    const HANDLE file = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    const std::optional<FileInformation> information = FileInformation::of(file);
    ::CloseHandle(file);
    if (!information)
        return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.identity = information->identity();
    stamp.size = information->size();
    stamp.modified = information->modified();
    return stamp;
}
