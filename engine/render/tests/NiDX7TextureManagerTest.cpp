// The texture manager on the stand-in: the texels each device format holds,
// the size limits and the square-only rule, the white fallback, the surface
// pool under a small video memory (takeovers, evictions, held records, the
// result bits), recovery after a lost device, failed uploads, palettes,
// rendered textures, probe surfaces and what shutdown leaves behind.
#include <cstring>
#include <tuple>

#include "engine/render/NiDX7Framebuffer.h"
#include "engine/render/NiDX7PaletteData.h"
#include "engine/render/NiPalette.h"
#include "engine/render/NiRenderedTexture.h"
#include "engine/render/tests/NiDX7TextureTestSupport.h"

namespace {

using Rgba = NiDX7TextureTest::Rgba;

constexpr uint32_t kDxt1 = MakeFourCC('D', 'X', 'T', '1');
constexpr uint32_t kDxt3 = MakeFourCC('D', 'X', 'T', '3');
constexpr uint32_t kDxt5 = MakeFourCC('D', 'X', 'T', '5');

// Colour of texel (x, y) of the format test's images.
Rgba Pattern(uint32_t x, uint32_t y) { return Rgba{uint8_t(17 * x + 3), uint8_t(29 * y + 5), 0xC8, uint8_t(40 * x)}; }

// Entry i is filled with red i and alpha 0x10, then entry 1 is replaced by the caller's colour.
// Entry 7, for instance, is {7, 0, 0, 0x10}, so a check can tell the colour under test from the
// filler. The alpha bytes are filled even when alpha is false, which lets a test see whether they
// reach the device.
NiRefPtr<NiPalette> MakePalette(bool alpha, Rgba one)
{
    NiPalette::Entry entries[NiPalette::kEntries] = {};
    for (uint32_t i = 0; i < NiPalette::kEntries; ++i) {
        entries[i] = NiPalette::Entry{uint8_t(i), 0, 0, 0x10};
    }
    entries[1] = NiPalette::Entry{one.r, one.g, one.b, one.a};
    return new NiPalette(entries, alpha);
}

// 4 x 4 palettized pixels, every index 1.
NiRefPtr<NiPixelData> PalettePixels(NiPalette* palette)
{
    NiRefPtr<NiPixelData> pixels = new NiPixelData(4, 4, NiPixelLayout::PAL8, 1);
    // A palettized texel is one byte, so filling the bytes with 1 makes each pixel point at entry
    // 1, the one MakePalette sets from its argument.
    std::memset(pixels->Pixels(), 1, pixels->TotalSize());
    pixels->SetPalette(palette);
    return pixels;
}

// The device is remade for each format with so few formats on offer that the manager's choice is
// forced, and the texels are then read back from the surface. Three groups follow: colour formats,
// where texels are converted; the palette format, where indices are kept; and block formats, where
// bytes are kept.
TEST_F(NiDX7TextureTest, EachDeviceFormatHoldsTheImageConvertedToIt)
{
    // Each case offers the device one format (and 5-6-5 for the default
    // texture where that format is none of the colour ones); the expected
    // texel packs the top bits of each byte of Pattern into the format.
    struct Case {
        // The index LayoutIndexOf must report, in the numbering the renderer gives its layouts,
        // whatever order the device lists its formats in.
        uint32_t index;
        DDPIXELFORMAT format;
        // Picks the source image: RGBA32 for formats with an alpha mask and RGB24 for the others.
        // An image with alpha is not given an opaque layout, so the two must match here.
        bool alpha;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        uint32_t (*texel)(Rgba);
    };
    // Worked example: Pattern(3, 3) is r 54, g 92, b 200, a 120. In 5-5-5 that gives 54 >> 3 = 6,
    // 92 >> 3 = 11 and 200 >> 3 = 25, packed as 6 << 10 | 11 << 5 | 25 = 0x1979. The low bits are
    // cut off, not rounded.
    const Case colourCases[] = {
        {0, PlatPixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F, 0), false,
         [](Rgba c) { return uint32_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3); }},
        {1, PlatPixelFormatRGB(16, 0xF800, 0x07E0, 0x001F, 0), false,
         [](Rgba c) { return uint32_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3); }},
        {2, PlatPixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0), false,
         [](Rgba c) { return uint32_t(c.r << 16 | c.g << 8 | c.b); }},
        {3, PlatPixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F, 0x8000), true,
         [](Rgba c) { return uint32_t((c.a >> 7) << 15 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3); }},
        {4, PlatPixelFormatRGB(16, 0x0F00, 0x00F0, 0x000F, 0xF000), true,
         [](Rgba c) { return uint32_t((c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | c.b >> 4); }},
        {5, PlatPixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000), true,
         [](Rgba c) { return uint32_t(c.a) << 24 | uint32_t(c.r << 16 | c.g << 8 | c.b); }},
    };
    for (const Case& c : colourCases) {
        ASSERT_NE(Remake([&](PlatDrawProfile& p) { Hardware(p).textureFormats = {c.format}; }), nullptr) << c.index;
        NiRefPtr<NiSourceTexture> texture =
            Texture(Pixels(8, 8, c.alpha ? NiPixelLayout::RGBA32 : NiPixelLayout::RGB24, Pattern).Get());
        EXPECT_EQ(Manager().LayoutIndexOf(texture.Get()), c.index);
        IDirectDrawSurface7* surface = Fetch(texture.Get());
        ASSERT_NE(surface, nullptr) << c.index;
        // Steps of 3 visit 0, 3 and 6 on each axis. Alpha is then 0, 120 and 240, so the one-bit
        // alpha format is seen with its bit clear (120 >> 7 = 0) and set (240 >> 7 = 1).
        for (uint32_t y = 0; y < 8; y += 3) {
            for (uint32_t x = 0; x < 8; x += 3) {
                EXPECT_EQ(Texel(surface, x, y), c.texel(Pattern(x, y))) << c.index << " at " << x << ", " << y;
            }
        }
        // Both references are dropped before the next Remake, so this case's texture is not
        // carried over to the next renderer through them.
        texture = nullptr;
        m_spHolder = nullptr;
    }

    // Palettized: the indices as they are, the palette on the surface.
    const DDPIXELFORMAT five65 = PlatPixelFormatRGB(16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_NE(Remake([&](PlatDrawProfile& p) { Hardware(p).textureFormats = {five65, PlatPixelFormatOfDepth(8)}; }),
              nullptr);
    {
        NiRefPtr<NiSourceTexture> texture = Texture(PalettePixels(MakePalette(false, {9, 8, 7, 0}).Get()).Get());
        EXPECT_EQ(Manager().LayoutIndexOf(texture.Get()), 6u);
        IDirectDrawSurface7* surface = Fetch(texture.Get());
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(Texel(surface, 3, 3), 1u);
        IDirectDrawPalette* palette = nullptr;
        ASSERT_TRUE(SUCCEEDED(surface->GetPalette(&palette)));
        PALETTEENTRY entries[256];
        palette->GetEntries(0, 0, 256, entries);
        // GetPalette adds a reference by the COM rules, so it has to be given back here, once the
        // entries have been copied out.
        palette->Release();
        EXPECT_EQ(entries[1].peRed, 9);
        EXPECT_EQ(entries[1].peBlue, 7);
        m_spHolder = nullptr;
    }

    // Block formats: the blocks as they are.
    for (auto [index, fourCC, kind] : {std::tuple{7u, kDxt1, NiPixelLayout::DXT1},
                                       std::tuple{8u, kDxt3, NiPixelLayout::DXT3},
                                       std::tuple{9u, kDxt5, NiPixelLayout::DXT5}}) {
        const uint32_t code = fourCC;  // clang 14 cannot capture a structured binding
        // The block format is offered beside 5-6-5, so the index checked below also shows that a
        // block image prefers its own format to a colour one.
        ASSERT_NE(Remake([&](PlatDrawProfile& p) {
                      Hardware(p).textureFormats = {five65, PlatPixelFormatFourCC(code)};
                  }),
                  nullptr);
        // 8 x 8 pixels are four 4 x 4 blocks: 32 bytes for DXT1 at 8 bytes a block, 64 for DXT3
        // and DXT5 at 16.
        NiRefPtr<NiPixelData> blocks = new NiPixelData(8, 8, NiPixelLayout(kind), 1);
        for (uint32_t i = 0; i < blocks->TotalSize(); ++i) {
            // Steps of 7 do not repeat within 256 bytes, so all of the at most 64 bytes differ and
            // a swapped or shifted byte shows in the comparison.
            blocks->Pixels()[i] = uint8_t(i * 7 + 1);
        }
        NiRefPtr<NiSourceTexture> texture = Texture(blocks.Get());
        EXPECT_EQ(Manager().LayoutIndexOf(texture.Get()), index);
        IDirectDrawSurface7* surface = Fetch(texture.Get());
        ASSERT_NE(surface, nullptr) << index;
        const std::vector<uint8_t> got = Bytes(surface, blocks->TotalSize());
        EXPECT_EQ(got, std::vector<uint8_t>(blocks->Pixels(), blocks->Pixels() + blocks->TotalSize())) << index;
        m_spHolder = nullptr;
    }
}

