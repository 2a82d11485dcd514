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
#include "platform/testing/PlatD3DTestSupport.h"
#include "platform/DxD3DGL.h"
#include "platform/DxDrawObjects.h"
#include "platform/PlatDrawTest.h"
#include "platform/Win32Window.h"

namespace {

// Both formats share the colour masks and differ only in the alpha mask. A test picks the second
// when the target or texture has to keep its alpha.
const DDPIXELFORMAT kX8R8G8B8 = PlatPixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
const DDPIXELFORMAT kA8R8G8B8 = PlatPixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
// With the orthographic projection below, one unit spans 32 pixels, so pixel x lies at x / 32 - 1.
// The probe positions in the tests are worked from this size.
constexpr DWORD kSize = 64;
// Channel slack for interpolation and 8-bit rounding.
constexpr int kSlack = 3;

// A pre-transformed vertex with a colour: screen x, y, depth z.
struct TLVertex {
    // The members follow the order Direct3D fixes for these format flags, 20 bytes without
    // padding. An rhw of 1 means no perspective in the interpolation.
    float x, y, z, rhw;
    D3DCOLOR color;
};
// DrawPrimitive takes an untyped pointer, so this flag word is all it knows of the vertex layout.
// Change it and the struct together.
constexpr DWORD kTLFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

struct TLTexVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
// One coordinate set, two floats by default. A test that needs three adds a size flag and brings
// its own struct.
constexpr DWORD kTLTexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A model-space vertex with a normal and a colour.
struct LitVertex {
    // Position and normal only, 24 bytes. Under lighting the diffuse colour then comes from the
    // material.
    float x, y, z;
    float nx, ny, nz;
};
constexpr DWORD kLitFormat = D3DFVF_XYZ | D3DFVF_NORMAL;

struct Rgb {
    int r, g, b;
};

// Reads the 8-8-8 masks, so it suits 32-bit surfaces; a 16-bit pixel has to be compared raw.
Rgb RgbOf(uint32_t pixel) { return Rgb{int((pixel >> 16) & 0xFF), int((pixel >> 8) & 0xFF), int(pixel & 0xFF)}; }

::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int slack = kSlack)
{
    // Channels are compared one by one, so three small errors do not add up to a failure.
    if (std::abs(got.r - want.r) <= slack && std::abs(got.g - want.g) <= slack && std::abs(got.b - want.b) <= slack) {
        return ::testing::AssertionSuccess();
    }
    // Returning an assertion result rather than a bool makes a failed EXPECT_TRUE print both
    // colours.
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                         << want.r << ", " << want.g << ", " << want.b << ")";
}

DDSURFACEDESC2 Desc(DWORD flags, DWORD caps, DWORD width, DWORD height, const DDPIXELFORMAT& format)
{
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    // Callers pass only the extra flags. Whoever adds one must also fill the field it announces,
    // as the mip test does with dwMipMapCount.
    d.dwFlags = flags | DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = caps;
    d.dwWidth = width;
    d.dwHeight = height;
    d.ddpfPixelFormat = format;
    return d;
}

// An orthographic projection: x, y in [-1, 1] fill the viewport, depth
// z' = 0.5 + z / 10.
D3DMATRIX Ortho()
{
    D3DMATRIX m{};
    m._11 = 1.0f;
    m._22 = 1.0f;
    m._33 = 0.1f;
    // Direct3D multiplies row vectors, so the depth offset sits in the fourth row. Depth runs from
    // 0 at z = -5 to 1 at z = 5, and geometry beyond that is clipped.
    m._43 = 0.5f;
    m._44 = 1.0f;
    return m;
}

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Holds one DirectDraw object, its Direct3D interface, a hidden window and, after Open, a device
// on a 64 x 64 target. Surfaces from Make belong to the fixture. Objects a test creates by other
// calls are its own to release, or the live counts in TearDown will show them.
class DxD3DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatDrawReset();
        // Stands ahead of every creation, so that if it ends SetUp early the pointers are still
        // null and TearDown passes over them.
        PLAT_REQUIRE_D3D_CONTEXT();
        ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&m_dd), IID_IDirectDraw7, nullptr), DD_OK);
        PlatWindowDesc w;
        w.headless = true;
        m_window = PlatCreateWindow(w);
        // DirectDraw refuses to create surfaces until a cooperative level has been set.
        ASSERT_EQ(m_dd->SetCooperativeLevel(m_window, DDSCL_NORMAL), DD_OK);
        ASSERT_EQ(m_dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&m_d3d)), DD_OK);
    }
    void TearDown() override
    {
        if (m_device != nullptr) {
            // The device goes first, while the surfaces it uses are still held. A count above zero
            // means that someone still holds a reference to it.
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
            // The counts are read after the last release, so a surface or object that a test or
            // the library leaked fails that very test.
            EXPECT_EQ(PlatDrawLiveSurfaces(), 0u);
            EXPECT_EQ(PlatDrawLiveObjects(), 0u);
        }
        if (m_window != nullptr) {
            DestroyWindow(m_window);
        }
        // The predicate is not tied to a device, so it would otherwise outlive the test that
        // installed it.
        PlatSetValidatePredicate(nullptr);
        PlatDrawReset();
    }

    IDirectDrawSurface7* Make(const DDSURFACEDESC2& d)
    {
        // CreateSurface takes a pointer to non-const, so it gets a copy and the caller's
        // description stays as it was.
        DDSURFACEDESC2 copy = d;
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(m_dd->CreateSurface(&copy, &s, nullptr), DD_OK);
        if (s != nullptr) {
            // The list takes over the creation reference. The returned pointer is borrowed, and a
            // test must not release it unless it also empties the list.
            m_owned.push_back(s);
        }
        return s;
    }
    // A render target with a 24-bit z and 8-bit stencil buffer attached
    // (unless asked for none), and a device on it.
    void Open(const DDPIXELFORMAT& format = kX8R8G8B8, bool withZ = true, REFIID type = IID_IDirect3DTnLHalDevice)
    {
        m_target = Make(Desc(0, DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, kSize, kSize, format));
        // A fatal assertion in a helper returns from the helper only. The test goes on, with
        // m_device still null.
        ASSERT_NE(m_target, nullptr);
        if (withZ) {
            IDirectDrawSurface7* z =
                Make(Desc(0, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, kSize, kSize, PlatPixelFormatZ(24, 8)));
            // The depth buffer has to be attached before the device is created, because a Direct3D
            // 7 device picks it up at creation.
            ASSERT_EQ(m_target->AddAttachedSurface(z), DD_OK);
        }
        ASSERT_EQ(m_d3d->CreateDevice(type, m_target, &m_device), D3D_OK);
        // Lighting is on by default in Direct3D 7 and would darken vertices that carry no normal.
        m_device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
        // The default culls counter-clockwise triangles; with culling off a test need not care
        // about winding.
        m_device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        // Untextured drawing: the stages pass the vertex colour on.
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
        // The alpha operation stays disabled in tests that later set only a colour operation.
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    // Lighting on under the orthographic projection, a material of the
    // diffuse colour and nothing else.
    void OpenLit(const D3DCOLORVALUE& diffuse)
    {
        Open();
        D3DMATRIX p = Ortho();
        m_device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p);
        m_device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
        // Zeroed ambient, specular and emissive colours, so whatever no light reaches comes out
        // black.
        D3DMATERIAL7 m{};
        m.diffuse = diffuse;
        m_device->SetMaterial(&m);
    }
    // A texture of the format, every pixel one value.
    IDirectDrawSurface7* Texture(const DDPIXELFORMAT& format, DWORD width, DWORD height,
                                 const std::vector<uint32_t>& pixels)
    {
        IDirectDrawSurface7* t = Make(Desc(0, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, width, height, format));
        if (t == nullptr) {
            return nullptr;
        }
        // The pixel list repeats over the surface: one value fills it, and four values on a 4 x 1
        // texture give one per texel.
        Write(t, pixels);
        return t;
    }
    static void Write(IDirectDrawSurface7* t, const std::vector<uint32_t>& pixels)
    {
        // Lock fills the description in, but needs dwSize set beforehand to know which version of
        // the structure it got.
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(t->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        // Zero marks a block-compressed format, which has no bytes per single pixel.
        const uint32_t bpp = DxBytesPerPixel(d.ddpfPixelFormat);
        auto* bits = static_cast<uint8_t*>(d.lpSurface);
        if (bpp == 0) {
            // Block formats: the values are the blocks' 32-bit words.
            std::memcpy(bits, pixels.data(), pixels.size() * 4);
        } else {
            for (DWORD y = 0; y < d.dwHeight; ++y) {
                for (DWORD x = 0; x < d.dwWidth; ++x) {
                    // The remainder makes short lists repeat. The list must not be empty, as that
                    // would divide by zero.
                    const uint32_t v = pixels[(y * d.dwWidth + x) % pixels.size()];
                    // Rows are stepped by the pitch, which may exceed width times pixel size. The
                    // copy takes the low bytes of the value on a little-endian machine, so 0xF81F
                    // fills a 16-bit pixel whole.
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
        // Starts at zero so that a 16-bit pixel leaves the upper half clear and can be compared as
        // a plain number.
        uint32_t v = 0;
        const uint32_t bpp = DxBytesPerPixel(d.ddpfPixelFormat);
        std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * LONG(bpp), bpp);
        s->Unlock(nullptr);
        return v;
    }
    Rgb At(LONG x, LONG y) { return RgbOf(Pixel(m_target, x, y)); }

    void Clear(D3DCOLOR color)
    {
        // Resets depth to 1 and stencil to 0 along with the colour, so a draw at any depth from 0
        // to 1 passes the default LESSEQUAL test.
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, color, 1.0f, 0),
                  D3D_OK);
    }
    // A quad of TL vertices from (x1, y1) to (x2, y2) at depth z, one colour.
    void Quad(float x1, float y1, float x2, float y2, float z, D3DCOLOR color)
    {
        // Strip order is top left, top right, bottom left, bottom right. The right and bottom
        // edges are not covered: from 0 to 16 the quad fills pixels 0 to 15.
        TLVertex v[4] = {{x1, y1, z, 1, color}, {x2, y1, z, 1, color}, {x1, y2, z, 1, color}, {x2, y2, z, 1, color}};
        ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTLFormat, v, 4, 0), D3D_OK);
    }
    void TexQuad(float u1, float v1, float u2, float v2, D3DCOLOR color = 0xFFFFFFFF)
    {
        // Covers the whole target at depth 0.5. Repeating it without a clear still draws, since
        // equal depths pass LESSEQUAL.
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
    // Surfaces from Make, released in creation order by TearDown.
    std::vector<IUnknown*> m_owned;
};

