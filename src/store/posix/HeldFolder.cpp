// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/HeldFolder.h"

#include "store/NativeFileName.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// File systems that number files themselves: FUSE, and the kernel's SMB
// clients, which number them so where a share is mounted with noserverino.
constexpr unsigned long kFuse = 0x65735546;
constexpr unsigned long kCifs = 0xFF534D42;
constexpr unsigned long kSmb2 = 0xFE534D42;
constexpr unsigned long kSmb = 0x517B;

} // namespace

HeldFolder::~HeldFolder()
{
    if (native != -1)
        ::close(int(native));
}

int HeldFolder::rename(const QString &from, const QString &to, bool replaceExisting) const
{
    const int dir = int(native);
    const QByteArray source = NativeFileName::encode(from);
    const QByteArray target = NativeFileName::encode(to);
    if (replaceExisting)
        return ::renameat(dir, source.constData(), dir, target.constData());
    if (::renameat2(dir, source.constData(), dir, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return -1;
    // A file system that cannot refuse (an SMB client): a file that another
    // save puts there between the look and the rename is replaced.
    struct stat status {};
    if (::fstatat(dir, target.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(dir, source.constData(), dir, target.constData());
}

bool HeldFolder::keepsIdentities() const
{
    struct statfs system {};
    if (::fstatfs(int(native), &system) != 0)
        return true;
    const auto type = static_cast<unsigned long>(system.f_type) & 0xFFFFFFFFUL;
    return type != kFuse && type != kCifs && type != kSmb2 && type != kSmb;
}
