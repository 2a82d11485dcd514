// The framework's on-screen frame counter: three decimal digits drawn as
// textured screen quads near the bottom-right corner, their glyphs built at run
// time from a small built-in 8 x 16 font, and frame-time statistics with an
// optional histogram of frame rates.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiColor.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiScreenPolygon.h"
#include "engine/render/NiSourceTexture.h"

class NiAlphaProperty;
class NiCamera;
class NiRenderer;
class NiVertexColorProperty;

class AppFrameRateMeter {
public:
    static constexpr uint32_t kDigits = 3;
    // The digits 0 to 9, then the blank glyph.
    static constexpr uint32_t kGlyphs = 11;
    static constexpr uint32_t kBlankGlyph = 10;
    static constexpr uint32_t kGlyphWidth = 8;
    static constexpr uint32_t kGlyphHeight = 16;
    // Ticks the shown rate is taken over (the rate of their 19 intervals).
    static constexpr uint32_t kRingSize = 20;

    // The font: per glyph 16 rows, top first; bit i of a row is column i.
    static const uint16_t kFont[kGlyphs][kGlyphHeight];

    // Nothing built: no quads, glyphs or histogram until Reset. The glyphs go to
    // every renderer as they are made, so the renderer is not kept.
    explicit AppFrameRateMeter(NiRenderer* renderer);
    ~AppFrameRateMeter();
    AppFrameRateMeter(const AppFrameRateMeter&) = delete;
    AppFrameRateMeter& operator=(const AppFrameRateMeter&) = delete;

    // Drops what was built; when shown, builds the glyphs and the quads (in the
    // colour in force now); a histogram of that many buckets (none for 0 or
    // less); counters, sums and extremes start again. Quads attached to a camera
    // stay there: detach them first.
    void Reset(bool shown, int32_t bucketCount);
    // One frame on the engine clock.
    void Tick();
    // Puts the glyphs of the shown rate on the quads; nothing unless shown.
    void Draw();
    void AttachTo(NiCamera* camera);
    void DetachFrom(NiCamera* camera);
    // Drops histogram, quads, glyphs and properties.
    void Release();

    const NiFloatRgba& Colour() const { return m_kColour; }
    void SetColour(const NiFloatRgba& colour) { m_kColour = colour; }

    bool IsShown() const { return m_bShown; }
    int32_t DisplayedRate() const { return m_iDisplayedRate; }
    int32_t TickCount() const { return m_iTickCount; }
    double SumDelta() const { return m_dSumDelta; }
    double SumDeltaSquared() const { return m_dSumDeltaSquared; }
    double StartTime() const { return m_dStartTime; }
    double LastTime() const { return m_dLastTime; }
    double MinDelta() const { return m_dMinDelta; }
    double MaxDelta() const { return m_dMaxDelta; }
    int32_t BucketCount() const { return m_iBucketCount; }
    // 0 for a bucket outside the histogram.
    uint32_t Bucket(int32_t index) const;

    // Quad k shows digit k (0 the ones); null before Reset or when not shown.
    NiScreenPolygon* DigitQuad(uint32_t k) const { return k < kDigits ? m_aspDigitQuads[k].Get() : nullptr; }
    NiSourceTexture* Glyph(uint32_t index) const { return index < kGlyphs ? m_aspGlyphs[index].Get() : nullptr; }
    // The texture quad k carries now.
    NiTexture* QuadGlyph(uint32_t k) const;

protected:
    void BuildGlyphs();
    void BuildQuads();
    void DropBuilt();

    NiRefPtr<NiScreenPolygon> m_aspDigitQuads[kDigits];
    NiRefPtr<NiSourceTexture> m_aspGlyphs[kGlyphs];
    NiRefPtr<NiAlphaProperty> m_spBlend;
    NiRefPtr<NiVertexColorProperty> m_spVertexColours;
    bool m_bShown = false;
    int32_t m_iDisplayedRate = 0;
    int32_t m_iTickCount = 0;
    double m_dSumDelta = 0.0;
    double m_dSumDeltaSquared = 0.0;
    bool m_bFirstTick = true;
    double m_dStartTime = 0.0;
    double m_dLastTime = 0.0;
    double m_adRing[kRingSize] = {};
    uint32_t m_uiRingIndex = 0;
    double m_dMinDelta = 100000.0;
    double m_dMaxDelta = -100000.0;
    int32_t m_iBucketCount = 0;
    std::unique_ptr<uint32_t[]> m_puiBuckets;
    // Screen fractions measured from the top-left corner.
    float m_fLeft = 0.9f;
    float m_fTop = 0.935f;
    float m_fDigitWidth = 0.025f;
    float m_fDigitHeight = 0.05f;
    float m_fDigitGap = 0.005f;
    NiFloatRgba m_kColour{1.0f, 1.0f, 1.0f, 1.0f};
};