TEST_F(DxD3DTest, ClearRectanglesAndAFlatTriangle)
{
    Open();
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    Clear(0x000000FF);
    D3DRECT rects[2] = {{8, 8, 24, 24}, {56, 56, 80, 80}};
    // Clears the colour only, so the depth stays at 1 for the triangle below.
    ASSERT_EQ(m_device->Clear(2, rects, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0), D3D_OK);
    // The second rectangle is cut at the viewport's edge.
    EXPECT_TRUE(Near(At(8, 8), {255, 0, 0}));
    // The far edges of a rectangle are excluded: 8 to 24 covers 8 to 23, so 23 is red and 24 still
    // blue.
    EXPECT_TRUE(Near(At(23, 23), {255, 0, 0}));
    EXPECT_TRUE(Near(At(24, 24), {0, 0, 255}));
    EXPECT_TRUE(Near(At(63, 63), {255, 0, 0}));
    EXPECT_TRUE(Near(At(55, 60), {0, 0, 255}));

    // Flat shading takes the first vertex's colour for the whole triangle;
    // the triangle covers the upper left half of the target.
    m_device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    // Three different colours, so any interpolation would show at the probes.
    TLVertex v[3] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {64, 0, 0.5f, 1, 0xFFFF0000}, {0, 64, 0.5f, 1, 0xFF0000FF}};
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, kTLFormat, v, 3, 0), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_TRUE(Near(At(2, 2), {0, 255, 0}));
    // A pixel is inside when x + y is below 64: 40 + 10 is, while 50 + 50 in the last probe is not
    // and keeps the clear colour.
    EXPECT_TRUE(Near(At(40, 10), {0, 255, 0}));
    EXPECT_TRUE(Near(At(10, 40), {0, 255, 0}));
    EXPECT_TRUE(Near(At(50, 50), {0, 0, 255}));
}


TEST_F(DxD3DTest, GouraudShadingInterpolatesAcrossTheQuad)
{
    Open();
    m_device->BeginScene();
    Clear(0);
    // Red on the left edge (x = 0), blue on the right (x = 64): pixel x
    // (centre at x) holds red (64 - x) / 64 and blue x / 64.
    TLVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFF0000}, {64, 0, 0.5f, 1, 0xFF0000FF},
                     {0, 64, 0.5f, 1, 0xFFFF0000}, {64, 64, 0.5f, 1, 0xFF0000FF}};
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTLFormat, v, 4, 0), D3D_OK);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(0, 32), {255, 0, 0}));
    EXPECT_TRUE(Near(At(32, 32), {128, 0, 128}));
    // Red is 255 * 48 / 64 = 191 and blue 255 * 16 / 64 = 64. The row differs from the other
    // probes to show that height plays no part.
    EXPECT_TRUE(Near(At(16, 10), {191, 0, 64}));
}

// Triangles wound either way on screen, under each cull mode.
struct CullCase {
    // The mode names the winding that is thrown away, so D3DCULL_CW leaves only the
    // counter-clockwise triangle.
    DWORD mode;
    bool clockwiseDrawn;
    bool counterClockwiseDrawn;
};

TEST_F(DxD3DTest, CullModesActOnScreenWinding)
{
    Open();
    const CullCase cases[] = {
        {D3DCULL_NONE, true, true},
        {D3DCULL_CW, false, true},
        {D3DCULL_CCW, true, false},
    };
    for (const CullCase& c : cases) {
        m_device->BeginScene();
        Clear(0);
        m_device->SetRenderState(D3DRENDERSTATE_CULLMODE, c.mode);
        // Left: clockwise on screen (y runs down); right: counter-clockwise.
        TLVertex cw[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF}, {32, 0, 0.5f, 1, 0xFFFFFFFF}, {0, 32, 0.5f, 1, 0xFFFFFFFF}};
        // Goes down the left edge and then up to the far corner, the opposite turn to the first
        // triangle. It stays right of x = 32, so the two do not overlap.
        TLVertex ccw[3] = {{32, 0, 0.5f, 1, 0xFFFFFFFF}, {32, 32, 0.5f, 1, 0xFFFFFFFF}, {64, 0, 0.5f, 1, 0xFFFFFFFF}};
        m_device->DrawPrimitive(D3DPT_TRIANGLELIST, kTLFormat, cw, 3, 0);
        m_device->DrawPrimitive(D3DPT_TRIANGLELIST, kTLFormat, ccw, 3, 0);
        m_device->EndScene();
        // The triangles are plain white on black, so the values are exact and need no slack.
        EXPECT_EQ(At(4, 4).r, c.clockwiseDrawn ? 255 : 0) << c.mode;
        EXPECT_EQ(At(40, 4).r, c.counterClockwiseDrawn ? 255 : 0) << c.mode;
    }
}

// A red quad at depth 0.2, then a green one at 0.8 over it.
struct ZCase {
    const char* name;
    DWORD func;
    BOOL write;
    // Takes a D3DZB value rather than a truth value: D3DZB_USEW is 2.
    BOOL enable;
    Rgb seen;
};

TEST_F(DxD3DTest, DepthTestsAndWrites)
{
    Open();
    const ZCase cases[] = {
        {"near one stays", D3DCMP_LESSEQUAL, TRUE, D3DZB_TRUE, {255, 0, 0}},
        {"always passes", D3DCMP_ALWAYS, TRUE, D3DZB_TRUE, {0, 255, 0}},
        {"no write leaves the far", D3DCMP_LESSEQUAL, FALSE, D3DZB_TRUE, {0, 255, 0}},
        {"w-buffer acts as z", D3DCMP_LESSEQUAL, TRUE, D3DZB_USEW, {255, 0, 0}},
        {"off draws in order", D3DCMP_LESSEQUAL, TRUE, D3DZB_FALSE, {0, 255, 0}},
        {"greater keeps the far", D3DCMP_GREATER, TRUE, D3DZB_TRUE, {0, 0, 0}},
    };
    for (const ZCase& c : cases) {
        m_device->BeginScene();
        // Brings the depth back to 1, so what one case wrote cannot decide the next.
        Clear(0);
        m_device->SetRenderState(D3DRENDERSTATE_ZENABLE, c.enable);
        m_device->SetRenderState(D3DRENDERSTATE_ZFUNC, c.func);
        m_device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, c.write);
        // With LESSEQUAL, 0.2 passes against 1 and is stored, and then 0.8 fails against 0.2. With
        // writes off the stored depth stays 1, so the green quad passes as well.
        Quad(0, 0, 64, 64, 0.2f, 0xFFFF0000);
        m_device->SetRenderState(D3DRENDERSTATE_ZFUNC, c.func == D3DCMP_GREATER ? D3DCMP_GREATER : c.func);
        Quad(0, 0, 64, 64, 0.8f, 0xFF00FF00);
        m_device->EndScene();
        // Against a cleared depth of 1, GREATER passes nothing at all.
        EXPECT_TRUE(Near(At(32, 32), c.seen)) << c.name;
    }
}

TEST_F(DxD3DTest, DepthZeroAndOneAtTheEnds)
{
    Open();
    m_device->BeginScene();
    Clear(0);
    // LESSEQUAL against the cleared 1: a quad at 1 passes.
    Quad(0, 0, 32, 64, 1.0f, 0xFFFF0000);
    // Then the depth is cleared to 0: a quad at 0 fails LESS, passes LESSEQUAL.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0), D3D_OK);
    m_device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    // Zero is not less than zero, so this quad must leave no trace. It covers both halves, so the
    // red left half shows the refusal.
    Quad(0, 0, 64, 64, 0.0f, 0xFF00FF00);
    m_device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    // Same depth, but equality now passes, on the right half only.
    Quad(32, 0, 64, 64, 0.0f, 0xFF0000FF);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(10, 10), {255, 0, 0}));
    EXPECT_TRUE(Near(At(50, 10), {0, 0, 255}));
}

// Every source factor with every destination factor, source colour
// (0.8, 0.4, 0.2) alpha 0.6 over a destination (0.2, 0.6, 1.0) alpha 0.25
// (the target keeps alpha). Expected values are the blend rule worked per
// channel: result = source * F(src) + dest * F(dest), clamped.
double Factor(DWORD blend, int channel, const double* s, const double* d)
{
    // The arrays hold red, green, blue and alpha in that order, each from 0 to 1. Alpha factors
    // read entry 3 whatever the channel; colour factors read the channel asked for.
    switch (blend) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 1;
    case D3DBLEND_SRCCOLOR:
        return s[channel];
    case D3DBLEND_INVSRCCOLOR:
        return 1 - s[channel];
    case D3DBLEND_SRCALPHA:
        return s[3];
    case D3DBLEND_INVSRCALPHA:
        return 1 - s[3];
    case D3DBLEND_DESTALPHA:
        return d[3];
    case D3DBLEND_INVDESTALPHA:
        return 1 - d[3];
    case D3DBLEND_DESTCOLOR:
        return d[channel];
    case D3DBLEND_INVDESTCOLOR:
        return 1 - d[channel];
    default:
        // SRCALPHASAT: min(As, 1 - Ad) for colour, 1 for alpha.
        return channel == 3 ? 1 : std::min(s[3], 1 - d[3]);
    }
}