// With a mipmap chain the manager can meet the device limit by starting at a smaller level. The
// image content has to tell the levels apart, since a surface of the right size could still have
// been filled from the wrong one.
TEST_F(NiDX7TextureTest, AMipmappedTextureTooWideForTheDeviceLoadsFromItsSecondLevel)
{
    ASSERT_NE(Remake([](PlatDrawProfile& p) {
                  Hardware(p).desc.dwMaxTextureWidth = 256;
                  Hardware(p).desc.dwMaxTextureHeight = 256;
              }),
              nullptr);
    // A one-pixel checkerboard: every 2 x 2 box of level 1 averages to
    // (255 + 255 + 0 + 0) >> 2 = 127, unlike any texel of level 0.
    NiRefPtr<NiSourceTexture> texture =
        Texture(Pixels(512, 512, NiPixelLayout::RGB24,
                       [](uint32_t x, uint32_t y) {
                           const uint8_t v = (x + y) % 2 == 0 ? 255 : 0;
                           return Rgba{v, v, v, 0};
                       })
                    .Get(),
                NiTexture::PIX_DEFAULT, NiTexture::YES);
    IDirectDrawSurface7* surface = Fetch(texture.Get());
    ASSERT_NE(surface, nullptr);
    const DDSURFACEDESC2 desc = DescOf(surface);
    EXPECT_EQ(desc.dwWidth, 256u);
    EXPECT_EQ(desc.dwHeight, 256u);
    // Ten levels from 512 down to 1, one dropped.
    EXPECT_EQ(desc.dwMipMapCount, 9u);
    // 8-8-8 on the true-colour desktop.
    EXPECT_EQ(Texel(surface, 0, 0), 0x007F7F7Fu);
    EXPECT_EQ(Texel(surface, 1, 0), 0x007F7F7Fu);
}

