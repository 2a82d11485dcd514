/*
 * Copies, compares and describes the property without touching the attached renderer data, so a
 * copy starts with an empty slot.
 */
#include "engine/core/NiRendererSpecificProperty.h"

NI_IMPLEMENT_TYPE_RECORD(NiRendererSpecificProperty, NiProperty)
NI_IMPLEMENT_STREAM_FACTORY(NiRendererSpecificProperty)

NiObject* NiRendererSpecificProperty::MakeCopy()
{
    auto* copy = new NiRendererSpecificProperty;
    CopyMembers(copy);
    return copy;
}

bool NiRendererSpecificProperty::IsSameAs(const NiObject* other) const
{
    // Two properties holding different renderer data can therefore still compare as the same.
    return SameFlagBits(other, 0);
}

void NiRendererSpecificProperty::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiProperty::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiRendererSpecificProperty"));
}
