#pragma once

#include "cache.h"

#include "engine/cellstore.h"

#include <cstddef>
#include <span>
#include <vector>

// What the board routines read and write in a store: the codes and the record of changes.
inline std::vector<MemoryRange> storeMemory(const CellStore &store)
{
    const std::span<const std::byte> codes = store.codeMemory();
    return {{codes.data(), codes.size()}, {&store.changes(), sizeof(CellChanges)}};
}
