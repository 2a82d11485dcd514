/*
 * Streams, compares, prints and copies a light's dimmer and three colours, each time after the
 * NiDynamicEffect part, and has the renderers drop the light when it is destroyed.
 */
#include "engine/core/NiLight.h"

#include "engine/core/NiRenderer.h"
#include "engine/core/NiStream.h"

NI_IMPLEMENT_TYPE_RECORD(NiLight, NiDynamicEffect)

NiLight::NiLight()
{
    m_kWorldBound.m_fRadius = 0.0f;
}

NiLight::~NiLight()
{
    // Runs before the base destructors, while the members of this light are still alive.
    NiRenderer::PurgeEffectAll(this);
}

bool NiLight::ReadFromStream(NiStream& stream)
{
    // The first failed read stops the chain, leaving earlier fields already overwritten. The order
    // has to match WriteToStream.
    return NiDynamicEffect::ReadFromStream(stream) && stream.ReadFloat(m_fDimmer) && m_kAmb.ReadFromStream(stream) &&
           m_kDiff.ReadFromStream(stream) && m_kSpec.ReadFromStream(stream);
}

void NiLight::WriteToStream(NiStream& stream)
{
    NiDynamicEffect::WriteToStream(stream);
    stream.WriteFloat(m_fDimmer);
    m_kAmb.WriteToStream(stream);
    m_kDiff.WriteToStream(stream);
    m_kSpec.WriteToStream(stream);
}

bool NiLight::IsSameAs(const NiObject* other) const
{
    if (!NiDynamicEffect::IsSameAs(other)) {
        return false;
    }
    const NiLight* o = NiKindCast<NiLight>(other);
    return o != nullptr && o->m_fDimmer == m_fDimmer && o->m_kAmb == m_kAmb && o->m_kDiff == m_kDiff &&
           o->m_kSpec == m_kSpec;
}

void NiLight::CollectDebugStrings(NiDebugStrings& lines) const
{
    NiDynamicEffect::CollectDebugStrings(lines);
    lines.Append(MakeDebugHeader("NiLight"));
    lines.Append(MakeDebugFloat("m_fDimmer", m_fDimmer));
    lines.Append(MakeDebugFloatRgb("m_kAmb", m_kAmb));
    lines.Append(MakeDebugFloatRgb("m_kDiff", m_kDiff));
    lines.Append(MakeDebugFloatRgb("m_kSpec", m_kSpec));
}

// Fills a light the caller has already created, since this abstract class cannot create one
// itself.
void NiLight::CopyInto(NiLight* copy)
{
    NiDynamicEffect::CopyInto(copy);
    copy->m_fDimmer = m_fDimmer;
    copy->m_kAmb = m_kAmb;
    copy->m_kDiff = m_kDiff;
    copy->m_kSpec = m_kSpec;
}
