// The texture manager's choices that need no device: the device layout for a
// source image and for preferences alone, over tables of device formats, and
// the surface keys with their size classes.
#include <gtest/gtest.h>

#include "engine/render/NiDX7PixelFormat.h"
#include "engine/render/NiDX7SurfacePool.h"
#include "engine/render/NiDX7TextureManager.h"
#include "engine/render/NiFileImageTranslator.h"
#include "platform/PlatDrawTest.h"

namespace {

using Table = NiDX7TextureManager::LayoutTable;
constexpr uint32_t kNone = NiDX7TextureManager::kLayouts;

// The layouts the renderer finds on the stand-in's default device, by index.
struct DeviceLayouts {
    NiPixelLayout layouts[10] = {
        NiDX7PixelLayoutFromDDPF(PlatPixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F, 0)),
        NiDX7PixelLayoutFromDDPF(PlatPixelFormatRGB(16, 0xF800, 0x07E0, 0x001F, 0)),
        NiDX7PixelLayoutFromDDPF(PlatPixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0)),
        NiDX7PixelLayoutFromDDPF(PlatPixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F, 0x8000)),
        NiDX7PixelLayoutFromDDPF(PlatPixelFormatRGB(16, 0x0F00, 0x00F0, 0x000F, 0xF000)),
        NiDX7PixelLayoutFromDDPF(PlatPixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)),
        NiDX7PixelLayoutFromDDPF(PlatPixelFormatOfDepth(8)),
        NiDX7PixelLayoutFromDDPF(PlatPixelFormatFourCC(MakeFourCC('D', 'X', 'T', '1'))),
        NiDX7PixelLayoutFromDDPF(PlatPixelFormatFourCC(MakeFourCC('D', 'X', 'T', '3'))),
        NiDX7PixelLayoutFromDDPF(PlatPixelFormatFourCC(MakeFourCC('D', 'X', 'T', '5'))),
    };
    // The table with the listed indices missing.
    Table Without(std::initializer_list<uint32_t> missing, bool trueColour) const
    {
        Table t;
        t.m_bTrueColour = trueColour;
        for (uint32_t i = 0; i < 10; ++i) {
            t.m_apkLayouts[i] = &layouts[i];
        }
        for (uint32_t i : missing) {
            t.m_apkLayouts[i] = nullptr;
        }
        return t;
    }
};

NiTextureFormatPrefs Prefs(uint32_t pixel, uint32_t mip, uint32_t alpha)
{
    NiTextureFormatPrefs p;
    p.m_ePixelLayout = pixel;
    p.m_eMipMap = mip;
    p.m_eAlpha = alpha;
    return p;
}

constexpr uint32_t PAL = NiTexture::PALETTIZED;
constexpr uint32_t HI = NiTexture::HIGH_COLOR_16;
constexpr uint32_t TC = NiTexture::TRUE_COLOR_32;
constexpr uint32_t CMP = NiTexture::COMPRESSED;
constexpr uint32_t BUMP = NiTexture::BUMPMAP;
constexpr uint32_t PIX = NiTexture::PIX_DEFAULT;
constexpr uint32_t NO = NiTexture::NO;
constexpr uint32_t YES = NiTexture::YES;
constexpr uint32_t MIP = NiTexture::MIP_DEFAULT;
constexpr uint32_t NONE = NiTexture::NONE;
constexpr uint32_t BIN = NiTexture::BINARY;
constexpr uint32_t SMOOTH = NiTexture::SMOOTH;
constexpr uint32_t ADEF = NiTexture::ALPHA_DEFAULT;

class NiDX7TextureLayoutTest : public ::testing::Test {
protected:
    DeviceLayouts m_kDevice;
    NiFileImageTranslator m_kTranslator;
};

