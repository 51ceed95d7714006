// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/HeldFolder.h"

#include "store/TemporaryFileName.h"
#include "store/windows/FileInformation.h"
#include "win32/FileHandle.h"
#include "win32/RelativeFile.h"
#include "win32/WidePath.h"

#include <QDir>

// On Windows, rename() reports a failure as a Windows error code through
// SetLastError, and the handle is a HANDLE, opened without delete sharing:
// while a save holds its folder, Windows lets nobody rename or remove it.

namespace {

HANDLE handleOf(qintptr native)
{
    return reinterpret_cast<HANDLE>(native);
}

QString pathIn(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}

// Gives the name `to` to the entry `from`, both in the folder, without
// replacing anything.
bool renameWithin(HANDLE folder, const QString &folderPath, const QString &from, const QString &to)
{
    DWORD error = ERROR_SUCCESS;
    const FileHandle file = RelativeFile::open(folder, from, DELETE | FILE_READ_ATTRIBUTES, RelativeFile::kShareAll,
                                               RelativeFile::Disposition::OpenExisting, RelativeFile::Kind::File, &error);
    if (!file.isOpen()) {
        SetLastError(error);
        return false;
    }
    return RelativeFile::rename(file.get(), folder, folderPath, to, false);
}

// Removes the entry of that name where it is still the file of that identity.
void removeIfStill(HANDLE folder, const QString &name, const FileIdentity &identity)
{
    DWORD error = ERROR_SUCCESS;
    const FileHandle file = RelativeFile::open(folder, name, DELETE | FILE_READ_ATTRIBUTES, RelativeFile::kShareAll,
                                               RelativeFile::Disposition::OpenExisting, RelativeFile::Kind::File, &error);
    const std::optional<FileInformation> information = file.isOpen() ? FileInformation::of(file.get()) : std::nullopt;
    if (information && information->identity() == identity)
        RelativeFile::remove(file.get());
}

} // namespace

HeldFolder::~HeldFolder()
{
    if (native != -1)
        CloseHandle(handleOf(native));
}

int HeldFolder::rename(const QString &from, const QString &to, bool replaceExisting) const
{
    const HANDLE folder = handleOf(native);
    if (!replaceExisting)
        return renameWithin(folder, folderPath, from, to) ? 0 : -1;

    // ReplaceFileW keeps the replaced file's security descriptor, attributes
    // and named streams, and takes paths: the folder's path must still lead
    // to the folder held. (On Windows it does: a folder held open without
    // delete sharing, or one that holds it, cannot be renamed.)
    if (!RelativeFile::leadsTo(folderPath, folder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return -1;
    }
    // The replaced file goes aside under a temporary file's name that is
    // reserved first, so that a replacement that fails halfway leaves it
    // where it can be put back; a leftover is swept.
    QString aside;
    FileIdentity reservation;
    for (int attempt = 0; attempt < 100 && aside.isEmpty(); ++attempt) {
        const QString candidate = TemporaryFileName::random();
        DWORD error = ERROR_SUCCESS;
        const FileHandle reserved = RelativeFile::open(folder, candidate, FILE_GENERIC_WRITE, 0,
                                                       RelativeFile::Disposition::CreateNew, RelativeFile::Kind::File,
                                                       &error);
        if (reserved.isOpen()) {
            aside = candidate;
            if (const std::optional<FileInformation> information = FileInformation::of(reserved.get()))
                reservation = information->identity();
        } else if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            SetLastError(error);
            return -1;
        }
    }
    if (aside.isEmpty())
        return -1;
    if (ReplaceFileW(WidePath::of(pathIn(folderPath, to)).c_str(), WidePath::of(pathIn(folderPath, from)).c_str(),
                     WidePath::of(pathIn(folderPath, aside)).c_str(), 0, nullptr, nullptr)) {
        DeleteFileW(WidePath::of(pathIn(folderPath, aside)).c_str());
        return 0;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The file is aside and the new one was not moved in: the file gets
        // its name back unless something took the name meanwhile.
        renameWithin(folder, folderPath, aside, to);
    } else {
        removeIfStill(folder, aside, reservation);
    }
    SetLastError(error);
    return -1;
}

bool HeldFolder::keepsIdentities() const
{
    // FAT derives a file's index from the place of its entry in the folder,
    // which a defragmenter may move.
    wchar_t system[MAX_PATH + 1] = {};
    if (!GetVolumeInformationByHandleW(handleOf(native), nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1))
        return true;
    const QString name = QString::fromWCharArray(system);
    return !name.startsWith(u"FAT", Qt::CaseInsensitive) && name.compare(u"exFAT", Qt::CaseInsensitive) != 0;
}
