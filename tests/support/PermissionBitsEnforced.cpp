// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "PermissionBitsEnforced.h"

#ifdef __linux__
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};

    bool get() { return ::syscall(SYS_capget, &header, data) == 0; }
    bool set() { return ::syscall(SYS_capset, &header, data) == 0; }
};

constexpr unsigned int kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

} // namespace

PermissionBitsEnforced::PermissionBitsEnforced()
{
    Capabilities caps;
    if (!caps.get() || (caps.data[0].effective & kOverrides) == 0)
        return;
    savedEffective[0] = caps.data[0].effective;
    savedEffective[1] = caps.data[1].effective;
    caps.data[0].effective &= ~kOverrides;
    lowered = caps.set();
}

PermissionBitsEnforced::~PermissionBitsEnforced()
{
    Capabilities caps;
    if (!lowered || !caps.get())
        return;
    caps.data[0].effective = savedEffective[0];
    caps.data[1].effective = savedEffective[1];
    caps.set();
}

#else

PermissionBitsEnforced::PermissionBitsEnforced() = default;
PermissionBitsEnforced::~PermissionBitsEnforced() = default;

#endif
