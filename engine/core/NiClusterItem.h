// One object a cluster sorter orders: the object and its clip-space box (x and y
// in -1..1, depth in 0..1). Records come from a process-wide pool that allocates
// them in blocks of four and recycles them, so a frame's sort allocates nothing
// once the pool has grown to the largest frame.
#pragma once

#include <cstdint>

#include "engine/core/NiVec3.h"

class NiAVObject;

struct NiClusterItem {
    NiAVObject* m_pkObject = nullptr;
    NiVec3 m_kMin;
    NiVec3 m_kMax;
    uint32_t m_uiReserved = 0;  // set to 0, never read
    uint32_t m_uiOrder = 0;     // the item's position before a sweep: ties keep it
    NiClusterItem* m_pkNextFree = nullptr;

    // A record from the pool (a new block of four when none is free), cleared.
    static NiClusterItem* Take();
    // Back to the pool's free chain.
    static void Give(NiClusterItem* item);
    // Blocks the pool has allocated; they are freed at exit.
    static uint32_t PoolBlockCount();
};
