// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// MinGW-w64's runtime keeps thread_local variables in storage of its own
// (emutls) and runs their destructors from a second per-thread key; the keys
// run in the order they were made, and emutls makes its key at the first use
// of any such variable. A thread's storage was then freed before the
// destructors of its variables ran (the history's parsers, at the end of a
// worker thread). Registering a destructor first, before main, makes the
// destructors' key the older one, so that they run while the storage is there.

extern "C" int __cxa_thread_atexit(void (*destructor)(void *), void *object, void *dso);
extern "C" void *__dso_handle;

namespace {

struct ThreadExitOrder {
    ThreadExitOrder()
    {
        __cxa_thread_atexit([](void *) {}, nullptr, &__dso_handle);
    }
};

__attribute__((init_priority(101))) const ThreadExitOrder order;

} // namespace

// Named by the linker (src/CMakeLists.txt), so that every program that links
// the history carries this file.
extern "C" const int kelvora_thread_exit_order = 0;