// Without mipmaps there is no smaller level to start from, so the full size is requested and the
// device turns it down. The pool must take that as a refusal and not as a lack of memory: emptying
// it would not help, and would cost the small texture its surface.
TEST_F(NiDX7TextureTest, ASingleLevelTextureTooWideIsAskedWholeAndRefusedWithoutEvicting)
{
    ASSERT_NE(Remake([](PlatDrawProfile& p) {
                  Hardware(p).desc.dwMaxTextureWidth = 256;
                  Hardware(p).desc.dwMaxTextureHeight = 256;
              }),
              nullptr);
    NiRefPtr<NiSourceTexture> small = Texture(Uniform(16, 16, {1, 2, 3, 0}).Get());
    ASSERT_NE(Fetch(small.Get()), nullptr);
    NiRefPtr<NiSourceTexture> wide = Texture(Uniform(512, 512, {1, 2, 3, 0}).Get(), NiTexture::PIX_DEFAULT, NiTexture::NO);
    DDSURFACEDESC2 desc;
    uint32_t key = 0;
    // Describing the surface succeeds at the full 512 x 512. The refusal comes later, when the
    // surface is to be created in Fetch.
    ASSERT_TRUE(Manager().DescribeVideoSurface(*Data(wide.Get()), desc, key));
    EXPECT_EQ(desc.dwWidth, 512u);
    EXPECT_EQ(desc.dwHeight, 512u);
    NiDX7SurfacePool& pool = Manager().Pool(0);
    // Taken after the small texture is loaded and with no StartFrame before the second reading,
    // because the pool's counts start again with each frame.
    const uint32_t released = pool.ReleasedCount();
    EXPECT_EQ(Fetch(wide.Get()), nullptr);
    EXPECT_EQ(pool.ResidentCount(), 1u);
    EXPECT_EQ(pool.ReleasedCount(), released);
    EXPECT_NE(Record(small.Get()).Surface(), nullptr);
    // Bit 4 reports an eviction in the first pass, as the pool tests below show. Neither it nor
    // the second-pass bit may be set here.
    EXPECT_EQ(m_renderer->TextureManagerFlag() & (NiDX7TextureManager::RESULT_SECOND_PASS | 4u), 0u);
}

TEST_F(NiDX7TextureTest, TheReductionSettingDropsTopLevels)
{
    ASSERT_NE(Make(0), nullptr);
    EXPECT_TRUE(m_renderer->SetTextureManagerSetting(2));
    EXPECT_EQ(m_renderer->TextureManagerSetting(), 2u);
    NiRefPtr<NiSourceTexture> texture = Texture(Uniform(64, 64, {9, 9, 9, 0}).Get(), NiTexture::PIX_DEFAULT, NiTexture::YES);
    IDirectDrawSurface7* surface = Fetch(texture.Get());
    ASSERT_NE(surface, nullptr);
    // A side of 64 has seven levels, 64 down to 1. Dropping two leaves 16 on top and five levels.
    EXPECT_EQ(DescOf(surface).dwWidth, 16u);
    EXPECT_EQ(DescOf(surface).dwMipMapCount, 5u);
}

TEST_F(NiDX7TextureTest, ANonSquareTextureOnASquareOnlyDeviceIsNotLoaded)
{
    ASSERT_NE(Remake([](PlatDrawProfile& p) {
                  Hardware(p).desc.dpcTriCaps.dwTextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
              }),
              nullptr);
    // The square rule is found while the renderer is created, so both the log line and the
    // capability flag are there before a texture is made.
    EXPECT_TRUE(Logged("NI D3D Renderer: (Creation): D3D device requires square textures\n"));
    EXPECT_NE(m_renderer->CapabilityFlags() & NiDX7Renderer::CAPS_SQUARE_TEXTURES, 0u);
    // Both sides are powers of two, so the shape alone is the reason for the refusal. Fetch
    // answers null here; the white fallback of the next test is for images whose sides are no
    // power of two.
    NiRefPtr<NiSourceTexture> texture = Texture(Uniform(128, 64, {1, 1, 1, 0}).Get());
    EXPECT_EQ(Fetch(texture.Get()), nullptr);
    EXPECT_TRUE(Logged("NI D3D Renderer ERROR: (TexDebug): Non-square texture cannot be loaded to this hardware\n"));
    NiRefPtr<NiSourceTexture> square = Texture(Uniform(64, 64, {1, 1, 1, 0}).Get());
    EXPECT_NE(Fetch(square.Get()), nullptr);
}

// The replacement is decided when the texture's data is made, before a surface is asked for. From
// then on the texture answers with the fallback's size and layout: width 4, not 100.
TEST_F(NiDX7TextureTest, AnImageWhoseSideIsNoPowerOfTwoShowsTheWhiteFallback)
{
    ASSERT_NE(Make(0), nullptr);
    NiRefPtr<NiSourceTexture> texture = Texture(Uniform(100, 64, {1, 2, 3, 0}).Get());
    ASSERT_NE(Data(texture.Get()), nullptr);
    EXPECT_TRUE(Data(texture.Get())->IsFallback());
    EXPECT_EQ(texture->Width(), 4u);
    // The default texture is 5-6-5 on the default device.
    EXPECT_EQ(Manager().LayoutIndexOf(texture.Get()), 1u);
    IDirectDrawSurface7* surface = Fetch(texture.Get());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(DescOf(surface).dwWidth, 4u);
    // White in 5-6-5 has all sixteen bits set. In 5-5-5 without alpha it would read 0x7FFF, so the
    // value also confirms the layout.
    EXPECT_EQ(Texel(surface, 0, 0), 0xFFFFu);
    EXPECT_EQ(Texel(surface, 3, 3), 0xFFFFu);
}

