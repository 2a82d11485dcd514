// Turns textures, palettes and blit sources into DirectDraw surfaces for one
// DirectX 7 renderer: it chooses a device layout for each texture, keeps the
// converted image in system memory and loads it into video surfaces that come
// from a surface pool, reusing same-key surfaces and evicting the least
// recently used when video memory runs out. Reference-counted: the renderer
// holds one reference, the texture pipeline another.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiRenderer.h"
#include "engine/render/NiDX7SurfacePool.h"
#include "engine/render/NiDX7TextureSource.h"
#include "engine/render/NiPixelLayout.h"
#include "platform/DxD3D.h"

class NiBltSource;
class NiDX7Renderer;
class NiDX7SourceTextureData;
class NiDX7TextureData;
class NiImageTranslator;
class NiSourceTexture;

class NiDX7TextureManager final : public NiDX7TextureSource {
public:
    static constexpr uint32_t kLayouts = 10;
    // The surface-key code of each device layout, by layout index.
    static const uint32_t ms_auiFormatCodes[kLayouts];

    // Result bits of surface creation, gathered over a frame.
    static constexpr uint32_t RESULT_FRAME = 1;
    static constexpr uint32_t RESULT_TAKEOVER = 2;
    static constexpr uint32_t RESULT_FIRST_PASS = 4;
    static constexpr uint32_t RESULT_TAKEOVER_USED = 8;
    static constexpr uint32_t RESULT_SECOND_PASS = 16;
    static constexpr uint32_t RESULT_FAILED = 32;

    // The device layouts by index (null where the device lacks one) and
    // whether the framebuffer is deeper than 16 bits.
    struct LayoutTable {
        const NiPixelLayout* m_apkLayouts[kLayouts] = {};
        bool m_bTrueColour = false;
    };

    // Separate texture memories are used only when the device has them and
    // multitexturing is wished. Traces its creation through the renderer.
    static NiDX7TextureManager* Create(bool multitexture, bool trueColour, IDirectDraw7* directDraw,
                                       IDirect3DDevice7* device, const D3DDEVICEDESC7& desc, NiDX7Renderer* renderer);
    static uint32_t CreationCount() { return ms_uiCreations; }

    // ---- What the texture pipeline asks ---------------------------------------

    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t LayoutIndexOf(NiTexture* texture) override;
    IDirectDrawSurface7* FetchSurface(int32_t stage, NiTexture* texture, NiRefPtr<NiTexture>& holder, bool& changed,
                                      bool& mipmapped) override;
    IDirectDrawSurface7* MakeProbeSurface(uint32_t layoutIndex, int32_t stage) override;

    // ---- Layout choice --------------------------------------------------------

    // For a source image: the layout its kind and preferences lead to among
    // those the translator can convert it to; null when none fits.
    const NiPixelLayout* ChooseDeviceLayout(const NiPixelLayout& source, const NiTextureFormatPrefs& prefs) const;
    // For an image to be rendered or generated, by preferences alone.
    const NiPixelLayout* ChooseLayoutForPrefs(const NiTextureFormatPrefs& prefs) const;
    uint32_t DeviceLayoutIndex(const NiPixelLayout& source, const NiTextureFormatPrefs& prefs) const;
    // The same two choices over any table, as indices (kLayouts for none).
    static uint32_t DeviceLayoutIndex(const LayoutTable& table, NiImageTranslator& translator,
                                      const NiPixelLayout& source, const NiTextureFormatPrefs& prefs);
    static uint32_t LayoutIndexForPrefs(const LayoutTable& table, const NiTextureFormatPrefs& prefs);
    const NiPixelLayout* Layout(uint32_t index) const { return index < kLayouts ? m_kLayouts.m_apkLayouts[index] : nullptr; }
    // The index of a layout of the table (by address), kLayouts when not there.
    uint32_t IndexOfLayout(const NiPixelLayout* layout) const;

    // ---- Textures -------------------------------------------------------------

    // Builds the texture's data when it has none of this renderer yet.
    void PrepareSourceTexture(NiSourceTexture* texture);
    // Makes the texture resident in the pool of the stage (-1: as a fetch
    // chooses) without binding it; the hold flag keeps it out of takeovers
    // and evictions. A rendered texture answers whether its target exists.
    bool Preload(NiTexture* texture, uint32_t unused, bool hold, int32_t stage);
    // With a texture: its records leave their pools. Without: the stage's
    // pool (both for -1) is emptied, held records too with the flag. True.
    bool ReleaseTextureSurfaces(NiTexture* texture, bool flushHeld, int32_t stage);
    // After a lost device: every surface restored, every record unloaded.
    void RestoreAll();
    // The per-frame resets: pool stamps and counts, the result word.
    void StartFrame();

