/*
 * Adds three attenuation factors to a light and carries them through copying, saving, loading,
 * comparing and viewer strings. Those methods let NiLight do its part first and then handle the
 * three floats. ComputeWorldXform differs: it calls NiAVObject's version by name and then raises
 * the revision.
 */
#include "engine/core/NiPointLight.h"

NI_IMPLEMENT_TYPE_RECORD(NiPointLight, NiLight)
NI_IMPLEMENT_STREAM_FACTORY(NiPointLight)

void NiPointLight::SetAttenuation(float constant, float linear, float quadratic)
{
    m_fAtten0 = constant;
    m_fAtten1 = linear;
    m_fAtten2 = quadratic;
}

void NiPointLight::ComputeWorldXform()
{
    NiAVObject::ComputeWorldXform();
    RaiseRevision();
}

NiObject* NiPointLight::MakeCopy()
{
    auto* copy = new NiPointLight;
    CopyInto(copy);
    return copy;
}

void NiPointLight::CopyInto(NiPointLight* copy)
{
    NiLight::CopyInto(copy);
    copy->m_fAtten0 = m_fAtten0;
    copy->m_fAtten1 = m_fAtten1;
    copy->m_fAtten2 = m_fAtten2;
}

bool NiPointLight::ReadFromStream(NiStream& stream)
{
    // The chain stops at the first failed read, and the factors must be read in the order in which
    // WriteToStream writes them.
    return NiLight::ReadFromStream(stream) && stream.ReadFloat(m_fAtten0) && stream.ReadFloat(m_fAtten1) &&
           stream.ReadFloat(m_fAtten2);
}

void NiPointLight::WriteToStream(NiStream& stream)
{
    NiLight::WriteToStream(stream);
    stream.WriteFloat(m_fAtten0);
    stream.WriteFloat(m_fAtten1);
    stream.WriteFloat(m_fAtten2);
}

bool NiPointLight::IsSameAs(const NiObject* other) const
{
    if (!NiLight::IsSameAs(other)) {
        return false;
    }
    const NiPointLight* o = NiKindCast<NiPointLight>(other);
    // The floats are compared exactly, so a factor that is NaN makes a light differ even from
    // itself.
    return o != nullptr && o->m_fAtten0 == m_fAtten0 && o->m_fAtten1 == m_fAtten1 && o->m_fAtten2 == m_fAtten2;
}

void NiPointLight::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiLight::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiPointLight"));
    lines.Append(MakeDebugFloat("m_fAtten0", m_fAtten0));
    lines.Append(MakeDebugFloat("m_fAtten1", m_fAtten1));
    lines.Append(MakeDebugFloat("m_fAtten2", m_fAtten2));
}