TEST_F(NiDX7TextureTest, ALayoutQueryPreparesATextureThatHasNoDataYet)
{
    ASSERT_NE(Make(0), nullptr);
    // The switch is static and so shared by all textures. It is off just for this one creation and
    // goes back on before anything is checked, or later tests would get textures without data.
    NiSourceTexture::SetPrecacheOnCreate(false);
    NiRefPtr<NiSourceTexture> texture = Texture(Uniform(8, 8, {1, 2, 3, 0}).Get());
    NiSourceTexture::SetPrecacheOnCreate(true);
    EXPECT_EQ(Data(texture.Get()), nullptr);
    // RGB24 on the true-colour default device: 8-8-8 first.
    EXPECT_EQ(Manager().LayoutIndexOf(texture.Get()), 2u);
    EXPECT_NE(Data(texture.Get()), nullptr);
    // A null texture is a permitted question and gets the no-layout answer.
    EXPECT_EQ(Manager().LayoutIndexOf(nullptr), NiDX7TextureSource::NO_LAYOUT);
    EXPECT_EQ(m_renderer->ChooseTextureFormat(NiTextureFormatPrefs{}), m_renderer->TextureFormat(2));
}

// The pool under a budget of two 16 x 16 5-5-5 surfaces (16 rows of 32 bytes each).
class NiDX7PoolTest : public NiDX7TextureTest {
protected:
    static constexpr uint32_t kSurfaceBytes = 16 * 32;

    // The base SetUp may skip the test, but a skip there just returns from the base function.
    // Without the IsSkipped check this one would go on and build a renderer.
    void SetUp() override
    {
        NiDX7TextureTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_NE(MakeWithTextureBudget(2 * kSurfaceBytes), nullptr);
    }
    // A 16 x 16 texture; same-key ones are interchangeable.
    static NiRefPtr<NiSourceTexture> Same(uint8_t shade)
    {
        // HIGH_COLOR_16 turns the RGB24 image into 5-5-5 even on a true-colour device, which gives
        // the 512 bytes the budget is counted in.
        return Texture(Uniform(16, 16, {shade, shade, shade, 0}).Get(), NiTexture::HIGH_COLOR_16);
    }
    // The same size in 4-4-4-4: another key of the same size class.
    static NiRefPtr<NiSourceTexture> Other(uint8_t shade)
    {
        // The alpha in the source leads to 4-4-4-4, also 2 bytes a texel. Evicting one Same
        // surface therefore frees exactly the room this one needs, and both keys fall in class 4 +
        // 4 + 1 - 9 = 0.
        return Texture(Pixels(16, 16, NiPixelLayout::RGBA32, [=](uint32_t, uint32_t) { return Rgba{shade, 0, 0, 255}; })
                           .Get(),
                       NiTexture::HIGH_COLOR_16);
    }
    NiDX7SurfacePool& FirstPool() { return Manager().Pool(0); }
    // A texture that loses its surface to a takeover or an eviction keeps its record, with a null
    // surface, so this can be asked at any time after the first load.
    bool Resident(NiTexture* texture) { return Record(texture).Surface() != nullptr; }
};

// The first frame fills the budget with a and b. In the second, c finds no free memory but two
// surfaces of its own key that are idle this frame, and takes the older one, a's.
TEST_F(NiDX7PoolTest, ASameKeySurfaceNotUsedThisFrameIsTakenOverWithoutEvicting)
{
    NiRefPtr<NiSourceTexture> a = Same(10);
    NiRefPtr<NiSourceTexture> b = Same(20);
    NiRefPtr<NiSourceTexture> c = Same(30);
    StartFrame();
    ASSERT_NE(Fetch(a.Get()), nullptr);
    ASSERT_NE(Fetch(b.Get()), nullptr);
    // Bit 1 is there in each frame of these tests, even before a fetch, so the other bits are what
    // tells the outcomes apart.
    EXPECT_EQ(m_renderer->TextureManagerFlag(), 1u);
    StartFrame();
    // Read before c is fetched, because the takeover clears a's record. Getting the same pointer
    // back for c is the proof that the surface was reused and not made anew.
    IDirectDrawSurface7* taken = Record(a.Get()).Surface();
    EXPECT_EQ(Fetch(c.Get()), taken);
    // Bit 2 stands for a takeover of a same-key surface that was idle this frame.
    EXPECT_EQ(m_renderer->TextureManagerFlag(), 1u | 2u);
    EXPECT_FALSE(Resident(a.Get()));
    EXPECT_TRUE(Resident(b.Get()));
    EXPECT_EQ(FirstPool().ResidentCount(), 2u);
    // A takeover counts as one created and one released. The two surfaces made in the first frame
    // are not in the count, since StartFrame sets it back.
    EXPECT_EQ(FirstPool().CreatedCount(), 1u);
    EXPECT_EQ(FirstPool().ReleasedCount(), 1u);
    // c's texels now: 30 >> 3 in each channel of 5-5-5.
    EXPECT_EQ(Texel(taken, 5, 5), uint32_t(3 << 10 | 3 << 5 | 3));
    // The first gets a surface again on its next use: b's, unused this frame.
    IDirectDrawSurface7* second = Record(b.Get()).Surface();
    // c's surface was used this frame, so b's is the one left to take although all three textures
    // share a key.
    EXPECT_EQ(Fetch(a.Get()), second);
    EXPECT_FALSE(Resident(b.Get()));
    EXPECT_TRUE(Resident(c.Get()));
    uint32_t statistics[6];
    EXPECT_TRUE(m_renderer->TextureStatistics(statistics[0], statistics[1], statistics[2], statistics[3],
                                              statistics[4], statistics[5]));
    // Resident 2, touched 2 (c, a), created 2 and released 2 this frame.
    EXPECT_EQ(statistics[0], 2u);
    EXPECT_EQ(statistics[1], 2u);
    EXPECT_EQ(statistics[2], 0u);
    EXPECT_EQ(statistics[3], 2u);
    EXPECT_EQ(statistics[4], 2u);
    EXPECT_EQ(statistics[5], 0u);
}

