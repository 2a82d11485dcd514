/*
 * Supplies type registration and copying for a light without fields of its own.
 */
#include "engine/core/NiAmbientLight.h"

NI_IMPLEMENT_TYPE_RECORD(NiAmbientLight, NiLight)
NI_IMPLEMENT_STREAM_FACTORY(NiAmbientLight)

NiObject* NiAmbientLight::MakeCopy()
{
    auto* copy = new NiAmbientLight;
    CopyInto(copy);
    return copy;
}
