// One map of a texturing property: its texture, clamp and filter modes and
// texture-coordinate set, two mipmap parameters and two switches. The bump slot
// adds the luminance and bump-matrix values. Plain records, owned by the property.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/NiDebugStrings.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiTexture.h"

class NiStream;

// The six values of a bump map, as a plain slot at the bump index stands for them.
struct NiBumpValues {
    float m_fLumaScale = 1.0f;
    float m_fLumaOffset = 0.0f;
    float m_fBumpMat00 = 0.5f;
    float m_fBumpMat01 = 0.0f;
    float m_fBumpMat10 = 0.0f;
    float m_fBumpMat11 = 0.5f;

    bool operator==(const NiBumpValues&) const = default;
    bool ReadFromStream(NiStream& stream);
    void WriteToStream(NiStream& stream) const;
    void CollectDebugStrings(NiDebugStrings& lines) const;
};

class NiTexturingSlot {
public:
    enum ClampMode : uint32_t { CLAMP_S_CLAMP_T = 0, CLAMP_S_WRAP_T = 1, WRAP_S_CLAMP_T = 2, WRAP_S_WRAP_T = 3 };
    enum FilterMode : uint32_t {
        FILTER_NEAREST = 0,
        FILTER_BILERP = 1,
        FILTER_TRILERP = 2,
        FILTER_NEAREST_MIPNEAREST = 3,
        FILTER_NEAREST_MIPLERP = 4,
        FILTER_BILERP_MIPNEAREST = 5,
    };
    static const char* ClampName(uint32_t clamp);
    static const char* FilterName(uint32_t filter);

    // No texture, WRAP_S_WRAP_T, FILTER_NEAREST, set 0, L 0, K -75, switches off.
    NiTexturingSlot() = default;
    NiTexturingSlot(NiTexture* texture, uint32_t clamp, uint32_t filter, uint32_t texCoord = 0)
        : m_spTexture(texture), m_eClamp(clamp), m_eFilter(filter), m_uiTexCoord(texCoord)
    {
    }
    virtual ~NiTexturingSlot() = default;
    NiTexturingSlot(const NiTexturingSlot&) = default;
    NiTexturingSlot& operator=(const NiTexturingSlot&) = default;

    // Reads the record; its texture link id goes into the link-id list at the slot's
    // index (the list grows to it).
    virtual bool ReadFromStream(NiStream& stream, uint32_t slotIndex, std::vector<uint32_t>& linkIds);
    virtual void WriteToStream(NiStream& stream) const;
    // The bump values of the record: the defaults for a plain slot.
    virtual NiBumpValues BumpValues() const { return {}; }

    // Texture (the same object), modes, set, L, K and the switches.
    bool SameFieldsAs(const NiTexturingSlot& other) const;
    // The lines of the fields after the label (texture, clamp, filter, set, L, K).
    void CollectDebugStrings(NiDebugStrings& lines) const;

    NiRefPtr<NiTexture> m_spTexture;
    uint32_t m_eClamp = WRAP_S_WRAP_T;
    uint32_t m_eFilter = FILTER_NEAREST;
    uint32_t m_uiTexCoord = 0;
    int16_t m_sL = 0;
    int16_t m_sK = -75;
    bool m_bFirstSwitch = false;
    bool m_bSecondSwitch = false;
};

class NiBumpTexturingSlot : public NiTexturingSlot {
public:
    NiBumpTexturingSlot() = default;
    // The fields of a slot with the values given.
    NiBumpTexturingSlot(const NiTexturingSlot& slot, const NiBumpValues& values)
        : NiTexturingSlot(slot), m_kBump(values)
    {
    }

    bool ReadFromStream(NiStream& stream, uint32_t slotIndex, std::vector<uint32_t>& linkIds) override;
    void WriteToStream(NiStream& stream) const override;
    NiBumpValues BumpValues() const override { return m_kBump; }

    NiBumpValues m_kBump;
};
