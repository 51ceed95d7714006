// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/HeldFile.h"

#include "store/ConfigPath.h"
#include "store/LinkOwnerRule.h"
#include "store/ReplacementMessages.h"
#include "store/StoreError.h"
#include "store/windows/AccountNames.h"
#include "store/windows/FileInformation.h"
#include "win32/FileHandle.h"
#include "win32/RelativeFile.h"
#include "win32/SystemErrorText.h"
#include "win32/WidePath.h"

#include <QDir>

#include <utility>
#include <vector>

#include <winioctl.h>

namespace {

// As many reparse points as Windows follows on one path.
constexpr int kMostLinks = 63;

// What a walk opens a folder with: enough to open names in it and to tell
// who owns it. Without delete sharing: Windows lets nobody rename or remove
// a folder that is held so, nor one that holds it.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;
constexpr ULONG kFolderSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
// What it opens an entry with that may be a link: its attributes, its owner
// and what it says.
constexpr ACCESS_MASK kEntryAccess = FILE_READ_ATTRIBUTES | READ_CONTROL;

// The two kinds of reparse data that name another path, as a symbolic link
// and a junction (a mount point) give them.
struct LinkData {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
};

struct LinkTarget {
    QString path; // with backslashes, as the link says it
    bool relative = false;
};

// What the link says, or an error.
std::optional<LinkTarget> targetOf(HANDLE link, DWORD &error)
{
    std::vector<BYTE> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD returned = 0;
    if (!DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), DWORD(buffer.size()), &returned,
                         nullptr)) {
        error = GetLastError();
        return std::nullopt;
    }
    const auto *data = reinterpret_cast<const LinkData *>(buffer.data());
    // A symbolic link has a word of flags before its names; a junction has none.
    const bool symbolic = data->tag == IO_REPARSE_TAG_SYMLINK;
    if (!symbolic && data->tag != IO_REPARSE_TAG_MOUNT_POINT) {
        error = ERROR_NOT_A_REPARSE_POINT;
        return std::nullopt;
    }
    const size_t names = sizeof(LinkData) + (symbolic ? sizeof(ULONG) : 0);
    if (returned < names || names + data->substituteOffset + data->substituteLength > returned) {
        error = ERROR_INVALID_REPARSE_DATA;
        return std::nullopt;
    }
    LinkTarget target;
    target.relative = symbolic && (*reinterpret_cast<const ULONG *>(buffer.data() + sizeof(LinkData)) & SYMLINK_FLAG_RELATIVE);
    target.path = QString::fromWCharArray(reinterpret_cast<const wchar_t *>(buffer.data() + names + data->substituteOffset),
                                          data->substituteLength / sizeof(wchar_t));
    return target;
}

// An absolute target in the Win32 form of its root and the names below it:
// "\??\C:\site" is C:\ and "site", "\??\UNC\server\share\site" is
// \\server\share\ and "site", "\??\Volume{...}\site" is \\?\Volume{...}\.
std::optional<std::pair<QString, QStringList>> rootAndNames(QString target)
{
    if (target.startsWith(u"\\??\\"))
        target = target.mid(4);
    else if (target.startsWith(u"\\\\?\\"))
        target = target.mid(4);
    else
        return std::nullopt;
    QStringList names = target.split(u'\\', Qt::SkipEmptyParts);
    if (target.startsWith(u"UNC\\", Qt::CaseInsensitive)) {
        if (names.size() < 3)
            return std::nullopt;
        const QString root = QStringLiteral("//%1/%2/").arg(names[1], names[2]);
        return std::pair(root, names.mid(3));
    }
    if (names.isEmpty())
        return std::nullopt;
    const QString first = names.takeFirst();
    // A drive letter is a path of its own; a volume's name only behind the prefix.
    const QString root = first.size() == 2 && first[1] == u':' ? first + u'/' : QStringLiteral("//?/") + first + u'/';
    return std::pair(root, names);
}

