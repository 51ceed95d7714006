#pragma once

// Keeps large blocks of memory in the process once they are freed, for the
// next allocation to reuse. Every store operation reads its file afresh, and a
// unit file can run to megabytes; by default the C library hands such blocks
// back to the system at once, and every reading then pays a page fault for each
// page again, which on a virtual machine costs more than the reading itself.
// The program applies it first thing in main().
class MemoryReuse {
public:
    static void apply();
};
