// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/RegularFileReader.h"

#include "store/ConfigPath.h"
#include "store/StoreError.h"
#include "win32/FileHandle.h"
#include "win32/SystemErrorText.h"
#include "win32/WidePath.h"

#include <algorithm>

namespace {

[[noreturn]] void failToRead(const QString &path, const QString &reason)
{
    throw ReadError(QStringLiteral("Unable to read %1: %2").arg(ConfigPath::displayName(path), reason));
}

// Errors that mean there is no file of that name to read.
bool isNoFile(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
        || error == ERROR_DIRECTORY || error == ERROR_BAD_PATHNAME || error == ERROR_CANT_RESOLVE_FILENAME;
}

[[noreturn]] void failTooLarge(const QString &path)
{
    failToRead(path, QStringLiteral("it is larger than %1 MiB, more than any configuration file")
                         .arg(RegularFileReader::maxBytes >> 20));
}

} // namespace

std::optional<QByteArray> RegularFileReader::read(const QString &path)
{
    // Opened with every sharing, so that the console never stands in the way
    // of another program's save; links are followed, and what they lead to is
    // judged on the open handle. Backup semantics open a folder too, so that
    // a folder is told from a file that may not be read.
    const FileHandle file(CreateFileW(WidePath::of(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.isOpen()) {
        const DWORD error = GetLastError();
        if (isNoFile(error))
            return std::nullopt;
        failToRead(path, SystemErrorText::of(error));
    }
    BY_HANDLE_FILE_INFORMATION information {};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &information)
        || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    const qint64 size = (qint64(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    if (size > maxBytes)
        failTooLarge(path);
    // Sized for the whole file, with a byte more so that the reading ends at
    // its end; a file that grows meanwhile is read to its new end, within the bound.
    QByteArray bytes(qsizetype(size) + 1, Qt::Uninitialized);
    qsizetype length = 0;
    for (;;) {
        if (length == bytes.size()) {
            if (length > maxBytes)
                failTooLarge(path);
            bytes.resize(std::min<qsizetype>(bytes.size() + std::max<qsizetype>(bytes.size() / 2, 64 * 1024),
                                             maxBytes + 1));
        }
        const DWORD chunk = DWORD(std::min<qsizetype>(bytes.size() - length, 1 << 30));
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + length, chunk, &got, nullptr))
            failToRead(path, SystemErrorText::last());
        if (got == 0)
            break;
        length += got;
    }
    bytes.truncate(length);
    return bytes;
}
