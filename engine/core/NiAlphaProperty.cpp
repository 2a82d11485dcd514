/*
 * Keeps an object's blend and test settings as packed flag bits plus a separate one-byte
 * reference, which is why copying, streaming and comparing each handle that byte on top of what
 * the base does.
 */
#include "engine/core/NiAlphaProperty.h"

NI_IMPLEMENT_TYPE_RECORD(NiAlphaProperty, NiProperty)
NI_IMPLEMENT_STREAM_FACTORY(NiAlphaProperty)

NiAlphaProperty::NiAlphaProperty()
{
    // 0xEC is 1110 1100: (0xEC >> 1) & 15 gives 6 and (0xEC >> 5) & 15 gives 7, the two blend
    // factors.
    m_usFlags = 0x00EC;
}

NiObject* NiAlphaProperty::MakeCopy()
{
    auto* copy = new NiAlphaProperty;
    CopyMembers(copy);
    copy->m_ucTestRef = m_ucTestRef;
    return copy;
}

bool NiAlphaProperty::ReadFromStream(NiStream& stream)
{
    return NiProperty::ReadFromStream(stream) && stream.ReadU8(m_ucTestRef);
}

void NiAlphaProperty::WriteToStream(NiStream& stream)
{
    NiProperty::WriteToStream(stream);
    stream.WriteU8(m_ucTestRef);
}

bool NiAlphaProperty::IsSameAs(const NiObject* other) const
{
    return SameFlagBits(other, 0x1FFF) && static_cast<const NiAlphaProperty*>(other)->m_ucTestRef == m_ucTestRef;
}

void NiAlphaProperty::CollectDebugStrings(NiDebugStrings& lines) const
{
    // Indexed by blend mode, so the order must follow AlphaFunction.
    static const char* const kBlendNames[] = {
        "ALPHA_ONE",         "ALPHA_ZERO",     "ALPHA_SRCCOLOR",    "ALPHA_INVSRCCOLOR",
        "ALPHA_DESTCOLOR",   "ALPHA_INVDESTCOLOR", "ALPHA_SRCALPHA", "ALPHA_INVSRCALPHA",
        "ALPHA_DESTALPHA",   "ALPHA_INVDESTALPHA", "ALPHA_SRCALPHASAT",
    };
    NiProperty::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiAlphaProperty"));
    lines.Append(MakeDebugBool("m_bAlpha", AlphaBlending()));
    AppendDebugEnum(lines, "m_destBlend", DestBlendMode(), kBlendNames);
}
