// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

#include <windows.h>

// Accounts as Windows names them, for the store's rules (LinkOwnerRule) and
// its refusals (Windows only): a security identifier as its text
// ("S-1-5-21-...-1001"), which LinkOwnerRule compares.
class AccountNames {
public:
    // BUILTIN\Administrators, which owns what an administrator makes, and
    // SYSTEM: the counterparts of root.
    static constexpr const char *kAdministrators = "S-1-5-32-544";
    static constexpr const char *kSystem = "S-1-5-18";

    // The user the process runs as, from its token.
    static QString currentUser();
    // The owner of an open file or folder (opened with READ_CONTROL);
    // empty where it has none that can be read.
    static QString ownerOf(HANDLE object);
    static QString textOf(PSID sid);
    // DOMAIN\name, or the identifier itself where no account has it.
    static QString nameOf(const QString &sid);
    static QString nameOf(PSID sid);
};
