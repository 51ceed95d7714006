// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/HeldFile.h"

#include "store/ConfigPath.h"
#include "store/LinkOwnerRule.h"
#include "store/NativeFileName.h"
#include "store/ReplacementMessages.h"
#include "store/StoreError.h"
#include "store/posix/UserNames.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// As many links as the kernel follows on one path.
constexpr int kMostLinks = 40;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A path walked from the working directory, one name at a time, each folder
// opened relative to the one before it without following a link at its
// name; a link is followed by reading it and walking what it says.
class Walk {
public:
    explicit Walk(QString asked)
        : asked(std::move(asked)), rule(QString::number(::geteuid()), {QStringLiteral("0")}, QString())
    {
        dir = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            refuse(QStringLiteral("the working directory cannot be opened (%1)").arg(systemText(errno)));
        rule.setInstallationOwner(ownerOf(dir));
    }
    ~Walk()
    {
        if (dir >= 0)
            ::close(dir);
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    // Into the folder that a name of the path names.
    void enter(const QByteArray &name)
    {
        if (name.isEmpty() || name == ".")
            return;
        if (name == "..") {
            const int up = ::openat(dir, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            const int error = errno;
            moveTo(up, error, QDir::cleanPath(pathOf(name)), name);
            return;
        }
        const int next = ::openat(dir, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0) {
            moveTo(next, 0, pathOf(name), name);
            return;
        }
        const int error = errno;
        struct stat entry {};
        if (::fstatat(dir, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
            enter(follow(name));
            return;
        }
        const QString folder = ConfigPath::displayName(pathOf(name));
        if (error == ENOENT)
            refuse(ReplacementMessages::noFolder());
        if (error == ENOTDIR)
            refuse(QStringLiteral("%1 is no folder").arg(folder));
        refuse(QStringLiteral("the folder %1 cannot be opened (%2)").arg(folder, systemText(error)));
    }

    // The ./kelvora folder is entered: its owner is the installation's owner.
    void rootReached() { rule.setInstallationOwner(ownerOf(dir)); }

    // The name of the file in the folder reached, links at it followed; a
    // link that leads round in a loop is left as it is, to be read as such.
    QByteArray settle(QByteArray name, bool &throughLink)
    {
        while (links < kMostLinks) {
            struct stat entry {};
            if (::fstatat(dir, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(entry.st_mode))
                return name;
            name = follow(name);
            throughLink = true;
        }
        return name;
    }

    // The folder reached, opened for reading where it may be read, so that
    // it can be flushed and listed.
    HeldFolder release()
    {
        const int readable = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (readable >= 0) {
            ::close(dir);
            dir = readable;
        }
        return HeldFolder(qintptr(std::exchange(dir, -1)), path.isEmpty() ? QStringLiteral(".") : path);
    }

private:
    [[noreturn]] void refuse(const QString &reason) const
    {
        throw WriteError::unwritable(ConfigPath::displayName(asked), reason);
    }

    static QString ownerOf(int fd)
    {
        struct stat status {};
        return ::fstat(fd, &status) == 0 ? QString::number(status.st_uid) : QString();
    }

    QString pathOf(const QByteArray &name) const
    {
        const QString entry = NativeFileName::decode(name);
        return path.isEmpty() ? entry : path == u"/" ? u'/' + entry : path + u'/' + entry;
    }

    // next: the folder opened, or -1 where that failed with error.
    void moveTo(int next, int error, const QString &nextPath, const QByteArray &name)
    {
        if (next < 0)
            refuse(QStringLiteral("the folder %1 cannot be opened (%2)")
                       .arg(ConfigPath::displayName(pathOf(name)), systemText(error)));
        ::close(dir);
        dir = next;
        path = nextPath;
    }

    // Follows the link of that name in the folder reached, where the rule
    // allows: the folders of what it says are entered, and its last name is
    // handed back ("." where it ends in a folder).
    QByteArray follow(const QByteArray &name)
    {
        const QString shown = ConfigPath::displayName(pathOf(name));
        if (++links > kMostLinks)
            refuse(LinkOwnerRule::tooManyLinks(shown));
        // The link itself, held: its owner and what it says are of one link,
        // whatever takes its name meanwhile.
        const int link = ::openat(dir, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat status {};
        if (link < 0 || ::fstat(link, &status) != 0) {
            const int error = errno;
            if (link >= 0)
                ::close(link);
            refuse(QStringLiteral("the link %1 cannot be read (%2)").arg(shown, systemText(error)));
        }
        if (!S_ISLNK(status.st_mode)) {
            ::close(link);
            return name; // no link any more: looked at again as what it is now
        }
        if (!rule.follows(QString::number(status.st_uid))) {
            ::close(link);
            refuse(LinkOwnerRule::refusal(shown, UserNames::user(status.st_uid),
                                          UserNames::user(uid_t(rule.installationOwner().toUInt()))));
        }
        QByteArray target(qsizetype(std::max<off_t>(status.st_size, 0)) + 1, Qt::Uninitialized);
        ssize_t length = -1;
        for (;;) {
            length = ::readlinkat(link, "", target.data(), size_t(target.size()));
            if (length < 0 || length < target.size() || target.size() > 65536)
                break;
            target.resize(target.size() * 2);
        }
        const int error = errno;
        ::close(link);
        if (length < 0)
            refuse(QStringLiteral("the link %1 cannot be read (%2)").arg(shown, systemText(error)));
        target.truncate(length);
        if (target.isEmpty())
            refuse(QStringLiteral("the link %1 leads nowhere").arg(shown));
        if (target.startsWith('/')) {
            const int top = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (top < 0)
                refuse(QStringLiteral("the folder / cannot be opened (%1)").arg(systemText(errno)));
            ::close(dir);
            dir = top;
            path = QStringLiteral("/");
        }
        const QList<QByteArray> names = target.split('/');
        for (qsizetype i = 0; i + 1 < names.size(); ++i)
            enter(names[i]);
        return names.last().isEmpty() ? QByteArray(".") : names.last();
    }

    QString asked;
    LinkOwnerRule rule;
    int dir = -1;
    QString path; // empty: the working directory
    int links = 0;
};

} // namespace

HeldFile HeldFile::find(const QString &path)
{
    Walk walk(path);
    QList<QByteArray> names = NativeFileName::encode(path).split('/');
    names.removeIf([](const QByteArray &name) { return name.isEmpty() || name == "."; });
    if (names.isEmpty())
        throw WriteError::unwritable(ConfigPath::displayName(path), QStringLiteral("it names no file"));
    bool throughLink = false;
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        walk.enter(names[i]);
        if (i == 0)
            walk.rootReached();
    }
    const QByteArray name = walk.settle(names.last(), throughLink);
    return HeldFile(walk.release(), NativeFileName::decode(name), path, throughLink);
}
