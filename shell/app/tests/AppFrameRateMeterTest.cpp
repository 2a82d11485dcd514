#include "shell/app/AppFrameRateMeter.h"

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiTexturingProperty.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/render/NiFileImageTranslator.h"
#include "engine/render/tests/NiDX7RendererSupport.h"
#include "platform/PlatTest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

constexpr NiFloatRgba kRed{1.0f, 0.0f, 0.0f, 1.0f};

// Rows of the digits the tests look at, top first, as the font table gives them.
constexpr uint16_t kZeroRows[16] = {0x3c, 0x7e, 0xe7, 0xc3, 0xc3, 0xc3, 0xc3, 0xc3,
                                    0xc3, 0xc3, 0xc3, 0xc3, 0xc3, 0xe7, 0x7e, 0x3c};
constexpr uint16_t kOneRows[16] = {0x18, 0x38, 0x78, 0x18, 0x18, 0x18, 0x18, 0x18,
                                   0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x3c};
constexpr uint16_t kTwoRows[16] = {0x1c, 0x3e, 0xe7, 0xc3, 0x83, 0x03, 0x03, 0x03,
                                   0x06, 0x0c, 0x1c, 0x30, 0x70, 0xe0, 0xff, 0xff};

// Reaches the shown rate directly, for rates a millisecond clock cannot give.
class MeterProbe : public AppFrameRateMeter {
public:
    MeterProbe() : AppFrameRateMeter(nullptr) {}
    using AppFrameRateMeter::m_iDisplayedRate;
};

// The glyphs the quads carry, leftmost first: the digit, ' ' for the blank
// glyph, '?' for anything else.
std::string Shown(const AppFrameRateMeter& meter)
{
    std::string text;
    for (uint32_t k = AppFrameRateMeter::kDigits; k-- > 0;) {
        char c = '?';
        NiTexture* carried = meter.QuadGlyph(k);
        for (uint32_t g = 0; g < AppFrameRateMeter::kGlyphs; ++g) {
            if (carried != nullptr && carried == meter.Glyph(g)) {
                c = g == AppFrameRateMeter::kBlankGlyph ? ' ' : char('0' + g);
            }
        }
        text += c;
    }
    return text;
}

class AppFrameRateMeterTest : public ::testing::Test {
protected:
    void SetUp() override { PlatUseFakeClock(true, 1000); }
    void TearDown() override { PlatUseFakeClock(false); }
    void TickAfter(uint32_t ms)
    {
        PlatAdvanceFakeClock(ms);
        m_meter.Tick();
    }

    MeterProbe m_meter;
};

TEST_F(AppFrameRateMeterTest, ShowsBlanksUntilTheTwentiethTick)
{
    m_meter.Reset(true, 0);
    m_meter.Tick();  // the first tick after a reset only starts the clock
    for (int i = 0; i < 19; ++i) {
        TickAfter(10);
    }
    EXPECT_EQ(m_meter.TickCount(), 19);
    EXPECT_EQ(m_meter.DisplayedRate(), 0);
    m_meter.Draw();
    EXPECT_EQ(Shown(m_meter), "   ");
    // Ticks 1 to 20 span 19 intervals of 10 ms: 19 / 0.19 + 0.5 = 100.5.
    TickAfter(10);
    EXPECT_EQ(m_meter.DisplayedRate(), 100);
    m_meter.Draw();
    EXPECT_EQ(Shown(m_meter), "100");
}

TEST_F(AppFrameRateMeterTest, LeadingZerosAreBlankAndOnlyThreeDigitsShow)
{
    m_meter.Reset(true, 0);
    struct Case {
        int32_t rate;
        const char* shown;
    };
    const Case cases[] = {{0, "   "},   {7, "  7"},    {40, " 40"},   {105, "105"}, {999, "999"},
                          {1234, "234"}, {1000, "   "}, {2005, "  5"}, {-5, "   "}};
    for (const Case& c : cases) {
        m_meter.m_iDisplayedRate = c.rate;
        m_meter.Draw();
        EXPECT_EQ(Shown(m_meter), c.shown) << c.rate;
    }
}