TEST_F(NiDX7TextureLayoutTest, SourceKindAndPreferencesPickTheDeviceLayout)
{
    struct Case {
        NiPixelLayout source;
        NiTextureFormatPrefs prefs;
        std::initializer_list<uint32_t> missing;
        bool trueColour;
        uint32_t expected;
    };
    const NiPixelLayout dxt1(NiPixelLayout::DXT1);
    const NiPixelLayout dxt5(NiPixelLayout::DXT5);
    const Case cases[] = {
        // A palette stays a palette unless mipmaps are wanted, then 32-bit
        // order on a true-colour device (2 first) or 16-bit order (0 first).
        {NiPixelLayout::PAL8, Prefs(PIX, MIP, ADEF), {}, true, 6},
        {NiPixelLayout::PAL8, Prefs(PIX, NO, ADEF), {}, true, 6},
        {NiPixelLayout::PAL8, Prefs(PIX, YES, ADEF), {}, true, 2},
        {NiPixelLayout::PAL8, Prefs(PIX, YES, ADEF), {}, false, 0},
        {NiPixelLayout::PAL8, Prefs(PAL, YES, ADEF), {}, true, 6},
        {NiPixelLayout::PAL8, Prefs(PIX, MIP, ADEF), {6}, true, 2},
        // Opaque colour: the wide order when true colour and not HIGH_COLOR_16,
        // or TRUE_COLOR_32 on a 16-bit device.
        {NiPixelLayout::RGB24, Prefs(PIX, MIP, ADEF), {}, true, 2},
        {NiPixelLayout::RGB24, Prefs(PIX, MIP, ADEF), {}, false, 0},
        {NiPixelLayout::RGB24, Prefs(HI, MIP, ADEF), {}, true, 0},
        {NiPixelLayout::RGB24, Prefs(HI, MIP, ADEF), {0}, true, 1},
        {NiPixelLayout::RGB24, Prefs(TC, MIP, ADEF), {}, false, 2},
        // The translator makes no block formats: COMPRESSED goes on to colour.
        {NiPixelLayout::RGB24, Prefs(CMP, MIP, ADEF), {}, true, 2},
        {NiPixelLayout::RGB24, Prefs(PIX, MIP, ADEF), {0, 1, 2, 5}, true, 3},
        // Alpha: 5 then 4, 3 (3, 4 when binary) wide; 4, 5, 3 (3, 4, 5) narrow.
        {NiPixelLayout::RGBA32, Prefs(PIX, MIP, ADEF), {}, true, 5},
        {NiPixelLayout::RGBA32, Prefs(PIX, MIP, ADEF), {}, false, 4},
        {NiPixelLayout::RGBA32, Prefs(PIX, MIP, BIN), {}, false, 3},
        {NiPixelLayout::RGBA32, Prefs(PIX, MIP, SMOOTH), {5}, true, 4},
        {NiPixelLayout::RGBA32, Prefs(PIX, MIP, BIN), {5}, true, 3},
        {NiPixelLayout::RGBA32, Prefs(HI, MIP, SMOOTH), {4}, true, 5},
        {NiPixelLayout::PALALPHA8, Prefs(PIX, MIP, ADEF), {}, true, 5},
        // An image with alpha never gets an opaque layout, even when only those exist.
        {NiPixelLayout::RGBA32, Prefs(PIX, MIP, ADEF), {3, 4, 5}, true, kNone},
        // Block images keep their own block layout unless a colour depth is asked.
        {dxt1, Prefs(PIX, MIP, ADEF), {}, true, 7},
        {dxt1, Prefs(CMP, MIP, ADEF), {}, true, 7},
        {dxt1, Prefs(HI, MIP, ADEF), {}, true, 4},
        {dxt5, Prefs(PIX, MIP, ADEF), {}, true, 9},
        {dxt5, Prefs(PIX, MIP, ADEF), {9}, true, 5},
        // Bump and raw layouts have no device layout here.
        {NiPixelLayout::BUMP16, Prefs(PIX, MIP, ADEF), {}, true, kNone},
        {NiPixelLayout(NiPixelLayout::RAW24), Prefs(PIX, MIP, ADEF), {}, true, kNone},
    };
    int i = 0;
    for (const Case& c : cases) {
        const Table table = m_kDevice.Without(c.missing, c.trueColour);
        EXPECT_EQ(NiDX7TextureManager::DeviceLayoutIndex(table, m_kTranslator, c.source, c.prefs), c.expected)
            << "case " << i;
        ++i;
    }
}

TEST_F(NiDX7TextureLayoutTest, AnImageWithAlphaNeverGetsAnOpaqueLayout)
{
    for (bool trueColour : {false, true}) {
        const Table table = m_kDevice.Without({}, trueColour);
        for (uint32_t pixel = 0; pixel <= PIX; ++pixel) {
            for (uint32_t mip = 0; mip <= MIP; ++mip) {
                for (uint32_t alpha = 0; alpha <= ADEF; ++alpha) {
                    const uint32_t got = NiDX7TextureManager::DeviceLayoutIndex(table, m_kTranslator,
                                                                                NiPixelLayout::RGBA32,
                                                                                Prefs(pixel, mip, alpha));
                    EXPECT_TRUE(got == 3 || got == 4 || got == 5)
                        << pixel << " " << mip << " " << alpha << " gave " << got;
                }
            }
        }
    }
}

