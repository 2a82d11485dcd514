/*
 * Starts the shade switch on by setting only flag bit 0.
 */
#include "engine/core/NiShadeProperty.h"

NI_IMPLEMENT_TYPE_RECORD(NiShadeProperty, NiProperty)
NI_IMPLEMENT_STREAM_FACTORY(NiShadeProperty)

NiShadeProperty::NiShadeProperty()
{
    m_usFlags = 1;
}
