// The engine's growable pointer arrays: NiRefPtrArray holds a reference on each
// element, NiPlainPtrArray holds plain pointers (link-id lists, viewer strings and
// other arrays that own nothing). Slots may be null and never move: an element's
// index stays valid until it is taken or replaced. The end index is one past the
// highest slot stored and not since cut back; the count is of non-null slots.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/NiRefPtr.h"

namespace NiPtrArrayDetail {
template <class T>
T* Raw(T* slot)
{
    return slot;
}
template <class T>
T* Raw(const NiRefPtr<T>& slot)
{
    return slot.Get();
}
}  // namespace NiPtrArrayDetail

template <class T, class Slot>
class NiTPtrArray {
public:
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    // A grow step of 0 would let a full array refuse every store; it is taken as 1.
    explicit NiTPtrArray(uint32_t capacity = 0, uint32_t growStep = 1)
        : m_akSlots(capacity), m_uiGrowStep(growStep == 0 ? 1 : growStep)
    {
    }
    NiTPtrArray(const NiTPtrArray&) = delete;
    NiTPtrArray& operator=(const NiTPtrArray&) = delete;
    NiTPtrArray(NiTPtrArray&&) noexcept = default;
    NiTPtrArray& operator=(NiTPtrArray&&) noexcept = default;

    uint32_t Capacity() const { return static_cast<uint32_t>(m_akSlots.size()); }
    uint32_t EndIndex() const { return m_uiEndIndex; }
    uint32_t Count() const { return m_uiCount; }
    uint32_t GrowStep() const { return m_uiGrowStep; }
    void SetGrowStep(uint32_t step) { m_uiGrowStep = step == 0 ? 1 : step; }

    // The element in a slot; null for an empty slot or an index at or past the end index.
    T* At(uint32_t index) const
    {
        return index < m_uiEndIndex ? NiPtrArrayDetail::Raw(m_akSlots[index]) : nullptr;
    }

    // Below the capacity: replaces the slot's element (dropping the old one's
    // reference, taking one on the new) and raises the end index to cover the slot,
    // even when the item is null. At or past the capacity: ignored.
    void StoreAt(uint32_t index, T* item)
    {
        if (index >= Capacity()) {
            return;
        }
        if (index >= m_uiEndIndex) {
            m_uiEndIndex = index + 1;
        }
        T* old = NiPtrArrayDetail::Raw(m_akSlots[index]);
        if (old == item) {
            return;
        }
        if (old == nullptr) {
            ++m_uiCount;
        } else if (item == nullptr) {
            --m_uiCount;
        }
        m_akSlots[index] = item;
    }

    // As StoreAt, first growing the capacity to index + grow step when the index
    // does not fit.
    void StoreAtGrowing(uint32_t index, T* item)
    {
        if (index >= Capacity()) {
            if (index > kNoIndex - m_uiGrowStep) {
                return;
            }
            ChangeCapacity(index + m_uiGrowStep);
        }
        StoreAt(index, item);
    }

    // Stores at the end index, growing by the grow step when full; the new index.
    uint32_t Append(T* item)
    {
        const uint32_t index = m_uiEndIndex;
        StoreAtGrowing(index, item);
        return index < m_uiEndIndex ? index : kNoIndex;
    }

    // A non-null item goes into the first empty slot below the end index, or else
    // at the end index (growing by the grow step when full). Returns its index;
    // kNoIndex for a null item.
    uint32_t PutInFirstGap(T* item)
    {
        if (item == nullptr) {
            return kNoIndex;
        }
        for (uint32_t i = 0; i < m_uiEndIndex; ++i) {
            if (NiPtrArrayDetail::Raw(m_akSlots[i]) == nullptr) {
                StoreAt(i, item);
                return i;
            }
        }
        return Append(item);
    }

    // Empties a slot below the end index and hands its element to the caller (null
    // otherwise). Taking the last slot lowers the end index by one only: empty slots
    // before it stay inside.
    Slot TakeAt(uint32_t index)
    {
        if (index >= m_uiEndIndex) {
            return Slot{};
        }
        Slot taken = std::exchange(m_akSlots[index], Slot{});
        if (NiPtrArrayDetail::Raw(taken) != nullptr) {
            --m_uiCount;
        }
        if (index + 1 == m_uiEndIndex) {
            --m_uiEndIndex;
        }
        return taken;
    }

    // The first slot below the end index that holds the item; kNoIndex when none.
    uint32_t Find(const T* item) const
    {
        for (uint32_t i = 0; i < m_uiEndIndex; ++i) {
            if (NiPtrArrayDetail::Raw(m_akSlots[i]) == item) {
                return i;
            }
        }
        return kNoIndex;
    }

    // Elements at and past a smaller capacity are released and the end index is cut
    // to it; the others keep their slots.
    void ChangeCapacity(uint32_t capacity)
    {
        for (uint32_t i = capacity; i < m_uiEndIndex; ++i) {
            if (NiPtrArrayDetail::Raw(m_akSlots[i]) != nullptr) {
                --m_uiCount;
            }
        }
        if (m_uiEndIndex > capacity) {
            m_uiEndIndex = capacity;
        }
        m_akSlots.resize(capacity);
    }

    // Releases every element; the capacity stays.
    void RemoveAll()
    {
        for (uint32_t i = 0; i < m_uiEndIndex; ++i) {
            m_akSlots[i] = Slot{};
        }
        m_uiEndIndex = 0;
        m_uiCount = 0;
    }

private:
    std::vector<Slot> m_akSlots;  // one per slot of the capacity
    uint32_t m_uiEndIndex = 0;
    uint32_t m_uiCount = 0;
    uint32_t m_uiGrowStep;
};

template <class T>
using NiRefPtrArray = NiTPtrArray<T, NiRefPtr<T>>;
template <class T>
using NiPlainPtrArray = NiTPtrArray<T, T*>;
