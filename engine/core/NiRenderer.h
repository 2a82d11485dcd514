// The interface through which the scene graph draws: cameras load their view into
// it and start and show frames, geometry hands itself to it (at once or through an
// accumulator), textures, palettes and blit sources ask it for device data. The
// base keeps what every renderer shares: the accumulator in use, the property table
// and effect lists of the object being drawn, and a process-wide list of all
// renderers through which dying effects and geometry data reach every renderer.
//
// The geometry, texture and image classes are only named here, so the core needs
// none of their libraries.
#pragma once

#include <cstdint>

#include "engine/core/NiColor.h"
#include "engine/core/NiFrustum.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiVec2.h"
#include "engine/core/NiVec3.h"
#include "engine/core/PooledList.h"

class NiAccumulator;
class NiAVObject;
class NiBltSource;
class NiCamera;
class NiDynamicEffect;
class NiEffectListSet;
class NiEnclosingSphere;
class NiGeometryData;
class NiLinesData;
class NiPalette;
class NiParticlesData;
class NiPixelData;
class NiPixelLayout;
class NiPropertyTable;
class NiRenderedTexture;
class NiRendererData;
class NiSkinInstance;
class NiSurfacePlane;
class NiTexture;
class NiTriShapeData;
class NiTriStripData;
class NiTriStripsData;
class NiTrianglesData;
class NiXform;

// A texture's format preferences (pixel layout, mipmap and alpha wishes), three
// words as the texture classes keep them.
struct NiTextureFormatPrefs {
    uint32_t m_ePixelLayout = 5;  // PIX_DEFAULT
    uint32_t m_eMipMap = 2;       // MIP_DEFAULT
    uint32_t m_eAlpha = 3;        // ALPHA_DEFAULT
};

// A rectangle of framebuffer pixels, edges inclusive.
struct NiPixelRect {
    uint32_t m_uiLeft = 0;
    uint32_t m_uiRight = 0;
    uint32_t m_uiTop = 0;
    uint32_t m_uiBottom = 0;
};

class NiRenderer : public NiObject {
    NI_DECLARE_TYPE_RECORD
public:
    // ClearPort flags.
    static constexpr uint32_t kClearColour = 1;
    static constexpr uint32_t kClearStencil = 2;
    static constexpr uint32_t kClearDepth = 4;
    // QueryStateSupport's answer of the base.
    static constexpr uint32_t kBaseStateSupport = 0x00800000;

    // No accumulator, table or effect lists; listed at the tail of the renderer list.
    NiRenderer();
    // Unlisted, then the effect lists, the table and the accumulator are released.
    ~NiRenderer() override;

    // ---- Shared state (read and written by geometry and the application) -------

    NiAccumulator* Accumulator() const { return m_spAccumulator.Get(); }
    void SetAccumulator(NiAccumulator* accumulator);
    NiPropertyTable* CurrentPropertyTable() const { return m_spPropertyTable.Get(); }
    void SetCurrentPropertyTable(NiPropertyTable* table);
    NiEffectListSet* CurrentEffectLists() const { return m_spEffectLists.Get(); }
    void SetCurrentEffectLists(NiEffectListSet* set);

    // False without an accumulator; otherwise whether it took the object (which
    // then draws later). Geometry draws at once when this answers false.
    bool OfferToAccumulator(NiAVObject* geometry);
    // Draws one object now, bypassing the accumulator, under the table and effect
    // lists the object keeps; the accumulator, table and lists are as before afterwards.
    void DisplayImmediately(NiCamera* camera, NiAVObject* geometry);

    // Every renderer of the list drops what it cached for the effect / the data.
    static void PurgeEffectAll(NiDynamicEffect* effect);
    static void PurgeGeometryDataAll(NiGeometryData* data);
    // The live renderers, in construction order.
    static const PooledList<NiRenderer>& Renderers();

    // The process-wide mesh-error flag: raised by a renderer that could not build
    // a mesh's buffers, taken (read and cleared) by the shape that drew it.
    static void RaiseMeshError() { ms_bMeshError = true; }
    static bool MeshErrorRaised() { return ms_bMeshError; }
    static bool TakeMeshError();

    // ---- The operation table ----------------------------------------------------

