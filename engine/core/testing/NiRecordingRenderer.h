// A renderer for tests: it draws nothing and logs every call it receives with its
// arguments, in order, one line per call ("StartFrame", "DrawScreenPolygon(4,tex,-)").
// A test may have chosen calls refused (they answer false or null), have every draw
// raise the mesh-error flag, or run it silent (nothing logged, draws only counted).
// The accumulator beside it takes every object offered and draws them, in the order
// offered, when the camera finishes.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/NiAccumulator.h"
#include "engine/core/NiRenderer.h"

class NiRecordingRenderer : public NiRenderer {
    NI_DECLARE_TYPE_RECORD
public:
    NiRecordingRenderer() = default;

    // ---- What the test sets and reads ---------------------------------------------

    const std::vector<std::string>& Log() const { return m_kLog; }
    // The log lines up to their first "(": the names of the calls.
    std::vector<std::string> CallNames() const;
    void ClearLog() { m_kLog.clear(); }
    // Lines that tests and test classes add in sequence with the calls.
    void Note(const std::string& line);
    // The named call answers false (or null) from now on.
    void Refuse(const std::string& call) { m_kRefused.insert(call); }
    void SetSilent(bool silent) { m_bSilent = silent; }
    // Every draw raises the process-wide mesh-error flag.
    void SetRaiseMeshError(bool raise) { m_bRaiseMeshError = raise; }
    // Draw calls received, logged or not.
    uint64_t DrawCount() const { return m_uiDraws; }
    // The planes the last SetVertexPackingFlag handed over.
    const std::vector<const NiSurfacePlane*>& LastActivePlanes() const { return m_kLastPlanes; }

    // ---- The operation table ---------------------------------------------------------

    const char* DeviceName() const override { return "Recording renderer"; }
    uint32_t CapabilityFlags() const override { return 0; }
    const NiPixelLayout* ChooseTextureFormat(const NiTextureFormatPrefs& prefs) override;
    uint32_t QueryStateSupport(NiPropertyTable* table, NiEffectListSet* effects) override;
    bool SetRenderTarget(NiRenderedTexture* texture) override;
    bool ShowFrame() override;
    bool ClearPort(const NiPort* port, uint32_t flags) override;
    uint32_t FramebufferWidth() const override { return 640; }
    uint32_t FramebufferHeight() const override { return 480; }
    NiPixelData* TakeScreenShot(const NiPixelRect* rect) override;
    bool BlitImage(NiBltSource* source, const NiPixelRect* rect, uint32_t x, uint32_t y) override;
    bool SetClearColour(const NiFloatRgb& colour) override;
    bool PreloadTexture(NiTexture* texture, uint32_t unused, bool hold) override;
    bool ReleaseAllTextureSurfaces(bool flushHeld) override;
    bool ReleaseTextureSurfaces(NiTexture* texture) override;
    bool SetTextureManagerSetting(uint32_t setting) override;
    uint32_t TextureManagerSetting() const override { return m_uiTextureSetting; }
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

private:
    // Logs "name" or "name(args)" unless silent (the arguments are only formatted
    // then); true unless the call is refused.
    bool Record(const char* name);
    template <class Args>
    bool Record(const char* name, Args&& args)
    {
        if (!m_bSilent) {
            m_kLog.push_back(std::string(name) + "(" + args() + ")");
        }
        return m_kRefused.empty() || m_kRefused.count(name) == 0;
    }
    void RecordDraw(const char* name, const void* data, const NiXform& world);

    std::vector<std::string> m_kLog;
    std::set<std::string> m_kRefused;
    std::vector<const NiSurfacePlane*> m_kLastPlanes;
    bool m_bSilent = false;
    bool m_bRaiseMeshError = false;
    uint64_t m_uiDraws = 0;
    uint32_t m_uiTextureSetting = 0;
};

// Takes every object offered and draws them, in the order offered, through the
// camera's renderer when the camera finishes. With a recorder it notes its own
// steps ("Accumulator.Start", "Accumulator.Register(<name>)", "Accumulator.Finish")
// among the renderer's calls.
class NiRecordingAccumulator : public NiAccumulator {
    NI_DECLARE_TYPE_RECORD
public:
    explicit NiRecordingAccumulator(NiRecordingRenderer* recorder = nullptr) : m_pkRecorder(recorder) {}

    // StartAccumulating answers false while set.
    bool refuseStart = false;
    const std::vector<NiAVObject*>& Collected() const { return m_kCollected; }

    bool StartAccumulating(NiCamera* camera) override;
    void FinishAccumulating() override;
    bool RegisterObject(NiAVObject* geometry) override;

private:
    void Note(const std::string& line);

    NiRecordingRenderer* m_pkRecorder;  // raw: the test owns both
    std::vector<NiAVObject*> m_kCollected;
};
