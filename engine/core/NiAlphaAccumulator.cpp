/*
 * Defers blended geometry, judged by the alpha property in the renderer's current table rather
 * than the object's own list, and hands it to the inherited Collect.
 */
#include "engine/core/NiAlphaAccumulator.h"

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiRenderer.h"

NI_IMPLEMENT_TYPE_RECORD(NiAlphaAccumulator, NiClusterAccumulator)
NI_IMPLEMENT_STREAM_FACTORY(NiAlphaAccumulator)

bool NiAlphaAccumulator::RegisterObject(NiAVObject* geometry)
{
    NiRenderer* renderer = m_pkCamera != nullptr ? m_pkCamera->Renderer() : nullptr;
    NiPropertyTable* table = renderer != nullptr ? renderer->CurrentPropertyTable() : nullptr;
    const NiAlphaProperty* alpha = table != nullptr ? table->Alpha() : nullptr;
    // A missing camera, renderer or table also ends here as a null alpha. With m_bHonourNoSort
    // false, a blended object is collected even if NoSorter is set.
    if (alpha == nullptr || !alpha->AlphaBlending() || (m_bHonourNoSort && alpha->NoSorter())) {
        return false;
    }
    return Collect(geometry);
}

NiObject* NiAlphaAccumulator::MakeCopy()
{
    auto* copy = new NiAlphaAccumulator;
    copy->m_bHonourNoSort = m_bHonourNoSort;
    RecordCopyPair(this, copy);
    return copy;
}
