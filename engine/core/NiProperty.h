// The base of every render attribute that a scene object carries (blending, fog,
// material colours, textures, depth test ...). Properties are inherited down the
// scene graph: the attributes in force at an object are, kind by kind, the nearest
// property of that kind on its path from the root, or the default of that kind
// (NiPropertyTable). Each class keeps its switches in the 16-bit flags word, whose
// bits it defines itself; the base gives them no meaning.
#pragma once

#include <cstdint>
#include <span>

#include "engine/core/NiObjectNET.h"

class NiTimeController;

// Sets or clears one bit of a 16-bit flags word (a property's or a scene object's).
inline void SetFlagBit(uint16_t& flags, uint32_t bit, bool on)
{
    if (bit < 16) {
        const uint16_t mask = uint16_t(1u << bit);
        flags = uint16_t(on ? (flags | mask) : (flags & ~mask));
    }
}
inline bool FlagBit(uint16_t flags, uint32_t bit)
{
    return bit < 16 && ((flags >> bit) & 1u) != 0;
}
// Replaces the bits of mask << shift by value << shift, keeping the others.
inline void SetFlagField(uint16_t& flags, uint32_t value, uint32_t mask, uint32_t shift)
{
    if (shift < 16) {
        const uint32_t field = (mask << shift) & 0xFFFFu;
        flags = uint16_t((flags & ~field) | ((value << shift) & field));
    }
}
inline uint32_t FlagField(uint16_t flags, uint32_t mask, uint32_t shift)
{
    return shift < 16 ? (uint32_t(flags) >> shift) & mask : 0;
}

// Appends "<name> = <the value's name>"; a value without a name adds no line.
void AppendDebugEnum(NiDebugStrings& lines, const char* name, uint32_t value, std::span<const char* const> names);

// Advances each controller of a chain with the time, in chain order. A controller
// stays alive while it runs even if it leaves the chain.
void AdvanceControllerChain(NiTimeController* head, float time);

class NiProperty : public NiObjectNET {
    NI_DECLARE_TYPE_RECORD
public:
    // The kinds, which are also the slots of NiPropertyTable.
    enum Kind : int32_t {
        ALPHA = 0,
        DITHER = 1,
        FOG = 2,
        MATERIAL = 3,
        RENDERER_SPECIFIC = 4,
        SHADE = 5,
        SPECULAR = 6,
        STENCIL = 7,
        TEXTURING = 8,
        VERTEX_COLOR = 9,
        WIREFRAME = 10,
        ZBUFFER = 11,
    };
    static constexpr int32_t kKinds = 12;

    NiProperty() = default;

    virtual int32_t PropertyType() const = 0;
    // Advances every controller of the property with the time, in list order.
    virtual void TickControllers(float time);

    uint16_t Flags() const { return m_usFlags; }
    void SetFlags(uint16_t flags) { m_usFlags = flags; }

    // The NiObjectNET part, then the flags word (2 bytes): the head of every
    // property record.
    bool ReadFromStream(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

protected:
    // The copy-member routine of each class's MakeCopy: the NiObjectNET part
    // (which records the pair) and the flags word.
    void CopyMembers(NiProperty* copy);
    // NiObjectNET's test, then equal flag bits under the mask; the other object is
    // then known to be of this object's class.
    bool SameFlagBits(const NiObject* other, uint16_t mask) const;

    uint16_t m_usFlags = 0;
};
