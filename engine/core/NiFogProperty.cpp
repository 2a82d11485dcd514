/*
 * Copies, streams, compares and lists the depth and colour of a fog property on top of
 * NiProperty's part. The on switch and the function live in the flag word, so only these two
 * members are read and written here, in the same order both ways.
 */
#include "engine/core/NiFogProperty.h"

NI_IMPLEMENT_TYPE_RECORD(NiFogProperty, NiProperty)
NI_IMPLEMENT_STREAM_FACTORY(NiFogProperty)

NiObject* NiFogProperty::MakeCopy()
{
    auto* copy = new NiFogProperty;
    CopyMembers(copy);
    copy->m_fDepth = m_fDepth;
    copy->m_kColor = m_kColor;
    return copy;
}

bool NiFogProperty::ReadFromStream(NiStream& stream)
{
    return NiProperty::ReadFromStream(stream) && stream.ReadFloat(m_fDepth) && m_kColor.ReadFromStream(stream);
}

void NiFogProperty::WriteToStream(NiStream& stream)
{
    NiProperty::WriteToStream(stream);
    stream.WriteFloat(m_fDepth);
    m_kColor.WriteToStream(stream);
}

bool NiFogProperty::IsSameAs(const NiObject* other) const
{
    // 0x001A is bits 1, 3 and 4 (2 + 8 + 16). The cast below checks nothing itself, so it relies
    // on this call to turn away other classes.
    if (!SameFlagBits(other, 0x001A)) {
        return false;
    }
    const auto* o = static_cast<const NiFogProperty*>(other);
    return o->m_fDepth == m_fDepth && o->m_kColor == m_kColor;
}

void NiFogProperty::CollectDebugStrings(NiDebugStrings& lines) const
{
    // Indexed by the function value, so the order must follow FogFunction.
    static const char* const kFunctionNames[] = {"FOG_Z_LINEAR", "FOG_RANGE_SQ", "FOG_VERTEX_ALPHA"};
    NiProperty::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiFogProperty"));
    lines.Append(MakeDebugBool("m_bFog", Fog()));
    AppendDebugEnum(lines, "m_uiFunc", Function(), kFunctionNames);
    lines.Append(MakeDebugFloat("m_fDepth", m_fDepth));
    lines.Append(MakeDebugFloatRgb("m_color", m_kColor));
}
