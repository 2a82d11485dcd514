// DirectDraw pixel formats to engine layouts and back.
#include "engine/render/NiDX7PixelFormat.h"


#include <gtest/gtest.h>

#include <cstring>

#include "platform/PlatDrawTest.h"

namespace {

DDPIXELFORMAT Format(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a, DWORD fourCC = 0)
{
    DDPIXELFORMAT f = PlatPixelFormatRGB(bits, r, g, b, a);
    f.dwFlags = flags;
    f.dwFourCC = fourCC;
    return f;
}

// Each format converts to a layout of the kind, bits and alpha mask given and
// back to the flags given, the masks and bits of the layout kept.
struct RoundTrip {
    const char* name;
    DDPIXELFORMAT format;
    NiPixelLayout::Kind kind;
    uint32_t bits;
    uint32_t alphaMask;
    DWORD flagsBack;
};

TEST(NiDX7PixelFormat, RoundTrips)
{
    const DWORD dxt3 = MakeFourCC('D', 'X', 'T', '3');
    const RoundTrip cases[] = {
        {"565", Format(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0), NiPixelLayout::RGB, 16, 0, 0x40},
        {"1555", Format(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000), NiPixelLayout::RGBA, 16,
         0x8000, 0x41},
        // The palette flag wins over the alpha flag.
        {"P8 with alpha flag", Format(DDPF_PALETTEINDEXED8 | DDPF_RGB | DDPF_ALPHAPIXELS, 8, 0, 0, 0, 0xFF),
         NiPixelLayout::PAL, 8, 0, 0x60},
        {"DXT3", Format(DDPF_FOURCC, 0, 0, 0, 0, 0, dxt3), NiPixelLayout::DXT3, 0, 0, 0x4},
        // ZPIXELS: the alpha slot is not alpha.
        {"ZPIXELS", Format(DDPF_RGB | DDPF_ZPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), NiPixelLayout::RGB, 32, 0,
         0x40},
        // An unknown code keeps the palettised preset.
        {"unknown code", Format(DDPF_FOURCC, 0, 0, 0, 0, 0, MakeFourCC('Y', 'U', 'Y', '2')), NiPixelLayout::PAL, 8, 0,
         0x60},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const NiPixelLayout layout = NiDX7PixelLayoutFromDDPF(c.format);
        EXPECT_EQ(layout.GetKind(), c.kind);
        EXPECT_EQ(layout.BitsPerPixel(), c.bits);
        EXPECT_EQ(layout.AlphaMask(), c.alphaMask);
        DDPIXELFORMAT back;
        std::memset(&back, 0xCD, sizeof back);
        NiDX7DDPFFromPixelLayout(layout, &back);
        EXPECT_EQ(back.dwSize, 32u);
        EXPECT_EQ(back.dwFlags, c.flagsBack);
        if (c.kind == NiPixelLayout::DXT3) {
            EXPECT_EQ(back.dwFourCC, dxt3);
            EXPECT_EQ(back.dwRGBBitCount, 0u);
            EXPECT_EQ(back.dwRBitMask, 0u);
        } else {
            EXPECT_EQ(back.dwFourCC, 0u);
            EXPECT_EQ(back.dwRGBBitCount, layout.BitsPerPixel());
            EXPECT_EQ(back.dwRBitMask, layout.RedMask());
            EXPECT_EQ(back.dwGBitMask, layout.GreenMask());
            EXPECT_EQ(back.dwBBitMask, layout.BlueMask());
            EXPECT_EQ(back.dwRGBAlphaBitMask, c.alphaMask);
        }
    }
    // 565: 5, 6 and 5 bits at 8, 14 and 20, 2 bytes a pixel at 5, kind 0.
    EXPECT_EQ(NiDX7PixelLayoutFromDDPF(cases[0].format).Descriptor(), 0x00518540u);
}

TEST(NiDX7PixelFormat, FromASurfaceAndFromNothing)
{
    PlatDrawReset();
    IDirectDraw7* dd = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    d.dwWidth = d.dwHeight = 4;
    d.ddpfPixelFormat = PlatPixelFormatRGB(16, 0xF800, 0x07E0, 0x001F, 0);
    IDirectDrawSurface7* s = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    EXPECT_EQ(NiDX7PixelLayoutFromSurface(s).Descriptor(), 0x00518540u);
    s->Release();
    dd->Release();
    EXPECT_TRUE(NiDX7PixelLayoutFromSurface(nullptr).SameAs(NiPixelLayout::PAL8));
}

}  // namespace

