// The shared body of the properties that are one switch in flag bit 0 and have no
// members of their own (dither, shade, specular, wireframe): their record is the
// property part alone and their equality compares bit 0. Self names the switch's
// debug line in kSwitchName.
#pragma once

#include "engine/core/NiProperty.h"

template <class Self, int32_t SelfKind>
class NiSwitchProperty : public NiProperty {
public:
    bool SwitchOn() const { return FlagBit(m_usFlags, 0); }
    void SetSwitchOn(bool on) { SetFlagBit(m_usFlags, 0, on); }

    int32_t PropertyType() const override { return SelfKind; }
    NiObject* MakeCopy() override
    {
        auto* copy = new Self;
        CopyMembers(copy);
        return copy;
    }
    bool IsSameAs(const NiObject* other) const override { return SameFlagBits(other, 0x0001); }
    void CollectDebugStrings(NiDebugStrings& lines) const override
    {
        NiProperty::CollectDebugStrings(lines);
        lines.Append(MakeDebugHeader(Self::TypeRecord().ClassName()));
        lines.Append(MakeDebugBool(Self::kSwitchName, SwitchOn()));
    }
};
