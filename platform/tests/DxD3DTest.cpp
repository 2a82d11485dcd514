// The Direct3D stand-in on OpenGL: hand-written call sequences render
// headless frames (SDL's offscreen driver), read back through Lock, and each
// probe pixel's colour follows from the sequence by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DxD3D.h"
#include "platform/DxDrawObjects.h"
#include "platform/PlatDrawTest.h"
#include "platform/Win32Window.h"

namespace {

const DDPIXELFORMAT kX8R8G8B8 = PlatPixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
const DDPIXELFORMAT kA8R8G8B8 = PlatPixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
constexpr DWORD kSize = 64;
// Channel slack for interpolation and 8-bit rounding.
constexpr int kSlack = 3;

// A pre-transformed vertex with a colour: screen x, y, depth z.
struct TLVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};
constexpr DWORD kTLFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

struct TLTexVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kTLTexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A model-space vertex with a normal and a colour.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};
constexpr DWORD kLitFormat = D3DFVF_XYZ | D3DFVF_NORMAL;

struct Rgb {
    int r, g, b;
};

Rgb RgbOf(uint32_t pixel) { return Rgb{int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)}; }

::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int slack = kSlack)
{
    if (std::abs(got.r - want.r) <= slack && std::abs(got.g - want.g) <= slack && std::abs(got.b - want.b) <= slack) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                         << want.r << ", " << want.g << ", " << want.b << ")";
}

DDSURFACEDESC2 Desc(DWORD flags, DWORD caps, DWORD width, DWORD height, const DDPIXELFORMAT& format)
{
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = flags | DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = caps;
    d.dwWidth = width;
    d.dwHeight = height;
    d.ddpfPixelFormat = format;
    return d;
}

// An orthographic projection: x, y in [-1, 1] fill the viewport, depth
// z' = 0.5 + z / 10.
[[maybe_unused]] D3DMATRIX Ortho()
{
    D3DMATRIX m{};
    m._11 = 1.0f;
    m._22 = 1.0f;
    m._33 = 0.1f;
    m._43 = 0.5f;
    m._44 = 1.0f;
    return m;
}

[[maybe_unused]] D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

