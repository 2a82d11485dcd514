/*
 * Keeps a spot light's world direction in step with its transform and carries the cone's angle and
 * exponent through copy, load, save and compare. The direction is derived by ComputeWorldXform, so
 * a loaded light holds the default direction until that has run.
 */
#include "engine/core/NiSpotLight.h"

NI_IMPLEMENT_TYPE_RECORD(NiSpotLight, NiPointLight)
NI_IMPLEMENT_STREAM_FACTORY(NiSpotLight)

void NiSpotLight::ComputeWorldXform()
{
    // The base update comes first, because the direction is taken from the world rotation it
    // leaves in m_kWorld.
    NiPointLight::ComputeWorldXform();
    m_kWorldDir = m_kWorld.m_kRotate.Column(0);
    RaiseRevision();
}

NiObject* NiSpotLight::MakeCopy()
{
    auto* copy = new NiSpotLight;
    CopyInto(copy);
    copy->m_kWorldDir = m_kWorldDir;
    copy->m_fSpotAngle = m_fSpotAngle;
    copy->m_fSpotExponent = m_fSpotExponent;
    return copy;
}

bool NiSpotLight::ReadFromStream(NiStream& stream)
{
    return NiPointLight::ReadFromStream(stream) && stream.ReadFloat(m_fSpotAngle) &&
           stream.ReadFloat(m_fSpotExponent);
}

void NiSpotLight::WriteToStream(NiStream& stream)
{
    NiPointLight::WriteToStream(stream);
    stream.WriteFloat(m_fSpotAngle);
    stream.WriteFloat(m_fSpotExponent);
}

bool NiSpotLight::IsSameAs(const NiObject* other) const
{
    if (!NiPointLight::IsSameAs(other)) {
        return false;
    }
    const NiSpotLight* o = NiKindCast<NiSpotLight>(other);
    // Floats are compared exactly, and the derived direction is left out.
    return o != nullptr && o->m_fSpotAngle == m_fSpotAngle && o->m_fSpotExponent == m_fSpotExponent;
}

void NiSpotLight::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiPointLight::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiSpotLight"));
    lines.Append(MakeDebugVec3("m_kWorldDir", m_kWorldDir));
    lines.Append(MakeDebugFloat("m_fSpotAngle", m_fSpotAngle));
    lines.Append(MakeDebugFloat("m_fSpotExponent", m_fSpotExponent));
}