    // Each texture, blit source or palette loses its data of the renderer.
    static void PurgeTextureData(const NiRenderer* renderer);
    static void PurgeBltSourceData(const NiRenderer* renderer);
    static void PurgePaletteData(const NiRenderer* renderer);

    // ---- Surfaces -------------------------------------------------------------

    // The video surface for the data's system surface after the size limits
    // (at most all but one level dropped), with its key; false (with a
    // message) when it cannot be described or must be square and is not.
    bool DescribeVideoSurface(const NiDX7SourceTextureData& data, DDSURFACEDESC2& desc, uint32_t& key) const;
    // Creates the record's surface in the pool, taking over or evicting as
    // video memory requires, and loads the data's chain into it. A size above
    // the device's maximum is refused at once.
    bool CreateInPool(NiDX7SurfacePool& pool, NiDX7SurfaceRecord& record, NiDX7SourceTextureData& data,
                      DDSURFACEDESC2& desc, uint32_t key);
    // Bits 0-3 log2 height, 4-7 log2 width, 8 mipmapped, 9-12 format code,
    // 13-14 aspect, 15-18 size class.
    static uint32_t SurfaceKey(uint32_t width, uint32_t height, bool mipmapped, uint32_t layoutIndex,
                               uint32_t bitsPerPixel);

    // ---- State ----------------------------------------------------------------

    NiDX7Renderer* Renderer() const { return m_pkRenderer; }
    IDirectDraw7* DirectDraw() const { return m_pkDirectDraw; }
    uint32_t Reduction() const { return m_uiReduction; }
    void SetReduction(uint32_t levels) { m_uiReduction = levels; }
    uint32_t ResultWord() const { return m_uiResult; }
    uint32_t MaxTextureWidth() const { return m_uiMaxWidth; }
    uint32_t MaxTextureHeight() const { return m_uiMaxHeight; }
    bool TexturesInVideoMemory() const { return m_bVideoMemory; }
    bool SquareOnly() const { return m_bSquareOnly; }
    bool TrueColour() const { return m_kLayouts.m_bTrueColour; }
    bool SeparateMemories() const { return m_bSeparateMemories; }
    uint32_t PoolCount() const { return m_bSeparateMemories ? 2 : 1; }
    NiDX7SurfacePool& Pool(uint32_t index) { return index == 1 && m_bSeparateMemories ? m_kSecondPool : m_kFirstPool; }
    NiDX7SurfacePool* CurrentPool() const { return m_pkCurrentPool; }

private:
    NiDX7TextureManager(NiDX7Renderer* renderer, IDirectDraw7* directDraw);
    ~NiDX7TextureManager();

    // The pool a fetch of the data on the stage uses (-1: the one holding it,
    // else the emptier one).
    uint32_t PoolIndexFor(const NiDX7SourceTextureData& data, int32_t stage);
    // Refreshes the data and creates its surface in the pool; false on failure.
    bool MakeResident(NiDX7SourceTextureData& data, uint32_t poolIndex);
    // The data of a texture of this renderer, built first for a source texture.
    NiDX7TextureData* DataOf(NiTexture* texture, bool& built);
    IDirectDrawSurface7* TryCreate(DDSURFACEDESC2& desc);
    // The system chain into the record's surface, from the level of its size on.
    void LoadChain(NiDX7SourceTextureData& data, NiDX7SurfaceRecord& record);

    uint32_t m_uiRefCount = 1;
    NiDX7Renderer* m_pkRenderer;
    uint32_t m_uiMaxWidth = 16384;
    uint32_t m_uiMaxHeight = 16384;
    uint32_t m_uiReduction = 0;
    uint32_t m_uiResult = RESULT_FRAME;
    bool m_bVideoMemory = false;
    bool m_bSquareOnly = false;
    bool m_bSeparateMemories = false;
    IDirectDraw7* m_pkDirectDraw;
    LayoutTable m_kLayouts;
    NiDX7SurfacePool m_kFirstPool{0};
    NiDX7SurfacePool m_kSecondPool{1};
    NiDX7SurfacePool* m_pkCurrentPool = &m_kFirstPool;

    static uint32_t ms_uiCreations;
};