TEST_F(AppFrameRateMeterTest, ARateAboveAThousandFromTicksShowsItsLastDigits)
{
    m_meter.Reset(true, 0);
    m_meter.Tick();
    // 20 ticks whose last 19 intervals add up to 15 ms (four of them 0 ms):
    // 19 / 0.015 + 0.5 = 1267.2.
    TickAfter(1);
    for (int i = 0; i < 19; ++i) {
        TickAfter(i < 15 ? 1 : 0);
    }
    EXPECT_EQ(m_meter.DisplayedRate(), 1267);
    m_meter.Draw();
    EXPECT_EQ(Shown(m_meter), "267");
}

TEST_F(AppFrameRateMeterTest, GlyphTexturesFollowTheFontRowsBitForBit)
{
    m_meter.Reset(true, 0);
    struct Case {
        uint32_t glyph;
        uint32_t row;
        uint16_t bits;
    };
    std::vector<Case> cases;
    for (uint32_t row = 0; row < 16; ++row) {
        cases.push_back({0, row, kZeroRows[row]});
        cases.push_back({AppFrameRateMeter::kBlankGlyph, row, 0});
    }
    // "0" is symmetric; the top row of "4" (0x0e) sets columns 1 to 3 only.
    cases.push_back({4, 0, 0x0e});
    for (const Case& c : cases) {
        NiSourceTexture* glyph = m_meter.Glyph(c.glyph);
        ASSERT_NE(glyph, nullptr);
        NiPixelData* pixels = glyph->Pixels();
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(pixels->Width(), 8u);
        ASSERT_EQ(pixels->Height(), 16u);
        ASSERT_EQ(pixels->LevelCount(), 1u);
        ASSERT_EQ(pixels->Layout().GetKind(), NiPixelLayout::RGBA32.GetKind());
        ASSERT_EQ(pixels->Layout().AlphaMask(), NiPixelLayout::RGBA32.AlphaMask());
        for (uint32_t x = 0; x < 8; ++x) {
            const uint8_t want = ((c.bits >> x) & 1u) != 0 ? 255 : 0;
            const uint8_t* p = pixels->PixelAt(x, c.row);
            ASSERT_NE(p, nullptr);
            for (int channel = 0; channel < 4; ++channel) {
                EXPECT_EQ(p[channel], want) << "glyph " << c.glyph << " row " << c.row << " column " << x;
            }
        }
    }
}

