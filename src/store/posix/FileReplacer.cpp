// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/FileReplacer.h"

#include "store/HeldFile.h"
#include "store/NativeFileName.h"
#include "store/ReplacementCheck.h"
#include "store/ReplacementMessages.h"
#include "store/StaleTemporaryFiles.h"
#include "store/StoreError.h"
#include "store/TemporaryFileName.h"
#include "store/AccessRightsCopy.h"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why a save stops; replace() names the file.
struct Refusal {
    QString reason;
};

[[noreturn]] void refuse(const QString &reason)
{
    throw Refusal{reason};
}

QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int folderOf(const HeldFile &file)
{
    return int(file.folder().handle());
}

// Writes all bytes, or says why it cannot: a short write is followed by the
// one that fails with the reason (a full disk, a file size limit).
void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno != EINTR)
            refuse(systemError());
        if (written == 0)
            refuse(QStringLiteral("no more could be written"));
        done += std::max<ssize_t>(written, 0);
    }
}

void syncFolder(const HeldFile &file)
{
    ::fsync(folderOf(file)); // the rename itself becomes durable; a failure here loses nothing
}

// Makes a file under the first of the names that nameOf(attempt) gives that
// is not taken: the name, or nothing with errno set.
template <typename NameOf, typename Make>
std::optional<QByteArray> underFreeName(NameOf nameOf, Make make)
{
    return ReplacementCheck::underFreeName<QByteArray>(nameOf, make, [] { return errno == EEXIST; });
}

QByteArray randomName(int)
{
    return TemporaryFileName::random().toLatin1();
}

// A new file in the held folder, removed again unless it was handed over.
class TemporaryFile {
public:
    // For the replacement of a file whose rights follow, the file is made
    // without a name where the file system allows it (O_TMPFILE), so that a
    // kill before its last steps leaves nothing behind. A new file is made
    // with mode 0666 so that the kernel applies the umask and the folder's
    // default access list, by name: some kernels skip the umask for a file
    // without a name.
    TemporaryFile(const HeldFile &file, bool rightsFollow) : dir(folderOf(file))
    {
        if (rightsFollow && ::access("/proc/self/fd", X_OK) == 0)
            descriptor = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (descriptor < 0)
            descriptor = createNamed(rightsFollow ? 0600 : 0666);
        if (descriptor < 0 && (errno == EACCES || errno == EROFS))
            refuse(ReplacementMessages::readOnlyFolder(file.folder().shownPath()));
        if (descriptor < 0)
            refuse(systemError());
        struct stat status {};
        made = ::fstat(descriptor, &status) == 0 ? qint64(status.st_mtime) : 0;
    }
    ~TemporaryFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        if (!entry.isEmpty())
            ::unlinkat(dir, entry.constData(), 0);
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return descriptor; }
    // When the file system made it, by its own clock.
    qint64 created() const { return made; }
    // Its name in the folder, once it has one.
    QString name() const { return NativeFileName::decode(entry); }
    bool isNamed() const { return !entry.isEmpty(); }

    // Writes the bytes, flushes them to disk and closes the file, named.
    void writeAndClose(const QByteArray &bytes)
    {
        writeAll(descriptor, bytes);
        if (::fsync(descriptor) != 0)
            refuse(systemError());
        if (entry.isEmpty())
            giveName();
        const int fd = std::exchange(descriptor, -1);
        if (::close(fd) != 0)
            refuse(systemError());
    }

    // Renamed: the name is another file's now.
    void handOver() { entry.clear(); }

private:
    int createNamed(mode_t mode)
    {
        int fd = -1;
        const std::optional<QByteArray> created = underFreeName(randomName, [&](const QByteArray &candidate) {
            fd = ::openat(dir, candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            return fd >= 0;
        });
        entry = created.value_or(QByteArray());
        return fd;
    }

    // Named by a link, which never replaces a file.
    void giveName()
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor);
        const std::optional<QByteArray> linked = underFreeName(randomName, [&](const QByteArray &candidate) {
            return ::linkat(AT_FDCWD, self.constData(), dir, candidate.constData(), AT_SYMLINK_FOLLOW) == 0;
        });
        if (!linked)
            refuse(systemError());
        entry = *linked;
    }

    int dir;
    int descriptor = -1;
    QByteArray entry;
    qint64 made = 0;
};

