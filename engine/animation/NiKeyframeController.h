// Keyframed transform of a scene object: at each key time the target's local
// rotation, translation and scale become the values its data give for that time
// (a channel without keys leaves its part of the transform alone).
#pragma once

#include "engine/animation/NiControllerSupport.h"
#include "engine/animation/NiKeyframeData.h"

class NiKeyframeController : public NiKeyedController<NiKeyframeData> {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiKeyframeController() = default;

    void Advance(float time) override;
    bool TargetIsAVObject() const override { return NiTargetsAVObject(*this); }
    // A copy shares the data.
    NiObject* MakeCopy() override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

    // The data's transform at a key time, onto the object.
    static void ApplyKeys(const NiKeyframeData& data, float keyTime, NiAVObject& object);
};
NI_REGISTER_STREAM_CLASS(NiKeyframeController)
