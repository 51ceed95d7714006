// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryFolder.h"

#include "store/NativeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Outcome = HistoryFolder::Outcome;
using Problem = HistoryFolder::Outcome::Problem;

Outcome systemOutcome(int error)
{
    return Outcome{Problem::System, QString::fromLocal8Bit(std::strerror(error)), 0};
}

Outcome problem(Problem kind)
{
    return Outcome{kind, QString(), 0};
}

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const Identity &) const = default;
    static Identity of(const struct stat &status) { return Identity{status.st_dev, status.st_ino}; }
};

// What stands at a name that an open refused.
Outcome refusalAt(int folder, const QByteArray &name, int error, bool wantFolder)
{
    struct stat status {};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(status.st_mode))
            return problem(Problem::Link);
        if (wantFolder && !S_ISDIR(status.st_mode))
            return problem(Problem::NotFolder);
        if (!wantFolder && !S_ISREG(status.st_mode))
            return problem(Problem::NotRegularFile);
    } else if (errno == ENOENT) {
        return problem(Problem::Missing);
    }
    return systemOutcome(error);
}

// The checks of an open file against the one this console made.
Outcome checkOwnFile(const struct stat &status, const std::optional<Identity> &made)
{
    if (!S_ISREG(status.st_mode))
        return problem(Problem::NotRegularFile);
    if (made && Identity::of(status) != *made)
        return problem(Problem::OtherFile);
    if (status.st_uid != ::geteuid())
        return problem(Problem::OtherOwner);
    return Outcome{};
}

