// An off-screen system-memory surface holding a blit source's image in the
// pixel layout of the renderer's default framebuffer, which the renderer's
// blits copy onto.
#pragma once

#include <cstdint>

#include "engine/core/NiRendererDataChain.h"
#include "engine/render/NiBltSource.h"
#include "engine/render/NiPixelLayout.h"
#include "platform/DxDraw.h"

class NiDX7BltSourceData final : public NiChainedRendererData {
public:
    // Builds the data and joins it to the source's chain. A surface that
    // cannot be made leaves the data without one; its size stays the image's.
    static NiDX7BltSourceData* Make(NiBltSource* source, const NiRenderer* renderer, IDirectDraw7* directDraw,
                                    const NiPixelLayout& target);
    ~NiDX7BltSourceData() override;

    IDirectDrawSurface7* Surface() const { return m_pkSurface; }
    uint32_t Width() const override { return m_uiWidth; }
    uint32_t Height() const override { return m_uiHeight; }
    NiBltSource* Source() const { return m_pkSource; }

private:
    NiDX7BltSourceData(NiBltSource* source, const NiRenderer* renderer)
        : NiChainedRendererData(renderer), m_pkSource(source)
    {
    }

    NiBltSource* m_pkSource;
    IDirectDrawSurface7* m_pkSurface = nullptr;
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
};
