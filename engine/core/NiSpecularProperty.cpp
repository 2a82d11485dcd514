/*
 * Starts the specular switch off, with no flag bit set.
 */
#include "engine/core/NiSpecularProperty.h"

NI_IMPLEMENT_TYPE_RECORD(NiSpecularProperty, NiProperty)
NI_IMPLEMENT_STREAM_FACTORY(NiSpecularProperty)

NiSpecularProperty::NiSpecularProperty()
{
    m_usFlags = 0;
}
