// A node that chooses the accumulator its subtree is drawn through: the
// renderer's as it stands, none (everything below draws at once), or the node's
// own for the subtree's pass. The renderer's accumulator is back as it was after.
#pragma once

#include <cstdint>

#include "engine/core/NiAccumulator.h"
#include "engine/core/NiNode.h"

class NiSortAdjustNode : public NiNode {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    enum Sorting : uint32_t { SORTING_INHERIT = 0, SORTING_OFF = 1, SORTING_SUBSORT = 2 };

    NiSortAdjustNode() = default;

    uint32_t SortingMode() const { return m_uiSortingMode; }
    void SetSortingMode(uint32_t mode) { m_uiSortingMode = mode; }
    NiAccumulator* Accumulator() const { return m_spAccumulator.Get(); }
    void SetAccumulator(NiAccumulator* accumulator) { m_spAccumulator = accumulator; }

    void Display(NiCamera* camera) override;

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    // A link that names no accumulator gives none.
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    uint32_t m_uiSortingMode = SORTING_INHERIT;
    NiRefPtr<NiAccumulator> m_spAccumulator;
};
NI_REGISTER_STREAM_CLASS(NiSortAdjustNode)
