// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/RegularFileReader.h"

#include "store/HeldFolder.h"
#include "store/windows/FileInformation.h"
#include "win32/FileHandle.h"
#include "win32/RelativeFile.h"
#include "win32/SystemErrorText.h"
#include "win32/WidePath.h"

#include <algorithm>

namespace {

using Kind = ReadProblem::Kind;

FileReading failed(ReadProblem problem)
{
    return FileReading::failed(std::move(problem));
}

FileReading failedWith(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return failed(ReadProblem::of(Kind::Missing));
    case ERROR_DIRECTORY:
        return failed(ReadProblem::of(Kind::NoFolderOnTheWay));
    case ERROR_CANT_RESOLVE_FILENAME:
        return failed(ReadProblem::of(Kind::LinkLoop));
    case ERROR_ACCESS_DENIED:
        return failed(ReadProblem::system(Kind::PermissionDenied, SystemErrorText::of(error)));
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return failed(ReadProblem::outOfMemory(-1));
    default:
        return failed(ReadProblem::system(Kind::SystemError, SystemErrorText::of(error)));
    }
}

// Every byte of the open file where it is a regular file, up to the bound:
// a file that grows while it is read is read to its new end. A pipe, a
// device or a folder is named as such and never read, so nothing waits.
FileReading readOpen(HANDLE file, bool throughLink)
{
    switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_PIPE:
        return failed(ReadProblem::of(Kind::NamedPipe, throughLink));
    case FILE_TYPE_CHAR:
        return failed(ReadProblem::of(Kind::Device, throughLink));
    default:
        return failed(ReadProblem::of(Kind::OtherKind, throughLink));
    }
    const std::optional<FileInformation> information = FileInformation::of(file);
    if (!information)
        return failedWith(GetLastError());
    if (information->isFolder())
        return failed(ReadProblem::of(Kind::Folder, throughLink));
    if (information->size() > RegularFileReader::maxBytes)
        return failed(ReadProblem::tooLarge(information->size()));
    FileReading reading;
    reading.identity = information->identity();
    reading.modified = information->modified();
    return RegularFileReader::readToTheEnd(information->size(), std::move(reading),
                                           [file](char *into, qsizetype length, FileReading *failure) -> qint64 {
                                               DWORD got = 0;
                                               if (ReadFile(file, into, DWORD(std::min<qsizetype>(length, 1 << 30)),
                                                            &got, nullptr))
                                                   return got;
                                               *failure = failedWith(GetLastError());
                                               return -1;
                                           });
}

bool isLinkAt(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

FileReading RegularFileReader::readFile(const QString &path)
{
    // Opened with every sharing, so that the console never stands in the way
    // of another program's save; links are followed, and what they lead to is
    // judged on the open handle. Backup semantics open a folder too, so that
    // a folder is told from a file that may not be read.
    const std::wstring wide = WidePath::of(path);
    const FileHandle file(CreateFileW(wide.c_str(), FILE_GENERIC_READ, RelativeFile::kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.isOpen()) {
        const DWORD error = GetLastError();
        if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && isLinkAt(wide))
            return failed(ReadProblem::of(Kind::LinkToNothing));
        return failedWith(error);
    }
    FileReading reading = readOpen(file.get(), false);
    // Where it is no regular file, the reason says whether a link led there.
    if (!reading.bytes && reading.problem.meansNoFile() && isLinkAt(wide))
        reading = readOpen(file.get(), true);
    return reading;
}

FileReading RegularFileReader::readIn(const HeldFolder &folder, const QString &name)
{
    DWORD error = ERROR_SUCCESS;
    const FileHandle file = RelativeFile::open(reinterpret_cast<HANDLE>(folder.handle()), name, FILE_GENERIC_READ,
                                               RelativeFile::kShareAll, RelativeFile::Disposition::OpenExisting,
                                               RelativeFile::Kind::Any, &error);
    if (!file.isOpen())
        return failedWith(error);
    if (RelativeFile::isLink(file.get()))
        return failed(ReadProblem::of(Kind::LinkAtName));
    return readOpen(file.get(), false);
}