TEST_F(DxD3DTest, EveryBlendPair)
{
    Open(kA8R8G8B8);
    // The same bytes as in the quad's colour 0x99CC6633 and, below, the clear colour 0x403399FF,
    // alpha first. Changing a colour means changing its array too.
    const double s[4] = {0xCC / 255.0, 0x66 / 255.0, 0x33 / 255.0, 0x99 / 255.0};
    const double d[4] = {0x33 / 255.0, 0x99 / 255.0, 0xFF / 255.0, 0x40 / 255.0};
    m_device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    m_device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    // The enumerators are consecutive. Sources run one further than destinations because
    // SRCALPHASAT is a source factor only.
    for (DWORD src = D3DBLEND_ZERO; src <= D3DBLEND_SRCALPHASAT; ++src) {
        for (DWORD dst = D3DBLEND_ZERO; dst <= D3DBLEND_INVDESTCOLOR; ++dst) {
            m_device->BeginScene();
            // Clears for each pair, since the blended result would otherwise be the destination of
            // the next.
            Clear(0x403399FF);
            m_device->SetRenderState(D3DRENDERSTATE_SRCBLEND, src);
            m_device->SetRenderState(D3DRENDERSTATE_DESTBLEND, dst);
            Quad(0, 0, 16, 16, 0.5f, 0x99CC6633);
            m_device->EndScene();
            int want[3];
            for (int c = 0; c < 3; ++c) {
                const double v = s[c] * Factor(src, c, s, d) + d[c] * Factor(dst, c, s, d);
                // Neither term can be negative, so only the top is clamped: ONE with ONE gives
                // blue 0.2 + 1.0 = 1.2, held at 1. SRCALPHA with INVSRCALPHA gives red 0.8 * 0.6 +
                // 0.2 * 0.4 = 0.56, which is 143.
                want[c] = int(std::lround(std::min(v, 1.0) * 255));
            }
            EXPECT_TRUE(Near(At(8, 8), {want[0], want[1], want[2]})) << src << " " << dst;
        }
    }
    // BOTHSRCALPHA: source alpha and its inverse, whatever DESTBLEND says.
    m_device->BeginScene();
    Clear(0x403399FF);
    m_device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_BOTHSRCALPHA);
    // ZERO is set so that honouring it would show: the result would be the source times 0.6 with
    // no background in it.
    m_device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
    Quad(0, 0, 16, 16, 0.5f, 0x99CC6633);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(8, 8), {int(std::lround((s[0] * 0.6 + d[0] * 0.4) * 255)),
                                int(std::lround((s[1] * 0.6 + d[1] * 0.4) * 255)),
                                int(std::lround((s[2] * 0.6 + d[2] * 0.4) * 255))}));
}

TEST_F(DxD3DTest, TargetWithoutAlphaReadsOpaqueDestinationAlpha)
{
    Open();
    m_device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    m_device->BeginScene();
    Clear(0x00000000);
    // A first draw with alpha 0x40 leaves no alpha behind in an X8 target.
    Quad(0, 0, 16, 16, 0.5f, 0x40FF0000);
    // Source times DESTALPHA (1) plus nothing: the second draw shows whole.
    m_device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
    m_device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_DESTALPHA);
    m_device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
    // Had the target kept the alpha 0x40 of the first draw, green would come out at about 64
    // instead of 255.
    Quad(0, 0, 16, 16, 0.5f, 0x4000FF00);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(8, 8), {0, 255, 0}));
}

TEST_F(DxD3DTest, AlphaTestAgainstTheReference)
{
    Open();
    m_device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
    // The reference is an 8-bit value, on the same scale as the alpha byte in the vertex colour.
    m_device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 0x80);
    struct {
        DWORD func;
        bool drawn;
    } cases[] = {{D3DCMP_GREATER, false}, {D3DCMP_LESS, true}, {D3DCMP_ALWAYS, true}, {D3DCMP_NEVER, false}};
    for (const auto& c : cases) {
        m_device->BeginScene();
        Clear(0);
        m_device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, c.func);
        // Alpha 0x40 against 0x80.
        Quad(0, 0, 64, 64, 0.5f, 0x40FFFFFF);
        m_device->EndScene();
        // Blending is off, so a pixel that passes is written as full white in spite of its alpha
        // of 0x40.
        EXPECT_EQ(At(32, 32).g, c.drawn ? 255 : 0) << c.func;
    }
}

TEST_F(DxD3DTest, StencilMasksTheSecondDraw)
{
    Open();
    m_device->BeginScene();
    Clear(0x000000FF);
    m_device->SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
    // Left half: stencil 1 written where the red quad lands.
    m_device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS);
    // The reference serves both draws: the first writes it, the second compares with it.
    m_device->SetRenderState(D3DRENDERSTATE_STENCILREF, 1);
    m_device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_REPLACE);
    Quad(0, 0, 32, 64, 0.5f, 0xFFFF0000);
    // Green over everything, only where the stencil is 1.
    m_device->SetRenderState(D3DRENDERSTATE_STENCILFUNC, D3DCMP_EQUAL);
    // The second draw only reads the stencil and leaves the marks as they are.
    m_device->SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_KEEP);
    m_device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
    Quad(0, 0, 64, 64, 0.5f, 0xFF00FF00);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(10, 32), {0, 255, 0}));
    // The right half still holds stencil 0 from the clear, so the green quad is stopped there and
    // the blue background stays.
    EXPECT_TRUE(Near(At(50, 32), {0, 0, 255}));
}

TEST_F(DxD3DTest, ClearOfAnAbsentDepthBufferClearsTheRest)
{
    Open(kX8R8G8B8, false);
    m_device->BeginScene();
    // Two of the three flags name buffers this target does not have. The call still succeeds and
    // clears the colour.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x0000FF00, 1, 0),
              D3D_OK);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(5, 5), {0, 255, 0}));
}

// A white quad at eye depth 5 under linear fog from 0 to 10 towards grey-blue.
TEST_F(DxD3DTest, LinearAndRangeFog)
{
    Open();
    D3DMATRIX p = Ortho();
    // World and view are left at identity, so the quad's z of 5 is also its eye depth. The
    // projection puts it at depth 1, which still passes against the cleared buffer.
    m_device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p);
    m_device->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    m_device->SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
    m_device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x000040FF);
    // Render states are 32-bit words, so a float travels as its bit pattern. A plain conversion
    // would turn 10.0 into the integer 10.
    m_device->SetRenderState(D3DRENDERSTATE_FOGSTART, D3DFloatBits(0.0f));
    m_device->SetRenderState(D3DRENDERSTATE_FOGEND, D3DFloatBits(10.0f));
    struct V {
        float x, y, z;
    } v[4] = {{-1, 1, 5}, {1, 1, 5}, {-1, -1, 5}, {1, -1, 5}};
    for (BOOL range : {FALSE, TRUE}) {
        m_device->SetRenderState(D3DRENDERSTATE_RANGEFOGENABLE, range);
        m_device->BeginScene();
        Clear(0);
        ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZ, v, 4, 0), D3D_OK);
        m_device->EndScene();
        // Eye depth 5: f = (10 - 5) / 10 = 0.5. Range fog: every corner is
        // sqrt(1 + 1 + 25) = 5.196 away, f = 0.480.
        const double f = range ? (10 - std::sqrt(27.0)) / 10 : 0.5;
        // The factor is the share of the object's own colour. At 0.5 green is 127.5 + 32 = 160; at
        // 0.480 red drops from 128 to 122, more than the slack, so the two modes cannot be
        // mistaken for each other.
        const Rgb want{int(std::lround(255 * f)), int(std::lround(255 * f + 0x40 * (1 - f))), 255};
        EXPECT_TRUE(Near(At(32, 32), want)) << range;
    }
}