// The key differs, so no surface can be taken over and one has to be released to make room. One is
// enough because both keys need 512 bytes, and b is spared.
TEST_F(NiDX7PoolTest, AnotherKeyEvictsTheLeastRecentlyUsedInTheFirstPass)
{
    NiRefPtr<NiSourceTexture> a = Same(10);
    NiRefPtr<NiSourceTexture> b = Same(20);
    NiRefPtr<NiSourceTexture> d = Other(40);
    StartFrame();
    Fetch(a.Get());
    Fetch(b.Get());
    StartFrame();
    Fetch(b.Get());  // a is now the least recently used
    EXPECT_NE(Fetch(d.Get()), nullptr);
    // Bit 4 marks the eviction of a surface idle this frame. Bit 2 stays clear because nothing was
    // taken over.
    EXPECT_EQ(m_renderer->TextureManagerFlag(), 1u | 4u);
    EXPECT_FALSE(Resident(a.Get()));
    EXPECT_TRUE(Resident(b.Get()));
}

// Three requests in one frame, each harder to meet than the last: a takeover of a surface in use
// this frame, an eviction of one, and a texture that cannot fit at all. The result bits add up
// until the next StartFrame, so each expected value contains the earlier ones.
TEST_F(NiDX7PoolTest, WhenEverySurfaceWasUsedThisFrameTheLaterPassesTakeOver)
{
    NiRefPtr<NiSourceTexture> a = Same(10);
    NiRefPtr<NiSourceTexture> b = Same(20);
    NiRefPtr<NiSourceTexture> c = Same(30);
    NiRefPtr<NiSourceTexture> d = Other(40);
    StartFrame();
    Fetch(a.Get());
    Fetch(b.Get());
    // Same key, both used this frame: the first pass finds nothing, a's
    // surface is taken over after it.
    EXPECT_NE(Fetch(c.Get()), nullptr);
    EXPECT_EQ(m_renderer->TextureManagerFlag(), 1u | 8u);
    EXPECT_FALSE(Resident(a.Get()));
    // Another key: no takeover; the second pass evicts one used this frame.
    EXPECT_NE(Fetch(d.Get()), nullptr);
    EXPECT_EQ(m_renderer->TextureManagerFlag(), 1u | 8u | 16u);
    // One surface went out and one came in, so the pool is full again with two.
    EXPECT_EQ(FirstPool().ResidentCount(), 2u);
    // Larger than the whole budget: everything goes and it still fails.
    NiRefPtr<NiSourceTexture> big = Texture(Uniform(64, 64, {1, 1, 1, 0}).Get(), NiTexture::HIGH_COLOR_16);
    // The top level alone takes 64 rows of 128 bytes, 8192 bytes against a budget of 1024. The
    // pool finds that out by emptying itself, so a failed fetch can cost every other texture its
    // surface.
    EXPECT_EQ(Fetch(big.Get()), nullptr);
    EXPECT_EQ(m_renderer->TextureManagerFlag(), 1u | 8u | 16u | 32u);
    EXPECT_EQ(FirstPool().ResidentCount(), 0u);
    EXPECT_EQ(FirstPool().BytesInUse(), 0u);
    StartFrame();
    EXPECT_EQ(m_renderer->TextureManagerFlag(), 1u);
}

TEST_F(NiDX7PoolTest, HeldRecordsAreNeitherTakenOverNorEvicted)
{
    NiRefPtr<NiSourceTexture> held = Same(10);
    NiRefPtr<NiSourceTexture> b = Same(20);
    NiRefPtr<NiSourceTexture> c = Same(30);
    NiRefPtr<NiSourceTexture> d = Other(40);
    // The last argument asks for the record to be held. The surface still takes half of the
    // budget, which leaves room for one more texture.
    EXPECT_TRUE(m_renderer->PreloadTexture(held.Get(), 0, true));
    EXPECT_TRUE(Record(held.Get()).Held());
    EXPECT_EQ(FirstPool().ResidentCount(), 0u);  // held records are out of the buckets
    StartFrame();
    Fetch(b.Get());
    StartFrame();
    // The held one is older, but only b can be taken over.
    Fetch(c.Get());
    EXPECT_EQ(m_renderer->TextureManagerFlag(), 1u | 2u);
    EXPECT_TRUE(Resident(held.Get()));
    EXPECT_FALSE(Resident(b.Get()));
    // A new frame makes c idle, so d can evict it in the first pass. The held surface is older
    // than c but is not considered.
    StartFrame();
    EXPECT_NE(Fetch(d.Get()), nullptr);
    EXPECT_TRUE(Resident(held.Get()));
    EXPECT_FALSE(Resident(c.Get()));
    // Emptying without the flush flag keeps it; with the flag it goes.
    EXPECT_TRUE(m_renderer->ReleaseAllTextureSurfaces(false));
    EXPECT_TRUE(Resident(held.Get()));
    EXPECT_FALSE(Resident(d.Get()));
    EXPECT_TRUE(m_renderer->ReleaseAllTextureSurfaces(true));
    EXPECT_FALSE(Resident(held.Get()));
    EXPECT_EQ(FirstPool().BytesInUse(), 0u);
    // A texture's own release evicts a held record too.
    EXPECT_TRUE(m_renderer->PreloadTexture(held.Get(), 0, true));
    EXPECT_TRUE(m_renderer->ReleaseTextureSurfaces(held.Get()));
    EXPECT_FALSE(Resident(held.Get()));
}

