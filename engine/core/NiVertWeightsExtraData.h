// Extra data that holds one float weight per vertex.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiExtraData.h"

class NiVertWeightsExtraData : public NiExtraData {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiVertWeightsExtraData() = default;

    uint16_t VertexCount() const { return m_usVertices; }
    // Null when the count is 0.
    const float* Weights() const { return m_pfWeights.get(); }
    // A copy of count weights.
    void SetWeights(uint16_t count, const float* weights);

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    bool IsSameLink(const NiExtraData* other) const override;

private:
    uint16_t m_usVertices = 0;
    std::unique_ptr<float[]> m_pfWeights;
};

NI_REGISTER_STREAM_CLASS(NiVertWeightsExtraData)
