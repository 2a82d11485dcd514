// Light from everywhere: the NiLight members only.
#pragma once

#include "engine/core/NiLight.h"
#include "engine/core/NiStream.h"

class NiAmbientLight : public NiLight {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    int32_t EffectType() const override { return AMBIENT; }
    NiObject* MakeCopy() override;
};
NI_REGISTER_STREAM_CLASS(NiAmbientLight)
