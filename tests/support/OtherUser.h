// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

// Another user at the console, played by a child process that root forks and
// that takes that user's identity and umask before it calls the store.
class OtherUser {
public:
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups; // supplementary groups
    mode_t umask = 022;

    // The message of the exception that the call threw, an empty string where
    // it returned, or what went wrong in the child.
    QString run(const std::function<void()> &call) const;

    // A user that the system knows, other than root, with its primary group:
    // a file's owner whose groups a save can look up.
    struct Known {
        uid_t uid;
        gid_t gid;
        QString name;
        QString groupName;
    };
    static std::optional<Known> known();
};
