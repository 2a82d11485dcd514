// Which textures a geometry object is drawn with and how: an apply mode and a row
// of slots (base, dark, detail, gloss, glow, bump, then any number of decal maps).
// The property owns its slot records. The record at the bump index is always
// streamed, copied and compared as a bump slot (a plain one standing for the
// default bump values), since every file of this format carries bump values there.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiProperty.h"
#include "engine/core/NiPtrArray.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTexturingSlot.h"

class NiPixelData;

class NiTexturingProperty : public NiProperty {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    enum ApplyMode : uint32_t { APPLY_REPLACE = 0, APPLY_DECAL = 1, APPLY_MODULATE = 2 };
    enum SlotIndex : uint32_t { BASE = 0, DARK = 1, DETAIL = 2, GLOSS = 3, GLOW = 4, BUMP = 5, FIRST_DECAL = 6 };
    static constexpr uint32_t kStandardSlots = 7;

    // No maps, APPLY_MODULATE.
    NiTexturingProperty();
    // A bilinear base map over a source texture of the file or the pixel data, made
    // through the core's source-texture maker; none when no maker is installed or
    // it makes no texture.
    explicit NiTexturingProperty(const char* fileName);
    explicit NiTexturingProperty(NiPixelData* pixels);
    ~NiTexturingProperty() override;
    NiTexturingProperty(const NiTexturingProperty&) = delete;
    NiTexturingProperty& operator=(const NiTexturingProperty&) = delete;

    uint32_t ApplyMode() const { return m_eApplyMode; }
    void SetApplyMode(uint32_t mode) { m_eApplyMode = mode; }
    // Linked maps at the decal indices, as counted when the links were resolved.
    uint32_t DecalCount() const { return m_uiDecalCount; }
    // Any map but the base.
    bool UsesExtraMaps() const;

    // The slot records; the property owns those stored here (SetSlot replaces and
    // deletes; a caller storing straight into the array leaves the old one to itself).
    NiPlainPtrArray<NiTexturingSlot>& Slots() { return m_kSlots; }
    const NiPlainPtrArray<NiTexturingSlot>& Slots() const { return m_kSlots; }
    NiTexturingSlot* Slot(uint32_t index) const { return m_kSlots.At(index); }
    void SetSlot(uint32_t index, std::unique_ptr<NiTexturingSlot> slot);

    int32_t PropertyType() const override { return TEXTURING; }
    NiObject* MakeCopy() override;
    // Each entry of a file is checked against what the file still holds.
    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    void SetBaseMap(NiTexture* texture);
    void DeleteSlots();

    uint32_t m_eApplyMode = APPLY_MODULATE;
    NiPlainPtrArray<NiTexturingSlot> m_kSlots{kStandardSlots, 1};
    uint32_t m_uiDecalCount = 0;
    // Link ids a load put into the link record, one per slot index.
    uint32_t m_uiSlotLinks = 0;
};
NI_REGISTER_STREAM_CLASS(NiTexturingProperty)
