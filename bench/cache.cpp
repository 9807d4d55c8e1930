/*
 * Pushes data out of the caches by writing through a large buffer, then flushing the given ranges
 * where clflush exists.
 */
#include "cache.h"

#include <unistd.h>

#include <cstdint>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LIFE_HAVE_CLFLUSH 1
#endif

namespace {
std::size_t streamBytes()
{
    long l2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
    // An unknown size comes back as 0 or -1; 2 MiB is assumed then, giving an 8 MiB buffer.
    if (l2 <= 0)
        l2 = 2 << 20;
    return 4 * static_cast<std::size_t>(l2);
}
} // namespace

void evictCaches(const std::vector<MemoryRange> &ranges)
{
    static std::vector<std::uint8_t> buffer(streamBytes());
    for (std::size_t i = 0; i < buffer.size(); i += 64)
        buffer[i] = static_cast<std::uint8_t>(buffer[i] + 1);
#ifdef LIFE_HAVE_CLFLUSH
    for (const MemoryRange &r : ranges) {
        const auto *p = static_cast<const char *>(r.data);
        for (std::size_t i = 0; i < r.bytes; i += 64)
            _mm_clflush(p + i);
        // An unaligned range can reach one more line: 8 bytes starting at offset 60 of a line end
        // in the next, which the loop's single flush misses.
        if (r.bytes)
            _mm_clflush(p + r.bytes - 1);
    }
    _mm_mfence();
#else
    (void)ranges;
#endif
}
