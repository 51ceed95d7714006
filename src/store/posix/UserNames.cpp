// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/posix/UserNames.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The lookup puts the entry's strings into buffer, so the name is copied into a QString before
// buffer goes. An unknown id can return 0 with found null, hence both tests.
template <typename Entry, typename Id>
QString nameOf(Id id, int (*lookup)(Id, Entry *, char *, size_t, Entry **), char *Entry::*name)
{
    std::vector<char> buffer(16384);
    Entry entry {};
    Entry *found = nullptr;
    if (lookup(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->*name);
    return QString::number(id);
}

} // namespace

QString UserNames::user(uid_t uid)
{
    return nameOf<passwd, uid_t>(uid, &::getpwuid_r, &passwd::pw_name);
}

QString UserNames::group(gid_t gid)
{
    return nameOf<::group, gid_t>(gid, &::getgrgid_r, &::group::gr_name);
}

std::vector<gid_t> UserNames::groupsOf(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd *found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    std::vector<gid_t> groups(64);
    int count = int(groups.size());
    // Where the groups do not fit, the call fails and sets count to the number needed: with 70
    // groups, the 64 places grow to 70 and it asks again.
    while (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        // A failure that asks for no more room would repeat forever, so it ends with no groups.
        if (std::size_t(count) <= groups.size())
            return {};
        groups.resize(std::size_t(count));
    }
    groups.resize(std::size_t(count));
    return groups;
}