    virtual const char* DeviceName() const = 0;
    virtual uint32_t CapabilityFlags() const = 0;
    virtual const NiPixelLayout* ChooseTextureFormat(const NiTextureFormatPrefs& prefs) = 0;
    // Which of the table's and effect lists' states the renderer can draw.
    virtual uint32_t QueryStateSupport(NiPropertyTable* table, NiEffectListSet* effects);
    // Null selects the default framebuffer.
    virtual bool SetRenderTarget(NiRenderedTexture* texture) = 0;
    virtual bool ShowFrame() = 0;
    // Port null: the whole framebuffer. Flags: kClearColour, kClearStencil, kClearDepth.
    virtual bool ClearPort(const NiPort* port, uint32_t flags) = 0;
    virtual bool IsMirrored() const;
    virtual bool SetMirrored(bool mirrored);
    // True when the wish is off: the base cannot w-buffer.
    virtual bool SetWBuffering(bool on);
    virtual uint32_t FramebufferWidth() const = 0;
    virtual uint32_t FramebufferHeight() const = 0;
    // New pixel data of the rectangle (null: the whole framebuffer), or null.
    virtual NiPixelData* TakeScreenShot(const NiPixelRect* rect) = 0;
    // Copies the source rectangle (null: all of it) of the blit source to (x, y).
    virtual bool BlitImage(NiBltSource* source, const NiPixelRect* rect, uint32_t x, uint32_t y) = 0;
    virtual bool SetClearColour(const NiFloatRgb& colour) = 0;
    virtual void SetStencilClearValue(uint32_t value);
    virtual float RenderStateScale() const;
    virtual void SetRenderStateScale(float scale);
    virtual bool PreloadTexture(NiTexture* texture, uint32_t unused, bool hold) = 0;
    virtual bool ReleaseAllTextureSurfaces(bool flushHeld) = 0;
    virtual bool ReleaseTextureSurfaces(NiTexture* texture) = 0;
    virtual bool QueryTextureMemory(uint32_t& total, uint32_t& free);
    virtual bool TextureStatistics(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t& f);
    virtual uint32_t TextureManagerFlag() const;
    virtual bool SetTextureManagerSetting(uint32_t setting) = 0;
    virtual uint32_t TextureManagerSetting() const = 0;
    // Kept as the slot stands; no renderer overrides it: false.
    virtual bool ReservedQuery(uint32_t a, uint32_t b, uint32_t c);
    // The argument is not used by any renderer.
    virtual void StartFrame(NiCamera* camera);
    virtual void EndFrame();
    // Drops whatever device state the renderer keeps for the effect.
    virtual void DropEffectCache(NiDynamicEffect* effect);
    virtual bool LoadCameraView(const NiVec3& position, const NiVec3& direction, const NiVec3& up,
                                const NiVec3& right, const NiFrustum& frustum, const NiPort& port) = 0;
    virtual void DrawTriShape(NiTriShapeData* data, NiSkinInstance* skin, const NiXform& world,
                              const NiEnclosingSphere& bound) = 0;
    virtual void DrawTriangles(NiTrianglesData* data, const NiXform& world, const NiEnclosingSphere& bound) = 0;
    virtual void DrawTriStrip(NiTriStripData* data, const NiXform& world, const NiEnclosingSphere& bound) = 0;
    virtual void DrawTriStrips(NiTriStripsData* data, NiSkinInstance* skin, const NiXform& world,
                               const NiEnclosingSphere& bound) = 0;
    virtual void DrawParticles(NiParticlesData* data, const NiXform& world, const NiEnclosingSphere& bound) = 0;
    virtual void DrawLines(NiLinesData* data, const NiXform& world, const NiEnclosingSphere& bound) = 0;
    // Positions: x, y in 0..1 of the framebuffer (origin bottom-left), z in 0..1
    // between the near and far planes. Texture coordinates and colours may be null.
    virtual void DrawScreenPolygon(uint16_t vertices, const NiVec3* positions, const NiVec2* texture,
                                   const NiFloatRgba* colours) = 0;
    // The culling planes still in force for the object being drawn: the planes,
    // their number, how many of them are frustum planes and those planes' 6-bit mask.
    virtual bool SetVertexPackingFlag(const NiSurfacePlane* const* planes, uint32_t count, uint32_t frustumPlanes,
                                      uint32_t frustumMask) = 0;
    // Kept as the slot stands; no renderer overrides it: true.
    virtual bool ReservedAccept(uint32_t a);
    virtual void DropGeometryDataCache(NiGeometryData* data);
    virtual bool PrecacheTexture(NiTexture* texture) = 0;
    virtual bool PrepareRenderedTexture(NiRenderedTexture* texture) = 0;
    // Kept as the slots stand; no renderer overrides them: false.
    virtual bool ReservedRefuse(uint32_t a);
    virtual bool ReservedRefuseToo(uint32_t a);
    // The palette's data for this renderer, made when absent.
    virtual NiRendererData* PreparePalette(NiPalette* palette) = 0;
    virtual bool PrepareBltSource(NiBltSource* source);

    // ---- Engine object operations -------------------------------------------------

    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    NiRefPtr<NiAccumulator> m_spAccumulator;
    NiRefPtr<NiPropertyTable> m_spPropertyTable;
    NiRefPtr<NiEffectListSet> m_spEffectLists;

    static bool ms_bMeshError;
};
