// A point light shining in a cone along the first column of its world rotate.
#pragma once

#include "engine/core/NiPointLight.h"
#include "engine/core/NiStream.h"

class NiSpotLight : public NiPointLight {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    int32_t EffectType() const override { return SPOT; }

    const NiVec3& WorldDirection() const { return m_kWorldDir; }
    float SpotAngle() const { return m_fSpotAngle; }
    void SetSpotAngle(float angle) { m_fSpotAngle = angle; }
    float SpotExponent() const { return m_fSpotExponent; }
    void SetSpotExponent(float exponent) { m_fSpotExponent = exponent; }

    // The point light's update, then the direction: the revision rises by two.
    void ComputeWorldXform() override;
    NiObject* MakeCopy() override;
    // The angle and exponent; the direction is not stored.
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    NiVec3 m_kWorldDir{1.0f, 0.0f, 0.0f};
    float m_fSpotAngle = 0.0f;
    float m_fSpotExponent = 0.0f;
};
NI_REGISTER_STREAM_CLASS(NiSpotLight)
