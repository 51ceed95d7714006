// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

// While it lives, the calling thread is held to the permission bits of files
// even when it runs as root, as an ordinary user is: the capabilities that
// override them leave its effective set. They stay permitted and come back when
// it goes. Elsewhere than on Linux, and where the system refuses, it does
// nothing: a test that needs it checks that a file of mode 0000 stays closed.
class PermissionBitsEnforced {
public:
    PermissionBitsEnforced();
    ~PermissionBitsEnforced();
    PermissionBitsEnforced(const PermissionBitsEnforced &) = delete;
    PermissionBitsEnforced &operator=(const PermissionBitsEnforced &) = delete;

private:
    unsigned int savedEffective[2] = {0, 0};
    bool lowered = false;
};