// Opens a file in the folder for reading or writing: never through a link at
// its name, never waiting for a pipe's other end, never taking a terminal.
int openInFolder(int folder, const QByteArray &name, int access)
{
    int fd;
    do
        fd = ::openat(folder, name.constData(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAll(int fd, QByteArrayView bytes, qint64 &written, int &error)
{
    while (written < bytes.size()) {
        const ssize_t done = ::write(fd, bytes.data() + written, size_t(bytes.size() - written));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        written += done;
    }
    return true;
}

} // namespace

struct HistoryFolder::Handles {
    int parent = -1;
    int folder = -1;
    Identity identity;
    std::map<QString, Identity> files;

    ~Handles()
    {
        for (const int fd : {folder, parent})
            if (fd >= 0)
                ::close(fd);
    }
};

HistoryFolder::HistoryFolder(QString path, QString configurationRoot)
    : folderPath(std::move(path)), rootPath(std::move(configurationRoot)), handles(std::make_unique<Handles>())
{
}

HistoryFolder::~HistoryFolder() = default;

namespace {

// Gives a folder that this console has just made what the history's folder
// needs, on its own descriptor, and checks that it is still the folder made:
// the group of the configuration root, group write, setgid and sticky, and
// others' access as the root has it. The descriptor is an O_PATH one, which
// even a folder that the umask left without any access gives; its mode is
// set through its /proc link, which leads to that very folder. Where the file
// system keeps no modes (an SMB share) or the group cannot be given (the user
// is no member of it), the folder keeps what it got: the history is written
// all the same, and this console's own checks of its files do not rest on
// the bits.
void prepareMadeFolder(int parent, const QByteArray &name, const QString &rootPath)
{
    const int fd = ::openat(parent, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat made {};
    // Another's folder that took the name first is left as it is.
    if (::fstat(fd, &made) == 0 && S_ISDIR(made.st_mode) && made.st_uid == ::geteuid()) {
        struct stat root {};
        const bool rootFound =
            ::stat(QFile::encodeName(rootPath).constData(), &root) == 0 && S_ISDIR(root.st_mode);
        if (rootFound && root.st_gid != made.st_gid)
            (void)::fchownat(fd, "", uid_t(-1), root.st_gid, AT_EMPTY_PATH);
        const mode_t others = (rootFound ? root.st_mode : made.st_mode) & (S_IROTH | S_IXOTH);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        (void)::chmod(self.constData(), S_IRWXU | S_IRWXG | S_ISGID | S_ISVTX | others);
    }
    ::close(fd);
}

} // namespace

HistoryFolder::Outcome HistoryFolder::open(bool *made, bool *replaced)
{
    if (made)
        *made = false;
    if (replaced)
        *replaced = false;
    const QFileInfo info(folderPath);
    const QByteArray name = QFile::encodeName(info.fileName());
    Handles &h = *handles;
    if (h.folder >= 0) {
        struct stat atName {};
        if (::fstatat(h.parent, name.constData(), &atName, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(atName.st_mode)
            && Identity::of(atName) == h.identity)
            return Outcome{};
        ::close(h.folder);
        h.folder = -1;
        h.files.clear();
        if (replaced)
            *replaced = true;
    }
    if (h.parent < 0) {
        // The folder that holds the history (the working directory) as the
        // operator chose it: links above the history folder are the operator's.
        h.parent = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (h.parent < 0)
            return systemOutcome(errno);
    }
    const int access = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(h.parent, name.constData(), access);
    bool madeHere = false;
    if (fd < 0 && errno == ENOENT) {
        if (::mkdirat(h.parent, name.constData(), 0777) == 0) {
            madeHere = true;
            prepareMadeFolder(h.parent, name, rootPath);
            // A power cut would otherwise take the new folder, and every entry in it.
            ::fsync(h.parent);
        } else if (errno != EEXIST) {
            return systemOutcome(errno);
        }
        fd = ::openat(h.parent, name.constData(), access);
    }
    if (fd < 0)
        return refusalAt(h.parent, name, errno, true);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return systemOutcome(error);
    }
    h.folder = fd;
    h.identity = Identity::of(status);
    if (made)
        *made = madeHere;
    return Outcome{};
}

HistoryFolder::Outcome HistoryFolder::createFile(const QString &name)
{
    Handles &h = *handles;
    if (h.folder < 0)
        return problem(Problem::Missing);
    const QByteArray encoded = NativeFileName::encode(name);
    constexpr mode_t kMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
    const int fd = ::openat(h.folder, encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                            kMode);
    if (fd < 0)
        return systemOutcome(errno);
    // Exactly rw-r--r--: the umask must not keep other consoles from reading
    // it. A file system without modes keeps its own, and the file is written
    // all the same.
    (void)::fchmod(fd, kMode);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlinkat(h.folder, encoded.constData(), 0);
        return systemOutcome(error);
    }
    ::close(fd);
    h.files[name] = Identity::of(status);
    return Outcome{};
}

HistoryFolder::Outcome HistoryFolder::append(const QString &name, QByteArrayView bytes)
{
    Handles &h = *handles;
    const auto made = h.files.find(name);
    if (h.folder < 0 || made == h.files.end())
        return problem(Problem::Missing);
    const QByteArray encoded = NativeFileName::encode(name);
    // Opened for reading too, and written at its end without O_APPEND (the
    // file is this console's alone): smbnetfs fails the second write to a
    // file opened otherwise with EIO.
    const int fd = openInFolder(h.folder, encoded, O_RDWR);
    if (fd < 0)
        return refusalAt(h.folder, encoded, errno, false);
    struct stat status {};
    Outcome outcome = ::fstat(fd, &status) == 0 ? checkOwnFile(status, made->second) : systemOutcome(errno);
    if (!outcome.ok()) {
        ::close(fd);
        return outcome;
    }
    int error = 0;
    if (::lseek(fd, 0, SEEK_END) < 0)
        error = errno;
    else if (writeAll(fd, bytes, outcome.written, error) && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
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
    if (handles->folder >= 0)
        ::fsync(handles->folder);
}

std::optional<QByteArray> HistoryFolder::readTail(const QString &name, qint64 maxBytes, Outcome &outcome) const
{
    const QByteArray encoded = NativeFileName::encode(name);
    const int fd = handles->folder < 0 ? -1 : openInFolder(handles->folder, encoded, O_RDONLY);
    if (fd < 0) {
        outcome = handles->folder < 0 ? problem(Problem::Missing) : refusalAt(handles->folder, encoded, errno, false);
        return std::nullopt;
    }
    struct stat status {};
    outcome = ::fstat(fd, &status) == 0 ? checkOwnFile(status, std::nullopt) : systemOutcome(errno);
    QByteArray bytes;
    if (outcome.ok()) {
        const qint64 from = std::max<qint64>(0, qint64(status.st_size) - maxBytes);
        bytes.resize(qsizetype(std::min<qint64>(status.st_size, maxBytes)));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(from + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                outcome = systemOutcome(errno);
                break;
            }
            if (got == 0)
                break;
            done += got;
        }
        bytes.resize(done);
    }
    ::close(fd);
    return outcome.ok() ? std::optional(bytes) : std::nullopt;
}

QStringList HistoryFolder::names(QStringView suffix) const
{
    QStringList found;
    const int fd = handles->folder < 0 ? -1 : ::dup(handles->folder);
    if (fd < 0)
        return found;
    DIR *listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return found;
    }
    ::rewinddir(listing);
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = NativeFileName::decode(entry->d_name);
        if (name.endsWith(suffix) && name.size() > suffix.size())
            found << name;
    }
    ::closedir(listing);
    found.sort();
    return found;
}

HistoryFolder::Outcome HistoryFolder::remove(const QString &name)
{
    if (handles->folder < 0)
        return problem(Problem::Missing);
    if (::unlinkat(handles->folder, NativeFileName::encode(name).constData(), 0) != 0)
        return errno == ENOENT ? problem(Problem::Missing) : systemOutcome(errno);
    return Outcome{};
}

QString HistoryFolder::loginName()
{
    // The user the process runs as; $USER may name anyone.
    if (const passwd *user = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return QString::number(::geteuid());
}

qint64 HistoryFolder::processId()
{
    return ::getpid();
}

bool HistoryFolder::processRunning(qint64 id)
{
    if (id <= 0 || id != qint64(pid_t(id)))
        return true;
    return ::kill(pid_t(id), 0) == 0 || errno != ESRCH;
}
