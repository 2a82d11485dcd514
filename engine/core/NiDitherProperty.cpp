/*
 * Starts a new dither property with all its flags clear.
 */
#include "engine/core/NiDitherProperty.h"

NI_IMPLEMENT_TYPE_RECORD(NiDitherProperty, NiProperty)
NI_IMPLEMENT_STREAM_FACTORY(NiDitherProperty)

NiDitherProperty::NiDitherProperty()
{
    m_usFlags = 0;
}
