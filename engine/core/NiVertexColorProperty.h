// Whether the vertex colours of the geometry replace material colours, and which
// terms the lighting uses.
#pragma once

#include <cstdint>

#include "engine/core/NiProperty.h"
#include "engine/core/NiStream.h"

class NiVertexColorProperty : public NiProperty {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // These numbers are written to streams and also match positions in the debug name tables, so
    // renumbering would change the meaning of saved data.
    enum SourceVertexMode : uint32_t { SOURCE_IGNORE = 0, SOURCE_EMISSIVE = 1, SOURCE_AMB_DIFF = 2 };
    enum LightingMode : uint32_t { LIGHTING_E = 0, LIGHTING_E_A_D = 1 };

    // SOURCE_IGNORE, LIGHTING_E_A_D.
    NiVertexColorProperty() = default;

    uint32_t Source() const { return m_eSource; }
    // Takes a plain integer and stores it unchecked; callers should pass a SourceVertexMode value.
    void SetSource(uint32_t mode) { m_eSource = mode; }
    uint32_t Lighting() const { return m_eLighting; }
    void SetLighting(uint32_t mode) { m_eLighting = mode; }

    int32_t PropertyType() const override { return VERTEX_COLOR; }
    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    // Both modes are plain 32-bit integers, so the stream reads straight into them. A new member
    // here must also be added to MakeCopy, the stream methods and IsSameAs.
    uint32_t m_eSource = SOURCE_IGNORE;
    uint32_t m_eLighting = LIGHTING_E_A_D;
};
NI_REGISTER_STREAM_CLASS(NiVertexColorProperty)
