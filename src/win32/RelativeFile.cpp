// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "win32/RelativeFile.h"

#include "win32/WidePath.h"

#include <QDir>

#include <string_view>
#include <vector>

#include <winternl.h>

namespace {

UNICODE_STRING unicodeOf(const std::wstring &text)
{
    UNICODE_STRING string;
    string.Buffer = const_cast<wchar_t *>(text.c_str());
    string.Length = USHORT(text.size() * sizeof(wchar_t));
    string.MaximumLength = string.Length;
    return string;
}

} // namespace

FileHandle RelativeFile::open(HANDLE folder, const QString &name, ACCESS_MASK access, ULONG share,
                              Disposition disposition, Kind kind, DWORD *error)
{
    // "." is the folder itself: an empty name relative to it.
    const std::wstring wide = name == u"." ? std::wstring() : name.toStdWString();
    // A name of more than 32,767 characters fits no UNICODE_STRING.
    if ((wide.empty() && name != u".") || wide.size() > 32767 || wide.find_first_of(L"\\/") != std::wstring::npos) {
        *error = ERROR_INVALID_NAME;
        return FileHandle();
    }
    UNICODE_STRING string = unicodeOf(wide);
    OBJECT_ATTRIBUTES attributes;
    // As the Win32 calls open names: without regard to letter case.
    InitializeObjectAttributes(&attributes, &string, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status {};
    ULONG options = FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT;
    if (kind == Kind::File)
        options |= FILE_NON_DIRECTORY_FILE;
    else if (kind == Kind::Folder)
        options |= FILE_DIRECTORY_FILE;
    HANDLE handle = INVALID_HANDLE_VALUE;
    const NTSTATUS result = NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &status, nullptr,
                                         FILE_ATTRIBUTE_NORMAL, share,
                                         disposition == Disposition::CreateNew ? FILE_CREATE : FILE_OPEN, options,
                                         nullptr, 0);
    if (result < 0) {
        *error = RtlNtStatusToDosError(result);
        return FileHandle();
    }
    *error = ERROR_SUCCESS;
    return FileHandle(handle);
}

namespace {

bool renameTo(HANDLE file, HANDLE root, const std::wstring &name, bool replaceExisting)
{
    // FILE_RENAME_INFO ends in the name's first character.
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto *info = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    info->ReplaceIfExists = replaceExisting ? TRUE : FALSE;
    info->RootDirectory = root;
    info->FileNameLength = DWORD(name.size() * sizeof(wchar_t));
    name.copy(info->FileName, name.size());
    return SetFileInformationByHandle(file, FileRenameInfo, info, DWORD(buffer.size())) != 0;
}

std::optional<std::pair<DWORD, quint64>> identityOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(file, &information))
        return std::nullopt;
    return std::pair(information.dwVolumeSerialNumber,
                     (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow);
}

} // namespace

bool RelativeFile::leadsTo(const QString &path, HANDLE folder)
{
    const FileHandle atPath(CreateFileW(WidePath::of(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const auto found = atPath.isOpen() ? identityOf(atPath.get()) : std::nullopt;
    const auto held = identityOf(folder);
    return found && held && *found == *held;
}

bool RelativeFile::rename(HANDLE file, HANDLE folder, const QString &folderPath, const QString &to,
                          bool replaceExisting)
{
    if (renameTo(file, folder, to.toStdWString(), replaceExisting))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS || error == ERROR_ACCESS_DENIED
        || error == ERROR_SHARING_VIOLATION) {
        SetLastError(error);
        return false;
    }
    if (!leadsTo(folderPath, folder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return renameTo(file, nullptr, WidePath::of(QDir(folderPath).filePath(to)), replaceExisting);
}

bool RelativeFile::remove(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition {TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

std::optional<QStringList> RelativeFile::namesIn(HANDLE folder)
{
    std::vector<BYTE> buffer(64 * 1024);
    QStringList names;
    for (FILE_INFO_BY_HANDLE_CLASS batch = FileIdBothDirectoryRestartInfo;; batch = FileIdBothDirectoryInfo) {
        if (!GetFileInformationByHandleEx(folder, batch, buffer.data(), DWORD(buffer.size()))) {
            if (GetLastError() == ERROR_NO_MORE_FILES)
                return names;
            return std::nullopt;
        }
        for (size_t offset = 0;;) {
            const auto *entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(buffer.data() + offset);
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                names << QString::fromWCharArray(name.data(), qsizetype(name.size()));
            if (entry->NextEntryOffset == 0)
                break;
            offset += entry->NextEntryOffset;
        }
    }
}

ULONG RelativeFile::reparseTag(HANDLE file)
{
    FILE_ATTRIBUTE_TAG_INFO tag {};
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag))
        return 0;
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? tag.ReparseTag : 0;
}

bool RelativeFile::isLink(HANDLE file)
{
    const ULONG tag = reparseTag(file);
    return tag != 0 && IsReparseTagNameSurrogate(tag);
}

qint64 RelativeFile::nanosecondsSince1970(const FILETIME &time)
{
    constexpr qint64 kStepsFrom1601To1970 = 116'444'736'000'000'000;
    const qint64 steps = (qint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return (steps - kStepsFrom1601To1970) * 100;
}
