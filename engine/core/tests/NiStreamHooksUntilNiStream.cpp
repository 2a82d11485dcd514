// NiObject's stream hooks are defined beside NiStream, which this library does not
// hold yet. The object-model tests never stream, so these definitions only let the
// test program link; they go when NiStream arrives with its own.
#include "engine/core/NiObject.h"

bool NiObject::ReadFromStream(NiStream&)
{
    return false;
}

bool NiObject::RegisterForSave(NiStream&)
{
    return false;
}

void NiObject::WriteToStream(NiStream&)
{
}
