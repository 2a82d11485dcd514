// The DirectX 7 renderer: settles on a Direct3D device, z-buffer and texture
// formats, owns the framebuffers and the managers that turn properties,
// lights and geometry into device calls, and runs frames on them. Its three
// printers trace every step of its and its companions' creation, shutdown and
// run-time recovery into the game's log; the error printer keeps the last
// error's text, which the application shows after a failed creation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "engine/core/NiEnclosingSphere.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiRenderer.h"
#include "engine/render/NiDX7DrawDevice.h"
#include "engine/render/NiPixelData.h"
#include "engine/render/NiPixelLayout.h"
#include "platform/DxD3D.h"

class NiDX7Framebuffer;
class NiDX7LightManager;
class NiDX7RenderState;
class NiDX7TextureManager;
class NiDX7TexturePipeline;
class NiDX7VBManager;
class NiGeometryData;

class NiDX7Renderer : public NiRenderer {
    NI_DECLARE_TYPE_RECORD
public:
    // Capability flags
    static constexpr uint32_t CAPS_DEVICE = 0x001;
    static constexpr uint32_t CAPS_SQUARE_TEXTURES = 0x002;
    static constexpr uint32_t CAPS_LIGHTS = 0x004;
    static constexpr uint32_t CAPS_HARDWARE = 0x008;
    static constexpr uint32_t CAPS_ALPHA_BLENDING = 0x040;
    static constexpr uint32_t CAPS_STENCIL = 0x080;
    static constexpr uint32_t CAPS_WBUFFER = 0x100;
    static constexpr uint32_t CAPS_TRUE_COLOUR = 0x200;

    // Option flags of MakeRenderer
    static constexpr uint32_t OPTION_ZBUFFER = 0x1;
    static constexpr uint32_t OPTION_DEEP_ZBUFFER = 0x2;
    static constexpr uint32_t OPTION_STENCIL = 0x4;
    static constexpr uint32_t OPTION_NO_MULTITEXTURE = 0x40;
    static constexpr uint32_t OPTION_PRESERVE_FPU = 0x80;

    // Texture-format table indices
    enum TextureFormat : uint32_t {
        FORMAT_RGB555 = 0,
        FORMAT_RGB565 = 1,
        FORMAT_RGB888 = 2,
        FORMAT_ARGB1555 = 3,
        FORMAT_ARGB4444 = 4,
        FORMAT_ARGB8888 = 5,
        FORMAT_PAL8 = 6,
        FORMAT_DXT1 = 7,
        FORMAT_DXT3 = 8,
        FORMAT_DXT5 = 9,
    };
    static constexpr uint32_t kTextureFormats = 10;

    // The z-buffer candidates
    enum ZCandidate : uint32_t { Z_SHALLOW = 0, Z_DEEP = 1, Z_STENCIL = 2 };

    // Sixteen process-wide counters describing the last draw, printed with
    // the mesh errors.
    static constexpr uint32_t kDrawCounters = 16;
    static uint32_t ms_auiDrawCounters[kDrawCounters];
    // Particles per draw: 16-bit quad indices wrap past 16,384 quads, and a
    // vertex buffer holds at most 65,535 vertices, one short of 16,384 x 4.
    static constexpr uint32_t kParticleBatch = 16383;

    // fullscreen 1 means full screen; a null focus window is the device
    // window; a null record the default device for the use. Null on failure,
    // with an ERROR line whose text LastErrorText keeps.
    static NiDX7Renderer* MakeRenderer(uint32_t fullscreen, uint32_t width, uint32_t height, uint32_t options,
                                       HWND deviceWindow, HWND focusWindow, const NiDX7DeviceDesc* record);
    static NiDX7DeviceDesc* BestWindowedDevice();
    static NiDX7DeviceDesc* BestFullscreenDevice();
    static NiDX7DeviceDesc* SoftwareDevice();
    static const NiDX7DrawDevice::DeviceList& EnumerateDevices();

    // Runs the shutdown sequence.
    ~NiDX7Renderer() override;

    // Each printer formats one line into a buffer of kLineChars characters and
    // logs it. A text too long for the buffer is cut so the line still ends in
    // its newline. A null text logs nothing.
    static void TraceMessage(const char* text);
    static void WarningMessage(const char* text);
    // Also copies the text, at most kLastErrorChars - 1 characters, into the
    // last-error buffer; a null text empties it.
    static void ErrorMessage(const char* text);
    static const char* LastErrorText();

    static constexpr size_t kLineChars = 254;
    static constexpr size_t kLastErrorChars = 256;

    // ---- The operation table --------------------------------------------------

