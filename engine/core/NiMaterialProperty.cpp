/*
 * Holds a surface's four colours, shine and alpha, and numbers each constructed material from a
 * shared counter. The number identifies the object, not its content: it is not written to the
 * stream or compared, and a copy gets its own from the constructor.
 */
#include "engine/core/NiMaterialProperty.h"

NI_IMPLEMENT_TYPE_RECORD(NiMaterialProperty, NiProperty)
NI_IMPLEMENT_STREAM_FACTORY(NiMaterialProperty)

uint32_t NiMaterialProperty::ms_uiNextId = 1;

// The post-increment gives the first material 1 and the next 2.
NiMaterialProperty::NiMaterialProperty() : m_uiMaterialId(ms_uiNextId++)
{
    SetChanged(true);
}

NiObject* NiMaterialProperty::MakeCopy()
{
    auto* copy = new NiMaterialProperty;
    CopyMembers(copy);
    copy->m_kAmb = m_kAmb;
    copy->m_kDiff = m_kDiff;
    copy->m_kSpec = m_kSpec;
    copy->m_kEmit = m_kEmit;
    copy->m_fShine = m_fShine;
    copy->m_fAlpha = m_fAlpha;
    return copy;
}

bool NiMaterialProperty::ReadFromStream(NiStream& stream)
{
    const bool ok = NiProperty::ReadFromStream(stream) && m_kAmb.ReadFromStream(stream) &&
                    m_kDiff.ReadFromStream(stream) && m_kSpec.ReadFromStream(stream) &&
                    m_kEmit.ReadFromStream(stream) && stream.ReadFloat(m_fShine) && stream.ReadFloat(m_fAlpha);
    // A NaN fails the comparison and stays as read.
    if (m_fShine <= 1.0f) {
        m_fShine = 4.0f;
    }
    return ok;
}

void NiMaterialProperty::WriteToStream(NiStream& stream)
{
    NiProperty::WriteToStream(stream);
    m_kAmb.WriteToStream(stream);
    m_kDiff.WriteToStream(stream);
    m_kSpec.WriteToStream(stream);
    m_kEmit.WriteToStream(stream);
    stream.WriteFloat(m_fShine);
    stream.WriteFloat(m_fAlpha);
}

bool NiMaterialProperty::IsSameAs(const NiObject* other) const
{
    // Has to come first: the static_cast below checks nothing and relies on this call to have
    // turned away null and other classes.
    if (!SameFlagBits(other, 0)) {
        return false;
    }
    const auto* o = static_cast<const NiMaterialProperty*>(other);
    return o->m_kAmb == m_kAmb && o->m_kDiff == m_kDiff && o->m_kSpec == m_kSpec && o->m_kEmit == m_kEmit &&
           o->m_fShine == m_fShine && o->m_fAlpha == m_fAlpha;
}

void NiMaterialProperty::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiProperty::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiMaterialProperty"));
    lines.Append(MakeDebugFloatRgb("m_amb", m_kAmb));
    lines.Append(MakeDebugFloatRgb("m_diff", m_kDiff));
    lines.Append(MakeDebugFloatRgb("m_spec", m_kSpec));
    lines.Append(MakeDebugFloatRgb("m_emit", m_kEmit));
    lines.Append(MakeDebugFloat("m_fShine", m_fShine));
    lines.Append(MakeDebugFloat("m_fAlpha", m_fAlpha));
}
