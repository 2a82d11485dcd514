/*
 * Sorts a group by pairwise answers that may contradict one another, which an ordinary comparison
 * sort could not handle. Order first asks about every pair and stores the answers as a matrix and
 * two counts per item, then fills the result from the back, farthest item first.
 */
#include "engine/core/NiPrecedenceSorter.h"

#include "engine/core/NiClusterItem.h"

NiPrecedenceSorter::NiPrecedenceSorter(uint32_t capacity)
{
    Reserve(capacity == 0 ? 1 : capacity);
}

void NiPrecedenceSorter::Reserve(uint32_t count)
{
    m_uiCapacity = count;
    m_pucEdges = std::make_unique<uint8_t[]>(size_t(count) * count);
    m_piInCount = std::make_unique<int32_t[]>(count);
    m_piOutCount = std::make_unique<int32_t[]>(count);
    m_ppkItems = std::make_unique<NiClusterItem*[]>(count);
}

bool NiPrecedenceSorter::Order(NiClusterItem** items, uint32_t count, Compare compare, void* context,
                               const NiVec3& eye)
{
    if (count > m_uiCapacity) {
        Reserve(count);
    }
    // Rows are spaced by the capacity, not by count.
    const uint32_t n = m_uiCapacity;
    uint8_t* edges = m_pucEdges.get();
    int32_t* in = m_piInCount.get();
    int32_t* out = m_piOutCount.get();
    for (uint32_t i = 0; i < count; ++i) {
        // The result overwrites items in place, so the picks are made from this copy.
        m_ppkItems[i] = items[i];
        in[i] = 0;
        out[i] = 0;
        edges[size_t(i) * n + i] = 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t j = i + 1; j < count; ++j) {
            const int32_t r = compare(context, *items[i], *items[j], eye);
            const uint32_t from = r < 0 ? j : i;  // the farther one
            const uint32_t to = r < 0 ? i : j;
            // Both cells are cleared because the matrix may still hold an earlier call's answers.
            edges[size_t(i) * n + j] = 0;
            edges[size_t(j) * n + i] = 0;
            if (r != 0) {
                edges[size_t(from) * n + to] = 1;
                ++in[to];
                ++out[from];
            }
        }
    }

    bool cycle = false;
    for (uint32_t position = count; position-- > 0;) {
        uint32_t chosen = count;
        for (uint32_t i = 0; i < count; ++i) {
            if (in[i] == 0) {
                chosen = i;
                break;
            }
        }
        if (chosen == count) {
            cycle = true;
            // The item with the fewest farther ones is taken, and among equals the one farther
            // than the most others. With A nearer than B, B nearer than C and C nearer than A, all
            // counts are 1: A is taken first, and the result is B, C, A.
            for (uint32_t i = 0; i < count; ++i) {
                if (in[i] > 0 && (chosen == count || in[i] < in[chosen] ||
                                  (in[i] == in[chosen] && out[i] > out[chosen]))) {
                    chosen = i;
                }
            }
        }
        items[position] = m_ppkItems[chosen];
        for (uint32_t j = 0; j < count; ++j) {
            if (edges[size_t(chosen) * n + j] != 0 && in[j] > 0) {
                --in[j];
            }
        }
        out[chosen] = 0;
        // The -1 takes the item out of both searches and out of later count-downs.
        in[chosen] = -1;
    }
    return cycle;
}
