// An accumulator that takes every object offered and, when the camera finishes,
// draws them all in visibility order, farthest first, each under the camera port
// that was in force when it was offered.
#pragma once

#include <cstdint>

#include "engine/core/NiAccumulator.h"
#include "engine/core/NiClusterSorter.h"
#include "engine/core/NiStream.h"
#include "engine/core/PooledList.h"

class NiClusterAccumulator : public NiAccumulator {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // With pointBounds every object is sorted by its bound's centre alone.
    explicit NiClusterAccumulator(bool pointBounds = false);
    ~NiClusterAccumulator() override;

    bool PointBounds() const { return m_kSorter.PointBounds(); }
    const NiClusterSorter& Sorter() const { return m_kSorter; }
    // Objects collected in the pass in progress.
    uint32_t ItemCount() const { return m_kItems.Count(); }

    // The base's start; the sorter then works for the camera.
    bool StartAccumulating(NiCamera* camera) override;
    // Sorts, draws and forgets what was collected; nothing without a camera.
    void FinishAccumulating() override;
    // Keeps the object with the camera's port; false (draw at once) outside a pass.
    bool RegisterObject(NiAVObject* geometry) override;

    // A new accumulator of the class without point bounds.
    NiObject* MakeCopy() override;

protected:
    // The registration shared by subclasses once they accept an object.
    bool Collect(NiAVObject* geometry);

private:
    PooledList<NiAVObject> m_kItems{2};
    NiClusterSorter m_kSorter;
};
NI_REGISTER_STREAM_CLASS(NiClusterAccumulator)
