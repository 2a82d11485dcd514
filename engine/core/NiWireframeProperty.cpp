/*
 * Starts the property with all flag bits clear.
 */
#include "engine/core/NiWireframeProperty.h"

NI_IMPLEMENT_TYPE_RECORD(NiWireframeProperty, NiProperty)
NI_IMPLEMENT_STREAM_FACTORY(NiWireframeProperty)

NiWireframeProperty::NiWireframeProperty()
{
    m_usFlags = 0;
}
