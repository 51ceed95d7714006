#include "store/FileReplacer.h"

#include "store/ConfigPath.h"
#include "store/StoreError.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

bool sameFileSystem(const QString &first, const QString &second)
{
    struct stat a {}, b {};
    return ::stat(QFile::encodeName(first).constData(), &a) == 0
        && ::stat(QFile::encodeName(second).constData(), &b) == 0 && a.st_dev == b.st_dev;
}

mode_t modeForNewFile()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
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
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        failToWrite(path, QStringLiteral("the link leads nowhere"));
    if (info.exists() && !info.isFile())
        failToWrite(path, QStringLiteral("it is not a regular file"));
    const QString target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QString targetDir = QFileInfo(target).absolutePath();
    if (!QFileInfo(targetDir).isDir())
        failToWrite(path, QStringLiteral("the directory does not exist"));

#ifdef Q_OS_UNIX
    struct stat status {};
    mode_t mode = modeForNewFile();
    bool keepOwner = false;
    if (info.exists()) {
        if (::stat(QFile::encodeName(target).constData(), &status) != 0)
            failToWrite(path, systemError());
        // Root may write anything; the permission bits still say read-only.
        if ((status.st_mode & 0222) == 0 || ::access(QFile::encodeName(target).constData(), W_OK) != 0)
            failToWrite(path, QStringLiteral("the file is read-only"));
        mode = status.st_mode & 07777;
        keepOwner = true;
    }
    const QString tempDir = sameFileSystem(temporaryDir, targetDir) ? temporaryDir : targetDir;
    QTemporaryFile temp(tempDir + QStringLiteral("/.kelvora-write-XXXXXX"));
    if (!temp.open())
        failToWrite(path, temp.errorString());
    const int fd = int(temp.handle());
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        failToWrite(path, temp.errorString());
    if (::fchmod(fd, mode) != 0)
        failToWrite(path, systemError());
    if (keepOwner && (status.st_uid != ::geteuid() || status.st_gid != ::getegid())) {
        // Only root can give the file back to its owner; others keep their own.
        [[maybe_unused]] const int ignored = ::fchown(fd, status.st_uid, status.st_gid);
    }
    if (::fsync(fd) != 0)
        failToWrite(path, systemError());
    temp.close();
    if (::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        failToWrite(path, systemError());
    temp.setAutoRemove(false);
    syncDirectory(targetDir);
#else
    if (info.exists() && !info.isWritable())
        failToWrite(path, QStringLiteral("the file is read-only"));
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        failToWrite(path, file.errorString());
#endif
}
