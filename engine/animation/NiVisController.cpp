/*
 * Turns keyed visibility into the culling mark of a scene object: Advance gets a key time from the
 * gate, samples the data there and culls the target when the sample is 0.
 */
#include "engine/animation/NiVisController.h"

NI_IMPLEMENT_TYPE_RECORD(NiVisController, NiTimeController)
NI_IMPLEMENT_STREAM_FACTORY(NiVisController)

void NiVisController::Advance(float time)
{
    float keyTime = 0.0f;
    if (!NiPassAdvanceGate(*this, time, keyTime)) {
        return;
    }
    NiAVObject* object = NiKindCast<NiAVObject>(m_pTarget);
    // Without an object, data or keys the mark stays as it was.
    if (object != nullptr && m_spData && !m_spData->Keys().Empty()) {
        object->MarkCulledByApp(m_spData->Keys().Sample(keyTime) == 0);
    }
}

NiObject* NiVisController::MakeCopy()
{
    auto* copy = new NiVisController;
    CopyInto(copy);
    return copy;
}

void NiVisController::CollectDebugStrings(NiDebugStrings& lines) const
{
    CollectKeyedDebugStrings(lines, "NiVisController");
}
