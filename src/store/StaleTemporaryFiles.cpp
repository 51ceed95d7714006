#include "store/StaleTemporaryFiles.h"

#include "store/TemporaryFileName.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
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
    const QStringList names = QDir(dir).entryList({TemporaryFileName::kPrefix + u'*'},
                                                  QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names) {
        if (TemporaryFileName::isTemporary(name))
            removeIfStale(QFile::encodeName(dir + u'/' + name));
    }
#else
    Q_UNUSED(dir) // no file locks there to tell a live writer's file from a stale one
#endif
}
