/*
 * Blends morph targets into the subclass's vertex array in two steps. Advance stores the time and
 * sets m_bBlendPending; BlendPendingTargets later clears the flag, maps the stored time to key
 * time and calls BlendTargets. SetData takes the key range and readies the weights for new data,
 * and construction, link resolving and copying go through it.
 */
#include "engine/animation/NiMorpherController.h"

#include "engine/animation/NiControllerSupport.h"
#include "engine/core/NiStream.h"

NI_IMPLEMENT_TYPE_RECORD(NiMorpherController, NiTimeController)

namespace {

constexpr uint32_t kFlagsVersion = NiMakeVersion(4, 0, 0, 2);

}  // namespace

NiMorpherController::NiMorpherController(NiMorphData* data)
{
    // During construction the virtual PrepareTargets call runs this class's version, so a subclass
    // with its own must prepare its state itself.
    SetData(data);
}

void NiMorpherController::SetData(NiMorphData* data)
{
    m_spData = data;
    NiTakeKeyRange(*this, data);
    if (data != nullptr) {
        PrepareTargets();
    }
}

void NiMorpherController::PrepareTargets()
{
    m_kWeights.assign(m_spData ? m_spData->TargetCount() : 0, 0.0f);
}

void NiMorpherController::Advance(float time)
{
    if (!NiAdvanceGateOpen(*this, time)) {
        return;
    }
    m_fRecordedTime = time;
    m_bBlendPending = true;
}

bool NiMorpherController::BlendTargets(float keyTime)
{
    uint32_t count = 0;
    NiVec3* out = OutputVertices(count);
    // Blend writes VertexCount() vectors without a bound of its own, so the output must have
    // exactly that count.
    if (!m_spData || out == nullptr || count != m_spData->VertexCount()) {
        return false;
    }
    // The weights land in the prepared state only when it was prepared for these
    // targets (a subclass may prepare none).
    float* weights = m_kWeights.size() == m_spData->TargetCount() ? m_kWeights.data() : nullptr;
    m_spData->Blend(keyTime, out, weights);
    return true;
}

bool NiMorpherController::BlendPendingTargets()
{
    if (!m_bBlendPending) {
        return false;
    }
    // Cleared before the blend, so a blend that returns false is not tried again until another
    // Advance passes the gate.
    ClearBlendPending();
    return BlendTargets(MapToKeyTime(m_fRecordedTime));
}

bool NiMorpherController::ReadFromStream(NiStream& stream)
{
    if (!NiTimeController::ReadFromStream(stream) || !stream.ReadLinkId()) {
        return false;
    }
    // Files before kFlagsVersion hold no flags word and keep this 0.
    m_usMorphFlags = 0;
    return stream.FileVersion() < kFlagsVersion || stream.ReadU16(m_usMorphFlags);
}

void NiMorpherController::ResolveLinks(NiStream& stream)
{
    NiTimeController::ResolveLinks(stream);
    SetData(stream.ResolveNextLink<NiMorphData>());
}

bool NiMorpherController::RegisterForSave(NiStream& stream)
{
    if (!NiTimeController::RegisterForSave(stream)) {
        return false;
    }
    if (m_spData) {
        m_spData->RegisterForSave(stream);
    }
    return true;
}

void NiMorpherController::WriteToStream(NiStream& stream)
{
    NiTimeController::WriteToStream(stream);
    stream.WriteLinkId(m_spData.Get());
    stream.WriteU16(m_usMorphFlags);
}

bool NiMorpherController::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other)) {
        return false;
    }
    const auto* o = static_cast<const NiMorpherController*>(other);
    if (o->m_usMorphFlags != m_usMorphFlags) {
        return false;
    }
    // Contents are compared, not pointers; two null data links are equal too.
    return m_spData ? m_spData->IsSameAs(o->m_spData.Get()) : !o->m_spData;
}

void NiMorpherController::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiTimeController::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiMorpherController"));
    lines.Append(MakeDebugPointer("m_spData", m_spData.Get()));
    lines.Append(MakeDebugUShort("m_usFlags", m_usMorphFlags));
}

void NiMorpherController::CopyInto(NiMorpherController* copy)
{
    NiTimeController::CopyInto(copy);
    copy->m_usMorphFlags = m_usMorphFlags;
    // Shares the data while PrepareTargets readies the copy's own per-target state.
    copy->SetData(m_spData.Get());
    copy->m_fRecordedTime = m_fRecordedTime;
}
