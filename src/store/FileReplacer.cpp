// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/FileReplacer.h"

#include "store/ConfigPath.h"
#include "store/StoreError.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include "store/AccessRightsCopy.h"
#include "store/NativeFileName.h"
#include "store/RegularFileReader.h"
#include "store/StaleTemporaryFiles.h"
#include "store/TemporaryFileName.h"

#include <memory>
#include <utility>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace {

// Why a save stops; replace() names the file.
struct Refusal {
    QString reason;
};

[[noreturn]] void refuse(const QString &reason)
{
    throw Refusal{reason};
}

#ifdef Q_OS_UNIX
QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int systemRename(const QByteArray &from, const QByteArray &to, bool replaceExisting)
{
    if (replaceExisting)
        return ::rename(from.constData(), to.constData());
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    // A file system that cannot refuse (an SMB client): a file that another
    // save puts there between the look and the rename is replaced.
    struct stat status {};
    if (::lstat(to.constData(), &status) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.constData(), to.constData());
}

// The file that a save replaces, as the file system names it.
struct Target {
    QByteArray path; // links followed
    QByteArray dir;
    QString folderShown; // the folder as messages show it
    std::optional<struct stat> status; // nothing where there is no file yet
};

Target findTarget(const QString &path)
{
    Target target;
    // By the name's own bytes: QFileInfo cannot reach a name that is not UTF-8.
    const QByteArray given = NativeFileName::encode(path);
    struct stat entry {}, status {};
    const bool isEntry = ::lstat(given.constData(), &entry) == 0;
    const bool exists = ::stat(given.constData(), &status) == 0;
    if (isEntry && S_ISLNK(entry.st_mode) && !exists)
        refuse(QStringLiteral("the link leads nowhere"));
    if (exists && !S_ISREG(status.st_mode))
        refuse(QStringLiteral("it is not a regular file"));
    target.path = given;
    if (exists) {
        char *const real = ::realpath(given.constData(), nullptr);
        if (!real)
            refuse(systemError());
        target.path = real;
        std::free(real);
        target.status = status;
    }
    const qsizetype slash = target.path.lastIndexOf('/');
    target.dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.path.first(slash);
    struct stat dir {};
    if (::stat(target.dir.constData(), &dir) != 0 || !S_ISDIR(dir.st_mode))
        refuse(QStringLiteral("the directory does not exist"));
    const bool link = isEntry && S_ISLNK(entry.st_mode);
    target.folderShown = ConfigPath::displayName(link ? NativeFileName::decode(target.dir) : QFileInfo(path).path());
    return target;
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

void syncDirectory(const QByteArray &dir)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // the rename itself becomes durable; a failure here loses nothing
        ::close(fd);
    }
}

// Makes a file under the first of the names that nameOf(attempt) gives that
// is not taken: the name, or nothing with errno set.
template <typename NameOf, typename Make>
std::optional<QByteArray> underFreeName(NameOf nameOf, Make make)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = nameOf(attempt);
        if (make(name))
            return name;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// A new file in a directory, removed again unless it was handed over.
class TemporaryFile {
public:
    // For the replacement of a file whose rights follow, the file is made
    // without a name where the file system allows it (O_TMPFILE), so that a
    // kill leaves nothing behind. A new file is made with mode 0666 so that
    // the kernel applies the umask and the folder's default access list, by
    // name: some kernels skip the umask for a file without a name.
    TemporaryFile(const QByteArray &dir, const QString &folderShown, bool rightsFollow) : directory(dir)
    {
        if (rightsFollow && ::access("/proc/self/fd", X_OK) == 0)
            descriptor = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (descriptor < 0)
            descriptor = createNamed(rightsFollow ? 0600 : 0666);
        if (descriptor < 0 && (errno == EACCES || errno == EROFS)) {
            refuse(QStringLiteral("the folder %1 is read-only for you; a save replaces the file and must create "
                                  "a file beside it")
                       .arg(folderShown));
        }
        if (descriptor < 0)
            refuse(systemError());
        struct stat status {};
        made = ::fstat(descriptor, &status) == 0 ? qint64(status.st_mtime) : 0;
    }
    ~TemporaryFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        if (!name.isEmpty())
            ::unlink(name.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return descriptor; }
    // When the file system made it, by its own clock.
    qint64 created() const { return made; }
    const QByteArray &path() const { return name; }