// One quad facing the viewer (normal towards -z, the camera looks along +z)
// under each kind of light; material white, no ambient.
TEST_F(DxD3DTest, DirectionalPointAndSpotLights)
{
    OpenLit({1, 1, 1, 1});
    LitVertex v[4] = {{-1, 1, 0, 0, 0, -1}, {1, 1, 0, 0, 0, -1}, {-1, -1, 0, 0, 0, -1}, {1, -1, 0, 0, 0, -1}};

    // One description is reused: each later part changes the type and a few fields, and passes it
    // to SetLight again.
    D3DLIGHT7 l{};
    l.dcvDiffuse = {1.0f, 0.5f, 0.25f, 1};
    // Directional, shining along +z onto the quad: N.L = 1 everywhere.
    l.dltType = D3DLIGHT_DIRECTIONAL;
    l.dvDirection = {0, 0, 1};
    // A sparse, large index still finds a GL slot.
    ASSERT_EQ(m_device->SetLight(1000, &l), D3D_OK);
    // Defining a light does not switch it on. It stays enabled through the later SetLight calls on
    // the same index.
    ASSERT_EQ(m_device->LightEnable(1000, TRUE), D3D_OK);
    m_device->BeginScene();
    Clear(0);
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kLitFormat, v, 4, 0), D3D_OK);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(32, 32), {255, 128, 64}));
    // A directional light gives the same result at every vertex, so the corner matches the centre.
    EXPECT_TRUE(Near(At(2, 2), {255, 128, 64}));

    // Point light 2 in front of the centre, no attenuation given (so 1).
    // Lighting is per vertex: N.L at each corner (1, 1 away from the axis)
    // is 2 / sqrt(4 + 2) = 0.816, and so across the whole quad.
    l.dltType = D3DLIGHT_POINT;
    l.dvPosition = {0, 0, -2};
    l.dvRange = 100;
    m_device->SetLight(1000, &l);
    m_device->BeginScene();
    Clear(0);
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kLitFormat, v, 4, 0);
    m_device->EndScene();
    // 0.816 of 255 is 208, and the light's green and blue are a half and a quarter of that.
    EXPECT_TRUE(Near(At(32, 32), {208, 104, 52}, 4));
    EXPECT_TRUE(Near(At(0, 0), {208, 104, 52}, 4));

    // Spot along +z with equal cones of 0.5 rad: a hard edge at a radius of
    // 2 tan(0.25) = 0.51 on the quad. A fan about the centre: the centre
    // vertex is fully lit (no falloff inside equal cones), the corners are
    // outside and dark; pixel (1, 1) keeps 1/32 of the centre's light.
    l.dltType = D3DLIGHT_SPOT;
    l.dvDirection = {0, 0, 1};
    // The cone angles are full angles, which is why the radius is worked from half of them, 0.25.
    l.dvTheta = 0.5f;
    l.dvPhi = 0.5f;
    l.dvFalloff = 1;
    m_device->SetLight(1000, &l);
    // With lighting per vertex, a quad of four corners would be wholly dark, as they all lie
    // outside the cone. The fan adds a lit centre vertex, and its last vertex repeats the first
    // corner to close the fourth triangle.
    LitVertex fan[6] = {{0, 0, 0, 0, 0, -1},  {-1, 1, 0, 0, 0, -1},  {1, 1, 0, 0, 0, -1},
                        {1, -1, 0, 0, 0, -1}, {-1, -1, 0, 0, 0, -1}, {-1, 1, 0, 0, 0, -1}};
    m_device->BeginScene();
    Clear(0);
    m_device->DrawPrimitive(D3DPT_TRIANGLEFAN, kLitFormat, fan, 6, 0);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(32, 32), {255, 128, 64}, 4));
    EXPECT_TRUE(Near(At(1, 1), {8, 4, 2}, 4));
    // Halfway out: half the centre's light.
    EXPECT_TRUE(Near(At(16, 32), {128, 64, 32}, 4));

    // Off again: nothing lights the quad.
    m_device->LightEnable(1000, FALSE);
    m_device->BeginScene();
    Clear(0);
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kLitFormat, v, 4, 0);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(32, 32), {0, 0, 0}));
}

TEST_F(DxD3DTest, LightsFollowTheViewWhenItChanges)
{
    OpenLit({1, 1, 1, 1});
    // A quad at world z = 10 and a point light 2 in front of it at world
    // z = 8; the view moves both back by 10, to eye z = 0 and -2.
    D3DLIGHT7 l{};
    l.dltType = D3DLIGHT_POINT;
    l.dcvDiffuse = {1, 1, 1, 1};
    l.dvPosition = {0, 0, 8};
    l.dvRange = 100;
    // The light is given before the view is set, so its eye position has to be worked out again
    // once the view changes.
    m_device->SetLight(0, &l);
    m_device->LightEnable(0, TRUE);
    D3DMATRIX view = Identity();
    // Moves the quad to eye z = 0, depth 0.5. Without the view its depth would be 1.5 and it would
    // be clipped.
    view._43 = -10.0f;
    m_device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    LitVertex v[4] = {{-1, 1, 10, 0, 0, -1}, {1, 1, 10, 0, 0, -1}, {-1, -1, 10, 0, 0, -1}, {1, -1, 10, 0, 0, -1}};
    m_device->BeginScene();
    Clear(0);
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kLitFormat, v, 4, 0);
    m_device->EndScene();
    // Per vertex, as above: 2 / sqrt(6) of white. Sent under no view, the
    // light would sit behind the quad and leave it black.
    EXPECT_TRUE(Near(At(32, 32), {208, 208, 208}, 4));
}

TEST_F(DxD3DTest, VertexColourFeedsTheMaterialOnlyWhereTheVertexHasOne)
{
    // The material is blue, a colour the red vertices lack, so the probes tell which source was
    // used.
    OpenLit({0, 0, 1, 1});
    D3DLIGHT7 l{};
    l.dltType = D3DLIGHT_DIRECTIONAL;
    l.dcvDiffuse = {1, 1, 1, 1};
    l.dvDirection = {0, 0, 1};
    m_device->SetLight(3, &l);
    m_device->LightEnable(3, TRUE);
    struct V {
        float x, y, z, nx, ny, nz;
        // Position, normal, diffuse: the order the format flags demand. The colour makes these
        // vertices 28 bytes, against 24 for the plain ones.
        D3DCOLOR c;
    } coloured[4] = {{-1, 1, 0, 0, 0, -1, 0xFFFF0000},
                     {0, 1, 0, 0, 0, -1, 0xFFFF0000},
                     {-1, -1, 0, 0, 0, -1, 0xFFFF0000},
                     {0, -1, 0, 0, 0, -1, 0xFFFF0000}};
    LitVertex plain[4] = {{0, 1, 0, 0, 0, -1}, {1, 1, 0, 0, 0, -1}, {0, -1, 0, 0, 0, -1}, {1, -1, 0, 0, 0, -1}};
    m_device->BeginScene();
    Clear(0);
    // COLOR1 (the default diffuse source): the red vertices light red, the
    // colourless ones keep the blue material.
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kLitFormat | D3DFVF_DIFFUSE, coloured, 4, 0);
    // Drawn straight after the coloured quad, so the red of that draw must not linger in the
    // material.
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kLitFormat, plain, 4, 0);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(16, 32), {255, 0, 0}));
    EXPECT_TRUE(Near(At(48, 32), {0, 0, 255}));
}

TEST_F(DxD3DTest, MirroredProjectionDrawsOnTheOtherSide)
{
    Open();
    D3DMATRIX p = Ortho();
    // Negating x sends model x from -1 to 0 onto 1 to 0, which is pixels 32 to 63.
    p._11 = -1.0f;
    m_device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p);
    // A quad over the left half in model space; the mirror puts it on the
    // right and turns its winding.
    struct V {
        float x, y, z;
        D3DCOLOR c;
    } v[4] = {{-1, 1, 0, 0xFFFF0000}, {0, 1, 0, 0xFFFF0000}, {-1, -1, 0, 0xFFFF0000}, {0, -1, 0, 0xFFFF0000}};
    m_device->BeginScene();
    Clear(0);
    // Strip order (-1,1) (0,1) (-1,-1): clockwise on screen unmirrored,
    // counter-clockwise mirrored, so clockwise culling keeps it only mirrored.
    m_device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZ | D3DFVF_DIFFUSE, v, 4, 0), D3D_OK);
    m_device->EndScene();
    // Red here shows both the mirrored place and that culling judged the winding after the
    // projection.
    EXPECT_TRUE(Near(At(48, 32), {255, 0, 0}));
    EXPECT_TRUE(Near(At(16, 32), {0, 0, 0}));
}

TEST_F(DxD3DTest, OnePixelQuadOnIntegerCoordinates)
{
    Open();
    m_device->BeginScene();
    Clear(0);
    // Pixel centres lie on whole coordinates in Direct3D 7, so this quad holds just the centre
    // (10, 20).
    Quad(10, 20, 11, 21, 0.5f, 0xFFFFFFFF);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(10, 20), {255, 255, 255}));
    // The neighbours would catch a half-pixel shift the wrong way, which would light one of them
    // instead of or along with the pixel.
    for (auto [x, y] : {std::pair{9, 20}, {11, 20}, {10, 19}, {10, 21}, {11, 21}}) {
        EXPECT_TRUE(Near(At(x, y), {0, 0, 0})) << x << "," << y;
    }
}

TEST_F(DxD3DTest, ViewportPlacesTheDrawing)
{
    Open();
    // The upper right quarter of the target: x and y from the top left corner, width, height, then
    // the depth range.
    D3DVIEWPORT7 vp{32, 0, 32, 32, 0, 1};
    ASSERT_EQ(m_device->SetViewport(&vp), D3D_OK);
    D3DMATRIX p = Ortho();
    m_device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p);
    struct V {
        float x, y, z;
        D3DCOLOR c;
    } v[4] = {{-1, 1, 0, 0xFF00FF00}, {1, 1, 0, 0xFF00FF00}, {-1, -1, 0, 0xFF00FF00}, {1, -1, 0, 0xFF00FF00}};
    m_device->BeginScene();
    // The clear covers only the viewport.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FF0000, 1, 0), D3D_OK);
    m_device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p);
    D3DMATRIX half = Identity();
    // Half size puts the quad on pixels 40 to 55 across and 8 to 23 down, leaving a rim of the
    // viewport where the clear shows.
    half._11 = half._22 = 0.5f;
    m_device->SetTransform(D3DTRANSFORMSTATE_WORLD, &half);
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZ | D3DFVF_DIFFUSE, v, 4, 0);
    m_device->EndScene();
    // This pixel and (48, 40) lie outside the viewport and keep the zero the surface started with.
    EXPECT_TRUE(Near(At(10, 10), {0, 0, 0}));
    EXPECT_TRUE(Near(At(34, 2), {255, 0, 0}));
    EXPECT_TRUE(Near(At(48, 16), {0, 255, 0}));
    EXPECT_TRUE(Near(At(48, 40), {0, 0, 0}));
    // 48 + 32 = 80 runs past the 64-pixel target, and the call is refused rather than clipped.
    D3DVIEWPORT7 bad{48, 0, 32, 32, 0, 1};
    EXPECT_EQ(m_device->SetViewport(&bad), DDERR_INVALIDPARAMS);
}

// One stage over a texture of colour (0.4, 0.8, 0.2) alpha 0.25 and a
// vertex colour (0.5, 0.5, 1.0) alpha 1; each op's result by its rule.
struct StageCase {
    const char* name;
    DWORD op;
    DWORD arg1;
    DWORD arg2;
    // Worked by hand in 0 to 255. For the texture-alpha blend, red is 102 * 0.25 + 128 * 0.75 =
    // 122.
    Rgb want;
};

