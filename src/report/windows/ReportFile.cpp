// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "report/ReportFile.h"

#include "report/ReportFileMessages.h"
#include "store/ConfigPath.h"
#include "store/windows/FileInformation.h"
#include "win32/FileHandle.h"
#include "win32/RelativeFile.h"
#include "win32/SystemErrorText.h"
#include "win32/WidePath.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <optional>

namespace {

struct Place {
    QString shown;  // as the messages name it
    QString folder; // the folder it lies in
    QString name;   // its name there
};

Place placeOf(const QString &path)
{
    const QFileInfo info(path);
    return {QDir::toNativeSeparators(path), info.absolutePath(), info.fileName()};
}

std::optional<FileIdentity> identityOf(HANDLE file)
{
    const std::optional<FileInformation> information = FileInformation::of(file);
    return information ? std::optional(information->identity()) : std::nullopt;
}

FileHandle openFolderAt(const QString &path, ULONG sharing)
{
    return FileHandle(CreateFileW(WidePath::of(path).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                  sharing, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The folder's path as the file system has it, every link on the way
// resolved; nothing where Windows cannot tell.
std::optional<QString> finalPathOf(HANDLE folder)
{
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(folder, buffer.data(), DWORD(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= buffer.size())
        return std::nullopt;
    return WidePath::toQt(std::wstring_view(buffer.data(), length));
}

// Whether the folder, or any folder above it, is the configuration root:
// compared by volume and file index, so that no spelling of the path (letter
// case, "..", links, junctions, short names) escapes it.
bool insideRoot(HANDLE folder)
{
    const std::optional<QString> root = ConfigPath::findEntry(QStringLiteral("."), ConfigPath::kRootName);
    const FileHandle rootHandle = root ? openFolderAt(*root, RelativeFile::kShareAll) : FileHandle();
    const std::optional<FileIdentity> rootIdentity = rootHandle.isOpen() ? identityOf(rootHandle.get()) : std::nullopt;
    if (!rootIdentity)
        return false;
    const std::optional<FileIdentity> here = identityOf(folder);
    if (!here)
        return true; // unknown: refused, as no report may land inside
    if (*here == *rootIdentity)
        return true;
    const std::optional<QString> path = finalPathOf(folder);
    if (!path)
        return true;
    for (QString above = QFileInfo(*path).path(); !above.isEmpty();) {
        const FileHandle ancestor = openFolderAt(above, RelativeFile::kShareAll);
        const std::optional<FileIdentity> identity = ancestor.isOpen() ? identityOf(ancestor.get()) : std::nullopt;
        if (identity && *identity == *rootIdentity)
            return true;
        const QString next = QFileInfo(above).path();
        if (next == above)
            break; // the drive's or the share's root
        above = next;
    }
    return false;
}

QString temporaryName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QStringLiteral(".kelvora-report-");
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))]);
    return name;
}

bool writeAll(HANDLE file, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        if (!WriteFile(file, bytes.constData() + done, chunk, &written, nullptr))
            return false;
        done += written;
    }
    return FlushFileBuffers(file);
}

// The report's folder, opened once and held without delete sharing, so that
// Windows lets nobody rename or remove it meanwhile: the check of where it
// lies and the writing both go through the one handle. refused says why
// where it cannot.
FileHandle openFolder(const Place &place, std::optional<QString> &refused)
{
    if (place.name.isEmpty() || place.name == u"." || place.name == u"..") {
        refused = ReportFileMessages::namesNoFile(place.shown);
        return FileHandle();
    }
    FileHandle folder = openFolderAt(place.folder, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!folder.isOpen())
        refused = ReportFileMessages::folderNotOpened(place.shown, SystemErrorText::last());
    else if (insideRoot(folder.get()))
        refused = ReportFileMessages::insideRoot(place.shown);
    return folder;
}

} // namespace

std::optional<QString> ReportFile::refusal(const QString &path)
{
    std::optional<QString> refused;
    openFolder(placeOf(path), refused);
    return refused;
}

void ReportFile::write(const QString &path, const QByteArray &bytes, Existing existing)
{
    const Place place = placeOf(path);
    const auto fail = [&](const QString &why) {
        throw ReportFileError(ReportFileMessages::notWritten(place.shown, why));
    };
    std::optional<QString> refused;
    const FileHandle folder = openFolder(place, refused);
    if (refused)
        throw ReportFileError(ReportFileMessages::refused(*refused));
    // A new file of its own, made in the folder held: never one that is
    // there, nor where a link at the name leads.
    const QString name = existing == Existing::Refuse ? place.name : temporaryName();
    DWORD error = ERROR_SUCCESS;
    FileHandle file = RelativeFile::open(folder.get(), name, FILE_GENERIC_WRITE | DELETE, 0,
                                         RelativeFile::Disposition::CreateNew, RelativeFile::Kind::File, &error);
    if (!file.isOpen()) {
        if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && existing == Existing::Refuse)
            fail(ReportFileMessages::alreadyThere());
        fail(SystemErrorText::of(error));
    }
    // Removed through its own handle where anything fails, never by its name.
    if (!writeAll(file.get(), bytes)) {
        const DWORD writeError = GetLastError();
        RelativeFile::remove(file.get());
        fail(SystemErrorText::of(writeError));
    }
    if (existing == Existing::Replace && !RelativeFile::rename(file.get(), folder.get(), place.folder, place.name, true)) {
        const DWORD renameError = GetLastError();
        RelativeFile::remove(file.get());
        fail(SystemErrorText::of(renameError));
    }
    if (!file.close())
        fail(SystemErrorText::last());
}
