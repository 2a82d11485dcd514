/*
 * Poses an object from keyframe data. Advance gets the key time from the gate and passes it to
 * ApplyKeys, which is static and so can also pose an object without a controller.
 */
#include "engine/animation/NiKeyframeController.h"

NI_IMPLEMENT_TYPE_RECORD(NiKeyframeController, NiTimeController)
NI_IMPLEMENT_STREAM_FACTORY(NiKeyframeController)

void NiKeyframeController::ApplyKeys(const NiKeyframeData& data, float keyTime, NiAVObject& object)
{
    // An empty channel is skipped rather than sampled, so data with rotation keys only turn the
    // object and leave its place and size alone.
    if (!data.RotationKeys().Empty()) {
        NiMat33 rotate;
        data.RotationKeys().Sample(keyTime).ToMat33(rotate);
        object.SetLocalRotate(rotate);
    }
    if (!data.TranslationKeys().Empty()) {
        object.SetLocalTranslate(data.TranslationKeys().Sample(keyTime));
    }
    if (!data.ScaleKeys().Empty()) {
        object.SetLocalScale(data.ScaleKeys().Sample(keyTime));
    }
}

void NiKeyframeController::Advance(float time)
{
    float keyTime = 0.0f;
    // When the gate refuses, the object keeps the transform it last had.
    if (!NiPassAdvanceGate(*this, time, keyTime)) {
        return;
    }
    NiAVObject* object = NiKindCast<NiAVObject>(m_pTarget);
    if (object != nullptr && m_spData) {
        ApplyKeys(*m_spData, keyTime, *object);
    }
}

NiObject* NiKeyframeController::MakeCopy()
{
    auto* copy = new NiKeyframeController;
    CopyInto(copy);
    return copy;
}

void NiKeyframeController::CollectDebugStrings(NiDebugStrings& lines) const
{
    CollectKeyedDebugStrings(lines, "NiKeyframeController");
}