TEST_F(DxD3DTest, EachStageOperation)
{
    Open();
    // Alpha first: 0x40 is the 0.25, then 0x66, 0xCC and 0x33 for the three colours.
    IDirectDrawSurface7* t = Texture(kA8R8G8B8, 4, 4, {0x4066CC33});
    const StageCase cases[] = {
        {"select texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, {0x66, 0xCC, 0x33}},
        {"select diffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, {0x80, 0x80, 0xFF}},
        // 0.4 * 0.5, 0.8 * 0.5, 0.2 * 1
        {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, {51, 102, 51}},
        {"modulate 2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, {102, 204, 102}},
        // 0.4 + 0.5, 0.8 + 0.5 clamped, 0.2 + 1 clamped
        {"add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, {230, 255, 255}},
        // texture * 0.25 + diffuse * 0.75
        {"blend by texture alpha", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, {122, 147, 204}},
        {"current on stage 0 is diffuse", D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, {0x80, 0x80, 0xFF}},
        {"disabled stage passes diffuse", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, {0x80, 0x80, 0xFF}},
    };
    ASSERT_EQ(m_device->SetTexture(0, t), D3D_OK);
    for (const StageCase& c : cases) {
        // Each case sets the operation and both arguments, as stage states persist from one draw
        // to the next.
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        m_device->BeginScene();
        Clear(0);
        TexQuad(0, 0, 1, 1, 0xFF8080FF);
        m_device->EndScene();
        EXPECT_TRUE(Near(At(32, 32), c.want)) << c.name;
    }
    // A second stage that modulates by an empty texture reads opaque black.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // Stage 1 hands on the alpha of stage 0, because its own texture slot is empty.
    m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    m_device->BeginScene();
    Clear(0);
    TexQuad(0, 0, 1, 1, 0xFF8080FF);
    m_device->EndScene();
    // Adding black changes nothing, so the colour chosen by stage 0 comes through.
    EXPECT_TRUE(Near(At(32, 32), {0x66, 0xCC, 0x33}));
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->BeginScene();
    // Cleared to white, so the black expected below must come from the draw and not from the
    // background.
    Clear(0x00FFFFFF);
    TexQuad(0, 0, 1, 1, 0xFF8080FF);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(32, 32), {0, 0, 0}));
    // The device holds a reference to a bound texture, so it is unbound before the fixture lets go
    // of its surfaces.
    m_device->SetTexture(0, nullptr);
}

// Magenta (and for alpha formats a known alpha, shown through
// BLENDTEXTUREALPHA over a green vertex colour) in each offered format.
struct FormatCase {
    const char* name;
    DDPIXELFORMAT format;
    // Raw pixel values, or whole blocks as 32-bit words for DXT1. Its first word holds the two end
    // colours, the second the sixteen 2-bit indices.
    std::vector<uint32_t> pixels;
    Rgb want;
};

TEST_F(DxD3DTest, EachTextureFormat)
{
    Open();
    const FormatCase cases[] = {
        {"565", PlatPixelFormatRGB(16, 0xF800, 0x07E0, 0x001F, 0), {0xF81F}, {255, 0, 255}},
        {"555", PlatPixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F, 0), {0x7C1F}, {255, 0, 255}},
        // Alpha bit clear: all green shows.
        {"1555", PlatPixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F, 0x8000), {0x7C1F}, {0, 255, 0}},
        // Alpha 0x8 of 0xF: magenta 8/15 over green 7/15.
        {"4444", PlatPixelFormatRGB(16, 0x0F00, 0x00F0, 0x000F, 0xF000), {0x8F0F}, {136, 119, 136}},
        {"888", kX8R8G8B8, {0x00FF00FF}, {255, 0, 255}},
        {"8888", kA8R8G8B8, {0x80FF00FF}, {128, 127, 128}},
        // A DXT1 block: both end colours magenta, every index 0.
        {"DXT1", PlatPixelFormatFourCC(MakeFourCC('D', 'X', 'T', '1')), {0xF81FF81F, 0}, {255, 0, 255}},
    };
    // Makes the texture's alpha visible as colour: at alpha 1 only the texture shows, at 0 only
    // the green vertex colour. Formats without alpha count as opaque.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BLENDTEXTUREALPHA);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    std::vector<DDPIXELFORMAT> offered;
    ASSERT_EQ(m_device->EnumTextureFormats(
                  [](DDPIXELFORMAT* f, void* context) -> HRESULT {
                      // The pointer is only used during the callback, so the format is copied out.
                      // The lambda captures nothing, as it must to convert to a plain function
                      // pointer, and reaches the list through the context.
                      static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*f);
                      return D3DENUMRET_OK;
                  },
                  &offered),
              D3D_OK);
    for (const FormatCase& c : cases) {
        bool isOffered = false;
        for (const DDPIXELFORMAT& f : offered) {
            isOffered = isOffered || DxSameFormat(f, c.format);
        }
        if (!isOffered) {
            // Only DXT may be missing, where GL lacks S3TC.
            EXPECT_EQ(c.format.dwFlags, DDPF_FOURCC) << c.name;
            continue;
        }
        IDirectDrawSurface7* t = Texture(c.format, 4, 4, c.pixels);
        m_device->SetTexture(0, t);
        m_device->BeginScene();
        Clear(0);
        TexQuad(0, 0, 1, 1, 0xFF00FF00);
        m_device->EndScene();
        EXPECT_TRUE(Near(At(32, 32), c.want)) << c.name;
    }
    // Palettised: index 3 names magenta in its palette; a palette change
    // shows at the next draw.
    IDirectDrawSurface7* t = Texture(PlatPixelFormatOfDepth(8), 4, 4, {3});
    PALETTEENTRY entries[256]{};
    // Palette entries run red, green, blue, flags, unlike the packed colours elsewhere.
    entries[3] = {255, 0, 255, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(m_dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
    t->SetPalette(palette);
    m_device->SetTexture(0, t);
    m_device->BeginScene();
    Clear(0);
    TexQuad(0, 0, 1, 1, 0xFF00FF00);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(32, 32), {255, 0, 255}));
    entries[3] = {0, 0, 255, 0};
    // Neither the texture's pixels nor its binding changes after this, so the next draw has to
    // notice the palette alone.
    palette->SetEntries(0, 0, 256, entries);
    m_device->BeginScene();
    TexQuad(0, 0, 1, 1, 0xFF00FF00);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(32, 32), {0, 0, 255}));
    // The palette did not come from Make, so the test gives back its own reference.
    palette->Release();
    m_device->SetTexture(0, nullptr);
}

TEST_F(DxD3DTest, PointAndLinearFilters)
{
    Open();
    // Two texels, black then white, stretched over 64 pixels with clamping:
    // pixel x samples u = x / 64, texel coordinate 2u - 0.5.
    IDirectDrawSurface7* t = Texture(kX8R8G8B8, 2, 1, {0x00000000, 0x00FFFFFF});
    m_device->SetTexture(0, t);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Under the default wrapping, linear filtering would mix the two ends: pixel 2 has texel
    // coordinate -0.44 and would take in white from the far side.
    m_device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    m_device->BeginScene();
    Clear(0);
    TexQuad(0, 0, 1, 1);
    m_device->EndScene();
    EXPECT_EQ(At(16, 8).r, 0);
    // The texels meet at pixel 32. The probes sit at 31 (u = 0.484) and 33 (u = 0.516), as the
    // border pixel itself could fall either way.
    EXPECT_EQ(At(31, 8).r, 0);
    EXPECT_EQ(At(33, 8).r, 255);
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    // Both filters are set. Two texels over 64 pixels is magnification, so the magnifying filter
    // decides here.
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    m_device->BeginScene();
    TexQuad(0, 0, 1, 1);
    m_device->EndScene();
    // 2 * 32/64 - 0.5 = 0.5: halfway; 2 * 24/64 - 0.5 = 0.25.
    EXPECT_TRUE(Near(At(32, 8), {128, 128, 128}));
    EXPECT_TRUE(Near(At(24, 8), {64, 64, 64}));
    EXPECT_EQ(At(2, 8).r, 0);
    m_device->SetTexture(0, nullptr);
}

TEST_F(DxD3DTest, TextureTransformsCountAndProject)
{
    Open();
    IDirectDrawSurface7* t = Texture(kX8R8G8B8, 2, 1, {0x00000000, 0x00FFFFFF});
    m_device->SetTexture(0, t);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    // Three coordinates (0.3, 0, 0.4) at every vertex: projected, u = 0.75
    // (the white texel); kept as a pair, u = 0.3 (black).
    struct V {
        float x, y, z, rhw;
        D3DCOLOR c;
        float u, v, w;
    } v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0.3f, 0, 0.4f},
              {64, 0, 0.5f, 1, 0xFFFFFFFF, 0.3f, 0, 0.4f},
              {0, 64, 0.5f, 1, 0xFFFFFFFF, 0.3f, 0, 0.4f},
              {64, 64, 0.5f, 1, 0xFFFFFFFF, 0.3f, 0, 0.4f}};
    // Declares three floats for coordinate set 0, to match u, v and w in the struct above. Without
    // it the vertex would be read as 28 bytes, not 32.
    const DWORD fvf = kTLTexFormat | D3DFVF_TEXCOORDSIZE3(0);
    D3DMATRIX identity = Identity();
    m_device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &identity);
    // With the projected flag the last counted coordinate divides the others: 0.3 / 0.4 = 0.75.
    // Without it only the pair is used and the third value is ignored.
    for (auto [flags, white] : {std::pair<DWORD, bool>{D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, true},
                                {D3DTTFF_COUNT2, false}}) {
        m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
        m_device->BeginScene();
        Clear(0);
        ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, fvf, v, 4, 0), D3D_OK);
        m_device->EndScene();
        EXPECT_EQ(At(32, 32).r, white ? 255 : 0) << flags;
    }
    // A pair moved by the third row: u = 0.1 + 0.5 = 0.6, the white texel.
    D3DMATRIX shift = Identity();
    // A two-part coordinate is extended with 1 in third place, so in Direct3D a shift of u belongs
    // in the third row, not the fourth.
    shift._31 = 0.5f;
    m_device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &shift);
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    m_device->BeginScene();
    Clear(0);
    TexQuad(0.1f, 0, 0.1f, 1);
    m_device->EndScene();
    EXPECT_EQ(At(32, 32).r, 255);
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    m_device->BeginScene();
    TexQuad(0.1f, 0, 0.1f, 1);
    m_device->EndScene();
    // The shift matrix is still set, but with the transform disabled u stays 0.1, the black texel.
    EXPECT_EQ(At(32, 32).r, 0);
    m_device->SetTexture(0, nullptr);
}

