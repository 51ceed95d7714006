// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/FileReplacer.h"

#include "store/ConfigPath.h"
#include "store/RegularFileReader.h"
#include "store/StaleTemporaryFiles.h"
#include "store/StoreError.h"
#include "store/TemporaryFileName.h"
#include "store/windows/AccessListCopy.h"
#include "win32/FileHandle.h"
#include "win32/FileTimes.h"
#include "win32/SystemErrorText.h"
#include "win32/WidePath.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <utility>

// On Windows the paths that the rename hook gets are UTF-8 paths as the store
// writes them (forward slashes), and it reports a failure as a Windows error
// code through SetLastError.

namespace {

// Why a save stops; replace() names the file.
struct Refusal {
    QString reason;
};

[[noreturn]] void refuse(const QString &reason)
{
    throw Refusal{reason};
}

std::wstring wide(const QByteArray &path)
{
    return WidePath::of(QString::fromUtf8(path));
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).path();
}

// The errors with which Windows refuses to replace a file that another
// program holds open without letting others remove it.
bool isHeldOpen(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED
        || error == ERROR_USER_MAPPED_FILE;
}

[[noreturn]] void refuseHeldOpen(DWORD error)
{
    refuse(QStringLiteral("another program has it open and does not let it be replaced (%1); nothing was changed, "
                          "so close it in that program and save again")
               .arg(SystemErrorText::of(error)));
}

bool isNoFile(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Makes a file under the first of the names that nameOf(attempt) gives that
// is not taken, never replacing one: its handle and name, or an invalid
// handle with the error set.
template <typename NameOf>
std::pair<FileHandle, QString> createUnderFreeName(NameOf nameOf, DWORD access)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = nameOf(attempt);
        FileHandle file(CreateFileW(WidePath::of(name).c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
        if (file.isOpen())
            return {std::move(file), name};
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return {FileHandle(), QString()};
}

void writeAll(HANDLE file, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        if (!WriteFile(file, bytes.constData() + done, chunk, &written, nullptr))
            refuse(SystemErrorText::last());
        if (written == 0)
            refuse(QStringLiteral("no more could be written"));
        done += written;
    }
}

// The replacement file itself never flushes the folder; a flush of the
// file that now holds the name makes a file system that journals its
// records (NTFS) write the rename with them. A failure here loses nothing.
void flushNamed(const QString &path)
{
    const FileHandle file(CreateFileW(WidePath::of(path).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.isOpen())
        FlushFileBuffers(file.get());
}

std::optional<quint64> fileIndexOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(file, &information))
        return std::nullopt;
    return (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
}

// Removes the file of that name where it is still the file of that index,
// never a file that took its place.
void removeIfStill(const std::wstring &path, std::optional<quint64> index)
{
    const FileHandle file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.isOpen() || !index || fileIndexOf(file.get()) != index)
        return;
    FILE_DISPOSITION_INFO disposition {TRUE};
    SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

// ReplaceFileW for an existing file, which keeps the replaced file's
// security descriptor, attributes and named streams; MoveFileExW, which
// never replaces a name, for a new one. The replaced file goes aside under a
// temporary file's name that is reserved first, so that a replacement that
// fails halfway leaves it where it can be put back; a leftover is swept.
int systemRename(const QByteArray &from, const QByteArray &to, bool replaceExisting)
{
    if (!replaceExisting)
        return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH) ? 0 : -1;
    const QString folder = parentOf(QString::fromUtf8(to));
    auto [reserved, aside] = createUnderFreeName(
        [&](int) { return folder + u'/' + TemporaryFileName::random(); }, GENERIC_WRITE);
    if (!reserved.isOpen())
        return -1;
    const std::optional<quint64> reservation = fileIndexOf(reserved.get());
    reserved.close();
    const std::wstring asideName = WidePath::of(aside);
    if (ReplaceFileW(wide(to).c_str(), wide(from).c_str(), asideName.c_str(), 0, nullptr, nullptr)) {
        DeleteFileW(asideName.c_str());
        return 0;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The file is aside and the new one was not moved in: the file gets
        // its name back unless something took the name meanwhile.
        MoveFileExW(asideName.c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH);
    } else {
        removeIfStill(asideName, reservation);
    }
    SetLastError(error);
    return -1;
}