TEST_F(AppFrameRateMeterTest, QuadsSitBottomRightAndShowBitSevenLeftmost)
{
    m_meter.SetColour(kRed);
    m_meter.Reset(true, 0);
    // Quad k starts 0.9 + (2 - k) * (0.025 + 0.005) across; its top is 0.935 of
    // the way down and it is 0.05 tall, so y runs from 0.065 down to 0.015.
    const float lefts[3] = {0.96f, 0.93f, 0.9f};
    for (uint32_t k = 0; k < 3; ++k) {
        NiScreenPolygon* quad = m_meter.DigitQuad(k);
        ASSERT_NE(quad, nullptr);
        ASSERT_EQ(quad->VertexCount(), 4u);
        const NiVec3* v = quad->Vertices();
        const NiVec2* t = quad->TextureCoords();
        ASSERT_NE(t, nullptr);
        const float l = lefts[k];
        const float r = lefts[k] + 0.025f;
        // Bottom-left, bottom-right, top-left, top-right; u 1 at the left, v 0 at the top.
        const float want[4][4] = {{l, 0.015f, 1, 1}, {r, 0.015f, 0, 1}, {l, 0.065f, 1, 0}, {r, 0.065f, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(v[i].x, want[i][0], 1e-6) << k << "," << i;
            EXPECT_NEAR(v[i].y, want[i][1], 1e-6) << k << "," << i;
            EXPECT_EQ(v[i].z, 0.0f);
            EXPECT_EQ(t[i].x, want[i][2]) << k << "," << i;
            EXPECT_EQ(t[i].y, want[i][3]) << k << "," << i;
            EXPECT_EQ(quad->Colours()[i].r, 1.0f);
            EXPECT_EQ(quad->Colours()[i].g, 0.0f);
        }
        NiPropertyTable* table = quad->PropertyTable();
        ASSERT_TRUE(table->Alpha()->AlphaBlending());
        EXPECT_EQ(table->Alpha(), m_meter.DigitQuad(0)->PropertyTable()->Alpha());
        EXPECT_EQ(table->VertexColor()->Source(), uint32_t(NiVertexColorProperty::SOURCE_EMISSIVE));
        EXPECT_EQ(table->VertexColor(), m_meter.DigitQuad(0)->PropertyTable()->VertexColor());
        auto* texturing = NiKindCast<NiTexturingProperty>(table->Texturing());
        ASSERT_NE(texturing, nullptr);
        EXPECT_NE(texturing, m_meter.DigitQuad((k + 1) % 3)->PropertyTable()->Texturing());
    }
    // Built, nothing drawn yet: blanks.
    EXPECT_EQ(Shown(m_meter), "   ");
}

TEST_F(AppFrameRateMeterTest, StatisticsAndHistogramFollowEachDelta)
{
    m_meter.Reset(true, 60);
    m_meter.Tick();
    EXPECT_EQ(m_meter.TickCount(), 0);
    EXPECT_DOUBLE_EQ(m_meter.StartTime(), 1.0);
    // Deltas 30, 70, 300, 2000 and 12 ms; 1 / delta gives 33.3, 14.3, 3.3, 0.5
    // and 83.3, the last clamped to bucket 59.
    for (uint32_t ms : {30u, 70u, 300u, 2000u, 12u}) {
        TickAfter(ms);
    }
    EXPECT_EQ(m_meter.TickCount(), 5);
    EXPECT_NEAR(m_meter.SumDelta(), 2.412, 1e-9);
    EXPECT_NEAR(m_meter.SumDeltaSquared(), 0.0009 + 0.0049 + 0.09 + 4.0 + 0.000144, 1e-9);
    EXPECT_NEAR(m_meter.MinDelta(), 0.012, 1e-9);
    EXPECT_NEAR(m_meter.MaxDelta(), 2.0, 1e-9);
    EXPECT_NEAR(m_meter.LastTime(), 3.412, 1e-9);
    EXPECT_DOUBLE_EQ(m_meter.StartTime(), 1.0);
    EXPECT_EQ(m_meter.BucketCount(), 60);
    uint32_t total = 0;
    for (int32_t b = 0; b < 60; ++b) {
        const bool filled = b == 0 || b == 3 || b == 14 || b == 33 || b == 59;
        EXPECT_EQ(m_meter.Bucket(b), filled ? 1u : 0u) << b;
        total += m_meter.Bucket(b);
    }
    EXPECT_EQ(total, 5u);
    EXPECT_EQ(m_meter.Bucket(-1), 0u);
    EXPECT_EQ(m_meter.Bucket(60), 0u);
}

TEST_F(AppFrameRateMeterTest, ResetStartsEverythingAgain)
{
    m_meter.Reset(true, 4);
    m_meter.Tick();
    for (int i = 0; i < 25; ++i) {
        TickAfter(10);
    }
    ASSERT_EQ(m_meter.DisplayedRate(), 100);
    ASSERT_EQ(m_meter.Bucket(3), 25u);
    m_meter.Reset(false, 0);
    EXPECT_FALSE(m_meter.IsShown());
    EXPECT_EQ(m_meter.TickCount(), 0);
    EXPECT_EQ(m_meter.DisplayedRate(), 0);
    EXPECT_EQ(m_meter.SumDelta(), 0.0);
    EXPECT_EQ(m_meter.SumDeltaSquared(), 0.0);
    EXPECT_EQ(m_meter.MinDelta(), 100000.0);
    EXPECT_EQ(m_meter.MaxDelta(), -100000.0);
    EXPECT_EQ(m_meter.BucketCount(), 0);
    EXPECT_EQ(m_meter.Bucket(3), 0u);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(m_meter.DigitQuad(k), nullptr);
    }
    for (uint32_t g = 0; g < AppFrameRateMeter::kGlyphs; ++g) {
        EXPECT_EQ(m_meter.Glyph(g), nullptr);
    }
    m_meter.Draw();  // not shown, nothing built: nothing to do
    // The first tick after the reset starts the clock again; the old ring is
    // not used before 20 new ticks.
    TickAfter(500);
    EXPECT_EQ(m_meter.TickCount(), 0);
    EXPECT_DOUBLE_EQ(m_meter.StartTime(), 1.75);
    for (int i = 0; i < 19; ++i) {
        TickAfter(10);
    }
    EXPECT_EQ(m_meter.DisplayedRate(), 0);
    // A negative bucket count is no histogram.
    m_meter.Reset(true, -3);
    EXPECT_EQ(m_meter.BucketCount(), 0);
}

