#include "engine/core/NiRefObject.h"

uint32_t NiRefObject::ms_uiLiveObjects = 0;

NiRefObject::NiRefObject()
{
    ++ms_uiLiveObjects;
}

NiRefObject::NiRefObject(const NiRefObject&)
{
    ++ms_uiLiveObjects;
}

NiRefObject& NiRefObject::operator=(const NiRefObject&)
{
    // The holders of this object stay its holders: the count is not copied.
    return *this;
}

NiRefObject::~NiRefObject()
{
    --ms_uiLiveObjects;
}

uint32_t NiRefObject::DropReference()
{
    const uint32_t was = m_uiRefCount;
    --m_uiRefCount;
    if (was == 1) {
        delete this;
        return 0;
    }
    return m_uiRefCount;
}
