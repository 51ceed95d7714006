// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

// How the program's heap behaves, set first thing in main(). A page of memory
// touched for the first time costs a page fault, and on a virtual machine a
// fault can cost more than reading several kilobytes of a file. Two habits of
// the C library make the console pay that often: it hands large freed blocks
// back to the system at once (and every store operation reads its file
// afresh, a unit file can run to megabytes), and it grows the heap in small
// pages while the unit tree of a large installation takes tens of megabytes.
// So large blocks stay with the process for reuse, and the heap's first
// stretch is asked for in huge pages where the system offers them.
class MemoryReuse {
public:
    static void apply();
    // Faults in that first stretch on a thread of its own, beside the window's
    // start-up: a huge page that the system must first compact memory for can
    // take several milliseconds to come, and it would come in the middle of
    // the operator's first click or save. For the window alone: the command
    // line's memory stays what it uses.
    static void faultInOnThread();
};