    // Writes the bytes, flushes them to disk and closes the file, named.
    void writeAndClose(const QByteArray &bytes)
    {
        writeAll(descriptor, bytes);
        if (::fsync(descriptor) != 0)
            refuse(systemError());
        if (name.isEmpty())
            giveName();
        const int fd = std::exchange(descriptor, -1);
        if (::close(fd) != 0)
            refuse(systemError());
    }

    // Renamed: the name is another file's now.
    void handOver() { name.clear(); }

private:
    QByteArray randomName(int) const { return directory + '/' + TemporaryFileName::random().toLatin1(); }

    int createNamed(mode_t mode)
    {
        int fd = -1;
        const std::optional<QByteArray> made =
            underFreeName([this](int attempt) { return randomName(attempt); }, [&](const QByteArray &candidate) {
                fd = ::open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
                return fd >= 0;
            });
        name = made.value_or(QByteArray());
        return fd;
    }

    // Named by a link, which never replaces a file.
    void giveName()
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor);
        const std::optional<QByteArray> linked =
            underFreeName([this](int attempt) { return randomName(attempt); }, [&](const QByteArray &candidate) {
                return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, candidate.constData(), AT_SYMLINK_FOLLOW) == 0;
            });
        if (!linked)
            refuse(systemError());
        name = *linked;
    }

    QByteArray directory;
    int descriptor = -1;
    QByteArray name;
    qint64 made = 0;
};