class DxD3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatDrawReset();
        const std::string why = PlatD3DContextProblem();
        if (!why.empty()) {
            const char* ci = std::getenv("CI");
            if (ci != nullptr && std::string(ci) == "true") {
                FAIL() << "no GL context under CI: " << why;
            }
            GTEST_SKIP() << "no GL context: " << why;
        }
        ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&m_dd), IID_IDirectDraw7, nullptr), DD_OK);
        PlatWindowDesc w;
        w.headless = true;
        m_window = PlatCreateWindow(w);
        ASSERT_EQ(m_dd->SetCooperativeLevel(m_window, DDSCL_NORMAL), DD_OK);
        ASSERT_EQ(m_dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&m_d3d)), DD_OK);
    }
    void TearDown() override
    {
        if (m_device != nullptr) {
            EXPECT_EQ(m_device->Release(), 0u);
        }
        for (IUnknown* u : m_owned) {
            u->Release();
        }
        if (m_d3d != nullptr) {
            m_d3d->Release();
        }
        if (m_dd != nullptr) {
            m_dd->Release();
            EXPECT_EQ(PlatDrawLiveSurfaces(), 0u);
            EXPECT_EQ(PlatDrawLiveObjects(), 0u);
        }
        if (m_window != nullptr) {
            DestroyWindow(m_window);
        }
        PlatSetValidatePredicate(nullptr);
        PlatDrawReset();
    }

    IDirectDrawSurface7* Make(const DDSURFACEDESC2& d)
    {
        DDSURFACEDESC2 copy = d;
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(m_dd->CreateSurface(&copy, &s, nullptr), DD_OK);
        if (s != nullptr) {
            m_owned.push_back(s);
        }
        return s;
    }
    // A render target with a 24-bit z and 8-bit stencil buffer attached
    // (unless asked for none), and a device on it.
    void Open(const DDPIXELFORMAT& format = kX8R8G8B8, bool withZ = true, REFIID type = IID_IDirect3DTnLHalDevice)
    {
        m_target = Make(Desc(0, DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, kSize, kSize, format));
        ASSERT_NE(m_target, nullptr);
        if (withZ) {
            IDirectDrawSurface7* z =
                Make(Desc(0, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, kSize, kSize, PlatPixelFormatZ(24, 8)));
            ASSERT_EQ(m_target->AddAttachedSurface(z), DD_OK);
        }
        ASSERT_EQ(m_d3d->CreateDevice(type, m_target, &m_device), D3D_OK);
        m_device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
        m_device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        // Untextured drawing: the stages pass the vertex colour on.
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    // A texture of the format, every pixel one value.
    IDirectDrawSurface7* Texture(const DDPIXELFORMAT& format, DWORD width, DWORD height,
                                 const std::vector<uint32_t>& pixels)
    {
        IDirectDrawSurface7* t = Make(Desc(0, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, width, height, format));
        if (t == nullptr) {
            return nullptr;
        }
        Write(t, pixels);
        return t;
    }
    static void Write(IDirectDrawSurface7* t, const std::vector<uint32_t>& pixels)
    {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(t->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        const uint32_t bpp = DxBytesPerPixel(d.ddpfPixelFormat);
        auto* bits = static_cast<uint8_t*>(d.lpSurface);
        if (bpp == 0) {
            // Block formats: the values are the blocks' 32-bit words.
            std::memcpy(bits, pixels.data(), pixels.size() * 4);
        } else {
            for (DWORD y = 0; y < d.dwHeight; ++y) {
                for (DWORD x = 0; x < d.dwWidth; ++x) {
                    const uint32_t v = pixels[(y * d.dwWidth + x) % pixels.size()];
                    std::memcpy(bits + y * DWORD(d.lPitch) + x * bpp, &v, bpp);
                }
            }
        }
        t->Unlock(nullptr);
    }
    // One pixel of a surface, read through Lock (so what GL drew comes back).
    static uint32_t Pixel(IDirectDrawSurface7* s, LONG x, LONG y)
    {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        uint32_t v = 0;
        const uint32_t bpp = DxBytesPerPixel(d.ddpfPixelFormat);
        std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * LONG(bpp), bpp);
        s->Unlock(nullptr);
        return v;
    }
    Rgb At(LONG x, LONG y) { return RgbOf(Pixel(m_target, x, y)); }

    void Clear(D3DCOLOR color)
    {
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, color, 1.0f, 0),
                  D3D_OK);
    }
    // A quad of TL vertices from (x1, y1) to (x2, y2) at depth z, one colour.
    void Quad(float x1, float y1, float x2, float y2, float z, D3DCOLOR color)
    {
        TLVertex v[4] = {{x1, y1, z, 1, color}, {x2, y1, z, 1, color}, {x1, y2, z, 1, color}, {x2, y2, z, 1, color}};
        ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTLFormat, v, 4, 0), D3D_OK);
    }
    void TexQuad(float u1, float v1, float u2, float v2, D3DCOLOR color = 0xFFFFFFFF)
    {
        const float s = float(kSize);
        TLTexVertex v[4] = {{0, 0, 0.5f, 1, color, u1, v1},
                            {s, 0, 0.5f, 1, color, u2, v1},
                            {0, s, 0.5f, 1, color, u1, v2},
                            {s, s, 0.5f, 1, color, u2, v2}};
        ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTLTexFormat, v, 4, 0), D3D_OK);
    }

    IDirectDraw7* m_dd = nullptr;
    IDirect3D7* m_d3d = nullptr;
    IDirect3DDevice7* m_device = nullptr;
    IDirectDrawSurface7* m_target = nullptr;
    HWND m_window = nullptr;
    std::vector<IUnknown*> m_owned;
};

TEST_F(DxD3DTest, ClearRectanglesAndAFlatTriangle)
{
    Open();
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    Clear(0x000000FF);
    D3DRECT rects[2] = {{8, 8, 24, 24}, {56, 56, 80, 80}};
    ASSERT_EQ(m_device->Clear(2, rects, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0), D3D_OK);
    // The second rectangle is cut at the viewport's edge.
    EXPECT_TRUE(Near(At(8, 8), {255, 0, 0}));
    EXPECT_TRUE(Near(At(23, 23), {255, 0, 0}));
    EXPECT_TRUE(Near(At(24, 24), {0, 0, 255}));
    EXPECT_TRUE(Near(At(63, 63), {255, 0, 0}));
    EXPECT_TRUE(Near(At(55, 60), {0, 0, 255}));

    // Flat shading takes the first vertex's colour for the whole triangle;
    // the triangle covers the upper left half of the target.
    m_device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    TLVertex v[3] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {64, 0, 0.5f, 1, 0xFFFF0000}, {0, 64, 0.5f, 1, 0xFF0000FF}};
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, kTLFormat, v, 3, 0), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_TRUE(Near(At(2, 2), {0, 255, 0}));
    EXPECT_TRUE(Near(At(40, 10), {0, 255, 0}));
    EXPECT_TRUE(Near(At(10, 40), {0, 255, 0}));
    EXPECT_TRUE(Near(At(50, 50), {0, 0, 255}));
}

}  // namespace
