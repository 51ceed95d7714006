// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

#include <sys/types.h>
#include <vector>

// Users and groups as the system's database names them (POSIX only).
class UserNames {
public:
    // The name, or the number where the system does not know it.
    static QString user(uid_t uid);
    static QString group(gid_t gid);
    // The groups of a user; none where the system does not know the user.
    static std::vector<gid_t> groupsOf(uid_t uid);
};