// What stands at the file's name, looked at without opening it.
ReplacementCheck::NameNow lookAtName(const HeldFile &file)
{
    struct stat status {};
    const QByteArray name = NativeFileName::encode(file.name());
    ReplacementCheck::NameNow now;
    now.there = ::fstatat(folderOf(file), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!now.there && errno != ENOENT)
        now.lookFailed = systemError();
    now.regular = S_ISREG(status.st_mode);
    now.identity = {quint64(status.st_dev), quint64(status.st_ino)};
    now.modified = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    now.size = qint64(status.st_size);
    return now;
}

// What the name holds now (`now`, its look), compared with the reading:
// empty where it still holds the file read (or for a file that was not
// there, nothing), else why not. No link at the name is followed.
// Where the file system makes up its numbers itself, only the bytes tell;
// readBytes says whether to read them now (the last look before the rename)
// or leave it to that look.
QString sinceTheReading(const HeldFile &file, const FileReading &read, const ReplacementCheck::NameNow &now,
                        bool readBytes)
{
    const auto readAgain = [&] { return file.read().bytes; };
    return ReplacementCheck::sinceTheReading(now, read, file.folder().keepsIdentities(),
                                             readBytes ? std::function<std::optional<QByteArray>()>(readAgain) : nullptr);
}

// The file that the rights come from: the one read, opened by its name
// without following a link there, and no other.
int openRightsOf(const HeldFile &file, const FileReading &read)
{
    const QByteArray name = NativeFileName::encode(file.name());
    const int fd = ::openat(folderOf(file), name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        refuse(errno == ELOOP ? ReplacementMessages::replacedMeanwhile()
               : errno == ENOENT ? ReplacementMessages::removedMeanwhile()
                                 : systemError());
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || (file.folder().keepsIdentities()
            && FileIdentity{quint64(status.st_dev), quint64(status.st_ino)} != read.identity)) {
        ::close(fd);
        refuse(ReplacementMessages::replacedMeanwhile());
    }
    return fd;
}

// The bytes in a temporary file beside the file, flushed and closed, with the
// rights of the open file rightsFrom (-1: those of a new file), which it closes.
std::unique_ptr<TemporaryFile> writeBeside(const HeldFile &file, const QByteArray &bytes, int rightsFrom)
{
    std::unique_ptr<TemporaryFile> temp;
    try {
        temp = std::make_unique<TemporaryFile>(file, rightsFrom >= 0);
    } catch (const Refusal &) {
        if (rightsFrom >= 0)
            ::close(rightsFrom);
        throw;
    }
    if (rightsFrom >= 0) {
        const QString refused = AccessRightsCopy::copy(rightsFrom, temp->fd(), file.folder().shownPath());
        ::close(rightsFrom); // before the rename: an SMB server refuses to replace an open file
        if (!refused.isEmpty())
            refuse(refused);
    }
    StaleTemporaryFiles::removeIn(file.folder(), temp->created());
    temp->writeAndClose(bytes);
    return temp;
}

// The name of a copy of the bytes beside the file, made where they could not
// be put back, as messages show it.
QString keepCopy(const HeldFile &file, const QByteArray &bytes, mode_t mode)
{
    QString kept;
    int fd = -1;
    const std::optional<QByteArray> copy = underFreeName(
        [&](int attempt) {
            kept = TemporaryFileName::keptCopy(file.name(), attempt);
            return NativeFileName::encode(kept);
        },
        [&](const QByteArray &candidate) {
            fd = ::openat(folderOf(file), candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode);
            return fd >= 0;
        });
    if (!copy)
        refuse(systemError());
    try {
        writeAll(fd, bytes);
        if (::fsync(fd) != 0 || ::close(std::exchange(fd, -1)) != 0)
            refuse(systemError());
    } catch (const Refusal &) {
        if (fd >= 0)
            ::close(fd);
        ::unlinkat(folderOf(file), copy->constData(), 0);
        throw;
    }
    syncFolder(file);
    return file.folder().shownPath() + u'/' + NativeFileName::forDisplay(kept);
}

// After a rename that failed with refused and left no file: the bytes read
// go back through a temporary file, with the rights that the written one got
// from the file, or into a kept copy. Refuses with what became of the file.
[[noreturn]] void putBack(const FileReplacer::Rename &rename, const HeldFile &file, const TemporaryFile &written,
                          const QByteArray &read, mode_t mode, int refused)
{
    const QString share = ReplacementMessages::shareRefused(systemError(refused));
    QString notPutBack;
    bool takenMeanwhile = false;
    try {
        const QByteArray writtenName = NativeFileName::encode(written.name());
        const int rights = written.isNamed()
            ? ::openat(folderOf(file), writtenName.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)
            : -1;
        const std::unique_ptr<TemporaryFile> back = writeBeside(file, read, rights);
        if (rename(file.folder(), back->name(), file.name(), false) == 0) {
            back->handOver();
            syncFolder(file);
        } else {
            takenMeanwhile = errno == EEXIST;
            notPutBack = systemError();
        }
    } catch (const Refusal &refusal) {
        notPutBack = refusal.reason;
    }
    refuse(ReplacementCheck::afterRemoval(share, notPutBack, takenMeanwhile, [&] {
        try {
            return keepCopy(file, read, mode);
        } catch (const Refusal &refusal) {
            throw ReplacementCheck::KeepFailed{refusal.reason};
        }
    }));
}

