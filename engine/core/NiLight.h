// The lights: a dimmer and the ambient, diffuse and specular colours that the
// renderer turns into device lights. Abstract; the four kinds derive from it.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiDynamicEffect.h"

class NiLight : public NiDynamicEffect {
    NI_DECLARE_TYPE_RECORD
public:
    // Dimmer 1, every colour white, world bound radius 0.
    NiLight();
    // No renderer keeps a device light for a dead light.
    ~NiLight() override;

    float Dimmer() const { return m_fDimmer; }
    void SetDimmer(float dimmer) { m_fDimmer = dimmer; }
    const NiFloatRgb& AmbientColor() const { return m_kAmb; }
    void SetAmbientColor(const NiFloatRgb& color) { m_kAmb = color; }
    const NiFloatRgb& DiffuseColor() const { return m_kDiff; }
    void SetDiffuseColor(const NiFloatRgb& color) { m_kDiff = color; }
    const NiFloatRgb& SpecularColor() const { return m_kSpec; }
    void SetSpecularColor(const NiFloatRgb& color) { m_kSpec = color; }

    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // The NiDynamicEffect part, then the dimmer and the colours.
    void CopyInto(NiLight* copy);

private:
    float m_fDimmer = 1.0f;
    NiFloatRgb m_kAmb = NiFloatRgb::WHITE;
    NiFloatRgb m_kDiff = NiFloatRgb::WHITE;
    NiFloatRgb m_kSpec = NiFloatRgb::WHITE;
};
