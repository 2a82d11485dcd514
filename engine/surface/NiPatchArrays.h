// The growable output arrays of a curved-surface patch: an owned block with its
// capacity and count that doubles when full. The blocks are handed to the
// patch's model data without copying, so they are plain new[] blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

// The next capacity for a full array: doubled until it passes the count; an
// empty array starts at 1 (doubling 0 would never make room).
inline uint32_t NiPatchGrownCapacity(uint32_t capacity, uint32_t count)
{
    uint32_t grown = capacity > 0 ? capacity : 1;
    while (grown <= count) {
        grown *= 2;
    }
    return grown;
}

template <class T>
class NiPatchArray {
public:
    explicit NiPatchArray(uint32_t capacity) : m_uiCapacity(capacity), m_pkBlock(capacity > 0 ? new T[capacity] : nullptr) {}
    NiPatchArray(const NiPatchArray&) = delete;
    NiPatchArray& operator=(const NiPatchArray&) = delete;

    T* Block() const { return m_pkBlock.get(); }
    uint32_t Count() const { return m_uiCount; }
    uint32_t Capacity() const { return m_uiCapacity; }
    const T& operator[](uint32_t i) const { return m_pkBlock[i]; }
    void Clear() { m_uiCount = 0; }

    void Append(const T& value)
    {
        if (m_uiCount >= m_uiCapacity) {
            const uint32_t capacity = NiPatchGrownCapacity(m_uiCapacity, m_uiCount);
            std::unique_ptr<T[]> block(new T[capacity]);
            std::copy(m_pkBlock.get(), m_pkBlock.get() + m_uiCount, block.get());
            m_pkBlock = std::move(block);
            m_uiCapacity = capacity;
        }
        m_pkBlock[m_uiCount++] = value;
    }

private:
    uint32_t m_uiCapacity;
    uint32_t m_uiCount = 0;
    std::unique_ptr<T[]> m_pkBlock;
};

// Several texture-coordinate sets in one block: set s starts at s x capacity, the
// layout the model data reads (set s of vertex v at s x vertex count + v, the
// vertex count being the positions' capacity, which grows in step).
template <class T>
class NiPatchSetArray {
public:
    NiPatchSetArray(uint32_t sets, uint32_t capacity)
        : m_uiSets(sets), m_uiCapacity(capacity), m_pkCounts(new uint32_t[sets > 0 ? sets : 1]()),
          m_pkBlock(sets > 0 && capacity > 0 ? new T[size_t(sets) * capacity] : nullptr)
    {
    }
    NiPatchSetArray(const NiPatchSetArray&) = delete;
    NiPatchSetArray& operator=(const NiPatchSetArray&) = delete;

    T* Block() const { return m_pkBlock.get(); }
    uint32_t Sets() const { return m_uiSets; }
    uint32_t Capacity() const { return m_uiCapacity; }
    uint32_t Count(uint32_t set) const { return m_pkCounts[set]; }
    const T& At(uint32_t set, uint32_t i) const { return m_pkBlock[size_t(set) * m_uiCapacity + i]; }

    void Append(uint32_t set, const T& value)
    {
        if (m_pkCounts[set] >= m_uiCapacity) {
            const uint32_t capacity = NiPatchGrownCapacity(m_uiCapacity, m_pkCounts[set]);
            std::unique_ptr<T[]> block(new T[size_t(m_uiSets) * capacity]);
            for (uint32_t s = 0; s < m_uiSets; ++s) {
                const T* from = m_pkBlock.get() + size_t(s) * m_uiCapacity;
                std::copy(from, from + m_pkCounts[s], block.get() + size_t(s) * capacity);
            }
            m_pkBlock = std::move(block);
            m_uiCapacity = capacity;
        }
        m_pkBlock[size_t(set) * m_uiCapacity + m_pkCounts[set]++] = value;
    }

private:
    uint32_t m_uiSets;
    uint32_t m_uiCapacity;
    std::unique_ptr<uint32_t[]> m_pkCounts;
    std::unique_ptr<T[]> m_pkBlock;
};