// The rename of the written file over the file. An SMB server refuses to
// replace a file that any program holds open, and a client mounted through
// FUSE lets go of a file a moment after it was closed: the file's own last
// look, just before, may still hold it. So a rename refused as busy is tried
// again a few times, each once a look that opens nothing finds the name as
// the last look left it; any other failure, or a name changed meanwhile, is
// left to the check after a failed rename. Returns 0, or -1 with errno set.
int renameOverTheFile(const FileReplacer::Rename &rename, const HeldFile &file, const TemporaryFile &written,
                      const ReplacementCheck::NameNow &lastLook)
{
    constexpr int kBusyTries = 5;
    constexpr auto kPause = std::chrono::milliseconds(10);
    for (int tried = 1;; ++tried) {
        if (rename(file.folder(), written.name(), file.name(), true) == 0)
            return 0;
        const int refused = errno;
        if (refused != EBUSY || tried == kBusyTries)
            return -1;
        std::this_thread::sleep_for(kPause * tried);
        if (lookAtName(file) != lastLook) {
            errno = refused;
            return -1;
        }
    }
}

// After a rename that failed with refused: what the file holds decides.
// Returns where it holds the new bytes all the same.
void checkAfterFailedRename(const FileReplacer::Rename &rename, const HeldFile &file, const TemporaryFile &written,
                            const QByteArray &bytes, const FileReading &read, mode_t mode, int refused)
{
    struct stat status {};
    const QByteArray name = NativeFileName::encode(file.name());
    if (::fstatat(folderOf(file), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        if (!read.bytes)
            refuse(systemError(refused)); // there was no file
        putBack(rename, file, written, *read.bytes, mode, refused);
    }
    const std::optional<QString> failed = ReplacementCheck::afterFailedRename(file.read().bytes, bytes, read,
                                                                              systemError(refused));
    if (failed)
        refuse(*failed);
    syncFolder(file); // the rename was made after all, as an NFS client may report
}

} // namespace

void FileReplacer::replace(const HeldFile &file, const QByteArray &bytes, const FileReading &read) const
{
    try {
        if (!read.bytes && read.problem.kind() != ReadProblem::Kind::Missing)
            refuse(ReplacementMessages::notReadable(read.problem));
        if (const QString changed = sinceTheReading(file, read, lookAtName(file), false); !changed.isEmpty())
            refuse(changed);
        mode_t mode = 0600;
        int rights = -1;
        if (read.bytes) {
            rights = openRightsOf(file, read);
            struct stat status {};
            const QByteArray name = NativeFileName::encode(file.name());
            // Root may write anything; the permission bits still say read-only.
            if (::fstat(rights, &status) != 0 || (status.st_mode & 0222) == 0
                || ::faccessat(folderOf(file), name.constData(), W_OK, AT_SYMLINK_NOFOLLOW) != 0) {
                ::close(rights);
                refuse(ReplacementMessages::readOnlyFile());
            }
            mode = status.st_mode & 0666;
        }
        const std::unique_ptr<TemporaryFile> written = writeBeside(file, bytes, rights);
        if (beforeRename)
            beforeRename();
        const ReplacementCheck::NameNow lastLook = lookAtName(file);
        if (const QString changed = sinceTheReading(file, read, lastLook, true); !changed.isEmpty())
            refuse(changed);
        const int renamed = read.bytes ? renameOverTheFile(renameFile, file, *written, lastLook)
                                       : renameFile(file.folder(), written->name(), file.name(), false);
        if (renamed == 0) {
            written->handOver();
            syncFolder(file);
            return;
        }
        const int refused = errno;
        if (!read.bytes && refused == EEXIST)
            refuse(ReplacementMessages::createdMeanwhile());
        checkAfterFailedRename(renameFile, file, *written, bytes, read, mode, refused);
    } catch (const Refusal &refusal) {
        throw WriteError::unwritable(file.shownPath(), refusal.reason);
    }
}
