// Orders a group of objects that overlap on screen and in depth by their pairwise
// answers: an edge from each farther object to each nearer one it was compared
// with, then objects taken farthest first by having no farther object left. A
// cycle of answers is broken at the object with the fewest farther objects. The
// matrix and counts persist between calls and only grow.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiVec3.h"

struct NiClusterItem;

class NiPrecedenceSorter {
public:
    // -1 when a is nearer, 1 when b is nearer, 0 for no order.
    using Compare = int32_t (*)(void* context, const NiClusterItem& a, const NiClusterItem& b, const NiVec3& eye);

    explicit NiPrecedenceSorter(uint32_t capacity = 16);
    NiPrecedenceSorter(const NiPrecedenceSorter&) = delete;
    NiPrecedenceSorter& operator=(const NiPrecedenceSorter&) = delete;

    uint32_t Capacity() const { return m_uiCapacity; }

    // Reorders items[0..count) nearest first; true when a cycle had to be broken.
    bool Order(NiClusterItem** items, uint32_t count, Compare compare, void* context, const NiVec3& eye);

private:
    void Reserve(uint32_t count);

    uint32_t m_uiCapacity = 0;
    std::unique_ptr<uint8_t[]> m_pucEdges;  // [from * capacity + to]
    std::unique_ptr<int32_t[]> m_piInCount;
    std::unique_ptr<int32_t[]> m_piOutCount;
    std::unique_ptr<NiClusterItem*[]> m_ppkItems;
};
