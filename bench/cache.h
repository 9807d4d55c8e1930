#pragma once

#include <cstddef>
#include <vector>

// Evicts data from the caches, for a cold-cache figure: streams through a buffer four times the
// size of this core's L2 cache (which evicts L1 and L2 of data and code), then flushes every
// cache line of the given memory ranges (clflush, out of every level) so that the measured code
// reads them from memory. The L3 cache keeps the rest: on this machine it is hundreds of MiB,
// too large to stream through once per iteration.
struct MemoryRange
{
    const void *data;
    std::size_t bytes;
};

void evictCaches(const std::vector<MemoryRange> &ranges);
