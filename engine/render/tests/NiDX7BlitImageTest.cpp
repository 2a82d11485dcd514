// Blit sources on the stand-in: their data in the default framebuffer's
// layout, and BlitImage clipping them on every side of the framebuffer.
#include <cstdio>
#include <string>

#include "engine/render/NiBltSource.h"
#include "engine/render/NiDX7BltSourceData.h"
#include "engine/render/tests/NiDX7TextureTestSupport.h"
#include "engine/render/tests/NiImageFixtures.h"

namespace {

class NiDX7BlitImageTest : public NiDX7TextureTest {
protected:
    void SetUp() override
    {
        NiDX7TextureTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // A 64 x 48 framebuffer, cleared black.
        ASSERT_NE(Make(0), nullptr);
        m_renderer->SetClearColour(NiFloatRgb{0.0f, 0.0f, 0.0f});
        ASSERT_TRUE(m_renderer->ClearPort(nullptr, NiRenderer::kClearColour));
        m_kPath = ::testing::TempDir() + "vx_blit_source.bmp";
        // 20 x 20, green where x and y are both 10 or more, red elsewhere; a
        // 24-bit bitmap stores its rows bottom up, blue first.
        std::vector<uint8_t> rows;
        for (int32_t y = 19; y >= 0; --y) {
            for (int32_t x = 0; x < 20; ++x) {
                const bool green = x >= 10 && y >= 10;
                rows.insert(rows.end(), {0, uint8_t(green ? 255 : 0), uint8_t(green ? 0 : 255)});
            }
        }
        const std::vector<uint8_t> file = BmpFile(20, 20, 24, {}, rows);
        FILE* f = std::fopen(m_kPath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
        m_spSource = NiBltSource::MakeFromFile(m_kPath.c_str());
        ASSERT_NE(m_spSource, nullptr);
    }
    void TearDown() override
    {
        m_spSource = nullptr;
        if (!m_kPath.empty()) {
            std::remove(m_kPath.c_str());
        }
        NiDX7TextureTest::TearDown();
    }
    uint32_t Pixel(uint32_t x, uint32_t y) { return NiDX7ScreenPixel(m_renderer, x, y); }

    std::string m_kPath;
    NiRefPtr<NiBltSource> m_spSource;
};

constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kGreen = 0x0000FF00;

TEST_F(NiDX7BlitImageTest, TheDataHoldsTheImageInTheFramebufferLayout)
{
    auto* data = static_cast<NiDX7BltSourceData*>(m_spSource->RendererData().Find(m_renderer));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(m_spSource->Width(), 20u);
    EXPECT_EQ(m_spSource->Height(), 20u);
    ASSERT_NE(data->Surface(), nullptr);
    const DDSURFACEDESC2 desc = DescOf(data->Surface());
    EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY),
              DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, m_renderer->FramebufferPixelLayout()->BitsPerPixel());
    EXPECT_EQ(Texel(data->Surface(), 0, 0) & 0x00FFFFFF, kRed);
    EXPECT_EQ(Texel(data->Surface(), 15, 15) & 0x00FFFFFF, kGreen);
}

TEST_F(NiDX7BlitImageTest, ABlitAboveAndLeftOfTheFramebufferShowsItsClippedPart)
{
    ASSERT_TRUE(m_renderer->BlitImage(m_spSource.Get(), nullptr, uint32_t(-10), uint32_t(-10)));
    // Source (10..19, 10..19), the green quarter, lands at (0..9, 0..9).
    EXPECT_EQ(Pixel(0, 0), kGreen);
    EXPECT_EQ(Pixel(9, 9), kGreen);
    EXPECT_EQ(Pixel(10, 0), 0u);
    EXPECT_EQ(Pixel(0, 10), 0u);
}

TEST_F(NiDX7BlitImageTest, ABlitPastTheRightAndBottomIsCutThere)
{
    // At (54, 38) only 10 x 10 of the 20 x 20 fit: the red quarter's corner.
    ASSERT_TRUE(m_renderer->BlitImage(m_spSource.Get(), nullptr, 54, 38));
    EXPECT_EQ(Pixel(54, 38), kRed);
    EXPECT_EQ(Pixel(63, 47), kRed);
    EXPECT_EQ(Pixel(53, 38), 0u);
    // A source rectangle (right and bottom exclusive) picks the green quarter.
    NiPixelRect rect{10, 20, 10, 20};
    ASSERT_TRUE(m_renderer->BlitImage(m_spSource.Get(), &rect, 20, 20));
    EXPECT_EQ(Pixel(20, 20), kGreen);
    EXPECT_EQ(Pixel(29, 29), kGreen);
    EXPECT_EQ(Pixel(30, 30), 0u);
}

TEST_F(NiDX7BlitImageTest, EmptyAndOutsideBlitsDrawNothing)
{
    NiPixelRect inverted{15, 5, 0, 20};
    EXPECT_FALSE(m_renderer->BlitImage(m_spSource.Get(), &inverted, 0, 0));
    EXPECT_FALSE(m_renderer->BlitImage(m_spSource.Get(), nullptr, 64, 0));
    EXPECT_FALSE(m_renderer->BlitImage(m_spSource.Get(), nullptr, uint32_t(-20), 0));
    EXPECT_FALSE(m_renderer->BlitImage(nullptr, nullptr, 0, 0));
    EXPECT_EQ(Pixel(0, 0), 0u);
}

TEST_F(NiDX7BlitImageTest, ShutdownTakesTheBlitSourcesDataAndSurface)
{
    Drop();
    EXPECT_TRUE(m_spSource->RendererData().IsEmpty());
    // Named by a file and never loaded by itself: no size without renderer data.
    EXPECT_EQ(m_spSource->Width(), 0u);
    EXPECT_EQ(PlatDrawLiveSurfaces(), 0u);
    EXPECT_EQ(PlatDrawLiveObjects(), 0u);
}

}  // namespace