// The loss is noticed in StartFrame and not in a fetch. Recovery sets the upload counts to 0, and
// each texture is then loaded when it is next fetched.
TEST_F(NiDX7TextureTest, AfterALostDeviceEveryTextureIsLoadedAgain)
{
    ASSERT_NE(Make(0), nullptr);
    NiRefPtr<NiSourceTexture> a = Texture(Uniform(8, 8, {255, 0, 0, 0}).Get());
    NiRefPtr<NiSourceTexture> b = Texture(Uniform(8, 8, {0, 255, 0, 0}).Get());
    NiRefPtr<NiTexture> holderB;
    bool changed = false;
    bool mipmapped = false;
    Fetch(a.Get());
    // b is fetched through a holder and flags of its own, apart from those used for a.
    Manager().FetchSurface(-1, b.Get(), holderB, changed, mipmapped);
    // Unchanged and static: a second fetch loads nothing.
    PlatRecorderStart();
    Fetch(a.Get(), &changed);
    EXPECT_FALSE(changed);
    // An upload ends in a blit to the video surface, so counting Blt calls counts uploads: none
    // for an unchanged texture here, one for each of the two textures after the loss.
    EXPECT_EQ(PlatRecorderCount("IDirectDrawSurface7::Blt"), 0u);
    PlatDrawLoseSurfaces();
    StartFrame();
    EXPECT_TRUE(Logged("NI D3D Renderer: (Runtime): Recovered from Alt-Tab or minimization of application\n"));
    EXPECT_EQ(Record(a.Get()).UploadCount(), 0u);
    EXPECT_EQ(Record(b.Get()).UploadCount(), 0u);
    PlatRecorderStart();
    IDirectDrawSurface7* surfaceA = Fetch(a.Get(), &changed);
    EXPECT_TRUE(changed);
    IDirectDrawSurface7* surfaceB = Manager().FetchSurface(-1, b.Get(), holderB, changed, mipmapped);
    EXPECT_TRUE(changed);
    EXPECT_EQ(PlatRecorderCount("IDirectDrawSurface7::Blt"), 2u);
    PlatRecorderStop();
    // The texels are read as well, since a returned surface and a raised flag do not prove that
    // the image was put back.
    EXPECT_EQ(Texel(surfaceA, 1, 1), 0x00FF0000u);
    EXPECT_EQ(Texel(surfaceB, 1, 1), 0x0000FF00u);
}

TEST_F(NiDX7TextureTest, AFailedUploadIsTriedAgainOnTheNextFetch)
{
    ASSERT_NE(Make(0), nullptr);
    NiRefPtr<NiSourceTexture> texture = Texture(Uniform(8, 8, {0, 0, 255, 0}).Get());
    // The next blit fails once. This error is not retried within the same fetch, unlike the
    // still-drawing answer further down.
    PlatFailCall("IDirectDrawSurface7::Blt", 1, DDERR_GENERIC);
    IDirectDrawSurface7* surface = Fetch(texture.Get());
    // A failed upload does not make the fetch fail: the caller gets the surface, still all zero.
    // The upload count staying at 0 is what makes the next fetch load again, into the same
    // surface.
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(Record(texture.Get()).UploadCount(), 0u);
    EXPECT_EQ(Texel(surface, 2, 2), 0u);
    bool changed = false;
    EXPECT_EQ(Fetch(texture.Get(), &changed), surface);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Record(texture.Get()).UploadCount(), 1u);
    EXPECT_EQ(Texel(surface, 2, 2), 0x000000FFu);

    // A blit still drawing is repeated until it answers otherwise.
    NiRefPtr<NiSourceTexture> other = Texture(Uniform(8, 8, {0, 255, 255, 0}).Get());
    // Three still-drawing answers and then the blit that goes through make four calls, all within
    // one fetch.
    PlatFailCall("IDirectDrawSurface7::Blt", 1, DDERR_WASSTILLDRAWING, 3);
    PlatRecorderStart();
    IDirectDrawSurface7* second = Fetch(other.Get());
    EXPECT_EQ(PlatRecorderCount("IDirectDrawSurface7::Blt"), 4u);
    PlatRecorderStop();
    EXPECT_EQ(Texel(second, 0, 0), 0x0000FFFFu);
}

