#include "store/RegularFileReader.h"

#include "store/ConfigPath.h"
#include "store/StoreError.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void failToRead(const QString &path, const QString &reason)
{
    throw ReadError(QStringLiteral("Unable to read %1: %2").arg(ConfigPath::displayName(path), reason));
}

} // namespace

std::optional<QByteArray> RegularFileReader::read(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
#ifdef Q_OS_UNIX
    // Opened without blocking and checked again on the open file: the entry may
    // have been replaced by a pipe since the test above.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
            return std::nullopt;
        failToRead(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failToRead(path, file.errorString());
    }
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failToRead(path, file.errorString());
#endif
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        failToRead(path, file.errorString());
    return bytes;
}
