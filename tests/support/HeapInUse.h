// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KELVORA_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVORA_HEAP_FROM_SANITIZER 1
#endif
#endif

#ifdef KELVORA_HEAP_FROM_SANITIZER
// Part of the sanitizer runtime's allocator interface; GCC ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

// The bytes the process holds allocated on the heap right now. Unlike the
// resident set it neither counts freed memory the allocator keeps nor, under
// AddressSanitizer, the quarantine of freed blocks, so it grows only when
// the program keeps more.
inline std::size_t heapInUse()
{
#ifdef KELVORA_HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
