// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryFolder.h"

#include "store/windows/FileInformation.h"
#include "store/windows/AccountNames.h"
#include "win32/FileHandle.h"
#include "win32/RelativeFile.h"
#include "win32/SystemErrorText.h"
#include "win32/WidePath.h"

#include <QFileInfo>

#include <map>
#include <vector>

#include <aclapi.h>
#include <lmcons.h>

// What the POSIX modes of the history become on Windows:
// - The folder is made with the access list that Windows gives a new folder
//   there (the entries that the folder holding it passes on): there are no
//   group, setgid and sticky bits to set. Where that list lets members of
//   the operators' group change the folder, they may also remove another
//   console's file that is not open; while a console runs, its file is held
//   open without delete sharing, so nobody can write, rename or remove it.
// - Each file this console makes gets an access list of its own in place of
//   mode 0644, taking nothing from the folder: its owner may read and write
//   it, everyone else may read it.

namespace {

using Outcome = HistoryFolder::Outcome;
using Problem = HistoryFolder::Outcome::Problem;

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;

Outcome systemOutcome(DWORD error)
{
    return Outcome{Problem::System, SystemErrorText::of(error), 0};
}

Outcome problem(Problem kind)
{
    return Outcome{kind, QString(), 0};
}

// What stands at a name, opened itself: the problem of taking it for the
// kind wanted, or none.
Outcome judge(HANDLE entry, bool wantFolder)
{
    if (RelativeFile::isLink(entry))
        return problem(Problem::Link);
    BY_HANDLE_FILE_INFORMATION information {};
    if (GetFileType(entry) != FILE_TYPE_DISK || !GetFileInformationByHandle(entry, &information))
        return problem(wantFolder ? Problem::NotFolder : Problem::NotRegularFile);
    const bool folder = information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if (folder != wantFolder)
        return problem(wantFolder ? Problem::NotFolder : Problem::NotRegularFile);
    return Outcome{};
}

// The checks of a file at this console's name against the one it made.
Outcome checkOwnFile(HANDLE entry, const FileIdentity *made)
{
    Outcome outcome = judge(entry, false);
    if (!outcome.ok())
        return outcome;
    BY_HANDLE_FILE_INFORMATION information {};
    GetFileInformationByHandle(entry, &information);
    if (made && FileInformation{information}.identity() != *made)
        return problem(Problem::OtherFile);
    if (AccountNames::ownerOf(entry) != AccountNames::currentUser())
        return problem(Problem::OtherOwner);
    return Outcome{};
}

// The access list of a new history file: its owner reads and writes it,
// everyone reads it; nothing comes from the folder.
void giveOwnAccessList(HANDLE file)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor)
        != ERROR_SUCCESS)
        return;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
        EXPLICIT_ACCESSW entries[2] = {};
        entries[0].grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC;
        entries[0].grfAccessMode = SET_ACCESS;
        entries[0].Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entries[0].Trustee.ptstrName = static_cast<LPWSTR>(owner);
        entries[1].grfAccessPermissions = FILE_GENERIC_READ;
        entries[1].grfAccessMode = SET_ACCESS;
        entries[1].Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entries[1].Trustee.ptstrName = static_cast<LPWSTR>(everyone);
        PACL list = nullptr;
        // A file system without access lists keeps what it has; the file is written all the same.
        if (SetEntriesInAclW(2, entries, nullptr, &list) == ERROR_SUCCESS) {
            SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, list, nullptr);
            LocalFree(list);
        }
        FreeSid(everyone);
    }
    LocalFree(descriptor);
}

bool writeAll(HANDLE file, QByteArrayView bytes, qint64 &written, DWORD &error)
{
    while (written < bytes.size()) {
        DWORD done = 0;
        const DWORD chunk = DWORD(std::min<qint64>(bytes.size() - written, 1 << 30));
        if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr)) {
            error = GetLastError();
            return false;
        }
        written += done;
    }
    return true;
}

} // namespace

struct HistoryFolder::Handles {
    FileHandle parent;
    FileHandle folder;
    FileIdentity identity;
    // This console's files, each held open so that no other process can
    // write, rename or remove it.
    struct OwnFile {
        FileHandle handle;
        FileIdentity identity;
    };
    std::map<QString, OwnFile> files;
};

HistoryFolder::HistoryFolder(QString path, QString configurationRoot)
    : folderPath(std::move(path)), rootPath(std::move(configurationRoot)), handles(std::make_unique<Handles>())
{
}

