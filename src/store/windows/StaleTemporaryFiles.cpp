// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/StaleTemporaryFiles.h"

#include "store/HeldFolder.h"
#include "store/TemporaryFileName.h"
#include "store/windows/FileInformation.h"
#include "win32/FileHandle.h"
#include "win32/RelativeFile.h"

namespace {

// Removes the entry if it is, on the handle that removes it, a dead
// writer's temporary file. Opened itself, never what a link leads to, with
// every sharing, so that a writer that still has it open keeps it.
void removeIfStale(HANDLE folder, const QString &name, qint64 now)
{
    DWORD error = ERROR_SUCCESS;
    const FileHandle file = RelativeFile::open(folder, name, DELETE | FILE_READ_ATTRIBUTES, RelativeFile::kShareAll,
                                               RelativeFile::Disposition::OpenExisting, RelativeFile::Kind::Any, &error);
    const std::optional<FileInformation> information = file.isOpen() ? FileInformation::of(file.get()) : std::nullopt;
    if (!information)
        return;
    const bool regularWithOneName = !information->isFolder() && !RelativeFile::reparseTag(file.get())
        && information->links() == 1;
    if (StaleTemporaryFiles::isStale(name, regularWithOneName, information->modified() / 1'000'000'000, now))
        RelativeFile::remove(file.get());
}

} // namespace

void StaleTemporaryFiles::removeIn(const HeldFolder &folder, qint64 now)
{
    // Every save sweeps the folder of its file, which may hold thousands of
    // units: the held folder's names are read as they are, and only those of
    // temporary files are looked at.
    const auto dir = reinterpret_cast<HANDLE>(folder.handle());
    for (const QString &name : RelativeFile::namesIn(dir).value_or(QStringList())) {
        if (TemporaryFileName::isWriteFile(name))
            removeIfStale(dir, name, now);
    }
}
