/*
 * Derives the light's world direction from its world transform, so the base class must update that
 * transform first.
 */
#include "engine/core/NiDirectionalLight.h"

NI_IMPLEMENT_TYPE_RECORD(NiDirectionalLight, NiLight)
NI_IMPLEMENT_STREAM_FACTORY(NiDirectionalLight)

void NiDirectionalLight::ComputeWorldXform()
{
    NiAVObject::ComputeWorldXform();
    m_kWorldDir = m_kWorld.m_kRotate.Column(0);
    RaiseRevision();
}

NiObject* NiDirectionalLight::MakeCopy()
{
    auto* copy = new NiDirectionalLight;
    CopyInto(copy);
    // Gives the copy a valid direction before its own first ComputeWorldXform.
    copy->m_kWorldDir = m_kWorldDir;
    return copy;
}