TEST_F(DxD3DTest, CameraSpaceTexgenUsesEyePositions)
{
    Open();
    D3DMATRIX p = Ortho();
    m_device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p);
    // Four texels in a row: black, red, green, blue; u comes from eye x,
    // moved by 0.5 and halved by the transform: u = (x + 1) / 2 ... texel
    // 4u: x = -0.75 lands in texel 0, x = 0.6 in texel 3.
    IDirectDrawSurface7* t = Texture(kX8R8G8B8, 4, 1, {0x00000000, 0x00FF0000, 0x0000FF00, 0x000000FF});
    m_device->SetTexture(0, t);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    // Coordinates are made from the eye-space position, which lets the vertices below carry none.
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    D3DMATRIX m{};
    m._11 = 0.5f;
    m._22 = 0.5f;
    // The generated position has three parts and a 1 in fourth place, so here the shift sits in
    // the fourth row, unlike for a plain pair.
    m._41 = 0.5f;
    m._42 = 0.5f;
    m._44 = 1.0f;
    m_device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &m);
    struct V {
        float x, y, z;
    } v[4] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    m_device->BeginScene();
    // White is not among the four texels, so a black probe means texel 0 and not an undrawn pixel.
    Clear(0x00FFFFFF);
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZ, v, 4, 0), D3D_OK);
    m_device->EndScene();
    // Pixel 4 is at x = -0.875 (texel 0), 20 at -0.375 (texel 1), 44 at
    // 0.375 (texel 2), 60 at 0.875 (texel 3).
    EXPECT_TRUE(Near(At(4, 32), {0, 0, 0}));
    // x = -0.375 gives u = 0.3125, and times four texels that is 1.25, inside texel 1.
    EXPECT_TRUE(Near(At(20, 32), {255, 0, 0}));
    EXPECT_TRUE(Near(At(44, 32), {0, 255, 0}));
    EXPECT_TRUE(Near(At(60, 32), {0, 0, 255}));
    m_device->SetTexture(0, nullptr);
}

TEST_F(DxD3DTest, RenderedTextureSamplesUpright)
{
    Open();
    // A texture target: red over its top half, blue below.
    IDirectDrawSurface7* rt =
        Make(Desc(0, DDSCAPS_3DDEVICE | DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY, 16, 16, kX8R8G8B8));
    ASSERT_EQ(m_device->SetRenderTarget(rt, 0), D3D_OK);
    m_device->BeginScene();
    D3DRECT top{0, 0, 16, 8};
    D3DRECT bottom{0, 8, 16, 16};
    // Only the colour flag is given, since this target has no depth buffer attached.
    m_device->Clear(1, &top, D3DCLEAR_TARGET, 0x00FF0000, 1, 0);
    m_device->Clear(1, &bottom, D3DCLEAR_TARGET, 0x000000FF, 1, 0);
    m_device->EndScene();
    // Its memory reads the same way up.
    EXPECT_TRUE(Near(RgbOf(Pixel(rt, 4, 2)), {255, 0, 0}));
    EXPECT_TRUE(Near(RgbOf(Pixel(rt, 4, 13)), {0, 0, 255}));
    // The texture must stop being the target before it is sampled.
    ASSERT_EQ(m_device->SetRenderTarget(m_target, 0), D3D_OK);
    m_device->SetTexture(0, rt);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->BeginScene();
    Clear(0);
    TexQuad(0, 0, 1, 1);
    m_device->EndScene();
    // Row 8 samples v = 0.125, in the red half, and row 56 samples 0.875. OpenGL counts rows from
    // the bottom, so a missing flip would swap the two.
    EXPECT_TRUE(Near(At(32, 8), {255, 0, 0}));
    EXPECT_TRUE(Near(At(32, 56), {0, 0, 255}));
    m_device->SetTexture(0, nullptr);
}

TEST_F(DxD3DTest, ChangedTextureMemoryUploadsAgain)
{
    Open();
    IDirectDrawSurface7* t = Texture(kX8R8G8B8, 4, 4, {0x00FF0000});
    m_device->SetTexture(0, t);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Depth is off so that the second quad covers the first without a clear in between.
    m_device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    m_device->BeginScene();
    TexQuad(0, 0, 1, 1);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(32, 32), {255, 0, 0}));
    // Written through Lock while the texture stays bound. No SetTexture follows, so the device
    // itself must notice that the memory changed.
    Write(t, {0x0000FF00});
    m_device->BeginScene();
    TexQuad(0, 0, 1, 1);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(32, 32), {0, 255, 0}));
    m_device->SetTexture(0, nullptr);
}

TEST_F(DxD3DTest, BltOntoTheTargetKeepsCallOrder)
{
    Open();
    m_device->BeginScene();
    Clear(0x00FF0000);
    m_device->EndScene();
    // A fill between two draws lands between them.
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x000000FF;
    RECT r{0, 0, 32, 64};
    // The fill has to land on the cleared frame, and the quad below has to land on the fill. A
    // copy taken too early or too late on either side would lose one of the three colours.
    ASSERT_EQ(m_target->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    m_device->BeginScene();
    m_device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
    Quad(0, 0, 16, 16, 0.5f, 0xFF00FF00);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(8, 8), {0, 255, 0}));
    // Each probe belongs to one step: the quad over the fill, the fill alone, and the clear right
    // of the fill.
    EXPECT_TRUE(Near(At(20, 40), {0, 0, 255}));
    EXPECT_TRUE(Near(At(50, 40), {255, 0, 0}));
}

TEST_F(DxD3DTest, VertexBuffersDrawAndABadIndexDrawsNothing)
{
    Open();
    // Size, capabilities, vertex format and a count of four vertices.
    D3DVERTEXBUFFERDESC d{sizeof d, D3DVBCAPS_WRITEONLY | D3DVBCAPS_SYSTEMMEMORY, kTLFormat, 4};
    IDirect3DVertexBuffer7* vb = nullptr;
    ASSERT_EQ(m_d3d->CreateVertexBuffer(&d, &vb, 0), D3D_OK);
    D3DVERTEXBUFFERDESC got{};
    got.dwSize = sizeof got;
    ASSERT_EQ(vb->GetVertexBufferDesc(&got), D3D_OK);
    EXPECT_EQ(got.dwFVF, kTLFormat);
    EXPECT_EQ(got.dwNumVertices, 4u);
    void* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(vb->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS, &data, &size), D3D_OK);
    // The lock reports the size of the whole buffer in bytes: 4 * 20 = 80.
    ASSERT_EQ(size, 4 * sizeof(TLVertex));
    TLVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFF00}, {64, 0, 0.5f, 1, 0xFFFFFF00},
                     {0, 64, 0.5f, 1, 0xFFFFFF00}, {64, 64, 0.5f, 1, 0xFFFFFF00}};
    std::memcpy(data, v, sizeof v);
    m_device->BeginScene();
    // Locked, the buffer cannot be drawn.
    EXPECT_EQ(m_device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, vb, 0, 4, 0), D3DERR_VERTEXBUFFERLOCKED);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    Clear(0);
    // The first triangle is valid, but index 4 is past the last vertex, 3. The whole call is
    // refused, which the black probe at (2, 2) confirms.
    WORD bad[6] = {0, 1, 2, 2, 1, 4};
    EXPECT_EQ(m_device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, 0, 4, bad, 6, 0), DDERR_INVALIDPARAMS);
    // A range past the buffer fails too.
    WORD fine[6] = {0, 1, 2, 2, 1, 3};
    // Starting at vertex 1 and using four would need a fifth, though the indices themselves are in
    // range.
    EXPECT_EQ(m_device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, 1, 4, fine, 6, 0), DDERR_INVALIDPARAMS);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(32, 32), {0, 0, 0}));
    EXPECT_TRUE(Near(At(2, 2), {0, 0, 0}));
    m_device->BeginScene();
    // The upper-left triangle only, by index.
    ASSERT_EQ(m_device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, 0, 4, fine, 3, 0), D3D_OK);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(5, 5), {255, 255, 0}));
    // This corner belongs to the second triangle, so it stays black until the full strip is drawn
    // below.
    EXPECT_TRUE(Near(At(58, 58), {0, 0, 0}));
    m_device->BeginScene();
    ASSERT_EQ(m_device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, vb, 0, 4, 0), D3D_OK);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(58, 58), {255, 255, 0}));
    // Not on the fixture's list, so it is released here, before TearDown counts the live objects.
    vb->Release();
}

