// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "report/ReportFile.h"

#include "report/ReportFileMessages.h"
#include "store/ConfigPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    Descriptor(Descriptor &&other) noexcept : fd(other.release()) {}
    ~Descriptor() { reset(); }
    int get() const { return fd; }
    void reset(int other = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = other;
    }
    int release() { return std::exchange(fd, -1); }

private:
    int fd;
};

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

struct Place {
    QString shown;     // as the messages name it
    QByteArray folder; // the folder it lies in
    QByteArray name;   // its name there
};

Place placeOf(const QString &path)
{
    const QFileInfo info(path);
    return {QDir::toNativeSeparators(path), QFile::encodeName(info.absolutePath()), QFile::encodeName(info.fileName())};
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the folder, or any folder above it, is the configuration root:
// compared by device and inode, so that no spelling of the path escapes it.
bool insideRoot(int folder)
{
    const std::optional<QString> root = ConfigPath::findEntry(QStringLiteral("."), ConfigPath::kRootName);
    struct stat rootStat {};
    if (!root || ::stat(QFile::encodeName(*root).constData(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode))
        return false;
    Descriptor current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    while (current.get() >= 0) {
        struct stat here {};
        if (::fstat(current.get(), &here) != 0)
            return true; // unknown: refused, as no report may land inside
        if (sameFile(here, rootStat))
            return true;
        Descriptor parent(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (parent.get() < 0 || ::fstat(parent.get(), &above) != 0)
            return parent.get() < 0 && errno == EACCES ? false : true;
        if (sameFile(above, here))
            return false; // the file system's root
        current.reset(parent.release());
    }
    return true;
}

QByteArray temporaryName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = ".kelvora-report-";
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))];
    return name;
}

// Writes every byte and flushes them to disk; errno where it fails.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += written;
    }
    return ::fsync(fd) == 0;
}

// Removes the name where it still is the file made.
void removeMade(int folder, const QByteArray &name, const struct stat &made)
{
    struct stat now {};
    if (::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, made))
        ::unlinkat(folder, name.constData(), 0);
}

// The report's folder, opened once: the check of where it lies and the
// writing both go through the one descriptor, so that no name swapped in
// between sends the report elsewhere. refused says why where it cannot.
Descriptor openFolder(const Place &place, std::optional<QString> &refused)
{
    if (place.name.isEmpty() || place.name == "." || place.name == "..") {
        refused = ReportFileMessages::namesNoFile(place.shown);
        return Descriptor();
    }
    Descriptor folder(::open(place.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        refused = ReportFileMessages::folderNotOpened(place.shown, reason(errno));
    else if (insideRoot(folder.get()))
        refused = ReportFileMessages::insideRoot(place.shown);
    return folder;
}

} // namespace

std::optional<QString> ReportFile::refusal(const QString &path)
{
    std::optional<QString> refused;
    openFolder(placeOf(path), refused);
    return refused;
}

void ReportFile::write(const QString &path, const QByteArray &bytes, Existing existing)
{
    const Place place = placeOf(path);
    const auto fail = [&](const QString &why) {
        throw ReportFileError(ReportFileMessages::notWritten(place.shown, why));
    };
    std::optional<QString> refused;
    const Descriptor folder = openFolder(place, refused);
    if (refused)
        throw ReportFileError(ReportFileMessages::refused(*refused));
    // A new file of its own: never one that is there, nor where a link points.
    const QByteArray name = existing == Existing::Refuse ? place.name : temporaryName();
    Descriptor file(::openat(folder.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        if (errno == EEXIST && existing == Existing::Refuse)
            fail(ReportFileMessages::alreadyThere());
        fail(reason(errno));
    }
    struct stat made {};
    ::fstat(file.get(), &made);
    if (!writeAll(file.get(), bytes)) {
        const int error = errno;
        file.reset();
        removeMade(folder.get(), name, made);
        fail(reason(error));
    }
    if (::close(file.release()) != 0) {
        const int error = errno;
        removeMade(folder.get(), name, made);
        fail(reason(error));
    }
    if (existing == Existing::Replace
        && ::renameat(folder.get(), name.constData(), folder.get(), place.name.constData()) != 0) {
        const int error = errno;
        removeMade(folder.get(), name, made);
        fail(reason(error));
    }
    // The new name on disk too.
    ::fsync(folder.get());
}
