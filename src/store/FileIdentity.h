// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QtGlobal>

// Which file a name led to when it was opened: the file system's device and
// the file's number on it (its inode, or what a platform has in their place).
// Two names lead to one file where their identities are equal; a file that
// another program put in the place of a name has another identity, also
// where it holds the same bytes.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};
