#include "platform/MemoryReuse.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void MemoryReuse::apply()
{
#if defined(__GLIBC__)
    // Blocks up to 32 MiB (the largest threshold the library accepts) come
    // from the heap rather than from mappings of their own, and up to 64 MiB
    // of free heap stays with the process.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}
