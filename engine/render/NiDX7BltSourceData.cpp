/*
 * Turns a blit source's pixels into a DirectDraw surface: it fetches them, converts them to the
 * target layout, makes a one-level surface and fills it.
 */
#include "engine/render/NiDX7BltSourceData.h"

#include <memory>

#include "engine/render/NiDX7SurfaceFill.h"
#include "engine/render/NiImageTranslator.h"

NiDX7BltSourceData* NiDX7BltSourceData::Make(NiBltSource* source, const NiRenderer* renderer,
                                             IDirectDraw7* directDraw, const NiPixelLayout& target)
{
    auto* data = new NiDX7BltSourceData(source, renderer);
    // The chain owns the data from here on, so the early returns below leak nothing and the caller
    // only borrows the pointer.
    source->RendererData().Append(std::unique_ptr<NiChainedRendererData>(data));
    NiRefPtr<NiPixelData> pixels = NiDX7SourcePixels(source->FileName(), source->PlatformPath(), source->Pixels());
    if (!pixels || pixels->LevelCount() == 0) {
        return data;
    }
    // Set before the conversion, so the size stands even when that fails; without pixels it stays
    // 0 by 0.
    data->m_uiWidth = pixels->Width(0);
    data->m_uiHeight = pixels->Height(0);
    NiRefPtr<NiPixelData> converted = NiImageTranslator::Current()->Convert(pixels.Get(), target, nullptr, false);
    if (!converted) {
        return data;
    }
    data->m_pkSurface = NiDX7MakeMemorySurface(directDraw, target, data->m_uiWidth, data->m_uiHeight, 1,
                                               DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    NiDX7FillSurface(data->m_pkSurface, *converted);
    return data;
}

NiDX7BltSourceData::~NiDX7BltSourceData()
{
    if (m_pkSurface != nullptr) {
        m_pkSurface->Release();
    }
}
