// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/FileStamp.h"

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
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = ::GetFileInformationByHandle(file, &information) != 0;
    ::CloseHandle(file);
    if (!known)
        return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.identity = {quint64(information.dwVolumeSerialNumber),
                      (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
    stamp.size = qint64((quint64(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
    stamp.modified = qint64((quint64(information.ftLastWriteTime.dwHighDateTime) << 32)
                            | information.ftLastWriteTime.dwLowDateTime);
    return stamp;
}