TEST_F(AppFrameRateMeterTest, ZeroDeltasLandInTheLastBucketAndTheTopRate)
{
    m_meter.Reset(true, 10);
    m_meter.Tick();
    for (int i = 0; i < 20; ++i) {
        m_meter.Tick();  // the clock does not move
    }
    // 1 / 0 is infinite: clamped as a double to the last bucket; the rate over
    // a span of 0 clamps to the largest 32-bit value, 2147483647.
    EXPECT_EQ(m_meter.Bucket(9), 20u);
    EXPECT_EQ(m_meter.DisplayedRate(), INT32_MAX);
    EXPECT_EQ(m_meter.MinDelta(), 0.0);
    EXPECT_EQ(m_meter.MaxDelta(), 0.0);
    EXPECT_EQ(m_meter.SumDelta(), 0.0);
    m_meter.Draw();
    EXPECT_EQ(Shown(m_meter), "647");
}

TEST_F(AppFrameRateMeterTest, AttachAndDetachAddAndRemoveTheThreeQuads)
{
    NiPropertyTable::CreateDefaults();  // they live until exit
    const uint32_t before = NiRefObject::LiveObjectCount();
    {
        NiRefPtr<NiCamera> camera = new NiCamera;
        // Nothing built yet: nothing to add.
        m_meter.AttachTo(camera.Get());
        EXPECT_EQ(camera->ScreenPolygons().Count(), 0u);
        m_meter.Reset(true, 8);
        m_meter.AttachTo(camera.Get());
        ASSERT_EQ(camera->ScreenPolygons().Count(), 3u);
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_NE(camera->ScreenPolygons().Find(m_meter.DigitQuad(k)), NiRefPtrArray<NiScreenPolygon>::kNoIndex);
        }
        m_meter.DetachFrom(camera.Get());
        EXPECT_EQ(camera->ScreenPolygons().Count(), 0u);
        m_meter.AttachTo(nullptr);
        m_meter.DetachFrom(nullptr);
        m_meter.Release();
        EXPECT_EQ(m_meter.DigitQuad(0), nullptr);
        EXPECT_EQ(m_meter.BucketCount(), 0);
        m_meter.Draw();  // shown, but its quads are gone
    }
    // Camera, quads, glyphs, their pixels and the properties are all gone.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before);
}

