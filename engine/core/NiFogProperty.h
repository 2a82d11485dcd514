// Fog. Flags: bit 1 fog on ("m_bFog"), bits 3-4 the fog function ("m_uiFunc");
// then the depth and the fog colour.
#pragma once

#include <cstdint>

#include "engine/core/NiColor.h"
#include "engine/core/NiProperty.h"
#include "engine/core/NiStream.h"

class NiFogProperty : public NiProperty {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    enum FogFunction : uint32_t { FOG_Z_LINEAR = 0, FOG_RANGE_SQ = 1, FOG_VERTEX_ALPHA = 2 };

    // Fog off, FOG_Z_LINEAR, depth 1.0, black.
    NiFogProperty() = default;

    bool Fog() const { return FlagBit(m_usFlags, 1); }
    void SetFog(bool on) { SetFlagBit(m_usFlags, 1, on); }
    uint32_t Function() const { return FlagField(m_usFlags, 0x3, 3); }
    void SetFunction(uint32_t function) { SetFlagField(m_usFlags, function, 0x3, 3); }
    float Depth() const { return m_fDepth; }
    void SetDepth(float depth) { m_fDepth = depth; }
    const NiFloatRgb& FogColor() const { return m_kColor; }
    void SetFogColor(const NiFloatRgb& color) { m_kColor = color; }

    int32_t PropertyType() const override { return FOG; }
    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // Bit 1, the depth, bits 3-4 and the colour.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    float m_fDepth = 1.0f;
    NiFloatRgb m_kColor;
};
NI_REGISTER_STREAM_CLASS(NiFogProperty)