// The bytes in a temporary file beside the target, flushed and closed, with
// the rights of the file at rightsFrom (none: those of a new file).
std::unique_ptr<TemporaryFile> writeBeside(const Target &target, const QByteArray &bytes, const QByteArray &rightsFrom)
{
    auto temp = std::make_unique<TemporaryFile>(target.dir, target.folderShown, !rightsFrom.isEmpty());
    if (!rightsFrom.isEmpty()) {
        const int from = ::open(rightsFrom.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (from < 0)
            refuse(systemError());
        const QString refused = AccessRightsCopy::copy(from, temp->fd(), target.folderShown);
        ::close(from); // before the rename: an SMB server refuses to replace an open file
        if (!refused.isEmpty())
            refuse(refused);
    }
    StaleTemporaryFiles::removeIn(target.dir, temp->created());
    temp->writeAndClose(bytes);
    return temp;
}

// The name of a copy of the bytes beside the target, made where they could
// not be put back, as messages show it.
QString keepCopy(const Target &target, const QByteArray &bytes)
{
    const QString fileName = NativeFileName::decode(QByteArrayView(target.path).sliced(target.path.lastIndexOf('/') + 1));
    const mode_t mode = target.status ? target.status->st_mode & 0666 : 0600;
    QString kept;
    int fd = -1;
    const std::optional<QByteArray> copy = underFreeName(
        [&](int attempt) {
            kept = TemporaryFileName::keptCopy(fileName, attempt);
            return target.dir + '/' + NativeFileName::encode(kept);
        },
        [&](const QByteArray &candidate) {
            fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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
        ::unlink(copy->constData());
        throw;
    }
    syncDirectory(target.dir);
    return target.folderShown + u'/' + NativeFileName::forDisplay(kept);
}

// After a rename that failed with refused and left no file: the bytes read
// go back through a temporary file, with the rights that the written one got
// from the file, or into a kept copy. Refuses with what became of the file.
[[noreturn]] void putBack(const FileReplacer::Rename &rename, const Target &target, const TemporaryFile &written,
                          const QByteArray &read, int refused)
{
    const QString share = QStringLiteral("the share refused to replace it (%1)").arg(systemError(refused));
    QString notPutBack;
    bool takenMeanwhile = false;
    try {
        struct stat left {};
        const bool rightsThere = ::lstat(written.path().constData(), &left) == 0;
        const std::unique_ptr<TemporaryFile> back = writeBeside(target, read, rightsThere ? written.path() : QByteArray());
        if (rename(back->path(), target.path, false) == 0) {
            back->handOver();
            syncDirectory(target.dir);
        } else {
            takenMeanwhile = errno == EEXIST;
            notPutBack = systemError();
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
        kept = keepCopy(target, read);
    } catch (const Refusal &refusal) {
        refuse(share + QStringLiteral(" and removed it; neither putting it back (%1) nor keeping its content beside "
                                      "it (%2) worked")
                           .arg(notPutBack, refusal.reason));
    }
    refuse(share + QStringLiteral(" and removed it; it could not be put back (%1), so its content is kept in %2")
                       .arg(notPutBack, kept));
}

// After a rename that failed with refused: what the file holds decides.
// Returns where it holds the new bytes all the same.
void checkAfterFailedRename(const FileReplacer::Rename &rename, const Target &target, const TemporaryFile &written,
                            const QByteArray &bytes, const std::optional<QByteArray> &read, int refused)
{
    struct stat status {};
    if (::lstat(target.path.constData(), &status) != 0 && errno == ENOENT) {
        if (!read)
            refuse(systemError(refused)); // there was no file
        putBack(rename, target, written, *read, refused);
    }
    std::optional<QByteArray> holds;
    try {
        holds = RegularFileReader::read(NativeFileName::decode(target.path));
    } catch (const ReadError &) {
    }
    if (holds == bytes) {
        syncDirectory(target.dir); // the rename was made after all, as an NFS client may report
        return;
    }
    if (holds && holds == read)
        refuse(systemError(refused));
    refuse(QStringLiteral("the share refused to replace it (%1); it now holds other bytes than the save read "
                          "(perhaps another console's save), which were kept")
               .arg(systemError(refused)));
}
#endif

} // namespace

#ifdef Q_OS_UNIX
FileReplacer::FileReplacer() : renameFile(&systemRename) {}
#else
FileReplacer::FileReplacer() = default;
#endif

FileReplacer::FileReplacer(Rename rename) : renameFile(std::move(rename)) {}

void FileReplacer::replace(const QString &path, const QByteArray &bytes, const std::optional<QByteArray> &read) const
{
    try {
#ifdef Q_OS_UNIX
        const Target target = findTarget(path);
        if (target.status) {
            // Root may write anything; the permission bits still say read-only.
            if ((target.status->st_mode & 0222) == 0 || ::access(target.path.constData(), W_OK) != 0)
                refuse(QStringLiteral("the file is read-only"));
        }
        const std::unique_ptr<TemporaryFile> written =
            writeBeside(target, bytes, target.status ? target.path : QByteArray());
        if (renameFile(written->path(), target.path, true) == 0) {
            written->handOver();
            syncDirectory(target.dir);
            return;
        }
        const int refused = errno;
        checkAfterFailedRename(renameFile, target, *written, bytes, target.status ? read : std::nullopt, refused);
#else
        Q_UNUSED(read)
        const QFileInfo info(path);
        const bool exists = info.exists();
        if (info.isSymLink() && !exists)
            refuse(QStringLiteral("the link leads nowhere"));
        if (exists && !info.isFile())
            refuse(QStringLiteral("it is not a regular file"));
        if (!QFileInfo(info.absolutePath()).isDir())
            refuse(QStringLiteral("the directory does not exist"));
        if (exists && !info.isWritable())
            refuse(QStringLiteral("the file is read-only"));
        QSaveFile file(exists ? info.canonicalFilePath() : info.absoluteFilePath());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            refuse(file.errorString());
#endif
    } catch (const Refusal &refusal) {
        throw WriteError(QStringLiteral("Unable to write to %1: %2").arg(ConfigPath::displayName(path), refusal.reason));
    }
}
