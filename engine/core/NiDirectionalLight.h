// Parallel light along the first column of its world rotate.
#pragma once

#include "engine/core/NiLight.h"
#include "engine/core/NiStream.h"

class NiDirectionalLight : public NiLight {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    int32_t EffectType() const override { return DIRECTIONAL; }
    const NiVec3& WorldDirection() const { return m_kWorldDir; }

    // The world transform, then the direction; the revision rises by one.
    void ComputeWorldXform() override;
    NiObject* MakeCopy() override;

private:
    NiVec3 m_kWorldDir{1.0f, 0.0f, 0.0f};
};
NI_REGISTER_STREAM_CLASS(NiDirectionalLight)