TEST_F(NiDX7TextureTest, APaletteWithoutAlphaGoesToTheDeviceOpaque)
{
    ASSERT_NE(Make(0), nullptr);
    for (bool alpha : {false, true}) {
        NiRefPtr<NiPalette> palette = MakePalette(alpha, {1, 2, 3, 0x40});
        // The palette offered itself to the renderer when it was made.
        auto* data = static_cast<NiDX7PaletteData*>(palette->RendererData().Find(m_renderer));
        ASSERT_NE(data, nullptr);
        // Preparing a palette that already has data for this renderer returns that data and makes
        // no second one.
        EXPECT_EQ(m_renderer->PreparePalette(palette.Get()), data);
        PALETTEENTRY entries[256];
        data->DevicePalette()->GetEntries(0, 0, 256, entries);
        EXPECT_EQ(entries[1].peRed, 1);
        // The device palette carries alpha in peFlags. Without alpha the entry's own 0x40 is
        // replaced by 0xFF; entry 7 shows the same for the filler's 0x10.
        EXPECT_EQ(entries[1].peFlags, alpha ? 0x40 : 0xFF);
        EXPECT_EQ(entries[7].peFlags, alpha ? 0x10 : 0xFF);
        // A new revision is sent again, by the same rule.
        palette->Entries()[1] = NiPalette::Entry{5, 6, 7, 0x20};
        // Refresh goes by the revision and not by the contents, so whoever writes to the entries
        // must also call RaiseRevision or the device keeps the old colours.
        EXPECT_FALSE(data->Refresh());
        palette->RaiseRevision();
        EXPECT_TRUE(data->Refresh());
        data->DevicePalette()->GetEntries(0, 0, 256, entries);
        EXPECT_EQ(entries[1].peGreen, 6);
        EXPECT_EQ(entries[1].peFlags, alpha ? 0x20 : 0xFF);
    }
}

// Here the palette's colours are baked into converted texels, so a palette change means converting
// and uploading the image again; no device palette could be updated instead.
TEST_F(NiDX7TextureTest, APaletteChangeIsUploadedWithItsTexture)
{
    ASSERT_NE(Make(0), nullptr);
    NiRefPtr<NiPalette> palette = MakePalette(false, {255, 0, 0, 0});
    // Converted to 5-5-5: the palette's colours are in the texels.
    NiRefPtr<NiSourceTexture> texture = Texture(PalettePixels(palette.Get()).Get(), NiTexture::HIGH_COLOR_16);
    EXPECT_EQ(Manager().LayoutIndexOf(texture.Get()), 0u);
    IDirectDrawSurface7* surface = Fetch(texture.Get());
    EXPECT_EQ(Texel(surface, 0, 0), 0x7C00u);
    // Kept as a starting value so that the check below asks for exactly one more upload, whatever
    // was done before.
    const uint32_t uploads = Data(texture.Get())->UploadCount();
    palette->Entries()[1] = NiPalette::Entry{0, 0, 255, 0};
    palette->RaiseRevision();
    // The texture is static: it looks again when it next needs a surface.
    EXPECT_TRUE(m_renderer->ReleaseTextureSurfaces(texture.Get()));
    bool changed = false;
    surface = Fetch(texture.Get(), &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Data(texture.Get())->UploadCount(), uploads + 1);
    EXPECT_EQ(Texel(surface, 0, 0), 0x001Fu);
}

// A rendered texture has no image to upload. Its data wraps a framebuffer, and fetching it hands
// out that framebuffer's back surface itself, so what was drawn can be used as a texture without a
// copy.
TEST_F(NiDX7TextureTest, ARenderedTextureAnswersItsFramebuffer)
{
    ASSERT_NE(Make(NiDX7Renderer::OPTION_ZBUFFER), nullptr);
    NiRefPtr<NiRenderedTexture> target = NiRenderedTexture::MakeRenderTarget(32, 32, m_renderer);
    ASSERT_NE(target, nullptr);
    NiDX7TextureData* data = NiDX7TextureData::Find(target.Get(), m_renderer);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->AsRenderedData(), nullptr);
    // No alpha wished, a 32-bit framebuffer: 8-8-8.
    EXPECT_EQ(data->LayoutIndex(), 2u);
    EXPECT_EQ(Manager().LayoutIndexOf(target.Get()), 2u);
    EXPECT_EQ(target->Width(), 32u);
    NiDX7Framebuffer* framebuffer = data->AsRenderedData()->Framebuffer();
    // The depth buffer comes with the renderer's OPTION_ZBUFFER, passed to Make above.
    EXPECT_NE(framebuffer->GetZBuffer(), nullptr);
    EXPECT_EQ(Fetch(target.Get()), framebuffer->GetBack());
    EXPECT_TRUE(m_renderer->PreloadTexture(target.Get(), 0, false));
    EXPECT_TRUE(m_renderer->SetRenderTarget(target.Get()));
    EXPECT_EQ(m_renderer->CurrentFramebuffer(), framebuffer);
    // Gone while drawn into: the renderer is back on its own framebuffer.
    m_spHolder = nullptr;
    target = nullptr;
    EXPECT_NE(m_renderer->CurrentFramebuffer(), nullptr);
    // The texture takes its framebuffer with it, so the renderer has to switch back to its
    // windowed one or its current framebuffer would be left dangling.
    EXPECT_EQ(m_renderer->CurrentFramebuffer()->GetKind(), NiDX7Framebuffer::WINDOWED);
    // With alpha: 8-8-8-8.
    NiTexture::FormatPrefs prefs;
    prefs.m_eAlpha = NiTexture::SMOOTH;
    NiRefPtr<NiRenderedTexture> withAlpha = NiRenderedTexture::MakeRenderTarget(16, 16, m_renderer, prefs);
    ASSERT_NE(withAlpha, nullptr);
    EXPECT_EQ(Manager().LayoutIndexOf(withAlpha.Get()), 5u);
}

