// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "FloorFiles.h"

#include <QFile>
#include <QString>

#include <stdexcept>
#include <string>

#include <windows.h>

namespace {

std::wstring wide(const QByteArray &path)
{
    return QFile::decodeName(path).toStdWString();
}

// Takes the code from GetLastError, which belongs to the calling thread and which later API calls
// may replace.
[[noreturn]] void fail(const char *step, const QByteArray &path)
{
    throw std::runtime_error(std::string("save floor: cannot ") + step + ' ' + path.toStdString() + ": Windows error "
                             + std::to_string(GetLastError()));
}

} // namespace

void FloorFiles::writeFlushed(const QByteArray &path, Mode mode, const QByteArray &bytes)
{
    // Share mode 0 keeps others from opening the file until the handle is closed. CREATE_NEW fails
    // on an existing path, while OPEN_ALWAYS with append-only access keeps the old content and
    // writes at its end.
    const HANDLE file = CreateFileW(wide(path).c_str(), mode == Mode::New ? GENERIC_WRITE : FILE_APPEND_DATA, 0, nullptr,
                                    mode == Mode::New ? CREATE_NEW : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail("open", path);
    DWORD written = 0;
    // A short count is treated as a failed write, not continued.
    const bool whole = WriteFile(file, bytes.constData(), DWORD(bytes.size()), &written, nullptr)
        && written == DWORD(bytes.size());
    // The flush runs only after a complete write, so whole tells below which step failed.
    if (!whole || !FlushFileBuffers(file)) {
        CloseHandle(file);
        fail(whole ? "flush" : "write", path);
    }
    CloseHandle(file);
}

void FloorFiles::renameOver(const QByteArray &from, const QByteArray &to, const QByteArray &)
{
    // Windows syncs no folder: the write-through move is on disk when it returns.
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail("rename over", to);
}

void FloorFiles::remove(const QByteArray &path)
{
    // The temporary wide string lives until the call ends; a failed delete is ignored.
    DeleteFileW(wide(path).c_str());
}
