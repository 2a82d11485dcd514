// Visibility of a scene object: the target is culled by the application while
// its data's key at the key time says hidden.
#pragma once

#include "engine/animation/NiControllerSupport.h"
#include "engine/animation/NiVisData.h"

class NiVisController : public NiKeyedController<NiVisData> {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    NiVisController() = default;

    void Advance(float time) override;
    bool TargetIsAVObject() const override { return NiTargetsAVObject(*this); }
    // A copy shares the data.
    NiObject* MakeCopy() override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;
};
NI_REGISTER_STREAM_CLASS(NiVisController)