TEST_F(DxD3DTest, DrawsNeedAScene)
{
    Open();
    // A new device is outside a scene, so ending one is an error.
    EXPECT_EQ(m_device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    TLVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF}, {64, 0, 0.5f, 1, 0xFFFFFFFF}, {0, 64, 0.5f, 1, 0xFFFFFFFF}};
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, kTLFormat, v, 3, 0), D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    // A second begin is refused but leaves the open scene alone: the final EndScene still
    // succeeds.
    EXPECT_EQ(m_device->BeginScene(), D3DERR_SCENE_IN_SCENE);
    // The format has a normal but no position, so it is turned down before any vertex is read.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_NORMAL, v, 3, 0), D3DERR_INVALIDVERTEXTYPE);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
}

TEST_F(DxD3DTest, ShortSequenceLogsItsCalls)
{
    Open();
    // Started after Open, which keeps the set-up calls out of the log.
    PlatRecorderStart();
    m_device->BeginScene();
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00102030, 1.0f, 0);
    m_device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_device->SetTexture(0, nullptr);
    TLVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF}, {64, 0, 0.5f, 1, 0xFFFFFFFF}, {0, 64, 0.5f, 1, 0xFFFFFFFF}};
    m_device->DrawPrimitive(D3DPT_TRIANGLELIST, kTLFormat, v, 3, D3DDP_WAIT);
    m_device->EndScene();
    PlatRecorderStop();
    // States and flags appear as numbers: 9 is the shade mode, 0x3 target plus depth, 0x44
    // pre-transformed position plus diffuse. Pointers to rectangles and vertices are left out, so
    // the text is the same on every run.
    const std::vector<std::string> golden = {
        "IDirect3DDevice7::BeginScene() = 0x00000000",
        "IDirect3DDevice7::Clear(0, 0x3, 0x00102030, 1, 0) = 0x00000000",
        "IDirect3DDevice7::SetRenderState(9, 0x1) = 0x00000000",
        "IDirect3DDevice7::SetTextureStageState(0, 1, 0x1) = 0x00000000",
        "IDirect3DDevice7::SetTexture(0, null) = 0x00000000",
        "IDirect3DDevice7::DrawPrimitive(4, 0x44, 3, 0x1) = 0x00000000",
        "IDirect3DDevice7::EndScene() = 0x00000000",
    };
    EXPECT_EQ(PlatRecorderLines(), golden);
}

TEST_F(DxD3DTest, CapsAndFormatsComeFromTheProfile)
{
    Open();
    D3DDEVICEDESC7 caps{};
    ASSERT_EQ(m_device->GetCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.deviceGUID, IID_IDirect3DTnLHalDevice);
    EXPECT_NE(caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE, 0u);
    EXPECT_NE(caps.dwTextureOpCaps & D3DTEXOPCAPS_SELECTARG2, 0u);
    // Neither table fog nor a w-buffer is offered.
    EXPECT_EQ(caps.dpcTriCaps.dwRasterCaps & (D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WBUFFER), 0u);
    // Eight is the number of lights that OpenGL's fixed pipeline guarantees.
    EXPECT_LE(caps.dwMaxActiveLights, 8u);
    EXPECT_GT(caps.dwMaxActiveLights, 0u);
    EXPECT_EQ(caps.wMaxTextureBlendStages, 4);
    // An unknown device type, a target that is no 3D device: no device.
    IDirect3DDevice7* other = nullptr;
    // This names an interface, not a device type, so it can match no device.
    EXPECT_EQ(m_d3d->CreateDevice(IID_IDirect3D7, m_target, &other), DDERR_INVALIDPARAMS);
    IDirectDrawSurface7* plain = Make(Desc(0, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 8, 8, kX8R8G8B8));
    // A known device type, but the surface lacks the 3D device capability.
    EXPECT_EQ(m_d3d->CreateDevice(IID_IDirect3DRGBDevice, plain, &other), DDERR_INVALIDPARAMS);
    // Both refusals left the output pointer as it was.
    EXPECT_EQ(other, nullptr);
    // An armed fault answers for CreateDevice.
    PlatFailCall("IDirect3D7::CreateDevice", 1, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(m_d3d->CreateDevice(IID_IDirect3DHALDevice, m_target, &other), DDERR_OUTOFVIDEOMEMORY);
    PlatClearFaults();
}

TEST_F(DxD3DTest, ValidationByTheProfilesStagesAndAPredicate)
{
    PlatDrawProfile profile = PlatDrawDefaultProfile();
    for (PlatD3DDeviceProfile& d : profile.drivers[0].devices) {
        // The limit goes into each device of the first driver, so it holds whichever type Open
        // asks for.
        d.desc.wMaxTextureBlendStages = 1;
        d.desc.wMaxSimultaneousTextures = 1;
    }
    PlatDrawUseProfile(profile);
    // SetUp made these objects before the new profile was in use, so they are replaced. That is
    // possible only because no surface has been made on them yet.
    m_dd->Release();
    m_d3d->Release();
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&m_dd), IID_IDirectDraw7, nullptr), DD_OK);
    // The cooperative level belongs to the object, so the new one needs it again.
    ASSERT_EQ(m_dd->SetCooperativeLevel(m_window, DDSCL_NORMAL), DD_OK);
    ASSERT_EQ(m_dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&m_d3d)), DD_OK);
    Open();
    // A value no call should return, so the checks show that the count was really written.
    DWORD passes = 7;
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    EXPECT_EQ(m_device->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    // Two active stages against a limit of one. The pass count is set to 0 on this failure.
    EXPECT_EQ(m_device->ValidateDevice(&passes), D3DERR_TOOMANYOPERATIONS);
    EXPECT_EQ(passes, 0u);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // The test predicate has the last word, seeing the stages.
    PlatSetValidatePredicate([](const PlatStageStates& s) {
        return s.states[0][D3DTSS_COLOROP] == D3DTOP_MODULATE ? D3DERR_UNSUPPORTEDCOLOROPERATION : D3D_OK;
    });
    EXPECT_EQ(m_device->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // The predicate objects to MODULATE alone, so another operation within the caps passes again.
    EXPECT_EQ(m_device->ValidateDevice(&passes), D3D_OK);
    // An operation the caps leave out fails.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE4X);
    // The predicate would accept this operation, so the refusal comes from the caps.
    EXPECT_EQ(m_device->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
}

TEST_F(DxD3DTest, ReleasedDeviceLeavesItsFrameInMemory)
{
    Open();
    m_device->BeginScene();
    Clear(0x00123456);
    m_device->EndScene();
    EXPECT_EQ(m_device->Release(), 0u);
    // Keeps TearDown from releasing the device a second time.
    m_device = nullptr;
    // Reads the surface without the device, so the rendered frame must have been brought back to
    // memory by the release.
    EXPECT_EQ(PlatDrawReadPixel(m_target, 3, 3), 0x00123456u);
}

TEST_F(DxD3DTest, SixteenBitTargetReadsBackPacked)
{
    Open(PlatPixelFormatRGB(16, 0xF800, 0x07E0, 0x001F, 0));
    m_device->BeginScene();
    Clear(0x00FF00FF);
    m_device->EndScene();
    // The clear colour is given as 8-8-8 whatever the target. Full red and blue pack to 0xF800 +
    // 0x001F.
    EXPECT_EQ(Pixel(m_target, 5, 5), 0xF81Fu);
}

TEST_F(DxD3DTest, CreationFailsForOneZFormat)
{
    Open();
    // Open attaches 24 depth bits and 8 stencil bits, 32 together, which is what this name
    // matches.
    PlatFailCall("IDirect3D7::CreateDevice z32", 1, DDERR_OUTOFVIDEOMEMORY);
    IDirect3DDevice7* other = nullptr;
    EXPECT_EQ(m_d3d->CreateDevice(IID_IDirect3DRGBDevice, m_target, &other), DDERR_OUTOFVIDEOMEMORY);
    // A 16-bit z-buffer on another target is not hit.
    IDirectDrawSurface7* t = Make(Desc(0, DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 8, 8, kX8R8G8B8));
    IDirectDrawSurface7* z = Make(Desc(0, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 8, 8, PlatPixelFormatZ(16, 0)));
    ASSERT_EQ(t->AddAttachedSurface(z), DD_OK);
    ASSERT_EQ(m_d3d->CreateDevice(IID_IDirect3DRGBDevice, t, &other), D3D_OK);
    // Kept in a local variable, so the fixture does not know of it and its reference is given back
    // here.
    other->Release();
    PlatClearFaults();
}

TEST_F(DxD3DTest, MipFilterPicksTheLevel)
{
    Open();
    // Three levels: red 4 x 4, green 2 x 2, blue 1 x 1.
    DDSURFACEDESC2 d = Desc(DDSD_MIPMAPCOUNT, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY,
                            4, 4, kX8R8G8B8);
    // 4, 2 and 1 pixels square make the chain complete at three levels.
    d.dwMipMapCount = 3;
    IDirectDrawSurface7* t = Make(d);
    ASSERT_NE(t, nullptr);
    IDirectDrawSurface7* level = t;
    // An extra reference to the top level lets the loop release every level alike, while the
    // fixture's own reference stays intact.
    level->AddRef();
    for (uint32_t colour : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) {
        ASSERT_NE(level, nullptr);
        Write(level, {colour});
        DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface7* next = nullptr;
        // Hands out a new reference to the next smaller level. After the last one there is none,
        // and the pointer stays null.
        level->GetAttachedSurface(&caps, &next);
        // Released only after the next level has been fetched from it.
        level->Release();
        level = next;
    }
    if (level != nullptr) {
        level->Release();
    }
    m_device->SetTexture(0, t);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Four texels over two pixels: level 1 by the mip filter, level 0 without.
    struct {
        DWORD mip;
        Rgb want;
    } cases[] = {{D3DTFP_NONE, {255, 0, 0}}, {D3DTFP_POINT, {0, 255, 0}}};
    for (const auto& c : cases) {
        m_device->SetTextureStageState(0, D3DTSS_MIPFILTER, c.mip);
        m_device->BeginScene();
        Clear(0);
        // 4 texels over 2 pixels is a scale of 2, and its base-2 logarithm, 1, names the 2 x 2
        // green level.
        TLTexVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                            {2, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                            {0, 2, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                            {2, 2, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
        ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTLTexFormat, v, 4, 0), D3D_OK);
        m_device->EndScene();
        EXPECT_TRUE(Near(At(0, 0), c.want)) << c.mip;
    }
    m_device->SetTexture(0, nullptr);
}

TEST_F(DxD3DTest, WindowedPresentReachesThePrimary)
{
    PlatWindowDesc w;
    // Placed away from the screen's origin, so that mixing up client and screen coordinates would
    // show on the primary.
    w.x = 100;
    w.y = 50;
    w.width = int32_t(kSize);
    w.height = int32_t(kSize);
    HWND shown = PlatCreateWindow(w);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(m_dd->SetCooperativeLevel(shown, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 pd{};
    pd.dwSize = sizeof pd;
    // A primary surface takes its size and format from the display, so only its capabilities are
    // given and Desc is not used.
    pd.dwFlags = DDSD_CAPS;
    pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface7* primary = Make(pd);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(m_dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    clipper->SetHWnd(0, shown);
    primary->SetClipper(clipper);
    // The primary keeps its own reference to the clipper, so the local one can go.
    clipper->Release();
    Open();
    m_device->BeginScene();
    Clear(0x000000FF);
    Quad(0, 0, 16, 16, 0.5f, 0xFFFF0000);
    m_device->EndScene();
    POINT origin{0, 0};
    // Turns the client area's corner into screen coordinates, which is what a blit to the primary
    // expects.
    ClientToScreen(shown, &origin);
    RECT r{origin.x, origin.y, origin.x + LONG(kSize), origin.y + LONG(kSize)};
    DxGLCapture capture;
    // Switched on just for the one blit, so the count below is that of this call. It must be
    // switched off before the local capture goes out of scope.
    DxGLCapturePresents(&capture);
    ASSERT_EQ(primary->Blt(&r, m_target, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    DxGLCapturePresents(nullptr);
    // The window got the frame through GL, upright: red top left.
    ASSERT_EQ(capture.presents, 1u);
    ASSERT_EQ(capture.width, int(kSize));
    // Three bytes a pixel with the top row first: pixel (4, 4) starts at (4 * 64 + 4) * 3 = 780.
    const uint8_t* topLeft = &capture.rgb[(4 * kSize + 4) * 3];
    const uint8_t* below = &capture.rgb[(40 * kSize + 40) * 3];
    EXPECT_TRUE(Near({topLeft[0], topLeft[1], topLeft[2]}, {255, 0, 0}));
    EXPECT_TRUE(Near({below[0], below[1], below[2]}, {0, 0, 255}));
    // The desktop holds the frame at the client offset, drawn or cleared.
    EXPECT_EQ(PlatDrawReadPixel(primary, origin.x + 4, origin.y + 4) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(PlatDrawReadPixel(primary, origin.x + 40, origin.y + 40) & 0xFFFFFF, 0x0000FFu);
    // Drawing goes on after the present.
    m_device->BeginScene();
    Quad(16, 16, 32, 32, 0.5f, 0xFF00FF00);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(20, 20), {0, 255, 0}));
    // No clear came in between, so the red quad is still there: presenting must leave the target's
    // contents intact.
    EXPECT_TRUE(Near(At(4, 4), {255, 0, 0}));
    // Device and surfaces go before the window they present to is destroyed. The pointer and the
    // list are emptied so that TearDown does not release them twice.
    m_device->Release();
    m_device = nullptr;
    for (IUnknown* u : m_owned) {
        u->Release();
    }
    m_owned.clear();
    DestroyWindow(shown);
}

struct TLSpecVertex {
    float x, y, z, rhw;
    // Diffuse comes before specular, in the order the format flags fix.
    D3DCOLOR diffuse;
    D3DCOLOR specular;
};
constexpr DWORD kTLSpecFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;

TEST_F(DxD3DTest, PretransformedSpecularAddsAndCarriesFog)
{
    Open();
    auto quad = [&](D3DCOLOR diffuse, D3DCOLOR specular) {
        TLSpecVertex v[4] = {{0, 0, 0.5f, 1, diffuse, specular},
                             {64, 0, 0.5f, 1, diffuse, specular},
                             {0, 64, 0.5f, 1, diffuse, specular},
                             {64, 64, 0.5f, 1, diffuse, specular}};
        ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTLSpecFormat, v, 4, 0), D3D_OK);
    };
    // Depth is off, as the three quads lie at one depth and no clear separates them.
    m_device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    // Red 0x80 plus a specular green 0x80, added only with specular on.
    m_device->BeginScene();
    quad(0xFF800000, 0xFF008000);
    m_device->EndScene();
    // Specular is off by default, so the green in the second colour is ignored.
    EXPECT_TRUE(Near(At(32, 32), {128, 0, 0}));
    m_device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
    m_device->BeginScene();
    quad(0xFF800000, 0xFF008000);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(32, 32), {128, 128, 0}));
    // Fog by the specular alpha: 0x80 keeps half the white, half blue fog.
    m_device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, FALSE);
    m_device->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    m_device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x000000FF);
    m_device->BeginScene();
    // With pre-transformed vertices the fog factor comes from the specular alpha, even with
    // specular lighting off. 0x80 gives 128 of white, and the other half adds only blue.
    quad(0xFFFFFFFF, 0x80000000);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(32, 32), {128, 128, 255}));
}

