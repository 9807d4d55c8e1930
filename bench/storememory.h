#pragma once

#include "cache.h"

#include "engine/cellstore.h"

#include <vector>

// What the board routines read and write in a store: the code words and the record of changes.
inline std::vector<MemoryRange> storeMemory(const CellStore &store)
{
    return {{&store.column(0), sizeof(CellStore::Column) * DenseSize},
            {&store.changes(), sizeof(CellChanges)}};
}