// A path walked from the working directory, one name at a time, each folder
// opened relative to the one before it without following a reparse point at
// its name; a link (a symbolic link or a junction) is followed by reading it
// and walking what it says.
class Walk {
public:
    explicit Walk(QString asked)
        : asked(std::move(asked)),
          rule(AccountNames::currentUser(),
               {QLatin1StringView(AccountNames::kAdministrators), QLatin1StringView(AccountNames::kSystem)}, QString())
    {
        dir = FileHandle(CreateFileW(WidePath::of(QStringLiteral(".")).c_str(), kFolderAccess, kFolderSharing, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!dir.isOpen())
            refuse(QStringLiteral("the working directory cannot be opened (%1)").arg(SystemErrorText::last()));
        rule.setInstallationOwner(AccountNames::ownerOf(dir.get()));
    }

    // Into the folder that a name of the path names.
    void enter(const QString &name)
    {
        if (name.isEmpty() || name == u".")
            return;
        if (name == u"..") {
            up();
            return;
        }
        DWORD error = ERROR_SUCCESS;
        FileHandle next = RelativeFile::open(dir.get(), name, kFolderAccess, kFolderSharing,
                                             RelativeFile::Disposition::OpenExisting, RelativeFile::Kind::Any, &error);
        if (next.isOpen() && RelativeFile::isLink(next.get())) {
            enter(follow(name, next.get()));
            return;
        }
        const std::optional<FileInformation> information = next.isOpen() ? FileInformation::of(next.get()) : std::nullopt;
        if (information && information->isFolder()) {
            moveTo(std::move(next), pathOf(name));
            return;
        }
        const QString folder = ConfigPath::displayName(pathOf(name));
        if (information || error == ERROR_DIRECTORY)
            refuse(QStringLiteral("%1 is no folder").arg(folder));
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            refuse(ReplacementMessages::noFolder());
        refuse(QStringLiteral("the folder %1 cannot be opened (%2)")
                   .arg(folder, SystemErrorText::of(next.isOpen() ? GetLastError() : error)));
    }

    // The ./kelvora folder is entered: its owner is the installation's owner.
    void rootReached() { rule.setInstallationOwner(AccountNames::ownerOf(dir.get())); }

    // The name of the file in the folder reached, links at it followed; a
    // link that leads round in a loop is left as it is, to be read as such.
    QString settle(QString name, bool &throughLink)
    {
        while (links < kMostLinks) {
            DWORD error = ERROR_SUCCESS;
            const FileHandle entry = RelativeFile::open(dir.get(), name, kEntryAccess, RelativeFile::kShareAll,
                                                        RelativeFile::Disposition::OpenExisting,
                                                        RelativeFile::Kind::Any, &error);
            if (!entry.isOpen() || !RelativeFile::isLink(entry.get()))
                return name;
            name = follow(name, entry.get());
            throughLink = true;
        }
        return name;
    }

    HeldFolder release()
    {
        return HeldFolder(reinterpret_cast<qintptr>(dir.release()), path.isEmpty() ? QStringLiteral(".") : path);
    }

private:
    [[noreturn]] void refuse(const QString &reason) const
    {
        throw WriteError::unwritable(ConfigPath::displayName(asked), reason);
    }

    QString pathOf(const QString &name) const
    {
        return path.isEmpty() ? name : path.endsWith(u'/') ? path + name : path + u'/' + name;
    }

    void moveTo(FileHandle next, const QString &nextPath)
    {
        dir = std::move(next);
        path = nextPath;
    }

    // Opens a folder by its path, as the root of a link's target or the
    // folder above one reached.
    void openByPath(const QString &folderPath)
    {
        FileHandle next(CreateFileW(WidePath::of(folderPath).c_str(), kFolderAccess, kFolderSharing, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!next.isOpen())
            refuse(QStringLiteral("the folder %1 cannot be opened (%2)")
                       .arg(ConfigPath::displayName(folderPath), SystemErrorText::last()));
        moveTo(std::move(next), folderPath);
    }

    // The folder above: the walk's path holds no link, so the one above it
    // is its parent; it is walked again from the top, links judged anew.
    void up()
    {
        const QString above = QDir::cleanPath(pathOf(QStringLiteral("..")));
        QStringList names = above.split(u'/', Qt::SkipEmptyParts);
        if (above.startsWith(u"//")) {
            openByPath(QStringLiteral("//%1/%2/").arg(names.value(0), names.value(1)));
            names = names.mid(2);
        } else if (!names.isEmpty() && names.first().endsWith(u':')) {
            openByPath(names.takeFirst() + u'/');
        } else {
            openByPath(QStringLiteral("."));
            path.clear();
        }
        for (const QString &name : names)
            enter(name);
    }

    // Follows the link of that name, held open as link, where the rule
    // allows: the folders of what it says are entered, and its last name is
    // handed back ("." where it ends in a folder).
    QString follow(const QString &name, HANDLE link)
    {
        const QString shown = ConfigPath::displayName(pathOf(name));
        if (++links > kMostLinks)
            refuse(LinkOwnerRule::tooManyLinks(shown));
        // The owner and what it says are of this one link, whatever takes
        // its name meanwhile.
        const QString owner = AccountNames::ownerOf(link);
        if (!rule.follows(owner))
            refuse(LinkOwnerRule::refusal(shown, AccountNames::nameOf(owner),
                                          AccountNames::nameOf(rule.installationOwner())));
        DWORD error = ERROR_SUCCESS;
        const std::optional<LinkTarget> target = targetOf(link, error);
        if (!target)
            refuse(QStringLiteral("the link %1 cannot be read (%2)").arg(shown, SystemErrorText::of(error)));
        if (target->path.isEmpty())
            refuse(QStringLiteral("the link %1 leads nowhere").arg(shown));
        QStringList names;
        if (target->relative) {
            if (target->path.startsWith(u'\\'))
                refuse(QStringLiteral("the link %1 leads to a path from a drive's root, which a save does not "
                                      "follow")
                           .arg(shown));
            names = target->path.split(u'\\');
        } else {
            const std::optional<std::pair<QString, QStringList>> absolute = rootAndNames(target->path);
            if (!absolute)
                refuse(QStringLiteral("the link %1 leads to %2, which is no path of a drive or a share")
                           .arg(shown, target->path));
            openByPath(absolute->first);
            names = absolute->second;
        }
        if (names.isEmpty())
            return QStringLiteral(".");
        for (qsizetype i = 0; i + 1 < names.size(); ++i)
            enter(names[i]);
        return names.last().isEmpty() ? QStringLiteral(".") : names.last();
    }

    QString asked;
    LinkOwnerRule rule;
    FileHandle dir;
    QString path; // empty: the working directory
    int links = 0;
};

} // namespace

HeldFile HeldFile::find(const QString &path)
{
    Walk walk(path);
    QStringList names = path.split(u'/');
    names.removeIf([](const QString &name) { return name.isEmpty() || name == u"."; });
    if (names.isEmpty())
        throw WriteError::unwritable(ConfigPath::displayName(path), QStringLiteral("it names no file"));
    bool throughLink = false;
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        walk.enter(names[i]);
        if (i == 0)
            walk.rootReached();
    }
    const QString name = walk.settle(names.last(), throughLink);
    return HeldFile(walk.release(), name, path, throughLink);
}