HistoryFolder::~HistoryFolder() = default;

HistoryFolder::Outcome HistoryFolder::open(bool *made, bool *replaced)
{
    if (made)
        *made = false;
    if (replaced)
        *replaced = false;
    const QFileInfo info(folderPath);
    const QString name = info.fileName();
    Handles &h = *handles;
    DWORD error = ERROR_SUCCESS;
    if (h.folder.isOpen()) {
        const FileHandle atName = RelativeFile::open(h.parent.get(), name, FILE_READ_ATTRIBUTES, RelativeFile::kShareAll,
                                                     RelativeFile::Disposition::OpenExisting, RelativeFile::Kind::Any,
                                                     &error);
        BY_HANDLE_FILE_INFORMATION information {};
        if (atName.isOpen() && judge(atName.get(), true).ok() && GetFileInformationByHandle(atName.get(), &information)
            && FileInformation{information}.identity() == h.identity)
            return Outcome{};
        h.folder.close();
        h.files.clear();
        if (replaced)
            *replaced = true;
    }
    if (!h.parent.isOpen()) {
        // The folder that holds the history (the working directory) as the
        // operator chose it: links above the history folder are the operator's.
        h.parent = FileHandle(CreateFileW(WidePath::of(info.absolutePath()).c_str(), kFolderAccess | FILE_ADD_SUBDIRECTORY,
                                          RelativeFile::kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                          nullptr));
        if (!h.parent.isOpen())
            return systemOutcome(GetLastError());
    }
    FileHandle folder = RelativeFile::open(h.parent.get(), name, kFolderAccess, RelativeFile::kShareAll,
                                           RelativeFile::Disposition::OpenExisting, RelativeFile::Kind::Any, &error);
    bool madeHere = false;
    if (!folder.isOpen() && error == ERROR_FILE_NOT_FOUND) {
        // Made with the access list that Windows gives a new folder there.
        folder = RelativeFile::open(h.parent.get(), name, kFolderAccess, RelativeFile::kShareAll,
                                    RelativeFile::Disposition::CreateNew, RelativeFile::Kind::Folder, &error);
        madeHere = folder.isOpen();
        if (!folder.isOpen() && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS))
            folder = RelativeFile::open(h.parent.get(), name, kFolderAccess, RelativeFile::kShareAll,
                                        RelativeFile::Disposition::OpenExisting, RelativeFile::Kind::Any, &error);
    }
    if (!folder.isOpen())
        return systemOutcome(error);
    if (const Outcome judged = judge(folder.get(), true); !judged.ok())
        return judged;
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(folder.get(), &information))
        return systemOutcome(GetLastError());
    h.folder = std::move(folder);
    h.identity = FileInformation{information}.identity();
    if (made)
        *made = madeHere;
    return Outcome{};
}

HistoryFolder::Outcome HistoryFolder::createFile(const QString &name)
{
    Handles &h = *handles;
    if (!h.folder.isOpen())
        return problem(Problem::Missing);
    DWORD error = ERROR_SUCCESS;
    // Others may read it while it is open (sharing writing, as a handle that
    // writes asks), but neither write, rename nor remove it. Without DELETE
    // access, which would keep out every reader that does not share removal.
    FileHandle file = RelativeFile::open(h.folder.get(), name, FILE_GENERIC_READ | FILE_GENERIC_WRITE | WRITE_DAC,
                                         FILE_SHARE_READ, RelativeFile::Disposition::CreateNew,
                                         RelativeFile::Kind::File, &error);
    if (!file.isOpen())
        return systemOutcome(error);
    giveOwnAccessList(file.get());
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(file.get(), &information)) {
        const DWORD failure = GetLastError();
        file.close();
        remove(name);
        return systemOutcome(failure);
    }
    h.files[name] = Handles::OwnFile{std::move(file), FileInformation{information}.identity()};
    return Outcome{};
}

