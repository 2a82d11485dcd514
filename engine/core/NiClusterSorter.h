// Puts a frame's collected objects into visibility order for a camera. Each
// object's bounding sphere becomes a clip-space box; sweeps in depth, then
// height, then width split the objects into clusters whose boxes overlap, and
// only inside a cluster are objects compared pairwise (a precedence sort for
// three or more). The result runs nearest first; the iteration hands the objects
// out from the last to the first, so they draw farthest first.
//
// The item and group arrays, the sweep's scratch and the precedence matrix
// persist between frames and only grow; the items come from their pool.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiCamera.h"
#include "engine/core/NiClusterItem.h"
#include "engine/core/NiPrecedenceSorter.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/PooledList.h"

class NiAVObject;

class NiClusterSorter {
public:
    // With pointBounds every object counts as its bound's centre.
    explicit NiClusterSorter(bool pointBounds = false);
    // Returns the items to the pool.
    virtual ~NiClusterSorter();
    NiClusterSorter(const NiClusterSorter&) = delete;
    NiClusterSorter& operator=(const NiClusterSorter&) = delete;

    NiCamera* Camera() const { return m_spCamera.Get(); }
    void SetCamera(NiCamera* camera) { m_spCamera = camera; }
    bool PointBounds() const { return m_bPointBounds; }

    // Takes an item for each object in list order and sorts them.
    virtual void Sort(const PooledList<NiAVObject>& objects);
    virtual void StartIteration();
    // The object before the iteration position, moving back by one; null at the start.
    virtual NiAVObject* Next();
    // Every item back to the pool.
    virtual void ReleaseItems();

    // The order of two items for an eye at P: -1 when a is nearer, 1 when b is,
    // 0 when their boxes are apart on screen.
    static int32_t Compare(const NiClusterItem& a, const NiClusterItem& b, const NiVec3& eye);

    uint32_t ItemCount() const { return m_uiItemCount; }
    const NiClusterItem* ItemAt(uint32_t index) const { return index < m_uiItemCount ? m_ppkItems[index] : nullptr; }
    // Pairwise comparisons made since construction (the cost the clusters save).
    uint64_t CompareCount() const { return m_uiCompares; }
    // Whether the last sort had to break a cycle of pairwise answers.
    bool BrokeCycle() const { return m_bBrokeCycle; }

private:
    // Sorts every group by the box minimum on the axis (ties keep their order)
    // and splits it where the boxes stop overlapping on that axis.
    void Sweep(uint32_t axis);
    void OrderClusters(const NiVec3& eye);
    static int32_t CountedCompare(void* context, const NiClusterItem& a, const NiClusterItem& b, const NiVec3& eye);

    NiRefPtr<NiCamera> m_spCamera;
    uint32_t m_uiItemCount = 0;
    uint32_t m_uiCapacity = 0;
    std::unique_ptr<NiClusterItem*[]> m_ppkItems;
    std::unique_ptr<uint32_t[]> m_puiGroupSizes;  // at the first position of each group
    uint32_t m_uiPosition = 0;
    NiPrecedenceSorter m_kPrecedence;
    bool m_bPointBounds;
    bool m_bBrokeCycle = false;
    uint64_t m_uiCompares = 0;
};