    const char* DeviceName() const override;
    uint32_t CapabilityFlags() const override { return m_uiCaps; }
    const NiPixelLayout* ChooseTextureFormat(const NiTextureFormatPrefs& prefs) override;
    uint32_t QueryStateSupport(NiPropertyTable* table, NiEffectListSet* effects) override;
    bool SetRenderTarget(NiRenderedTexture* texture) override;
    bool ShowFrame() override;
    bool ClearPort(const NiPort* port, uint32_t flags) override;
    bool IsMirrored() const override;
    bool SetMirrored(bool mirrored) override;
    bool SetWBuffering(bool on) override;
    uint32_t FramebufferWidth() const override;
    uint32_t FramebufferHeight() const override;
    NiPixelData* TakeScreenShot(const NiPixelRect* rect) override;
    bool BlitImage(NiBltSource* source, const NiPixelRect* rect, uint32_t x, uint32_t y) override;
    bool SetClearColour(const NiFloatRgb& colour) override;
    void SetStencilClearValue(uint32_t value) override { m_uiStencilClear = value; }
    float RenderStateScale() const override;
    void SetRenderStateScale(float scale) override;
    bool PreloadTexture(NiTexture* texture, uint32_t unused, bool hold) override;
    bool ReleaseAllTextureSurfaces(bool flushHeld) override;
    bool ReleaseTextureSurfaces(NiTexture* texture) override;
    bool QueryTextureMemory(uint32_t& total, uint32_t& free) override;
    bool TextureStatistics(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t& f) override;
    uint32_t TextureManagerFlag() const override;
    bool SetTextureManagerSetting(uint32_t setting) override;
    uint32_t TextureManagerSetting() const override;
    void StartFrame(NiCamera* camera) override;
    void EndFrame() override;
    void DropEffectCache(NiDynamicEffect* effect) override;
    bool LoadCameraView(const NiVec3& position, const NiVec3& direction, const NiVec3& up, const NiVec3& right,
                        const NiFrustum& frustum, const NiPort& port) override;
    void DrawTriShape(NiTriShapeData* data, NiSkinInstance* skin, const NiXform& world,
                      const NiEnclosingSphere& bound) override;
    void DrawTriangles(NiTrianglesData* data, const NiXform& world, const NiEnclosingSphere& bound) override;
    void DrawTriStrip(NiTriStripData* data, const NiXform& world, const NiEnclosingSphere& bound) override;
    void DrawTriStrips(NiTriStripsData* data, NiSkinInstance* skin, const NiXform& world,
                       const NiEnclosingSphere& bound) override;
    void DrawParticles(NiParticlesData* data, const NiXform& world, const NiEnclosingSphere& bound) override;
    void DrawLines(NiLinesData* data, const NiXform& world, const NiEnclosingSphere& bound) override;
    void DrawScreenPolygon(uint16_t vertices, const NiVec3* positions, const NiVec2* texture,
                           const NiFloatRgba* colours) override;
    bool SetVertexPackingFlag(const NiSurfacePlane* const* planes, uint32_t count, uint32_t frustumPlanes,
                              uint32_t frustumMask) override;
    void DropGeometryDataCache(NiGeometryData* data) override;
    bool PrecacheTexture(NiTexture* texture) override;
    bool PrepareRenderedTexture(NiRenderedTexture* texture) override;
    NiRendererData* PreparePalette(NiPalette* palette) override;
    bool PrepareBltSource(NiBltSource* source) override;
    bool SupportsPixelFormat(const NiPixelLayout& layout) const;

    // ---- The renderer's own ---------------------------------------------------

    IDirectDraw7* DirectDrawObject() const;
    // The current framebuffer's back buffer with a reference the caller
    // releases; null without a framebuffer.
    IDirectDrawSurface7* DeviceSurface() const;
    NiPixelData* DefaultTexture() const { return m_spDefaultTexture.Get(); }
    const NiPixelLayout* DefaultTextureFormat() const { return m_pkDefaultTextureFormat; }
    const NiPixelLayout* FramebufferPixelLayout() const;
    // The flag is not used: every dynamic buffer goes.
    void PurgeCachedVertexBuffers(bool unused = false);
    // Restores a lost current framebuffer (emptying the geometry cache
    // first) and every other one; true when nothing is lost or all came back.
    bool RecoverLostDevice();
    // The cached buffer of the data, packed or refilled as its revision asks.
    IDirect3DVertexBuffer7* GetVertexBuffer(NiGeometryData* data, NiSkinInstance* skin);

    IDirect3DDevice7* Device() const { return m_pkDevice; }
    NiDX7RenderState* RenderState() const { return m_pkRenderState; }
    NiDX7LightManager* LightManager() const { return m_pkLightManager.get(); }
    NiDX7TextureManager* TextureManager() const { return m_pkTextureManager; }
    NiDX7TexturePipeline* TexturePipeline() const { return m_pkTexturePipeline.get(); }
    // A framebuffer about to be destroyed is no longer drawn into: the
    // default one becomes current again.
    void ForgetFramebuffer(NiDX7Framebuffer* framebuffer);
    NiDX7VBManager* VBManager() const { return m_pkVBManager.get(); }
    NiDX7Framebuffer* CurrentFramebuffer() const { return m_pkCurrentFramebuffer; }
    const NiPixelLayout* TextureFormat(uint32_t index) const
    {
        return index < kTextureFormats ? m_apkTextureFormats[index] : nullptr;
    }
    const DDPIXELFORMAT& ZCandidateFormat(ZCandidate which) const { return m_akZCandidates[which]; }
    const DDPIXELFORMAT& ZBufferFormat() const { return m_kZBufferFormat; }
    bool InScene() const { return m_bInScene; }
    uint32_t BackgroundColour() const { return m_uiBackground; }
    bool VertexPackingFlag() const { return m_bVertexPacking; }
    size_t CachedGeometryCount() const { return m_kGeometry.size(); }
    const NiVec3& ModelCameraRight() const { return m_kModelRight; }
    const NiVec3& ModelCameraUp() const { return m_kModelUp; }

