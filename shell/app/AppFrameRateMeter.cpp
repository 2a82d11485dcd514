/*
 * Times frames on the engine clock and shows the recent rate as up to three digits on textured
 * screen quads. Reset comes first: it builds the glyph textures, then the quads that carry them,
 * and clears the statistics. After that each Tick takes one clock reading into a ring, the sums
 * and the optional histogram, and Draw turns the rate Tick left behind into a choice of glyph per
 * quad. The quads reach the screen through the camera they are attached to, so they must be
 * detached before Release or another Reset forgets them.
 */
#include "shell/app/AppFrameRateMeter.h"

#include <climits>
#include <cstring>
#include <new>

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiSystem.h"
#include "engine/core/NiTexturingProperty.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/render/NiPixelData.h"

// The first index is the digit itself, so Draw can use a decimal digit directly as a glyph number.
// The empty last entry is zero-filled by the language and serves as the blank.
const uint16_t AppFrameRateMeter::kFont[kGlyphs][kGlyphHeight] = {
    {0x3c, 0x7e, 0xe7, 0xc3, 0xc3, 0xc3, 0xc3, 0xc3, 0xc3, 0xc3, 0xc3, 0xc3, 0xc3, 0xe7, 0x7e, 0x3c},
    {0x18, 0x38, 0x78, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x3c},
    {0x1c, 0x3e, 0xe7, 0xc3, 0x83, 0x03, 0x03, 0x03, 0x06, 0x0c, 0x1c, 0x30, 0x70, 0xe0, 0xff, 0xff},
    {0x3c, 0x7e, 0xe7, 0xc3, 0x03, 0x03, 0x06, 0x1c, 0x1c, 0x06, 0x03, 0x03, 0xc3, 0xe7, 0x7e, 0x3c},
    {0x0e, 0x1e, 0x1e, 0x36, 0x66, 0x66, 0xc6, 0xff, 0xff, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x0f},
    {0xff, 0xff, 0xc0, 0xc0, 0xc0, 0xc0, 0xfc, 0xfe, 0x87, 0x03, 0x03, 0x03, 0x03, 0xc6, 0xfe, 0x78},
    {0x3c, 0x7e, 0xe7, 0xc3, 0xc0, 0xc0, 0xc0, 0xc0, 0xfc, 0xfe, 0xe7, 0xc3, 0xc3, 0xe7, 0x7e, 0x3c},
    {0xff, 0xff, 0x83, 0x03, 0x06, 0x06, 0x0c, 0x0c, 0x18, 0x18, 0x30, 0x30, 0x60, 0x60, 0xc0, 0xc0},
    {0x3c, 0x7e, 0xe7, 0xc3, 0xc3, 0xc3, 0x66, 0x3c, 0x3c, 0x66, 0xc3, 0xc3, 0xc3, 0xe7, 0x7e, 0x3c},
    {0x3c, 0x7e, 0xc7, 0xc3, 0xc3, 0xc3, 0xe7, 0x7f, 0x3b, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03},
    {},
};

namespace {

// The integer part of a value clamped to [low, high] while still a double, so
// an infinite or out-of-range value (a zero frame time) converts soundly.
int32_t ClampedIntegerPart(double value, int32_t low, int32_t high)
{
    // Written as a negated comparison so that a NaN, which compares false with everything, also
    // takes the low end instead of reaching the cast.
    if (!(value > double(low))) {
        return low;
    }
    // Infinity ends here: a zero time between ticks gives 1.0 / 0.0, which becomes the highest
    // allowed value.
    if (value >= double(high)) {
        return high;
    }
    return int32_t(value);
}

}  // namespace

AppFrameRateMeter::AppFrameRateMeter(NiRenderer* /*renderer*/)
{
}

AppFrameRateMeter::~AppFrameRateMeter()
{
    Release();
}

// Gives up this object's references. A quad that a camera still holds lives on with its own
// properties, but can no longer be reached from here.
void AppFrameRateMeter::DropBuilt()
{
    for (NiRefPtr<NiScreenPolygon>& quad : m_aspDigitQuads) {
        quad = nullptr;
    }
    for (NiRefPtr<NiSourceTexture>& glyph : m_aspGlyphs) {
        glyph = nullptr;
    }
    m_spBlend = nullptr;
    m_spVertexColours = nullptr;
}

void AppFrameRateMeter::Release()
{
    m_puiBuckets.reset();
    // The count goes to zero together with the array, so BucketCount never promises buckets that
    // are gone.
    m_iBucketCount = 0;
    DropBuilt();
}

