// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryFolderView.h"

#include "store/windows/FileInformation.h"
#include "win32/FileHandle.h"
#include "win32/RelativeFile.h"
#include "win32/SystemErrorText.h"
#include "win32/WidePath.h"

namespace {

// What an entry that is not a regular file is, in the words of a refusal.
QString kindOf(HANDLE entry)
{
    if (RelativeFile::isLink(entry))
        return QStringLiteral("a symbolic link");
    switch (GetFileType(entry)) {
    case FILE_TYPE_PIPE:
        return QStringLiteral("a named pipe");
    case FILE_TYPE_CHAR:
        return QStringLiteral("a device");
    case FILE_TYPE_DISK:
        break;
    default:
        return QStringLiteral("no regular file");
    }
    BY_HANDLE_FILE_INFORMATION information {};
    if (GetFileInformationByHandle(entry, &information) && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return QStringLiteral("a folder");
    return QString();
}

QString cannotRead(DWORD error)
{
    return QStringLiteral("cannot be read: %1").arg(SystemErrorText::of(error));
}

} // namespace

HistoryFolderView::HistoryFolderView(const QString &path)
{
    // The folder itself, never what a reparse point at its name leads to.
    FileHandle folder(CreateFileW(WidePath::of(path).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                  RelativeFile::kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder.isOpen()) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            refusal = cannotRead(error);
        return; // else no history yet
    }
    const QString kind = kindOf(folder.get());
    if (kind != u"a folder") {
        refusal = QStringLiteral("is %1, not a folder: not read").arg(kind.isEmpty() ? QStringLiteral("a file") : kind);
        return;
    }
    handle = reinterpret_cast<std::intptr_t>(folder.release());
}

HistoryFolderView::~HistoryFolderView()
{
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

QStringList HistoryFolderView::historyNames() const
{
    QStringList names;
    if (handle == -1)
        return names;
    for (const QString &name : RelativeFile::namesIn(reinterpret_cast<HANDLE>(handle)).value_or(QStringList())) {
        if (name.endsWith(QLatin1StringView(".jsonl")))
            names << name;
    }
    names.sort();
    return names;
}

std::variant<HistoryFile, QString> HistoryFolderView::open(const QString &name) const
{
    if (handle == -1)
        return QStringLiteral("cannot be read: the history folder is not open");
    // Opened itself, never through a link at its name, and judged by the
    // open handle: no pipe or device is read, so nothing waits.
    DWORD error = ERROR_SUCCESS;
    FileHandle file = RelativeFile::open(reinterpret_cast<HANDLE>(handle), name, FILE_GENERIC_READ,
                                         RelativeFile::kShareAll, RelativeFile::Disposition::OpenExisting,
                                         RelativeFile::Kind::Any, &error);
    if (!file.isOpen())
        return cannotRead(error);
    const QString kind = kindOf(file.get());
    if (!kind.isEmpty())
        return QStringLiteral("is %1, not a regular file: not read").arg(kind);
    const std::optional<FileInformation> information = FileInformation::of(file.get());
    if (!information)
        return cannotRead(GetLastError());
    const FileIdentity identity = information->identity();
    return HistoryFile(reinterpret_cast<std::intptr_t>(file.release()),
                       HistoryFile::Identity{identity.device, identity.inode}, information->size());
}