    // The z candidates in the order the option bits try them.
    static void ZOrder(uint32_t options, ZCandidate order[3]);
    // The pairs (i, i + 1) of set flags and (n - 1, 0) when the last is set;
    // returns the index count written (at most 2 n).
    static uint32_t BuildLineIndices(uint32_t vertices, const uint8_t* flags, uint16_t* indices);

private:
    struct GeometryRecord {
        IDirect3DVertexBuffer7* m_pkBuffer = nullptr;
        uint32_t m_uiRevision = 0;
    };

    NiDX7Renderer();
    bool Initialise(NiDX7DrawDevice* device, const NiDX7DeviceDesc* record, bool fullscreen, uint32_t options,
                    uint32_t width, uint32_t height, HWND deviceWindow, HWND focusWindow);
    bool CreateDevice(const NiDX7DeviceDesc* record, uint32_t options);
    bool QueryTextureFormats();
    void EmptyGeometryCache();
    void SetWorld(const NiXform& world, const NiEnclosingSphere& bound);
    // The shared draw: passes, mesh-error checks and the device call.
    void DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t vertices, uint16_t* indices, uint32_t indexCount,
                       NiGeometryData* data, NiSkinInstance* skin, IDirect3DVertexBuffer7* ready, uint32_t sets,
                       bool normals);
    // Applies the table's states and the lights and sets up the one pass.
    void Prepare(uint32_t sets, bool normals);
    // False (each fault reported, the mesh-error flag raised) when the buffer
    // holds fewer than `vertices` (checked when asked) or an index is past it.
    bool IndicesFit(IDirect3DVertexBuffer7* buffer, uint32_t vertices, const uint16_t* indices, uint32_t indexCount,
                    bool reportCount);

    IDirect3D7* m_pkDirect3D = nullptr;
    IDirect3DDevice7* m_pkDevice = nullptr;
    std::unordered_map<uintptr_t, NiDX7Framebuffer*> m_kFramebuffers{37};
    NiDX7Framebuffer* m_pkDefaultFramebuffer = nullptr;
    NiDX7Framebuffer* m_pkCurrentFramebuffer = nullptr;
    DDPIXELFORMAT m_akZCandidates[3]{};
    DDPIXELFORMAT m_kZBufferFormat{};
    std::list<std::unique_ptr<NiPixelLayout>> m_kTextureFormats;
    const NiPixelLayout* m_apkTextureFormats[kTextureFormats]{};
    NiRefPtr<NiPixelData> m_spDefaultTexture;
    const NiPixelLayout* m_pkDefaultTextureFormat = nullptr;
    NiDX7RenderState* m_pkRenderState = nullptr;
    NiDX7TextureManager* m_pkTextureManager = nullptr;
    std::unique_ptr<NiDX7LightManager> m_pkLightManager;
    std::unique_ptr<NiDX7TexturePipeline> m_pkTexturePipeline;
    std::unique_ptr<NiDX7VBManager> m_pkVBManager;
    std::unordered_map<uint32_t, GeometryRecord> m_kGeometry{37};
    NiVec3 m_kWorldRight{1.0f, 0.0f, 0.0f};
    NiVec3 m_kWorldUp{0.0f, 1.0f, 0.0f};
    NiVec3 m_kModelRight{1.0f, 0.0f, 0.0f};
    NiVec3 m_kModelUp{0.0f, 1.0f, 0.0f};
    NiEnclosingSphere m_kWorldBound;
    NiEnclosingSphere m_kScreenPolygonBound;
    float m_fNear = 0.1f;
    float m_fRange = 100.0f;
    D3DMATRIX m_kScreenView{};
    D3DMATRIX m_kScreenProjection{};
    D3DMATRIX m_kScreenWorld{};
    D3DVIEWPORT7 m_kFullViewport{};
    bool m_bVertexPacking = true;
    uint32_t m_uiBackground = 0;
    uint32_t m_uiStencilClear = 0;
    uint32_t m_uiCaps = 0;
    bool m_bInScene = false;
    DDBLTFX m_kBltFX{};
    bool m_bHardware = false;
    // The default camera's frame, handed to the texture pipeline when it exists.
    NiVec3 m_kCameraFrame[4];
    mutable char m_acDeviceName[128] = "";
};
