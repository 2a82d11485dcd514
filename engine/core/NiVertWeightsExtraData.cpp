/*
 * Keeps a per-vertex weight array together with its count and carries both through copying,
 * streaming and comparison. Copies are deep, so no two objects share an array. The stream holds
 * the base data, then the count, then the weights; reading needs that order because the count
 * sizes the array.
 */
#include "engine/core/NiVertWeightsExtraData.h"

#include <cstring>

NI_IMPLEMENT_TYPE_RECORD(NiVertWeightsExtraData, NiExtraData)
NI_IMPLEMENT_STREAM_FACTORY(NiVertWeightsExtraData)

void NiVertWeightsExtraData::SetWeights(uint16_t count, const float* weights)
{
    m_usVertices = count;
    // The old array goes before the copy is made, so weights must not point into it.
    m_pfWeights.reset();
    if (count > 0) {
        // make_unique zeroes the array, so a null weights pointer gives count zero weights.
        m_pfWeights = std::make_unique<float[]>(count);
        if (weights != nullptr) {
            std::memcpy(m_pfWeights.get(), weights, sizeof(float) * count);
        }
    }
}

NiObject* NiVertWeightsExtraData::MakeCopy()
{
    auto* copy = new NiVertWeightsExtraData;
    CopyMembers(copy);
    copy->SetWeights(m_usVertices, m_pfWeights.get());
    return copy;
}

bool NiVertWeightsExtraData::ReadFromStream(NiStream& stream)
{
    if (!NiExtraData::ReadFromStream(stream) || !stream.ReadU16(m_usVertices)) {
        return false;
    }
    return stream.ReadArray(m_usVertices, m_pfWeights, "weights");
}

void NiVertWeightsExtraData::WriteToStream(NiStream& stream)
{
    NiExtraData::WriteToStream(stream);
    stream.WriteU16(m_usVertices);
    stream.WriteArray(m_pfWeights.get(), m_pfWeights ? m_usVertices : 0);
}

bool NiVertWeightsExtraData::IsSameLink(const NiExtraData* other) const
{
    if (!NiExtraData::IsSameLink(other)) {
        return false;
    }
    // The cast is unchecked and relies on the base comparison having rejected other types.
    const auto* o = static_cast<const NiVertWeightsExtraData*>(other);
    // Equal counts keep the index below within both arrays.
    if (o->m_usVertices != m_usVertices) {
        return false;
    }
    for (uint16_t i = 0; i < m_usVertices; ++i) {
        if (m_pfWeights[i] != o->m_pfWeights[i]) {
            return false;
        }
    }
    return true;
}

void NiVertWeightsExtraData::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiExtraData::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiVertWeightsExtraData"));
}