// Headless on the DirectX 7 renderer: a 640 x 640 frame cleared blue, the
// meter in red at 120 frames a second.
class AppFrameRateMeterDrawTest : public NiDX7RendererTest {
protected:
    // The glyphs' RGBA pixels reach the device through the file translator,
    // as the framework installs it.
    void SetUp() override
    {
        NiImageTranslator::SetCurrent(new NiFileImageTranslator);
        NiDX7RendererTest::SetUp();
    }
    void TearDown() override
    {
        NiImageTranslator::SetCurrent(new NiImageTranslator);
        if (m_meter != nullptr) {
            m_meter->DetachFrom(m_camera.Get());
            m_meter->Release();
            m_meter.reset();
        }
        if (m_camera) {
            m_camera->SetRenderer(nullptr);
            m_camera = nullptr;
        }
        // The counted reference deletes the renderer; the base must not again.
        if (m_held) {
            m_held = nullptr;
            m_renderer = nullptr;
        }
        PlatUseFakeClock(false);
        NiDX7RendererTest::TearDown();
    }
    // A renderer held through a count, as the camera holds it.
    void MakeHeld(LONG width, LONG height)
    {
        ASSERT_NE(Make(NiDX7Renderer::OPTION_ZBUFFER, width, height), nullptr);
        m_held = m_renderer;
    }

    NiRefPtr<NiRenderer> m_held;
    std::unique_ptr<AppFrameRateMeter> m_meter;
    NiRefPtr<NiCamera> m_camera;
};

TEST_F(AppFrameRateMeterDrawTest, TheMeterAtOneHundredTwentyReadsOneTwoZero)
{
    MakeHeld(640, 640);
    m_renderer->SetClearColour(NiFloatRgb{0.0f, 0.0f, 1.0f});
    m_camera = new NiCamera;
    m_camera->SetRenderer(m_renderer);
    m_meter = std::make_unique<AppFrameRateMeter>(m_renderer);
    m_meter->SetColour(kRed);
    m_meter->Reset(true, 0);
    m_meter->AttachTo(m_camera.Get());
    // The last 19 intervals: 18 of 8 ms and one of 14, 158 ms in all;
    // 19 / 0.158 + 0.5 = 120.75.
    PlatUseFakeClock(true, 1000);
    m_meter->Tick();
    for (int i = 0; i < 20; ++i) {
        PlatAdvanceFakeClock(i == 19 ? 14 : 8);
        m_meter->Tick();
    }
    ASSERT_EQ(m_meter->DisplayedRate(), 120);
    m_meter->Draw();
    m_camera->ClearViewport(NiRenderer::kClearColour | NiRenderer::kClearDepth);
    m_camera->RenderScene();
    NiRefPtr<NiPixelData> shot = m_renderer->TakeScreenShot(nullptr);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->BytesPerPixel(), 4u);
    auto pixel = [&](uint32_t x, uint32_t y) {
        uint32_t value = 0;
        std::memcpy(&value, shot->PixelAt(x, y), 4);
        return value & 0x00FFFFFFu;
    };
    // On 640 x 640 a quad is 16 x 32 pixels, one texel 2 x 2. The quads start
    // 576, 595.2 and 614.4 pixels across (hundreds, tens, ones), 598.4 down.
    // The pixel at texel (c, r)'s centre, c counted from the left, shows bit
    // 7 - c of row r: red where it is set, the blue clear colour elsewhere.
    const double lefts[3] = {576.0, 595.2, 614.4};
    const uint16_t* digits[3] = {kOneRows, kTwoRows, kZeroRows};
    for (int q = 0; q < 3; ++q) {
        for (uint32_t r = 0; r < 16; ++r) {
            for (uint32_t c = 0; c < 8; ++c) {
                const uint32_t x = uint32_t(lefts[q] + 2.0 * c + 1.0);
                const uint32_t y = uint32_t(598.4 + 2.0 * r + 1.0);
                const bool set = ((digits[q][r] >> (7 - c)) & 1u) != 0;
                EXPECT_EQ(pixel(x, y), set ? 0xFF0000u : 0x0000FFu) << "quad " << q << " row " << r << " col " << c;
            }
        }
    }
    // Outside the quads: the clear colour (the centre, the gaps, the margins).
    EXPECT_EQ(pixel(320, 320), 0x0000FFu);
    EXPECT_EQ(pixel(593, 614), 0x0000FFu);
    EXPECT_EQ(pixel(636, 614), 0x0000FFu);
    EXPECT_EQ(pixel(600, 636), 0x0000FFu);
}

}  // namespace