void AppFrameRateMeter::Reset(bool shown, int32_t bucketCount)
{
    Release();
    m_bShown = shown;
    if (shown) {
        // Glyphs come before quads, because each new quad starts with the blank glyph as its
        // texture.
        BuildGlyphs();
        BuildQuads();
    }
    if (bucketCount > 0) {
        // The trailing parentheses zero the counters. A failed allocation leaves the count at 0,
        // and Tick then runs without a histogram.
        m_puiBuckets.reset(new (std::nothrow) uint32_t[size_t(bucketCount)]());
        m_iBucketCount = m_puiBuckets ? bucketCount : 0;
    }
    m_iTickCount = 0;
    m_dSumDelta = 0.0;
    m_dSumDeltaSquared = 0.0;
    // The next Tick sets the time base. The ring needs no clearing, since it is not read until 20
    // counted ticks have overwritten all of its slots.
    m_bFirstTick = true;
    m_uiRingIndex = 0;
    m_iDisplayedRate = 0;
    // The extremes start crossed over, so the first ordinary frame time replaces both of them.
    m_dMinDelta = 100000.0;
    m_dMaxDelta = -100000.0;
}

void AppFrameRateMeter::BuildGlyphs()
{
    for (uint32_t g = 0; g < kGlyphs; ++g) {
        NiRefPtr<NiPixelData> pixels = new NiPixelData(kGlyphWidth, kGlyphHeight, NiPixelLayout::RGBA32, 1);
        for (uint32_t y = 0; y < kGlyphHeight; ++y) {
            for (uint32_t x = 0; x < kGlyphWidth; ++x) {
                uint8_t* pixel = pixels->PixelAt(x, y);
                if (pixel != nullptr) {
                    // All four channels get the same value, so alpha follows the glyph's shape and
                    // the blending set in BuildQuads can leave out its background.
                    std::memset(pixel, ((kFont[g][y] >> x) & 1u) != 0 ? 0xFF : 0x00, 4);
                }
            }
        }
        m_aspGlyphs[g] = NiSourceTexture::MakeFromPixels(pixels.Get());
    }
}

