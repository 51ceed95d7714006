// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/FileIdentity.h"
#include "win32/RelativeFile.h"

#include <optional>

#include <windows.h>

// What the store asks of an open file on Windows (Windows only): which file
// it is (the volume's serial number and the file's index on it), its size,
// the time of its last write and its kind.
struct FileInformation {
    BY_HANDLE_FILE_INFORMATION system {};

    static std::optional<FileInformation> of(HANDLE file)
    {
        FileInformation information;
        if (!GetFileInformationByHandle(file, &information.system))
            return std::nullopt;
        return information;
    }

    FileIdentity identity() const
    {
        return {system.dwVolumeSerialNumber, (quint64(system.nFileIndexHigh) << 32) | system.nFileIndexLow};
    }
    qint64 size() const { return (qint64(system.nFileSizeHigh) << 32) | system.nFileSizeLow; }
    qint64 modified() const { return RelativeFile::nanosecondsSince1970(system.ftLastWriteTime); }
    bool isFolder() const { return system.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY; }
    DWORD links() const { return system.nNumberOfLinks; }
};
