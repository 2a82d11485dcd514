// A cluster accumulator that keeps back only alpha-blended objects, so that
// transparent geometry draws after everything opaque, back to front. Objects
// whose alpha property asks not to be sorted (bit 13) draw at once too, while
// honour-no-sort is on (the default).
#pragma once

#include "engine/core/NiClusterAccumulator.h"

class NiAlphaAccumulator : public NiClusterAccumulator {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiAlphaAccumulator() = default;

    bool HonourNoSort() const { return m_bHonourNoSort; }
    void SetHonourNoSort(bool on) { m_bHonourNoSort = on; }

    // Looks at the alpha property of the renderer's current table: the object is
    // kept only when it blends and is not marked unsorted (while that is honoured).
    bool RegisterObject(NiAVObject* geometry) override;

    // A new alpha accumulator with the same honour-no-sort flag.
    NiObject* MakeCopy() override;

private:
    bool m_bHonourNoSort = true;
};
NI_REGISTER_STREAM_CLASS(NiAlphaAccumulator)
