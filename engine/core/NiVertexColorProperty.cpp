/*
 * Copies, streams, compares and describes the two mode values that the property adds to its base.
 * In the stream they follow the base data, source before lighting, and reading and writing must
 * keep that order.
 */
#include "engine/core/NiVertexColorProperty.h"

NI_IMPLEMENT_TYPE_RECORD(NiVertexColorProperty, NiProperty)
NI_IMPLEMENT_STREAM_FACTORY(NiVertexColorProperty)

NiObject* NiVertexColorProperty::MakeCopy()
{
    auto* copy = new NiVertexColorProperty;
    CopyMembers(copy);
    copy->m_eSource = m_eSource;
    copy->m_eLighting = m_eLighting;
    return copy;
}

bool NiVertexColorProperty::ReadFromStream(NiStream& stream)
{
    // Stops at the first failed read, leaving later members as they were. The modes are taken as
    // read, without a range check.
    return NiProperty::ReadFromStream(stream) && stream.ReadU32(m_eSource) && stream.ReadU32(m_eLighting);
}

void NiVertexColorProperty::WriteToStream(NiStream& stream)
{
    NiProperty::WriteToStream(stream);
    stream.WriteU32(m_eSource);
    stream.WriteU32(m_eLighting);
}

bool NiVertexColorProperty::IsSameAs(const NiObject* other) const
{
    // The mask 0 selects no flag bits, because this property's own state lies in the two modes
    // compared below.
    if (!SameFlagBits(other, 0)) {
        return false;
    }
    const auto* o = static_cast<const NiVertexColorProperty*>(other);
    return o->m_eSource == m_eSource && o->m_eLighting == m_eLighting;
}

void NiVertexColorProperty::CollectDebugStrings(NiDebugStrings& lines) const
{
    // Names stand in the order of the enum values, so a new mode needs its name at the matching
    // position.
    static const char* const kSourceNames[] = {"SOURCE_IGNORE", "SOURCE_EMISSIVE", "SOURCE_AMB_DIFF"};
    static const char* const kLightingNames[] = {"LIGHTING_E", "LIGHTING_E_A_D"};
    NiProperty::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiVertexColorProperty"));
    AppendDebugEnum(lines, "m_eSource", m_eSource, kSourceNames);
    AppendDebugEnum(lines, "m_eLighting", m_eLighting, kLightingNames);
}
