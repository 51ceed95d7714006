// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/AccessRightsCopy.h"

#include "store/posix/UserNames.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <cerrno>
#include <cstring>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

struct AclFree {
    void operator()(void *object) const { acl_free(object); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

bool unsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOSYS;
}

bool grantsWrite(acl_entry_t entry)
{
    acl_permset_t permissions = nullptr;
    return acl_get_permset(entry, &permissions) == 0 && acl_get_perm(permissions, ACL_WRITE) == 1;
}

template <typename Id>
Id qualifierOf(acl_entry_t entry)
{
    void *const qualifier = acl_get_qualifier(entry);
    const Id id = qualifier ? *static_cast<const Id *>(qualifier) : Id(-1);
    acl_free(qualifier);
    return id;
}

// Whether the user may write a file of that owner and group with that access
// list, by the order in which the kernel checks its entries.
bool mayWrite(uid_t user, uid_t owner, gid_t fileGroup, acl_t acl)
{
    const std::vector<gid_t> groups = UserNames::groupsOf(user);
    const auto isMember = [&](gid_t gid) { return std::find(groups.cbegin(), groups.cend(), gid) != groups.cend(); };
    bool ownerWrites = false, maskWrites = true, otherWrites = false;
    bool userListed = false, userWrites = false, groupMatched = false, groupWrites = false;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_get_tag_type(entry, &tag);
        const bool writes = grantsWrite(entry);
        if (tag == ACL_USER_OBJ) {
            ownerWrites = writes;
        } else if (tag == ACL_USER && qualifierOf<uid_t>(entry) == user) {
            userListed = true;
            userWrites = writes;
        } else if ((tag == ACL_GROUP_OBJ && isMember(fileGroup)) || (tag == ACL_GROUP && isMember(qualifierOf<gid_t>(entry)))) {
            groupMatched = true;
            groupWrites = groupWrites || writes;
        } else if (tag == ACL_MASK) {
            maskWrites = writes;
        } else if (tag == ACL_OTHER) {
            otherWrites = writes;
        }
    }
    if (user == owner)
        return ownerWrites;
    if (userListed)
        return userWrites && maskWrites;
    if (groupMatched)
        return groupWrites && maskWrites;
    return otherWrites;
}

QString groupRefusal(gid_t fileGroup, gid_t newGroup, const QString &folder)
{
    const QString group = UserNames::group(fileGroup);
    return QStringLiteral("a save would move it from group %1 to group %2, as you are no member of %1; an "
                          "administrator can make you a member of %1, or give the folder %3 group %1 and the "
                          "setgid bit (chgrp %1, chmod g+s)")
        .arg(group, UserNames::group(newGroup), folder);
}

QString ownerRefusal(uid_t owner, gid_t fileGroup)
{
    const QString user = UserNames::user(owner);
    return QStringLiteral("a save would make you its owner in place of %1, who could then no longer write it; an "
                          "administrator can give %1 write access through the file's group %2 or an access list "
                          "entry (setfacl -m u:%1:rw)")
        .arg(user, UserNames::group(fileGroup));
}

} // namespace

QString AccessRightsCopy::copy(qintptr fromHandle, qintptr toHandle, const QString &folder)
{
    const int from = int(fromHandle);
    const int to = int(toHandle);
    struct stat file {}, made {};
    if (::fstat(from, &file) != 0 || ::fstat(to, &made) != 0)
        return systemError(errno);
    if (made.st_uid != file.st_uid || made.st_gid != file.st_gid) {
        if (::fchown(to, file.st_uid, file.st_gid) != 0 && made.st_gid != file.st_gid) {
            [[maybe_unused]] const int ignored = ::fchown(to, uid_t(-1), file.st_gid);
        }
    }
    // After the owner: a change of owner clears the setuid and setgid bits.
    if (::fchmod(to, file.st_mode & 07777) != 0)
        return systemError(errno);
    // Where the file system keeps no access lists, the mode is all there is.
    // Where it does, the new file may have got the folder's default list.
    const Acl fileAcl(acl_get_fd(from));
    if (!fileAcl && !unsupported(errno))
        return systemError(errno);
    int aclError = 0;
    if (fileAcl) {
        const Acl madeAcl(acl_get_fd(to));
        if ((!madeAcl || acl_cmp(fileAcl.get(), madeAcl.get()) != 0) && acl_set_fd(to, fileAcl.get()) != 0)
            aclError = errno;
        // Without a check, access lists are left to the lines above. Listed
        // only where access lists are kept: an SMB client (smbnetfs) answers
        // a listing with errors for seconds afterwards.
        [[maybe_unused]] const int ignored = attr_copy_fd("", from, "", to, nullptr, nullptr);
    }

    if (::fstat(to, &made) != 0)
        return systemError(errno);
    if (made.st_gid != file.st_gid)
        return groupRefusal(file.st_gid, made.st_gid, folder);
    const Acl madeAcl(fileAcl ? acl_get_fd(to) : acl_from_mode(made.st_mode));
    if (!madeAcl)
        return systemError(errno);
    if (fileAcl && acl_cmp(fileAcl.get(), madeAcl.get()) != 0) {
        return listNotKept(aclError ? systemError(aclError) : QString());
    }
    // Root keeps write access to anything.
    if (made.st_uid != file.st_uid && file.st_uid != 0 && !mayWrite(file.st_uid, made.st_uid, made.st_gid, madeAcl.get()))
        return ownerRefusal(file.st_uid, made.st_gid);
    return {};
}
