// What the DirectX 7 renderer keeps of a texture: the device layout it got
// and its size, and for a source texture the converted image in a
// system-memory surface (with its mipmap chain) and one surface record per
// pool; for a rendered texture the framebuffer it is drawn into.
#pragma once

#include <cstdint>

#include "engine/core/NiRefPtr.h"
#include "engine/core/NiRendererDataChain.h"
#include "engine/core/NiTexture.h"
#include "engine/render/NiDX7SurfacePool.h"
#include "engine/render/NiPalette.h"
#include "engine/render/NiPixelData.h"
#include "engine/render/NiPixelLayout.h"
#include "platform/DxDraw.h"

class NiDX7Framebuffer;
class NiDX7RenderedTextureData;
class NiDX7Renderer;
class NiDX7SourceTextureData;
class NiDX7TextureManager;
class NiRenderedTexture;
class NiSourceTexture;

class NiDX7TextureData : public NiChainedRendererData {
public:
    // Layout index of data without a device layout.
    static constexpr uint32_t kNoLayout = 10;

    // The texture's data of the renderer, or null.
    static NiDX7TextureData* Find(const NiTexture* texture, const NiRenderer* renderer);

    virtual bool HasSurfaces() const = 0;
    uint32_t Width() const override { return m_uiWidth; }
    uint32_t Height() const override { return m_uiHeight; }
    virtual const NiPixelLayout* DeviceLayout() const { return m_pkLayout; }
    virtual NiDX7RenderedTextureData* AsRenderedData() { return nullptr; }
    virtual NiDX7SourceTextureData* AsSourceData() { return nullptr; }

    NiTexture* Texture() const { return m_pkTexture; }
    NiDX7Renderer* DX7Renderer() const { return m_pkRenderer; }
    uint32_t LayoutIndex() const { return m_uiLayoutIndex; }

protected:
    NiDX7TextureData(NiTexture* texture, NiDX7Renderer* renderer);

    NiTexture* m_pkTexture;
    NiDX7Renderer* m_pkRenderer;
    const NiPixelLayout* m_pkLayout = &NiPixelLayout::PAL8;
    uint32_t m_uiLayoutIndex = kNoLayout;
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
};

class NiDX7SourceTextureData final : public NiDX7TextureData {
public:
    static constexpr uint32_t kPools = 2;

    // Builds the data (converting the image, or falling back to the renderer's
    // white image) and joins it to the texture's chain.
    static NiDX7SourceTextureData* Make(NiSourceTexture* texture, NiDX7TextureManager* manager);
    // Both records' surfaces, the palette and the system surface go.
    ~NiDX7SourceTextureData() override;

    bool HasSurfaces() const override;
    NiDX7SourceTextureData* AsSourceData() override { return this; }

    // Before each load into video memory: the palette attached again and, when
    // it or the pixels changed, the pixels converted again, the upload count
    // raised and the system surface refilled. True when that happened.
    bool Refresh();

    bool Mipmapped() const { return m_bMipmapped; }
    IDirectDrawSurface7* SystemSurface() const { return m_pkSystemSurface; }
    uint32_t ByteSize() const { return m_uiByteSize; }
    NiPalette* PaletteInUse() const { return m_spPalette.Get(); }
    uint32_t Revision() const { return m_uiRevision; }
    uint32_t UploadCount() const { return m_uiUploadCount; }
    NiDX7SurfaceRecord& Record(uint32_t pool) { return m_akRecords[pool < kPools ? pool : kPools - 1]; }
    const NiDX7SurfaceRecord& Record(uint32_t pool) const { return m_akRecords[pool < kPools ? pool : kPools - 1]; }
    // Whether the image is the renderer's white fallback.
    bool IsFallback() const { return m_bFallback; }

private:
    NiDX7SourceTextureData(NiSourceTexture* texture, NiDX7TextureManager* manager);
    void Build();
    // The image converted to a device layout, or null (no pixels, a size that
    // is not a power of two, no layout, a failed conversion).
    NiRefPtr<NiPixelData> Convert(NiPixelData* pixels, uint32_t& layoutIndex, bool& mipmaps);
    // The palette's renderer data found or made and refreshed, the reference
    // moved to it; true when it or its entries changed.
    bool AttachPalette(NiPalette* palette);

    NiDX7TextureManager* m_pkManager;
    bool m_bMipmapped = false;
    bool m_bFallback = false;
    IDirectDrawSurface7* m_pkSystemSurface = nullptr;
    uint32_t m_uiByteSize = 0;
    NiRefPtr<NiPalette> m_spPalette;
    uint32_t m_uiRevision = 1;
    uint32_t m_uiUploadCount = 1;
    uint32_t m_uiPaletteRevision = 0;
    NiDX7SurfaceRecord m_akRecords[kPools];
};

class NiDX7RenderedTextureData final : public NiDX7TextureData {
public:
    // Takes the framebuffer over (it goes with the data) and joins the chain.
    static NiDX7RenderedTextureData* Make(NiRenderedTexture* texture, NiDX7Renderer* renderer,
                                          NiDX7Framebuffer* framebuffer, uint32_t layoutIndex);
    // The renderer stops drawing into the framebuffer, which is destroyed.
    ~NiDX7RenderedTextureData() override;

    bool HasSurfaces() const override { return m_pkFramebuffer != nullptr; }
    NiDX7RenderedTextureData* AsRenderedData() override { return this; }
    NiDX7Framebuffer* Framebuffer() const { return m_pkFramebuffer; }

private:
    NiDX7RenderedTextureData(NiRenderedTexture* texture, NiDX7Renderer* renderer, NiDX7Framebuffer* framebuffer,
                             uint32_t layoutIndex);

    NiDX7Framebuffer* m_pkFramebuffer;
};
