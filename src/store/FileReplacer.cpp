#include "store/FileReplacer.h"

#include "store/ConfigPath.h"
#include "store/NativeFileName.h"
#include "store/StaleTemporaryFiles.h"
#include "store/StoreError.h"
#include "store/TemporaryFileName.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void failToWrite(const QString &path, const QString &reason)
{
    throw WriteError(QStringLiteral("Unable to write to %1: %2").arg(ConfigPath::displayName(path), reason));
}

#ifdef Q_OS_UNIX
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

mode_t modeForNewFile()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A new temporary file in dir, locked for as long as it is open, so that no
// other process's StaleTemporaryFiles takes it for one a dead writer left.
std::unique_ptr<QTemporaryFile> openLockedTemporaryFile(const QString &dir, const QString &path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto temp = std::make_unique<QTemporaryFile>(TemporaryFileName::templateIn(dir));
        if (!temp->open())
            failToWrite(path, temp->errorString());
        const int fd = int(temp->handle());
        // Where it can, Qt makes the file without a name and names it only for
        // the rename, when it is locked: nobody can remove it before. A file
        // named from the start could be removed just before the lock.
        struct stat status {};
        const bool named = ::fstat(fd, &status) == 0 && status.st_nlink > 0;
        // A file system without locks lets no one lock a file to remove it.
        if (::flock(fd, LOCK_EX) != 0 || !named)
            return temp;
        if (::fstat(fd, &status) == 0 && status.st_nlink > 0)
            return temp;
        temp->setAutoRemove(false); // removed by a sweeper: its name may be another writer's by now
    }
    failToWrite(path, QStringLiteral("its temporary files were removed while being written"));
}

// Writes all bytes, or says why it cannot: a short write is followed by the
// one that fails with the reason (a full disk, a file size limit).
QString writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno != EINTR)
            return systemError();
        if (written == 0)
            return QStringLiteral("no more could be written");
        done += std::max<ssize_t>(written, 0);
    }
    return {};
}

void syncDirectory(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // the rename itself becomes durable; a failure here loses nothing
        ::close(fd);
    }
}
#endif

} // namespace

void FileReplacer::replace(const QString &path, const QByteArray &bytes) const
{
#ifdef Q_OS_UNIX
    // By the name's own bytes: QFileInfo cannot reach a name that is not UTF-8.
    const QByteArray nativePath = NativeFileName::encode(path);
    struct stat entry {}, status {};
    const bool isEntry = ::lstat(nativePath.constData(), &entry) == 0;
    const bool exists = ::stat(nativePath.constData(), &status) == 0;
    if (isEntry && S_ISLNK(entry.st_mode) && !exists)
        failToWrite(path, QStringLiteral("the link leads nowhere"));
    if (exists && !S_ISREG(status.st_mode))
        failToWrite(path, QStringLiteral("it is not a regular file"));
    QString target = QFileInfo(path).absoluteFilePath(); // a path of the working directory's, as written
    if (exists) {
        char *const real = ::realpath(nativePath.constData(), nullptr);
        if (!real)
            failToWrite(path, systemError());
        target = NativeFileName::decode(real);
        std::free(real);
    }
#else
    const QFileInfo info(path);
    const bool exists = info.exists();
    if (info.isSymLink() && !exists)
        failToWrite(path, QStringLiteral("the link leads nowhere"));
    if (exists && !info.isFile())
        failToWrite(path, QStringLiteral("it is not a regular file"));
    const QString target = exists ? info.canonicalFilePath() : info.absoluteFilePath();
#endif
    const QString targetDir = QFileInfo(target).absolutePath();
    if (!QFileInfo(targetDir).isDir())
        failToWrite(path, QStringLiteral("the directory does not exist"));

#ifdef Q_OS_UNIX
    mode_t mode = modeForNewFile();
    bool keepOwner = false;
    if (exists) {
        // Root may write anything; the permission bits still say read-only.
        if ((status.st_mode & 0222) == 0 || ::access(nativePath.constData(), W_OK) != 0)
            failToWrite(path, QStringLiteral("the file is read-only"));
        mode = status.st_mode & 07777;
        keepOwner = true;
    }
    StaleTemporaryFiles::removeIn(targetDir);
    const std::unique_ptr<QTemporaryFile> temp = openLockedTemporaryFile(targetDir, path);
    const int fd = int(temp->handle());
    if (const QString reason = writeAll(fd, bytes); !reason.isEmpty())
        failToWrite(path, reason);
    if (::fchmod(fd, mode) != 0)
        failToWrite(path, systemError());
    if (keepOwner && (status.st_uid != ::geteuid() || status.st_gid != ::getegid())) {
        // Only root can give the file back to its owner; others keep their own.
        [[maybe_unused]] const int ignored = ::fchown(fd, status.st_uid, status.st_gid);
    }
    if (::fsync(fd) != 0)
        failToWrite(path, systemError());
    // Renamed while still open, and so locked.
    if (::rename(QFile::encodeName(temp->fileName()).constData(), NativeFileName::encode(target).constData()) != 0)
        failToWrite(path, systemError());
    temp->setAutoRemove(false);
    temp->close();
    syncDirectory(targetDir);
#else
    if (exists && !info.isWritable())
        failToWrite(path, QStringLiteral("the file is read-only"));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        failToWrite(path, file.errorString());
#endif
}
