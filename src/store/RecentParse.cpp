// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/RecentParse.h"

std::shared_ptr<const ProfileFile> RecentParse::of(QByteArray bytes)
{
    // Comparing the bytes takes a small part of the time that parsing them does.
    if (!last || lastBytes != bytes) {
        lastBytes = bytes; // shared with the parse where that keeps them
        last = std::make_shared<const ProfileFile>(std::move(bytes));
    }
    return last;
}
