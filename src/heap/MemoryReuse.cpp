// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "heap/MemoryReuse.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <algorithm>
#include <cstdint>
#include <malloc.h>
#include <system_error>
#include <thread>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr size_t kMebibyte = 1024 * 1024;

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
// The heap's stretch asked for in huge pages, from its start to its end.
struct Stretch {
    uintptr_t begin = 0;
    uintptr_t end = 0;
};
Stretch hugeStretch;
#endif

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
// Grows the heap by a stretch that allocations then fill, and asks for it to be
// backed by huge pages: the unit tree of a large installation takes tens of
// megabytes, and every small page touched for the first time costs a fault.
void growHeapInHugePages(size_t stretch)
{
    constexpr uintptr_t hugePage = 2 * kMebibyte;
    // The heap grows by the stretch beyond each request, and keeps as much
    // when it shrinks, so the stretch stays once it is there.
    mallopt(M_TOP_PAD, int(stretch));
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    // More than the heap's free top holds, so that the heap grows now;
    // volatile, or the compiler drops the pair.
    void *volatile block = malloc(mallinfo2().keepcost + kMebibyte);
    free(block);
    const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t begin = (before + hugePage - 1) & ~(hugePage - 1);
    if (after <= begin)
        return;
    madvise(reinterpret_cast<void *>(begin), after - begin, MADV_HUGEPAGE);
    hugeStretch = {begin, after};
}
#endif

} // namespace

void MemoryReuse::apply()
{
#if defined(__GLIBC__)
    // Blocks up to 32 MiB (the largest threshold the library accepts) come
    // from the heap rather than from mappings of their own, and up to 64 MiB
    // of free heap stays with the process.
    mallopt(M_MMAP_THRESHOLD, int(32 * kMebibyte));
    mallopt(M_TRIM_THRESHOLD, int(64 * kMebibyte));
#if defined(MADV_HUGEPAGE)
    growHeapInHugePages(64 * kMebibyte);
#endif
#endif
}

void MemoryReuse::faultInOnThread()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
    // Faulting in leaves the bytes as they are, so the heap may be in use
    // meanwhile; a system that lacks it refuses, and the pages come on first
    // use as before.
    const Stretch stretch = hugeStretch;
    if (stretch.end <= stretch.begin)
        return;
    try {
        std::thread([stretch] {
            // A huge page at a time: while it faults pages in, the thread holds
            // the process's map of its memory, which the start-up's loading of
            // libraries waits for.
            constexpr uintptr_t step = 2 * kMebibyte;
            for (uintptr_t at = stretch.begin; at < stretch.end; at += step)
                if (madvise(reinterpret_cast<void *>(at), std::min(step, stretch.end - at), MADV_POPULATE_WRITE) != 0)
                    break;
        }).detach();
    } catch (const std::system_error &) {
        // no thread to be had: the pages come on first use
    }
#endif
}