TEST_F(NiDX7TextureTest, ProbeSurfacesAreSixteenSquareInTheirLayout)
{
    ASSERT_NE(Make(0), nullptr);
    // Arguments are the layout index and the texture stage. With stage -1 the surface is described
    // with the mipmap flag; with stage 1 below it has none and carries the stage number.
    IDirectDrawSurface7* probe = Manager().MakeProbeSurface(5, -1);
    ASSERT_NE(probe, nullptr);
    DDSURFACEDESC2 desc = DescOf(probe);
    EXPECT_EQ(desc.dwWidth, 16u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBAlphaBitMask, 0xFF000000u);
    EXPECT_NE(desc.ddsCaps.dwCaps & DDSCAPS_MIPMAP, 0u);
    EXPECT_NE(desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY, 0u);
    // The caller owns a probe surface and has to release it.
    probe->Release();
    probe = Manager().MakeProbeSurface(6, 1);
    ASSERT_NE(probe, nullptr);
    desc = DescOf(probe);
    EXPECT_EQ(desc.ddsCaps.dwCaps & DDSCAPS_MIPMAP, 0u);
    EXPECT_EQ(desc.dwTextureStage, 1u);
    IDirectDrawPalette* palette = nullptr;
    ASSERT_TRUE(SUCCEEDED(probe->GetPalette(&palette)));
    PALETTEENTRY entries[256];
    palette->GetEntries(0, 0, 256, entries);
    palette->Release();
    // Joining the four bytes with OR checks in one step that all are zero: the probe gets a
    // palette, but a blank one.
    EXPECT_EQ(entries[200].peRed | entries[200].peGreen | entries[200].peBlue | entries[200].peFlags, 0);
    probe->Release();
    // Layout indices run from 0 to 9, so 10 is the first one past the end and gives null.
    EXPECT_EQ(Manager().MakeProbeSurface(10, -1), nullptr);
}

TEST_F(NiDX7TextureTest, SeparateTextureMemoriesFillAPoolPerStage)
{
    ASSERT_NE(Remake([](PlatDrawProfile& p) { Hardware(p).desc.dwDevCaps |= D3DDEVCAPS_SEPARATETEXTUREMEMORIES; }),
              nullptr);
    EXPECT_EQ(Manager().PoolCount(), 2u);
    NiRefPtr<NiSourceTexture> a = Texture(Uniform(8, 8, {1, 1, 1, 0}).Get());
    NiRefPtr<NiSourceTexture> b = Texture(Uniform(8, 8, {2, 2, 2, 0}).Get());
    // Naming stage 1 loads the texture into the second pool, whose surfaces carry that stage
    // number.
    ASSERT_NE(Fetch(a.Get(), nullptr, 1), nullptr);
    EXPECT_NE(Record(a.Get(), 1).Surface(), nullptr);
    EXPECT_EQ(DescOf(Record(a.Get(), 1).Surface()).dwTextureStage, 1u);
    // Stage -1 takes the emptier pool: the first.
    ASSERT_NE(Fetch(b.Get()), nullptr);
    EXPECT_NE(Record(b.Get(), 0).Surface(), nullptr);
    // ... and a texture already resident stays where it is.
    Fetch(a.Get());
    EXPECT_EQ(Record(a.Get(), 0).Surface(), nullptr);
    // Multitexturing off: one pool.
    ASSERT_NE(Remake([](PlatDrawProfile& p) { Hardware(p).desc.dwDevCaps |= D3DDEVCAPS_SEPARATETEXTUREMEMORIES; },
                     NiDX7Renderer::OPTION_NO_MULTITEXTURE),
              nullptr);
    EXPECT_EQ(Manager().PoolCount(), 1u);
}

// The application may keep textures and palettes longer than the renderer. Shutdown must free
// their device objects and unhook its data from them, while the textures themselves live on.
TEST_F(NiDX7TextureTest, ShutdownLeavesNoDeviceObjectBehindLiveTextures)
{
    ASSERT_NE(Make(0), nullptr);
    NiRefPtr<NiPalette> palette = MakePalette(false, {1, 2, 3, 0});
    NiRefPtr<NiSourceTexture> paletted = Texture(PalettePixels(palette.Get()).Get());
    NiRefPtr<NiSourceTexture> texture = Texture(Uniform(8, 8, {1, 2, 3, 0}).Get());
    ASSERT_NE(Fetch(paletted.Get()), nullptr);
    ASSERT_NE(Fetch(texture.Get()), nullptr);
    // The paletted texture is held, so shutdown has to release surfaces outside the pool's buckets
    // as well.
    EXPECT_TRUE(m_renderer->PreloadTexture(paletted.Get(), 0, true));
    m_spHolder = nullptr;
    Drop();
    EXPECT_EQ(PlatDrawLiveSurfaces(), 0u);
    EXPECT_EQ(PlatDrawLiveObjects(), 0u);
    // Empty chains mean that neither object still refers to data of the renderer that is gone.
    EXPECT_TRUE(texture->RendererDataChain().IsEmpty());
    EXPECT_TRUE(palette->RendererData().IsEmpty());
    EXPECT_EQ(texture->Width(), 8u);
}

}  // namespace
