// Light from a point, falling off by constant, linear and quadratic attenuation.
#pragma once

#include "engine/core/NiLight.h"
#include "engine/core/NiStream.h"

class NiPointLight : public NiLight {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    int32_t EffectType() const override { return POINT; }

    float ConstantAttenuation() const { return m_fAtten0; }
    float LinearAttenuation() const { return m_fAtten1; }
    float QuadraticAttenuation() const { return m_fAtten2; }
    void SetAttenuation(float constant, float linear, float quadratic);

    // The world transform; the revision rises by one.
    void ComputeWorldXform() override;
    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    void CopyInto(NiPointLight* copy);

private:
    float m_fAtten0 = 0.0f;
    float m_fAtten1 = 1.0f;
    float m_fAtten2 = 0.0f;
};
NI_REGISTER_STREAM_CLASS(NiPointLight)