void AppFrameRateMeter::BuildQuads()
{
    // One blend and one vertex-colour property serve all three quads; only the texturing property
    // is made per quad.
    m_spBlend = new NiAlphaProperty;
    m_spBlend->SetAlphaBlending(true);
    m_spVertexColours = new NiVertexColorProperty;
    m_spVertexColours->SetSource(NiVertexColorProperty::SOURCE_EMISSIVE);
    m_spVertexColours->SetLighting(NiVertexColorProperty::LIGHTING_E);

    // The layout counts down from the top; the renderer's y runs up from the bottom.
    const float top = 1.0f - m_fTop;
    // With the default layout the top edge is 1 - 0.935 = 0.065 and the bottom edge 1 - 0.985 =
    // 0.015.
    const float bottom = 1.0f - (m_fTop + m_fDigitHeight);
    const NiFloatRgba colours[4] = {m_kColour, m_kColour, m_kColour, m_kColour};
    // Glyph column i holds bit i; u runs from 1 at the left edge to 0 at the
    // right, so bit 7 shows leftmost and the digits read the right way round.
    const NiVec2 texture[4] = {{1.0f, 1.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    // With the default layout the quads start at 0.9 for k = 2, 0.93 for k = 1 and 0.96 for k = 0,
    // whose right edge is 0.985.
    for (uint32_t k = 0; k < kDigits; ++k) {
        // The hundreds digit is the leftmost quad.
        const float left = m_fLeft + float(kDigits - 1 - k) * (m_fDigitWidth + m_fDigitGap);
        const float right = left + m_fDigitWidth;
        // Bottom-left, bottom-right, top-left, top-right: a strip whose turns the
        // default culling keeps.
        const NiVec3 positions[4] = {{left, bottom, 0.0f}, {right, bottom, 0.0f}, {left, top, 0.0f}, {right, top, 0.0f}};
        NiScreenPolygon* quad = new NiScreenPolygon(4, positions, texture, colours);
        m_aspDigitQuads[k] = quad;
        // Each quad needs a texturing property of its own, because Draw changes the texture inside
        // it and the digits differ. It stays blank until the first Draw.
        auto* texturing = new NiTexturingProperty;
        texturing->SetSlot(NiTexturingProperty::BASE,
                           std::make_unique<NiTexturingSlot>(m_aspGlyphs[kBlankGlyph].Get(),
                                                             NiTexturingSlot::CLAMP_S_CLAMP_T,
                                                             NiTexturingSlot::FILTER_NEAREST));
        NiPropertyTable* table = quad->PropertyTable();
        table->PutProperty(texturing);
        table->PutProperty(m_spBlend.Get());
        table->PutProperty(m_spVertexColours.Get());
    }
}

void AppFrameRateMeter::Tick()
{
    const double now = ReadClockSeconds();
    // The first reading has no predecessor, so it neither counts as a tick nor enters the ring;
    // from then on the tick count equals the number of measured intervals.
    if (m_bFirstTick) {
        m_dStartTime = now;
        m_dLastTime = now;
        m_bFirstTick = false;
        return;
    }
    // The count stops at its maximum instead of overflowing, which keeps the ring test below true.
    if (m_iTickCount < INT32_MAX) {
        ++m_iTickCount;
    }
    m_adRing[m_uiRingIndex] = now;
    m_uiRingIndex = (m_uiRingIndex + 1) % kRingSize;
    if (m_iTickCount >= int32_t(kRingSize)) {
        // The slot at the new index holds the oldest of the last 20 times.
        const double span = now - m_adRing[m_uiRingIndex];
        // Twenty times enclose 19 intervals: a span of 0.38 seconds gives 19 / 0.38 = 50, and the
        // added 0.5 rounds to the nearest whole rate.
        m_iDisplayedRate = ClampedIntegerPart(double(kRingSize - 1) / span + 0.5, 0, INT32_MAX);
    }
    const double delta = now - m_dLastTime;
    m_dSumDelta += delta;
    m_dSumDeltaSquared += delta * delta;
    m_dLastTime = now;
    if (delta < m_dMinDelta) {
        m_dMinDelta = delta;
    }
    if (delta > m_dMaxDelta) {
        m_dMaxDelta = delta;
    }
    if (m_puiBuckets) {
        // The bucket number is the whole frames per second of this one interval: 0.03 seconds
        // gives 33.3 and counts in bucket 33. Rates past the end gather in the last bucket.
        ++m_puiBuckets[ClampedIntegerPart(1.0 / delta, 0, m_iBucketCount - 1)];
    }
}

uint32_t AppFrameRateMeter::Bucket(int32_t index) const
{
    return m_puiBuckets && index >= 0 && index < m_iBucketCount ? m_puiBuckets[index] : 0;
}

NiTexture* AppFrameRateMeter::QuadGlyph(uint32_t k) const
{
    NiScreenPolygon* quad = DigitQuad(k);
    if (quad == nullptr) {
        return nullptr;
    }
    auto* texturing = NiKindCast<NiTexturingProperty>(quad->PropertyTable()->Texturing());
    NiTexturingSlot* base = texturing != nullptr ? texturing->Slot(NiTexturingProperty::BASE) : nullptr;
    return base != nullptr ? base->m_spTexture.Get() : nullptr;
}

void AppFrameRateMeter::Draw()
{
    if (!m_bShown) {
        return;
    }
    const int32_t rate = m_iDisplayedRate > 0 ? m_iDisplayedRate : 0;
    const int32_t digits[kDigits] = {rate % 10, rate / 10 % 10, rate / 100 % 10};
    bool leading = true;
    // Runs from the hundreds to the ones so that zeros before the first nonzero digit become
    // blanks: 60 shows as blank, 6, 0, while 105 keeps its middle zero. A rate of 0 leaves all
    // three blank.
    for (uint32_t k = kDigits; k-- > 0;) {
        leading = leading && digits[k] == 0;
        NiScreenPolygon* quad = m_aspDigitQuads[k].Get();
        if (quad == nullptr) {
            continue;
        }
        NiPropertyTable* table = quad->PropertyTable();
        auto* texturing = NiKindCast<NiTexturingProperty>(table->Texturing());
        if (NiTexturingSlot* base = texturing != nullptr ? texturing->Slot(NiTexturingProperty::BASE) : nullptr) {
            base->m_spTexture = m_aspGlyphs[leading ? kBlankGlyph : uint32_t(digits[k])].Get();
        }
        table->PutProperty(m_spBlend.Get());
        table->PutProperty(m_spVertexColours.Get());
    }
}

void AppFrameRateMeter::AttachTo(NiCamera* camera)
{
    if (camera == nullptr) {
        return;
    }
    for (const NiRefPtr<NiScreenPolygon>& quad : m_aspDigitQuads) {
        if (quad) {
            camera->AddScreenPolygon(quad.Get());
        }
    }
}

// Works from the quads held now, so it has to run before Release or Reset drops them.
void AppFrameRateMeter::DetachFrom(NiCamera* camera)
{
    if (camera == nullptr) {
        return;
    }
    for (const NiRefPtr<NiScreenPolygon>& quad : m_aspDigitQuads) {
        camera->RemoveScreenPolygon(quad.Get());
    }
}
