#include "store/StaleTemporaryFiles.h"

#include "store/TemporaryFileName.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void removeIfStale(const QByteArray &path)
{
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_nlink != 1)
        return;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    // The lock is free only when no writer holds the file open; the name is
    // checked again after it, as a writer may have renamed its file meanwhile.
    struct stat opened {}, stillNamed {};
    if (::fstat(fd, &opened) == 0 && sameFile(opened, named) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(path.constData(), &stillNamed) == 0 && sameFile(stillNamed, opened))
        ::unlink(path.constData());
    ::close(fd);
}
#endif

} // namespace

void StaleTemporaryFiles::removeIn(const QString &dir)
{
#ifdef Q_OS_UNIX
    // Every save sweeps the directory of its file, which may hold thousands of
    // units: the names are read as they are, with nothing looked up for them,
    // and only those with the prefix are looked at.
    const QByteArray path = QFile::encodeName(dir);
    DIR *const listing = ::opendir(path.constData());
    if (!listing)
        return;
    const QByteArrayView prefix(TemporaryFileName::kPrefix.data(), TemporaryFileName::kPrefix.size());
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArrayView name(entry->d_name);
        if (name.startsWith(prefix) && TemporaryFileName::isTemporary(QString::fromLatin1(name)))
            removeIfStale(path + '/' + name.toByteArray());
    }
    ::closedir(listing);
#else
    Q_UNUSED(dir) // no file locks there to tell a live writer's file from a stale one
#endif
}
