/*
 * Copies, compares and describes a property whose whole own state is two flag bits.
 */
#include "engine/core/NiZBufferProperty.h"

NI_IMPLEMENT_TYPE_RECORD(NiZBufferProperty, NiProperty)
NI_IMPLEMENT_STREAM_FACTORY(NiZBufferProperty)

NiObject* NiZBufferProperty::MakeCopy()
{
    auto* copy = new NiZBufferProperty;
    // The class adds no members, so the base copy is complete.
    CopyMembers(copy);
    return copy;
}

bool NiZBufferProperty::IsSameAs(const NiObject* other) const
{
    // Mask 0x0003 covers the test and write bits.
    return SameFlagBits(other, 0x0003);
}

void NiZBufferProperty::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiProperty::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiZBufferProperty"));
    lines.Append(MakeDebugBool("m_bZTest", ZBufferTest()));
    lines.Append(MakeDebugBool("m_bZWrite", ZBufferWrite()));
}