HistoryFolder::Outcome HistoryFolder::append(const QString &name, QByteArrayView bytes)
{
    Handles &h = *handles;
    const auto made = h.files.find(name);
    if (!h.folder.isOpen() || made == h.files.end())
        return problem(Problem::Missing);
    // The name must still lead to the file held (it does on Windows, which
    // lets nobody rename or remove it while it is open so).
    DWORD error = ERROR_SUCCESS;
    const FileHandle atName = RelativeFile::open(h.folder.get(), name, FILE_READ_ATTRIBUTES | READ_CONTROL,
                                                 RelativeFile::kShareAll, RelativeFile::Disposition::OpenExisting,
                                                 RelativeFile::Kind::Any, &error);
    if (!atName.isOpen())
        return error == ERROR_FILE_NOT_FOUND ? problem(Problem::Missing) : systemOutcome(error);
    Outcome outcome = checkOwnFile(atName.get(), &made->second.identity);
    if (!outcome.ok())
        return outcome;
    const HANDLE file = made->second.handle.get();
    LARGE_INTEGER end {};
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, &end, FILE_END))
        error = GetLastError();
    else if (writeAll(file, bytes, outcome.written, error) && !FlushFileBuffers(file))
        error = GetLastError();
    if (error != ERROR_SUCCESS) {
        const qint64 written = outcome.written;
        outcome = systemOutcome(error);
        outcome.written = written;
    }
    return outcome;
}

void HistoryFolder::release(const QString &name)
{
    handles->files.erase(name);
}

void HistoryFolder::flush()
{
    // Nothing to do: NTFS writes a new file's name with the file's records
    // when the file is flushed, as append() does after every entry; Windows
    // flushes no folder on its own.
}

std::optional<QByteArray> HistoryFolder::readTail(const QString &name, qint64 maxBytes, Outcome &outcome) const
{
    if (!handles->folder.isOpen()) {
        outcome = problem(Problem::Missing);
        return std::nullopt;
    }
    DWORD error = ERROR_SUCCESS;
    const FileHandle file = RelativeFile::open(handles->folder.get(), name, FILE_GENERIC_READ, RelativeFile::kShareAll,
                                               RelativeFile::Disposition::OpenExisting, RelativeFile::Kind::Any, &error);
    if (!file.isOpen()) {
        outcome = error == ERROR_FILE_NOT_FOUND ? problem(Problem::Missing) : systemOutcome(error);
        return std::nullopt;
    }
    outcome = checkOwnFile(file.get(), nullptr);
    if (!outcome.ok())
        return std::nullopt;
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file.get(), &size)) {
        outcome = systemOutcome(GetLastError());
        return std::nullopt;
    }
    const qint64 from = std::max<qint64>(0, size.QuadPart - maxBytes);
    QByteArray bytes(qsizetype(std::min<qint64>(size.QuadPart, maxBytes)), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        OVERLAPPED at {};
        at.Offset = DWORD(quint64(from + done) & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(quint64(from + done) >> 32);
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + done, DWORD(bytes.size() - done), &got, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            outcome = systemOutcome(GetLastError());
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

QStringList HistoryFolder::names(QStringView suffix) const
{
    QStringList found;
    if (!handles->folder.isOpen())
        return found;
    for (const QString &name : RelativeFile::namesIn(handles->folder.get()).value_or(QStringList())) {
        if (name.endsWith(suffix) && name.size() > suffix.size())
            found << name;
    }
    found.sort();
    return found;
}

HistoryFolder::Outcome HistoryFolder::remove(const QString &name)
{
    if (!handles->folder.isOpen())
        return problem(Problem::Missing);
    DWORD error = ERROR_SUCCESS;
    const FileHandle file = RelativeFile::open(handles->folder.get(), name, DELETE | FILE_READ_ATTRIBUTES,
                                               RelativeFile::kShareAll, RelativeFile::Disposition::OpenExisting,
                                               RelativeFile::Kind::Any, &error);
    if (!file.isOpen())
        return error == ERROR_FILE_NOT_FOUND ? problem(Problem::Missing) : systemOutcome(error);
    if (!RelativeFile::remove(file.get()))
        return systemOutcome(GetLastError());
    return Outcome{};
}

QString HistoryFolder::loginName()
{
    // The account the process runs as; %USERNAME% may name anyone.
    wchar_t name[UNLEN + 1];
    DWORD length = UNLEN + 1;
    if (GetUserNameW(name, &length) && length > 1)
        return QString::fromWCharArray(name, int(length - 1));
    return AccountNames::currentUser();
}

qint64 HistoryFolder::processId()
{
    return GetCurrentProcessId();
}

bool HistoryFolder::processRunning(qint64 id)
{
    if (id <= 0 || id != qint64(DWORD(id)))
        return true;
    const FileHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(id)));
    if (!process.isOpen())
        return GetLastError() != ERROR_INVALID_PARAMETER; // no such process; another user's is denied
    DWORD code = 0;
    return !GetExitCodeProcess(process.get(), &code) || code == STILL_ACTIVE;
}
