// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/FileReplacer.h"

#include "store/AccessRightsCopy.h"
#include "store/HeldFile.h"
#include "store/ReplacementCheck.h"
#include "store/ReplacementMessages.h"
#include "store/StaleTemporaryFiles.h"
#include "store/StoreError.h"
#include "store/TemporaryFileName.h"
#include "store/windows/FileInformation.h"
#include "win32/FileHandle.h"
#include "win32/RelativeFile.h"
#include "win32/SystemErrorText.h"

#include <algorithm>
#include <memory>
#include <utility>

// Every step works relative to the folder that HeldFile holds (NtCreateFile
// with it as root), by the file's name there, never following a reparse
// point at that name. The rename hook reports a failure as a Windows error
// code through SetLastError. An existing file is replaced by ReplaceFileW
// (HeldFolder::rename), which keeps its security descriptor, attributes and
// named streams; a new one is renamed into place without replacing anything.

namespace {

// Why a save stops; replace() names the file.
struct Refusal {
    QString reason;
};

[[noreturn]] void refuse(const QString &reason)
{
    throw Refusal{reason};
}

HANDLE folderOf(const HeldFile &file)
{
    return reinterpret_cast<HANDLE>(file.folder().handle());
}

FileHandle openIn(const HeldFile &file, const QString &name, ACCESS_MASK access, DWORD &error,
                  RelativeFile::Kind kind = RelativeFile::Kind::Any)
{
    return RelativeFile::open(folderOf(file), name, access, RelativeFile::kShareAll,
                              RelativeFile::Disposition::OpenExisting, kind, &error);
}

bool isTaken(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// The errors with which Windows refuses to replace a file that another
// program holds open without letting others remove it.
bool isHeldOpen(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED
        || error == ERROR_USER_MAPPED_FILE;
}

bool isNoFile(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A new file in the held folder under the first free name that nameOf
// gives, never replacing one: its handle and name, or nothing with the
// error in `error`.
template <typename NameOf>
std::optional<std::pair<FileHandle, QString>> createUnderFreeName(const HeldFile &file, NameOf nameOf, DWORD &error)
{
    FileHandle made;
    const std::optional<QString> name = ReplacementCheck::underFreeName<QString>(
        nameOf,
        [&](const QString &candidate) {
            made = RelativeFile::open(folderOf(file), candidate,
                                      FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE | WRITE_DAC | WRITE_OWNER, 0,
                                      RelativeFile::Disposition::CreateNew, RelativeFile::Kind::File, &error);
            return made.isOpen();
        },
        [&] { return isTaken(error); });
    if (!name)
        return std::nullopt;
    return std::pair(std::move(made), *name);
}

QString randomName(int)
{
    return TemporaryFileName::random();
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

// The rename itself never flushes the folder; a flush of the file that now
// holds the name makes a file system that journals its records (NTFS) write
// the rename with them. A failure here loses nothing.
void flushNamed(const HeldFile &file)
{
    DWORD error = ERROR_SUCCESS;
    const FileHandle named = openIn(file, file.name(), FILE_GENERIC_WRITE, error, RelativeFile::Kind::File);
    if (named.isOpen())
        FlushFileBuffers(named.get());
}

// A new file in the held folder, made under a temporary file's name and
// removed again unless it was handed over.
class TemporaryFile {
public:
    explicit TemporaryFile(const HeldFile &file) : folder(folderOf(file))
    {
        DWORD error = ERROR_SUCCESS;
        std::optional<std::pair<FileHandle, QString>> made = createUnderFreeName(file, randomName, error);
        if (!made && (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT))
            refuse(ReplacementMessages::readOnlyFolder(file.folder().shownPath()));
        if (!made)
            refuse(SystemErrorText::of(error));
        handle = std::move(made->first);
        entry = made->second;
        const std::optional<FileInformation> information = FileInformation::of(handle.get());
        made_ = information ? information->modified() / 1'000'000'000 : 0;
    }
    ~TemporaryFile()
    {
        if (entry.isEmpty())
            return;
        // Removed through a handle of its own, where its name still leads to it.
        if (!handle.isOpen()) {
            DWORD error = ERROR_SUCCESS;
            handle = RelativeFile::open(folder, entry, DELETE | FILE_READ_ATTRIBUTES, RelativeFile::kShareAll,
                                        RelativeFile::Disposition::OpenExisting, RelativeFile::Kind::File, &error);
            const std::optional<FileInformation> information =
                handle.isOpen() ? FileInformation::of(handle.get()) : std::nullopt;
            if (!information || information->identity() != identity)
                return;
        }
        RelativeFile::remove(handle.get());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    HANDLE get() const { return handle.get(); }
    // When the file system made it, by its own clock.
    qint64 created() const { return made_; }
    const QString &name() const { return entry; }

    // Writes the bytes, flushes them to disk and closes the file: an SMB
    // server refuses to rename an open file.
    void writeAndClose(const QByteArray &bytes)
    {
        writeAll(handle.get(), bytes);
        if (!FlushFileBuffers(handle.get()))
            refuse(SystemErrorText::last());
        if (const std::optional<FileInformation> information = FileInformation::of(handle.get()))
            identity = information->identity();
        if (!handle.close())
            refuse(SystemErrorText::last());
    }

    // Renamed: the name is another file's now.
    void handOver() { entry.clear(); }

private:
    HANDLE folder;
    FileHandle handle;
    QString entry;
    FileIdentity identity;
    qint64 made_ = 0;
};

// What the name holds now, compared with the reading (ReplacementCheck).
QString sinceTheReading(const HeldFile &file, const FileReading &read, bool readBytes)
{
    DWORD error = ERROR_SUCCESS;
    const FileHandle entry = openIn(file, file.name(), FILE_READ_ATTRIBUTES, error);
    ReplacementCheck::NameNow now;
    now.there = entry.isOpen();
    if (!now.there && !isNoFile(error))
        now.lookFailed = SystemErrorText::of(error);
    if (const std::optional<FileInformation> information = now.there ? FileInformation::of(entry.get()) : std::nullopt) {
        now.regular = !information->isFolder() && !RelativeFile::isLink(entry.get());
        now.identity = information->identity();
        now.modified = information->modified();
        now.size = information->size();
    }
    const auto readAgain = [&] { return file.read().bytes; };
    return ReplacementCheck::sinceTheReading(now, read, file.folder().keepsIdentities(),
                                             readBytes ? std::function<std::optional<QByteArray>()>(readAgain) : nullptr);
}

// The file that the rights come from: the one read, opened by its name
// without following a link there, and no other. Refuses a file that may not
// be replaced: read-only by its attribute or for this user, one that this
// user may write but not remove, or one held open by another program that
// lets nobody remove it.
FileHandle openRightsOf(const HeldFile &file, const FileReading &read)
{
    DWORD error = ERROR_SUCCESS;
    FileHandle rights = openIn(file, file.name(), READ_CONTROL | FILE_READ_ATTRIBUTES, error);
    if (!rights.isOpen() && isHeldOpen(error))
        refuse(ReplacementMessages::heldOpen(SystemErrorText::of(error)));
    if (!rights.isOpen())
        refuse(isNoFile(error) ? ReplacementMessages::removedMeanwhile() : SystemErrorText::of(error));
    const std::optional<FileInformation> information = FileInformation::of(rights.get());
    if (!information || information->isFolder() || RelativeFile::isLink(rights.get())
        || (file.folder().keepsIdentities() && information->identity() != read.identity))
        refuse(ReplacementMessages::replacedMeanwhile());
    if (information->system.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        refuse(ReplacementMessages::readOnlyFile());
    // As the replacement will need it: to be written, and removed.
    const FileHandle probe = openIn(file, file.name(), FILE_WRITE_DATA | DELETE, error, RelativeFile::Kind::File);
    if (probe.isOpen())
        return rights;
    if (isHeldOpen(error))
        refuse(ReplacementMessages::heldOpen(SystemErrorText::of(error)));
    if (error != ERROR_ACCESS_DENIED)
        refuse(SystemErrorText::of(error));
    if (!openIn(file, file.name(), FILE_WRITE_DATA, error, RelativeFile::Kind::File).isOpen())
        refuse(ReplacementMessages::readOnlyFile());
    refuse(ReplacementMessages::writableButNotRemovable(file.folder().shownPath()));
}

// The bytes in a temporary file beside the file, flushed and closed, with
// the rights of the open file rightsFrom (none: those that the folder gives
// a new file).
std::unique_ptr<TemporaryFile> writeBeside(const HeldFile &file, const QByteArray &bytes, HANDLE rightsFrom)
{
    auto temp = std::make_unique<TemporaryFile>(file);
    if (rightsFrom) {
        const QString refused = AccessRightsCopy::copy(reinterpret_cast<qintptr>(rightsFrom),
                                                       reinterpret_cast<qintptr>(temp->get()),
                                                       file.folder().shownPath());
        if (!refused.isEmpty())
            refuse(refused);
    }
    StaleTemporaryFiles::removeIn(file.folder(), temp->created());
    temp->writeAndClose(bytes);
    return temp;
}

// The name of a copy of the bytes beside the file, made where they could not
// be put back, as messages show it.
QString keepCopy(const HeldFile &file, const QByteArray &bytes, HANDLE rightsFrom)
{
    DWORD error = ERROR_SUCCESS;
    std::optional<std::pair<FileHandle, QString>> made = createUnderFreeName(
        file, [&](int attempt) { return TemporaryFileName::keptCopy(file.name(), attempt); }, error);
    if (!made)
        throw ReplacementCheck::KeepFailed{SystemErrorText::of(error)};
    FileHandle &copy = made->first;
    const auto failed = [&](const QString &reason) {
        RelativeFile::remove(copy.get());
        throw ReplacementCheck::KeepFailed{reason};
    };
    if (rightsFrom) {
        const QString refused = AccessRightsCopy::copy(reinterpret_cast<qintptr>(rightsFrom),
                                                       reinterpret_cast<qintptr>(copy.get()), file.folder().shownPath());
        if (!refused.isEmpty())
            failed(refused);
    }
    try {
        writeAll(copy.get(), bytes);
    } catch (const Refusal &refusal) {
        failed(refusal.reason);
    }
    if (!FlushFileBuffers(copy.get()))
        failed(SystemErrorText::last());
    copy.close();
    return file.folder().shownPath() + u'\\' + made->second;
}

// After a replacement that failed with refused and left no file: the bytes
// read go back through a temporary file, with the rights that the written
// one got from the file, or into a kept copy. Refuses with what became of
// the file.
[[noreturn]] void putBack(const FileReplacer::Rename &rename, const HeldFile &file, const TemporaryFile &written,
                          const QByteArray &read, DWORD refused)
{
    const QString share = ReplacementMessages::shareRefused(SystemErrorText::of(refused));
    DWORD error = ERROR_SUCCESS;
    const FileHandle rights = openIn(file, written.name(), READ_CONTROL | FILE_READ_ATTRIBUTES, error);
    const HANDLE rightsFrom = rights.isOpen() ? rights.get() : nullptr;
    QString notPutBack;
    bool takenMeanwhile = false;
    try {
        const std::unique_ptr<TemporaryFile> back = writeBeside(file, read, rightsFrom);
        if (rename(file.folder(), back->name(), file.name(), false) == 0) {
            back->handOver();
            flushNamed(file);
        } else {
            const DWORD failed = GetLastError();
            takenMeanwhile = isTaken(failed);
            notPutBack = SystemErrorText::of(failed);
        }
    } catch (const Refusal &refusal) {
        notPutBack = refusal.reason;
    }
    refuse(ReplacementCheck::afterRemoval(share, notPutBack, takenMeanwhile,
                                          [&] { return keepCopy(file, read, rightsFrom); }));
}

// After a replacement that failed with refused: what the file holds decides.
// Returns where it holds the new bytes all the same.
void checkAfterFailedRename(const FileReplacer::Rename &rename, const HeldFile &file, const TemporaryFile &written,
                            const QByteArray &bytes, const FileReading &read, DWORD refused)
{
    DWORD error = ERROR_SUCCESS;
    if (!openIn(file, file.name(), FILE_READ_ATTRIBUTES, error).isOpen() && isNoFile(error)) {
        if (!read.bytes)
            refuse(SystemErrorText::of(refused)); // there was no file
        putBack(rename, file, written, *read.bytes, refused);
    }
    const std::optional<QString> failed =
        ReplacementCheck::afterFailedRename(file.read().bytes, bytes, read, SystemErrorText::of(refused));
    if (failed)
        refuse(*failed);
    flushNamed(file); // the replacement was made after all
}

} // namespace

void FileReplacer::replace(const HeldFile &file, const QByteArray &bytes, const FileReading &read) const
{
    try {
        if (!read.bytes && read.problem.kind() != ReadProblem::Kind::Missing)
            refuse(ReplacementMessages::notReadable(read.problem));
        if (const QString changed = sinceTheReading(file, read, false); !changed.isEmpty())
            refuse(changed);
        FileHandle rights;
        if (read.bytes)
            rights = openRightsOf(file, read);
        const std::unique_ptr<TemporaryFile> written = writeBeside(file, bytes, rights.isOpen() ? rights.get() : nullptr);
        // Closed before the replacement, which needs the file without a
        // handle that keeps others from removing it.
        rights.close();
        if (beforeRename)
            beforeRename();
        if (const QString changed = sinceTheReading(file, read, true); !changed.isEmpty())
            refuse(changed);
        if (renameFile(file.folder(), written->name(), file.name(), read.bytes.has_value()) == 0) {
            written->handOver();
            flushNamed(file);
            return;
        }
        const DWORD refused = GetLastError();
        if (isHeldOpen(refused))
            refuse(ReplacementMessages::heldOpen(SystemErrorText::of(refused)));
        if (!read.bytes && isTaken(refused))
            refuse(ReplacementMessages::createdMeanwhile());
        checkAfterFailedRename(renameFile, file, *written, bytes, read, refused);
    } catch (const Refusal &refusal) {
        throw WriteError::unwritable(file.shownPath(), refusal.reason);
    }
}