// The file that a save replaces, as the file system names it.
struct Target {
    QString path; // links followed, absolute
    QString dir;
    QString folderShown; // the folder as messages show it
    bool exists = false;
    DWORD attributes = 0;
    // Which file it is, for the check that the name still leads to the file
    // that the save read.
    DWORD volumeSerial = 0;
    quint64 fileIndex = 0;
};

// The path of the file that a link leads to.
QString finalPath(HANDLE file)
{
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), DWORD(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= buffer.size())
        refuse(SystemErrorText::last());
    return WidePath::toQt(std::wstring_view(buffer.data(), length));
}

Target findTarget(const QString &path)
{
    Target target;
    const std::wstring given = WidePath::of(path);
    WIN32_FILE_ATTRIBUTE_DATA entry {};
    // The entry itself: a link's own attributes.
    const bool isEntry = GetFileAttributesExW(given.c_str(), GetFileExInfoStandard, &entry);
    const bool isLink = isEntry && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    // The phase of links comes with the check of the file's identity: a link
    // is followed here, and stays a link.
    const FileHandle file(CreateFileW(given.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.isOpen()) {
        const DWORD error = GetLastError();
        if (isLink && (isNoFile(error) || error == ERROR_CANT_RESOLVE_FILENAME))
            refuse(QStringLiteral("the link leads nowhere"));
        if (!isNoFile(error))
            refuse(SystemErrorText::of(error));
        target.path = WidePath::toQt(given);
    } else {
        BY_HANDLE_FILE_INFORMATION information {};
        if (!GetFileInformationByHandle(file.get(), &information))
            refuse(SystemErrorText::last());
        if (GetFileType(file.get()) != FILE_TYPE_DISK || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            refuse(QStringLiteral("it is not a regular file"));
        // A folder on the way that is a link (a junction) leads to the same
        // folder either way; the file itself, where it is a link, is the
        // file it leads to.
        target.path = isLink ? finalPath(file.get()) : WidePath::toQt(given);
        target.exists = true;
        target.attributes = information.dwFileAttributes;
        target.volumeSerial = information.dwVolumeSerialNumber;
        target.fileIndex = (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    }
    target.dir = parentOf(target.path);
    const DWORD dir = GetFileAttributesW(WidePath::of(target.dir).c_str());
    if (dir == INVALID_FILE_ATTRIBUTES || !(dir & FILE_ATTRIBUTE_DIRECTORY))
        refuse(QStringLiteral("the directory does not exist"));
    target.folderShown = ConfigPath::displayName(isLink ? target.dir : QFileInfo(path).path());
    return target;
}

// Whether the file opens with that access, closed again at once; the error
// where it does not.
DWORD openError(const QString &path, DWORD access)
{
    const FileHandle probe(CreateFileW(WidePath::of(path).c_str(), access,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    return probe.isOpen() ? DWORD(ERROR_SUCCESS) : GetLastError();
}

// Refuses a file that may not be replaced: read-only by its attribute or for
// this user, one that this user may write but not remove, or one held open
// by another program that lets nobody remove it.
void checkReplaceable(const Target &target)
{
    if (target.attributes & FILE_ATTRIBUTE_READONLY)
        refuse(QStringLiteral("the file is read-only"));
    // As the replacement will need it: to be written, and removed.
    const DWORD error = openError(target.path, FILE_WRITE_DATA | DELETE);
    if (error == ERROR_SUCCESS)
        return;
    if (isHeldOpen(error))
        refuseHeldOpen(error);
    if (error != ERROR_ACCESS_DENIED)
        refuse(SystemErrorText::of(error));
    if (openError(target.path, FILE_WRITE_DATA) != ERROR_SUCCESS)
        refuse(QStringLiteral("the file is read-only"));
    refuse(QStringLiteral("you may write it but not remove it, and a save replaces the file; an administrator can "
                          "give you the right to delete it (or to delete files in the folder %1)")
               .arg(target.folderShown));
}

// A new file in a folder, made under a temporary file's name and removed
// again unless it was handed over.
class TemporaryFile {
public:
    TemporaryFile(const QString &dir, const QString &folderShown)
    {
        auto [file, path] = createUnderFreeName([&](int) { return dir + u'/' + TemporaryFileName::random(); },
                                                GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC
                                                    | WRITE_OWNER);
        if (!file.isOpen()) {
            const DWORD error = GetLastError();
            if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) {
                refuse(QStringLiteral("the folder %1 is read-only for you; a save replaces the file and must create "
                                      "a file beside it")
                           .arg(folderShown));
            }
            refuse(SystemErrorText::of(error));
        }
        handle = std::move(file);
        name = path;
        FILETIME written {};
        made = GetFileTime(handle.get(), nullptr, nullptr, &written) ? FileTimes::toSeconds(written) : 0;
    }
    ~TemporaryFile()
    {
        handle.close();
        if (!name.isEmpty())
            DeleteFileW(WidePath::of(name).c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    HANDLE get() const { return handle.get(); }
    // When the file system made it, by its own clock.
    qint64 created() const { return made; }
    const QString &path() const { return name; }

    // Writes the bytes, flushes them to disk and closes the file.
    void writeAndClose(const QByteArray &bytes)
    {
        writeAll(handle.get(), bytes);
        if (!FlushFileBuffers(handle.get()))
            refuse(SystemErrorText::last());
        if (!handle.close())
            refuse(SystemErrorText::last());
    }

    // Renamed: the name is another file's now.
    void handOver() { name.clear(); }

private:
    FileHandle handle;
    QString name;
    qint64 made = 0;
};

// Gives the file at rightsFrom's access list to the new file.
void copyRights(const QString &rightsFrom, HANDLE to)
{
    const FileHandle from(CreateFileW(WidePath::of(rightsFrom).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!from.isOpen())
        refuse(SystemErrorText::last());
    const QString refused = AccessListCopy::copy(from.get(), to);
    if (!refused.isEmpty())
        refuse(refused);
}

// The bytes in a temporary file beside the target, flushed and closed, with
// the rights of the file at rightsFrom (none: those that the folder gives a
// new file).
std::unique_ptr<TemporaryFile> writeBeside(const Target &target, const QByteArray &bytes, const QString &rightsFrom)
{
    auto temp = std::make_unique<TemporaryFile>(target.dir, target.folderShown);
    if (!rightsFrom.isEmpty())
        copyRights(rightsFrom, temp->get());
    StaleTemporaryFiles::removeIn(target.dir.toUtf8(), temp->created());
    temp->writeAndClose(bytes);
    return temp;
}

// The name of a copy of the bytes beside the target, made where they could
// not be put back, as messages show it.
QString keepCopy(const Target &target, const QByteArray &bytes, const QString &rightsFrom)
{
    const QString fileName = QFileInfo(target.path).fileName();
    QString kept;
    auto [file, path] = createUnderFreeName(
        [&](int attempt) {
            kept = TemporaryFileName::keptCopy(fileName, attempt);
            return target.dir + u'/' + kept;
        },
        GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC | WRITE_OWNER);
    if (!file.isOpen())
        refuse(SystemErrorText::last());
    try {
        if (!rightsFrom.isEmpty())
            copyRights(rightsFrom, file.get());
        writeAll(file.get(), bytes);
        if (!FlushFileBuffers(file.get()) || !file.close())
            refuse(SystemErrorText::last());
    } catch (const Refusal &) {
        file.close();
        DeleteFileW(WidePath::of(path).c_str());
        throw;
    }
    return target.folderShown + u'\\' + kept;
}

bool exists(const QString &path)
{
    return GetFileAttributesW(WidePath::of(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

QByteArray utf8(const QString &path)
{
    return path.toUtf8();
}

// After a replacement that failed with refused and left no file: the bytes
// read go back through a temporary file, with the rights that the written
// one got from the file, or into a kept copy. Refuses with what became of
// the file.
[[noreturn]] void putBack(const FileReplacer::Rename &rename, const Target &target, const TemporaryFile &written,
                          const QByteArray &read, DWORD refused)
{
    const QString share = QStringLiteral("the share refused to replace it (%1)").arg(SystemErrorText::of(refused));
    const QString rightsFrom = exists(written.path()) ? written.path() : QString();
    QString notPutBack;
    bool takenMeanwhile = false;
    try {
        const std::unique_ptr<TemporaryFile> back = writeBeside(target, read, rightsFrom);
        if (rename(utf8(back->path()), utf8(target.path), false) == 0) {
            back->handOver();
        } else {
            const DWORD error = GetLastError();
            takenMeanwhile = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
            notPutBack = SystemErrorText::of(error);
        }
    } catch (const Refusal &refusal) {
        notPutBack = refusal.reason;
    }
    if (notPutBack.isEmpty())
        refuse(share + QStringLiteral("; the file was put back as it was"));
    if (takenMeanwhile)
        refuse(share + QStringLiteral(" and removed it; another save put a file in its place meanwhile, which was kept"));
    QString kept;
    try {
        kept = keepCopy(target, read, rightsFrom);
    } catch (const Refusal &refusal) {
        refuse(share + QStringLiteral(" and removed it; neither putting it back (%1) nor keeping its content beside "
                                      "it (%2) worked")
                           .arg(notPutBack, refusal.reason));
    }
    refuse(share + QStringLiteral(" and removed it; it could not be put back (%1), so its content is kept in %2")
                       .arg(notPutBack, kept));
}

// After a replacement that failed with refused: what the file holds decides.
// Returns where it holds the new bytes all the same.
void checkAfterFailedRename(const FileReplacer::Rename &rename, const Target &target, const TemporaryFile &written,
                            const QByteArray &bytes, const std::optional<QByteArray> &read, DWORD refused)
{
    if (GetFileAttributesW(WidePath::of(target.path).c_str()) == INVALID_FILE_ATTRIBUTES && isNoFile(GetLastError())) {
        if (!read)
            refuse(SystemErrorText::of(refused)); // there was no file
        putBack(rename, target, written, *read, refused);
    }
    std::optional<QByteArray> holds;
    try {
        holds = RegularFileReader::read(target.path);
    } catch (const ReadError &) {
    }
    if (holds == bytes) {
        flushNamed(target.path); // the replacement was made after all
        return;
    }
    if (holds && holds == read)
        refuse(SystemErrorText::of(refused));
    refuse(QStringLiteral("the share refused to replace it (%1); it now holds other bytes than the save read "
                          "(perhaps another console's save), which were kept")
               .arg(SystemErrorText::of(refused)));
}

} // namespace

FileReplacer::FileReplacer() : renameFile(&systemRename) {}

FileReplacer::FileReplacer(Rename rename) : renameFile(std::move(rename)) {}

void FileReplacer::replace(const QString &path, const QByteArray &bytes, const std::optional<QByteArray> &read) const
{
    try {
        const Target target = findTarget(path);
        if (target.exists)
            checkReplaceable(target);
        const std::unique_ptr<TemporaryFile> written =
            writeBeside(target, bytes, target.exists ? target.path : QString());
        // Here the save will check that the name still leads to the file it
        // read (target.volumeSerial, target.fileIndex), once the store hands
        // that file's identity over.
        if (renameFile(utf8(written->path()), utf8(target.path), target.exists) == 0) {
            written->handOver();
            flushNamed(target.path);
            return;
        }
        const DWORD refused = GetLastError();
        if (isHeldOpen(refused))
            refuseHeldOpen(refused);
        checkAfterFailedRename(renameFile, target, *written, bytes, target.exists ? read : std::nullopt, refused);
    } catch (const Refusal &refusal) {
        throw WriteError(QStringLiteral("Unable to write to %1: %2").arg(ConfigPath::displayName(path), refusal.reason));
    }
}
