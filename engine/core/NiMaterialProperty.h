// Material colours. Flags: bit 0 the changed flag, set at construction and by
// whatever changes a colour (the material colour controller), so that the next
// NiPropertyTable::FetchMaterial raises the revision and the renderer sends the
// material again. Every material has its own id, from a process-wide counter that
// starts at 1 (copies take a new one).
#pragma once

#include <cstdint>

#include "engine/core/NiColor.h"
#include "engine/core/NiProperty.h"
#include "engine/core/NiStream.h"

class NiMaterialProperty : public NiProperty {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // The next id, ambient and diffuse (0.5, 0.5, 0.5), specular and emissive
    // black, shine 4.0, alpha 1.0, revision 1, changed.
    NiMaterialProperty();

    bool Changed() const { return FlagBit(m_usFlags, 0); }
    void SetChanged(bool changed) { SetFlagBit(m_usFlags, 0, changed); }
    uint32_t MaterialId() const { return m_uiMaterialId; }
    uint32_t Revision() const { return m_uiRevision; }
    // Raises the revision (FetchMaterial, when the changed flag is set).
    void RaiseRevision() { ++m_uiRevision; }

    const NiFloatRgb& Ambient() const { return m_kAmb; }
    void SetAmbient(const NiFloatRgb& c) { m_kAmb = c; }
    const NiFloatRgb& Diffuse() const { return m_kDiff; }
    void SetDiffuse(const NiFloatRgb& c) { m_kDiff = c; }
    const NiFloatRgb& Specular() const { return m_kSpec; }
    void SetSpecular(const NiFloatRgb& c) { m_kSpec = c; }
    const NiFloatRgb& Emittance() const { return m_kEmit; }
    void SetEmittance(const NiFloatRgb& c) { m_kEmit = c; }
    float Shineness() const { return m_fShine; }
    void SetShineness(float shine) { m_fShine = shine; }
    float Alpha() const { return m_fAlpha; }
    void SetAlpha(float alpha) { m_fAlpha = alpha; }

    // The id the next material will take.
    static uint32_t NextMaterialId() { return ms_uiNextId; }

    int32_t PropertyType() const override { return MATERIAL; }
    NiObject* MakeCopy() override;
    // A shine at or below 1.0 read from a file becomes 4.0.
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // The four colours, shine and alpha; not the id, the revision or the flags.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    static uint32_t ms_uiNextId;

    uint32_t m_uiMaterialId;
    NiFloatRgb m_kAmb{0.5f, 0.5f, 0.5f};
    NiFloatRgb m_kDiff{0.5f, 0.5f, 0.5f};
    NiFloatRgb m_kSpec;
    NiFloatRgb m_kEmit;
    float m_fShine = 4.0f;
    float m_fAlpha = 1.0f;
    uint32_t m_uiRevision = 1;
};
NI_REGISTER_STREAM_CLASS(NiMaterialProperty)