TEST_F(DxD3DTest, ArgumentModifiers)
{
    Open();
    IDirectDrawSurface7* t = Texture(kA8R8G8B8, 4, 4, {0x4066CC33});
    m_device->SetTexture(0, t);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The complement is taken channel by channel: 0xFF - 0x66 = 0x99, 0xFF - 0xCC = 0x33, 0xFF -
    // 0x33 = 0xCC.
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT);
    m_device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    m_device->BeginScene();
    TexQuad(0, 0, 1, 1);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(32, 32), {0x99, 0x33, 0xCC}));
    // Copies the texture's alpha, 0x40, into all three colour channels.
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
    m_device->BeginScene();
    TexQuad(0, 0, 1, 1);
    m_device->EndScene();
    EXPECT_TRUE(Near(At(32, 32), {0x40, 0x40, 0x40}));
    m_device->SetTexture(0, nullptr);
}

}  // namespace

TEST_F(DxD3DTest, NullDeviceKeepsWhatItIsToldAndDrawsNothing)
{
    // Set before Open, because the kind of device is settled when it is created.
    PlatD3DUseNullDevices(true);
    Open();
    D3DRECT all{0, 0, LONG(kSize), LONG(kSize)};
    // The target's pixels stay as the surface started (zero): neither the clear
    // nor the triangle reaches them.
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->Clear(1, &all, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0), D3D_OK);
    TLVertex v[3] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {64, 0, 0.5f, 1, 0xFF00FF00}, {0, 64, 0.5f, 1, 0xFF00FF00}};
    // Success is reported although nothing is drawn, so calling code runs the same course as with
    // a real device.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, kTLFormat, v, 3, 0), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_EQ(PlatDrawReadPixel(m_target, 2, 2), 0u);

    // What was set is read back.
    DWORD value = 0;
    ASSERT_EQ(m_device->GetRenderState(D3DRENDERSTATE_CULLMODE, &value), D3D_OK);
    // Open set this state, and the operation read below as well, so the values come from calls
    // made before this point.
    EXPECT_EQ(value, DWORD(D3DCULL_NONE));
    ASSERT_EQ(m_device->GetTextureStageState(0, D3DTSS_COLOROP, &value), D3D_OK);
    EXPECT_EQ(value, DWORD(D3DTOP_DISABLE));
    D3DMATRIX p = Ortho();
    ASSERT_EQ(m_device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p), D3D_OK);
    D3DMATRIX back{};
    ASSERT_EQ(m_device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &back), D3D_OK);
    // Compared byte for byte: the matrix must come back unchanged, with no rounding allowed.
    EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0);
    D3DVIEWPORT7 port{};
    ASSERT_EQ(m_device->GetViewport(&port), D3D_OK);
    // No viewport was set, so the device starts with one as wide as the target.
    EXPECT_EQ(port.dwWidth, kSize);
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_DIRECTIONAL;
    ASSERT_EQ(m_device->SetLight(3, &light), D3D_OK);
    ASSERT_EQ(m_device->LightEnable(3, TRUE), D3D_OK);
    BOOL on = FALSE;
    ASSERT_EQ(m_device->GetLightEnable(3, &on), D3D_OK);
    EXPECT_EQ(on, TRUE);
    // Light 4 was never defined, and asking about it is an error rather than a plain no.
    EXPECT_EQ(m_device->GetLightEnable(4, &on), DDERR_INVALIDPARAMS);
    // The count is one past the last state, the first value that must be refused.
    EXPECT_EQ(m_device->SetRenderState(D3DRENDERSTATETYPE(D3DRENDERSTATE_COUNT), 0), DDERR_INVALIDPARAMS);

    // A bound texture is held until unbound; TearDown checks nothing is left.
    IDirectDrawSurface7* t = Texture(kX8R8G8B8, 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    ASSERT_EQ(m_device->SetTexture(0, t), D3D_OK);
    IDirectDrawSurface7* bound = nullptr;
    ASSERT_EQ(m_device->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, t);
    // GetTexture adds a reference for the caller. Left unreleased, it would show in TearDown's
    // count of live surfaces.
    bound->Release();
    DWORD passes = 0;
    EXPECT_EQ(m_device->ValidateDevice(&passes), D3D_OK);
    // The texture is still bound at this point, so releasing the device must also drop its hold on
    // it.
    EXPECT_EQ(passes, 1u);
}