TEST_F(NiDX7TextureLayoutTest, PreferencesAlonePickTheLayoutOfRenderedImages)
{
    struct Case {
        NiTextureFormatPrefs prefs;
        std::initializer_list<uint32_t> missing;
        bool trueColour;
        uint32_t expected;
    };
    const Case cases[] = {
        {Prefs(PIX, MIP, NONE), {}, true, 2},
        {Prefs(PIX, MIP, NONE), {}, false, 0},
        // A default alpha is taken as none.
        {Prefs(PIX, MIP, ADEF), {}, true, 2},
        {Prefs(HI, MIP, ADEF), {}, true, 0},
        {Prefs(PIX, MIP, SMOOTH), {}, true, 5},
        {Prefs(PIX, MIP, BIN), {}, false, 3},
        {Prefs(HI, MIP, SMOOTH), {}, true, 4},
        {Prefs(HI, MIP, SMOOTH), {4, 5}, true, kNone},
        {Prefs(TC, MIP, BIN), {5}, true, 3},
        {Prefs(TC, MIP, NONE), {2, 5}, true, 0},
        {Prefs(PAL, MIP, NONE), {}, true, 6},
        {Prefs(PAL, MIP, ADEF), {}, true, 6},
        // Without a palette layout: as COMPRESSED, then as HIGH_COLOR_16.
        {Prefs(PAL, MIP, NONE), {6}, true, 7},
        {Prefs(PAL, MIP, NONE), {6, 7}, true, 0},
        {Prefs(CMP, MIP, BIN), {}, true, 7},
        {Prefs(CMP, MIP, SMOOTH), {}, true, 8},
        {Prefs(CMP, MIP, ADEF), {}, true, 7},
        {Prefs(CMP, MIP, SMOOTH), {8}, true, 4},
        {Prefs(BUMP, MIP, NONE), {}, true, kNone},
    };
    int i = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(NiDX7TextureManager::LayoutIndexForPrefs(m_kDevice.Without(c.missing, c.trueColour), c.prefs),
                  c.expected)
            << "case " << i;
        ++i;
    }
}

TEST_F(NiDX7TextureLayoutTest, SurfaceKeysAndSizeClasses)
{
    struct Case {
        uint32_t width, height;
        bool mip;
        uint32_t index, bits;
        uint32_t key, sizeClass;
    };
    const Case cases[] = {
        // 256 x 256 5-6-5: log2 8 and 8, code 2, square (2), class 8 + 8 + 1 - 9 = 8.
        {256, 256, false, 1, 16, 0x8 | 0x80 | (2u << 9) | (2u << 13) | (8u << 15), 8},
        // 16 x 16 palettized: code 4, class 4 + 4 + 0 - 9 = -1, clamped to 0.
        {16, 16, false, 6, 8, 0x4 | 0x40 | (4u << 9) | (2u << 13), 0},
        // 4096 x 4096 8-8-8-8 mipmapped: code 9, class 12 + 12 + 2 - 9 = 17, clamped to 15.
        {4096, 4096, true, 5, 32, 0xC | 0xC0 | 0x100 | (9u << 9) | (2u << 13) | (15u << 15), 15},
        // Aspect: width 2 steps above the height gives 3, one below 1, two below 0.
        {64, 16, false, 0, 16, 0x4 | 0x60 | (1u << 9) | (3u << 13) | (2u << 15), 2},
        {16, 32, false, 0, 16, 0x5 | 0x40 | (1u << 9) | (1u << 13) | (1u << 15), 1},
        {16, 64, false, 7, 0, 0x6 | 0x40 | (3u << 9) | (0u << 13) | (1u << 15), 1},
    };
    for (const Case& c : cases) {
        const uint32_t key = NiDX7TextureManager::SurfaceKey(c.width, c.height, c.mip, c.index, c.bits);
        EXPECT_EQ(key, c.key) << c.width << " x " << c.height;
        EXPECT_EQ(NiDX7SurfacePool::ClassOf(key), c.sizeClass);
        EXPECT_EQ(NiDX7SurfacePool::BucketOf(key) / NiDX7SurfacePool::kBucketsPerClass, c.sizeClass);
    }
}

}  // namespace
