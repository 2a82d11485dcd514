// The DirectDraw stand-in: surfaces, Blt, Flip, loss, palettes, clippers,
// modes, video memory, entry points and the enumeration half of Direct3D 7.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/DxDraw.h"
#include "platform/DxDrawObjects.h"
#include "platform/PlatDrawTest.h"
#include "platform/Win32Module.h"
#include "platform/Win32Window.h"

namespace {

// Zeroes the whole structure first, so fields that a test does not set reach CreateSurface as 0.
// Width and height are stored whether or not flags names them; a caller that wants them to count
// must pass DDSD_WIDTH and DDSD_HEIGHT itself.
DDSURFACEDESC2 Desc(DWORD flags, DWORD caps, DWORD width = 0, DWORD height = 0)
{
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = flags;
    d.ddsCaps.dwCaps = caps;
    d.dwWidth = width;
    d.dwHeight = height;
    return d;
}

// Surfaces go to system memory unless told otherwise, so ordinary tests do not draw on the
// driver's video memory. Pass DDSCAPS_VIDEOMEMORY to charge the budget, or 0 to leave the
// placement to CreateSurface; VideoMemoryBudgetRefusesPastIt uses both.
DDSURFACEDESC2 Plain(DWORD width, DWORD height, const DDPIXELFORMAT& format, DWORD memory = DDSCAPS_SYSTEMMEMORY)
{
    DDSURFACEDESC2 d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                            DDSCAPS_OFFSCREENPLAIN | memory, width, height);
    d.ddpfPixelFormat = format;
    return d;
}

// Serves depth fills as well as colour fills: FillsInEveryFormat passes the result with
// DDBLT_DEPTHFILL, and the value is read from the same place.
DDBLTFX Fill(DWORD value)
{
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = value;
    return fx;
}

// Gives each test a fresh DirectDraw object on the default profile and checks afterwards that
// nothing leaked. Make and Window record what they create, so a test that stops early at an ASSERT
// still has those surfaces and windows cleaned up. References a test takes in any other way are
// its own to release.
class DxDrawTest : public ::testing::Test {
protected:
    void SetUp() override { Open(PlatDrawDefaultProfile()); }
    // The order matters: surfaces and palettes go first, then the DirectDraw object, then the
    // windows that clippers and cooperative levels refer to. The live counts come last, when every
    // reference the fixture holds is gone.
    void TearDown() override
    {
        for (IUnknown* u : m_owned) {
            u->Release();
        }
        m_owned.clear();
        // Null when a test has already released the object itself, as the flip chain test does to
        // watch the desktop come back.
        if (m_dd != nullptr) {
            m_dd->Release();
        }
        for (HWND w : m_windows) {
            DestroyWindow(w);
        }
        // A reference that a test forgot to release shows up here, not at the line that took it.
        // Both counts are read before PlatDrawReset, so the reset cannot influence them.
        EXPECT_EQ(PlatDrawLiveSurfaces(), 0u);
        EXPECT_EQ(PlatDrawLiveObjects(), 0u);
        PlatDrawReset();
    }
    // Swaps the object for one made under another profile. Call it before Make: surfaces already
    // in m_owned are not released here. The old pointer is nulled at once, so if the creation
    // below fails, TearDown does not release it a second time.
    void Open(const PlatDrawProfile& profile)
    {
        if (m_dd != nullptr) {
            m_dd->Release();
            m_dd = nullptr;
        }
        PlatDrawUseProfile(profile);
        // A fatal assertion leaves just this function, not the test that called it, so after a
        // failure the test goes on with a null m_dd.
        ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&m_dd), IID_IDirectDraw7, nullptr), DD_OK);
    }
    // Position and size describe the client area: ClientToScreen on such a window adds x and y
    // with no border. TearDown destroys the window, so a test should not do so without also
    // removing it from m_windows.
    HWND Window(LONG x, LONG y, LONG w, LONG h)
    {
        PlatWindowDesc desc;
        desc.x = x;
        desc.y = y;
        desc.width = w;
        desc.height = h;
        desc.headless = true;
        HWND window = PlatCreateWindow(desc);
        m_windows.push_back(window);
        return window;
    }
    // A surface released at the end of the test.
    IDirectDrawSurface7* Make(DDSURFACEDESC2 d)
    {
        IDirectDrawSurface7* s = nullptr;
        // The description is a by-value copy because CreateSurface takes a non-const pointer while
        // callers pass temporaries. EXPECT is used since ASSERT cannot appear in a function that
        // returns a value; on failure the caller gets null.
        EXPECT_EQ(m_dd->CreateSurface(&d, &s, nullptr), DD_OK);
        if (s != nullptr) {
            m_owned.push_back(s);
        }
        return s;
    }
    // For 32-bit surfaces only: the offset assumes four bytes per pixel, and x and y are not
    // checked against the size.
    static void Put32(IDirectDrawSurface7* s, LONG x, LONG y, uint32_t v)
    {
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        // Rows are stepped by the pitch that Lock reports, since a row may be longer than width
        // times 4. Pixel (3, 2) is at 2 * lPitch + 12.
        std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * 4, &v, 4);
        s->Unlock(nullptr);
    }

    // A primary shown in the window through a clipper, in the normal level.
    IDirectDrawSurface7* PrimaryShownIn(HWND window)
    {
        // The level is set here, so a test using this helper must not need exclusive mode. Blits
        // to the returned primary take screen coordinates, not window ones.
        EXPECT_EQ(m_dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
        IDirectDrawSurface7* primary = Make(Desc(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE));
        IDirectDrawClipper* clipper = nullptr;
        EXPECT_EQ(m_dd->CreateClipper(0, &clipper, nullptr), DD_OK);
        EXPECT_EQ(clipper->SetHWnd(0, window), DD_OK);
        EXPECT_EQ(primary->SetClipper(clipper), DD_OK);
        // The surface keeps its own reference from SetClipper, so the clipper lives on until the
        // primary goes. Without this Release the live object count in TearDown would not reach 0.
        clipper->Release();
        return primary;
    }

    // One reference belongs to the fixture. A test that releases it early must set it back to
    // null.
    IDirectDraw7* m_dd = nullptr;
    // One reference per entry, released in order of creation. Held as IUnknown so that palettes
    // can sit beside surfaces. Whoever releases an entry by hand has to take it out first.
    std::vector<IUnknown*> m_owned;
    std::vector<HWND> m_windows;
};

// The alpha mask is 0, so the top byte is unused. Fill values and PlatDrawReadPixel results for
// this format can be compared as plain 0x00RRGGBB numbers.
const DDPIXELFORMAT kX8R8G8B8 = PlatPixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);

// A copy of a 4 x 4 source (pixel value 100 + 10 y + x) to an 8 x 8
// destination filled with 0, clipped at each edge of both surfaces. Each case
// names one destination pixel that must hold a given source pixel, and one
// that must stay 0.
struct ClipCase {
    const char* name;
    // Both rectangles may reach outside their surface, even to negative coordinates, but keep
    // equal sizes within a case, because Blt refuses to stretch.
    RECT dest;
    RECT source;
    // Coordinates on the destination surface, not relative to the dest rectangle.
    LONG landedX, landedY;
    uint32_t landedValue;
    LONG untouchedX, untouchedY;
};

TEST_F(DxDrawTest, BltCopiesClippedAtEveryEdge)
{
    // To derive a value, subtract the dest corner and add the source corner. In "right", pixel (7,
    // 1) is 7 - 6 = column 1, row 1, so 100 + 10 + 1 = 111. In "source left/top", (4, 4) maps to 4
    // - 2 - 2 = 0 on both axes, so 100, while (3, 3) maps to -1 and stays 0.
    const ClipCase cases[] = {
        {"inside", {2, 2, 6, 6}, {0, 0, 4, 4}, 2, 2, 100, 6, 6},
        // Destination off the left edge by 2: source columns 2-3 land at 0-1.
        {"left", {-2, 0, 2, 4}, {0, 0, 4, 4}, 0, 0, 102, 2, 0},
        // Off the right edge: columns 0-1 land at 6-7.
        {"right", {6, 0, 10, 4}, {0, 0, 4, 4}, 7, 1, 111, 5, 0},
        // Off the top: rows 3 lands at 0.
        {"top", {0, -3, 4, 1}, {0, 0, 4, 4}, 1, 0, 131, 0, 1},
        // Off the bottom: row 0 lands at 7.
        {"bottom", {0, 7, 4, 11}, {0, 0, 4, 4}, 3, 7, 103, 0, 6},
        // Source rectangle beyond the source's left and top: the missing part lands nowhere.
        {"source left/top", {2, 2, 6, 6}, {-2, -2, 2, 2}, 4, 4, 100, 3, 3},
        // Source beyond its right and bottom.
        {"source right/bottom", {0, 0, 4, 4}, {2, 2, 6, 6}, 1, 1, 133, 2, 2},
    };
    IDirectDrawSurface7* src = Make(Plain(4, 4, kX8R8G8B8));
    // Each source value is at least 100, so a copied pixel can never be mistaken for the 0 of an
    // untouched one.
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 4; ++x) {
            Put32(src, x, y, 100 + 10 * y + x);
        }
    }
    IDirectDrawSurface7* dst = Make(Plain(8, 8, kX8R8G8B8));
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        DDBLTFX zero = Fill(0);
        // Cleared before each case; otherwise pixels from the previous case could satisfy or break
        // the checks of this one.
        ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &zero), DD_OK);
        // Blt takes non-const rectangles and the cases are const, hence the copies.
        RECT d = c.dest;
        RECT s = c.source;
        ASSERT_EQ(dst->Blt(&d, src, &s, DDBLT_WAIT, nullptr), DD_OK);
        EXPECT_EQ(PlatDrawReadPixel(dst, c.landedX, c.landedY), c.landedValue);
        EXPECT_EQ(PlatDrawReadPixel(dst, c.untouchedX, c.untouchedY), 0u);
    }
    // Wholly outside: nothing lands, no error.
    RECT away{20, 20, 24, 24};
    // A null source rectangle means the whole 4 x 4 surface, the same size as the target, so
    // stretching plays no part in the result.
    EXPECT_EQ(dst->Blt(&away, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

TEST_F(DxDrawTest, BltRefusesStretchingAndOtherFormats)
{
    IDirectDrawSurface7* src = Make(Plain(4, 4, kX8R8G8B8));
    IDirectDrawSurface7* dst = Make(Plain(8, 8, kX8R8G8B8));
    IDirectDrawSurface7* other = Make(Plain(8, 8, PlatPixelFormatOfDepth(16)));
    RECT big{0, 0, 8, 8};
    // The 4 x 4 source would have to double to fill 8 x 8.
    EXPECT_EQ(dst->Blt(&big, src, nullptr, 0, nullptr), DDERR_NOSTRETCHHW);
    // Both surfaces are 8 x 8, which leaves the 32-bit to 16-bit difference as the reason for the
    // refusal.
    EXPECT_EQ(other->Blt(nullptr, dst, nullptr, 0, nullptr), DDERR_INVALIDPIXELFORMAT);
    // Left 4 is greater than right 0; the refusal is for the order of the edges, not for leaving
    // the surface.
    RECT inverted{4, 0, 0, 4};
    EXPECT_EQ(dst->Blt(&inverted, src, nullptr, 0, nullptr), DDERR_INVALIDRECT);
    DDBLTFX wrongSize = Fill(1);
    wrongSize.dwSize = 100;
    EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &wrongSize), DDERR_INVALIDPARAMS);
}

// A fill writes the value's low bytes, in memory order, into each pixel of
// the rectangle (2, 1)-(5, 3) and nowhere else.
struct FillCase {
    const char* name;
    DDPIXELFORMAT format;
    // Chooses between DDBLT_COLORFILL and DDBLT_DEPTHFILL; the test adds DDBLT_WAIT.
    DWORD flags;
    DWORD value;
    // Expected bytes in memory order, lowest address first. The length doubles as the bytes per
    // pixel when the test walks the surface.
    std::vector<uint8_t> pixel;
};

TEST_F(DxDrawTest, FillsInEveryFormat)
{
    // Values carry more bits than some formats hold, to pin down which ones survive: 0x1234AB in 8
    // bits keeps AB, and 0xAA112233 in 24 bits keeps 33 22 11 and drops AA.
    const FillCase cases[] = {
        {"P8", PlatPixelFormatOfDepth(8), DDBLT_COLORFILL, 0x1234AB, {0xAB}},
        {"565", PlatPixelFormatOfDepth(16), DDBLT_COLORFILL, 0xF81F, {0x1F, 0xF8}},
        {"1555", PlatPixelFormatRGB(16, 0x7C00, 0x3E0, 0x1F, 0x8000), DDBLT_COLORFILL, 0x8001, {0x01, 0x80}},
        {"888", PlatPixelFormatOfDepth(24), DDBLT_COLORFILL, 0xAA112233, {0x33, 0x22, 0x11}},
        {"X888", kX8R8G8B8, DDBLT_COLORFILL, 0x00FF8000, {0x00, 0x80, 0xFF, 0x00}},
        {"8888 grey", PlatPixelFormatRGB(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), DDBLT_COLORFILL, 0x7F7F7F7F,
         {0x7F, 0x7F, 0x7F, 0x7F}},
        {"z16", PlatPixelFormatZ(16, 0), DDBLT_DEPTHFILL, 0xFFFF, {0xFF, 0xFF}},
        {"z24s8", PlatPixelFormatZ(24, 8), DDBLT_DEPTHFILL, 0xFFFFFF00, {0x00, 0xFF, 0xFF, 0xFF}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        DDSURFACEDESC2 d = Plain(7, 5, c.format);
        // Plain marks the surface as offscreen plain, but a z format without DDSCAPS_ZBUFFER is
        // refused, so the caps are replaced rather than added to.
        if ((c.format.dwFlags & DDPF_ZBUFFER) != 0) {
            d.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
        }
        IDirectDrawSurface7* s = Make(d);
        ASSERT_NE(s, nullptr);
        DDBLTFX fx = Fill(c.value);
        // Right and bottom are exclusive: columns 2 to 4 and rows 1 to 2, six pixels in all.
        RECT r{2, 1, 5, 3};
        ASSERT_EQ(s->Blt(&r, nullptr, nullptr, c.flags | DDBLT_WAIT, &fx), DD_OK);
        DDSURFACEDESC2 l{};
        l.dwSize = sizeof l;
        ASSERT_EQ(s->Lock(nullptr, &l, DDLOCK_READONLY, nullptr), DD_OK);
        const auto* bits = static_cast<const uint8_t*>(l.lpSurface);
        const size_t bpp = c.pixel.size();
        // Every byte of all 35 pixels is compared, so a fill that steps rows wrongly or spills
        // over an edge is caught. The surface is not cleared beforehand, so this also requires a
        // new surface to start out as zeros.
        for (LONG y = 0; y < 5; ++y) {
            for (LONG x = 0; x < 7; ++x) {
                const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
                for (size_t b = 0; b < bpp; ++b) {
                    ASSERT_EQ(bits[y * l.lPitch + x * LONG(bpp) + LONG(b)], inside ? c.pixel[b] : 0)
                        << "pixel " << x << "," << y;
                }
            }
        }
        s->Unlock(nullptr);
    }
}

// Mip levels halve each side down to 1; the walk goes through
// GetAttachedSurface(TEXTURE | MIPMAP), each level handed out with a reference.
TEST_F(DxDrawTest, MipChainsWalkLevelByLevel)
{
    // Sizes lists the expected levels from the largest down. A count of 0 leaves DDSD_MIPMAPCOUNT
    // out of the request, so that the chain length is worked out from the size.
    struct MipCase {
        DWORD width, height, count;
        std::vector<std::pair<DWORD, DWORD>> sizes;
    };
    // The first case stops at 8 x 2 because four levels were asked for, although the sides could
    // be halved further.
    const MipCase cases[] = {
        {64, 16, 4, {{64, 16}, {32, 8}, {16, 4}, {8, 2}}},
        // No count: the whole chain, the short side stays at 1.
        {8, 2, 0, {{8, 2}, {4, 1}, {2, 1}, {1, 1}}},
        {1, 1, 0, {{1, 1}}},
    };
    for (const MipCase& c : cases) {
        DDSURFACEDESC2 d = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | (c.count ? DDSD_MIPMAPCOUNT : 0),
                                DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX | DDSCAPS_SYSTEMMEMORY, c.width,
                                c.height);
        d.dwMipMapCount = c.count;
        d.ddpfPixelFormat = PlatPixelFormatOfDepth(16);
        IDirectDrawSurface7* level = nullptr;
        ASSERT_EQ(m_dd->CreateSurface(&d, &level, nullptr), DD_OK);
        // Two references to the top level: this one, from CreateSurface, keeps the chain alive
        // during the walk, and the added one is given up inside the loop like that of any other
        // level.
        IDirectDrawSurface7* top = level;
        level->AddRef();
        size_t seen = 0;
        while (level != nullptr) {
            DDSURFACEDESC2 got{};
            got.dwSize = sizeof got;
            ASSERT_EQ(level->GetSurfaceDesc(&got), DD_OK);
            // Must come before sizes is indexed: a chain longer than expected fails here instead
            // of reading past the vector.
            ASSERT_LT(seen, c.sizes.size());
            EXPECT_EQ(got.dwWidth, c.sizes[seen].first);
            EXPECT_EQ(got.dwHeight, c.sizes[seen].second);
            // The count is seen from the level itself, that level included: 4, 3, 2, 1 for the 64
            // x 16 case.
            EXPECT_EQ(got.dwMipMapCount, c.sizes.size() - seen);
            ++seen;
            DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
            IDirectDrawSurface7* next = nullptr;
            HRESULT hr = level->GetAttachedSurface(&caps, &next);
            // Here seen already includes the current level, so the call has to fail exactly at the
            // last one. Then next stays null and ends the loop.
            EXPECT_EQ(hr == DD_OK, seen < c.sizes.size());
            level->Release();
            level = next;
        }
        // Catches a chain that ended too early, which the checks inside the loop would not notice.
        EXPECT_EQ(seen, c.sizes.size());
        // The top level's release frees the chain.
        top->Release();
        // Counts surfaces across the whole platform layer, so nothing from Make may be alive at
        // this point.
        EXPECT_EQ(PlatDrawLiveSurfaces(), 0u);
    }
    DDSURFACEDESC2 tooMany = Desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_MIPMAPCOUNT,
                                  DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX, 4, 4);
    tooMany.dwMipMapCount = 4;  // 4, 2, 1: three levels at most
    IDirectDrawSurface7* none = nullptr;
    EXPECT_EQ(m_dd->CreateSurface(&tooMany, &none, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DxDrawTest, VideoMemoryBudgetRefusesPastIt)
{
    PlatDrawProfile p = PlatDrawDefaultProfile();
    // Room for two 64 x 64 32-bit surfaces (16 KB each) and no more.
    p.drivers[0].videoMemory = 2 * 64 * 64 * 4 + 100;
    // The object from SetUp was made under the default budget, so it is replaced before anything
    // is created.
    Open(p);
    DDSCAPS2 texture{DDSCAPS_TEXTURE, 0, 0, 0};
    DWORD total = 0;
    DWORD free = 0;
    ASSERT_EQ(m_dd->GetAvailableVidMem(&texture, &total, &free), DD_OK);
    EXPECT_EQ(total, p.drivers[0].videoMemory);
    EXPECT_EQ(free, total);

    IDirectDrawSurface7* a = Make(Plain(64, 64, kX8R8G8B8, DDSCAPS_VIDEOMEMORY));
    IDirectDrawSurface7* b = Make(Plain(64, 64, kX8R8G8B8, DDSCAPS_VIDEOMEMORY));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(m_dd->GetAvailableVidMem(&texture, &total, &free), DD_OK);
    // The total is 2 * 16384 + 100 = 32868 bytes; two surfaces take 32768. The 100 left over
    // cannot hold a third.
    EXPECT_EQ(free, 100u);
    DDSURFACEDESC2 third = Plain(64, 64, kX8R8G8B8, DDSCAPS_VIDEOMEMORY);
    IDirectDrawSurface7* c = nullptr;
    EXPECT_EQ(m_dd->CreateSurface(&third, &c, nullptr), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(c, nullptr);
    // Without a memory cap it goes to system memory instead.
    IDirectDrawSurface7* anywhere = Make(Plain(64, 64, kX8R8G8B8, 0));
    DDSCAPS2 caps{};
    // The description named no memory, so GetCaps is what tells where the surface ended up.
    ASSERT_EQ(anywhere->GetCaps(&caps), DD_OK);
    EXPECT_NE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY, 0u);
    // Releasing one gives its bytes back.
    m_owned.erase(std::find(m_owned.begin(), m_owned.end(), a));
    // Already erased from m_owned, so TearDown will not release it again.
    a->Release();
    // Just b is still charged: 64 * 64 * 4 = 16384 bytes. The surface that went to system memory
    // adds nothing.
    EXPECT_EQ(PlatDrawVideoMemoryUsed(0), 64u * 64 * 4);
    IDirectDrawSurface7* again = Make(Plain(64, 64, kX8R8G8B8, DDSCAPS_VIDEOMEMORY));
    ASSERT_EQ(again->GetCaps(&caps), DD_OK);
    // The request named DDSCAPS_VIDEOMEMORY alone; the surface reports DDSCAPS_LOCALVIDMEM as
    // well.
    EXPECT_EQ(caps.dwCaps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM), DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
}

// Colours identify the buffers. With front, first back and second back as blue, red, 0, each flip
// moves them one place forward: red, 0, blue, then 0, blue, red, then blue, red, 0, and the fourth
// gives red again.
TEST_F(DxDrawTest, FlipChainRotatesAndRetriesWhileStillDrawing)
{
    HWND w = Window(0, 0, 640, 480);
    // A flipping primary can be created in exclusive mode only, so this comes before
    // CreateSurface.
    ASSERT_EQ(m_dd->SetCooperativeLevel(w, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT), DD_OK);
    ASSERT_EQ(m_dd->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);
    // The window belongs to the fixture and outlives the DirectDraw object, so the record can
    // still be read at the end of the test.
    Win32WindowRecord* record = PlatWindowRecord(w);
    EXPECT_TRUE(record->fullscreen);
    DDSURFACEDESC2 d = Desc(DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                            DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE);
    d.dwBackBufferCount = 2;
    IDirectDrawSurface7* front = Make(d);
    ASSERT_NE(front, nullptr);
    DDSCAPS2 back{DDSCAPS_BACKBUFFER, 0, 0, 0};
    IDirectDrawSurface7* back1 = nullptr;
    // Hands out a reference of its own, released further down by back1->Release().
    ASSERT_EQ(front->GetAttachedSurface(&back, &back1), DD_OK);
    DDBLTFX red = Fill(0x00FF0000);
    ASSERT_EQ(back1->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &red), DD_OK);
    // The buffer in front at the start is the desktop's own: blue.
    DDBLTFX blue = Fill(0x000000FF);
    ASSERT_EQ(front->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &blue), DD_OK);
    // Taken after the blue fill, so any growth seen later comes from flipping and not from that
    // blit.
    const uint32_t before = DxSurface::From(front)->Revision();

    // Fails two calls in a row, starting with the next one; the third goes through. This is the
    // retry loop a caller runs while the hardware is busy.
    PlatFailCall("IDirectDrawSurface7::Flip", 1, DDERR_WASSTILLDRAWING, 2);
    EXPECT_EQ(front->Flip(nullptr, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(front->Flip(nullptr, 0), DDERR_WASSTILLDRAWING);
    // A refused flip must leave the buffers where they were, so blue is still in front.
    EXPECT_EQ(PlatDrawReadPixel(front, 10, 10), 0xFFu);
    ASSERT_EQ(front->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(PlatDrawReadPixel(front, 10, 10), 0x00FF0000u);
    EXPECT_GT(DxSurface::From(front)->Revision(), before);
    // Two more flips bring the red buffer round to the front again (3 buffers).
    ASSERT_EQ(front->Flip(nullptr, 0), DD_OK);
    // The second back buffer was never drawn to and still holds its initial zeros.
    EXPECT_EQ(PlatDrawReadPixel(front, 10, 10), 0u);
    ASSERT_EQ(front->Flip(nullptr, 0), DD_OK);
    ASSERT_EQ(front->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(PlatDrawReadPixel(front, 10, 10), 0x00FF0000u);
    // Flipping has to start from the front buffer; a back buffer of the same chain is refused.
    EXPECT_EQ(back1->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
    // Four flips of three buffers: two more bring the desktop's buffer back.
    PlatRecorderStart();
    ASSERT_EQ(m_dd->FlipToGDISurface(), DD_OK);
    PlatRecorderStop();
    // FlipToGDISurface goes through the ordinary Flip, once per step, which is why the recorder
    // can count it. From red, 0, blue, two steps bring blue to the front.
    EXPECT_EQ(PlatRecorderCount("IDirectDrawSurface7::Flip"), 2u);
    EXPECT_EQ(PlatDrawReadPixel(front, 10, 10), 0xFFu);
    back1->Release();

    // The object's release puts the desktop back.
    for (IUnknown* u : m_owned) {
        u->Release();
    }
    m_owned.clear();
    m_dd->Release();
    // Without this TearDown would release the object again.
    m_dd = nullptr;
    EXPECT_EQ(PlatDrawDesktopMode().width, 1024u);
    // Leaving the mode also takes the window out of full screen, with no call by the test.
    EXPECT_FALSE(record->fullscreen);
}

TEST_F(DxDrawTest, FlippingNeedsExclusiveModeAndOnePrimary)
{
    // DDSCL_NORMAL accepts a null window; the exclusive level does not, as
    // DisplayModesAndCooperativeLevels checks.
    ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 chain = Desc(DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                                DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
    chain.dwBackBufferCount = 1;
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(m_dd->CreateSurface(&chain, &s, nullptr), DDERR_NOEXCLUSIVEMODE);
    // No size or format is given: a primary takes both from the desktop mode, here 1024 wide at 32
    // bits.
    IDirectDrawSurface7* primary = Make(Desc(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE));
    DDSURFACEDESC2 got{};
    got.dwSize = sizeof got;
    ASSERT_EQ(primary->GetSurfaceDesc(&got), DD_OK);
    EXPECT_EQ(got.dwWidth, 1024u);
    EXPECT_EQ(got.ddpfPixelFormat.dwRGBBitCount, 32u);
    DDSURFACEDESC2 second = Desc(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
    // Refused because the first primary is still alive, held by m_owned.
    EXPECT_EQ(m_dd->CreateSurface(&second, &s, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
}

// A lost surface refuses both Blt and Lock until Restore. The test does not look at the pixels
// afterwards, so it promises nothing about what a restored surface contains.
TEST_F(DxDrawTest, LostSurfacesRefuseUntilRestored)
{
    IDirectDrawSurface7* s = Make(Plain(8, 8, kX8R8G8B8));
    EXPECT_EQ(s->IsLost(), DD_OK);
    PlatDrawLoseSurfaces();
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    DDBLTFX fx = Fill(1);
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
    DDSURFACEDESC2 l{};
    l.dwSize = sizeof l;
    EXPECT_EQ(s->Lock(nullptr, &l, 0, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(s->Restore(), DD_OK);
    EXPECT_EQ(s->IsLost(), DD_OK);
    EXPECT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
}

TEST_F(DxDrawTest, LockAndRevision)
{
    // Five pixels of three bytes make a row of 15, the least the pitch may be.
    IDirectDrawSurface7* s = Make(Plain(5, 3, PlatPixelFormatOfDepth(24)));
    DxSurface* ours = DxSurface::From(s);
    const uint32_t start = ours->Revision();
    DDSURFACEDESC2 l{};
    l.dwSize = sizeof l;
    ASSERT_EQ(s->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_NE(l.dwFlags & DDSD_PITCH, 0u);
    EXPECT_GE(l.lPitch, 15);
    // One lock at a time, even for the same caller. The refused call must not disturb the lock
    // already held, since the Unlock that follows succeeds.
    EXPECT_EQ(s->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    // One completed write lock adds exactly 1; the refused Lock and the extra Unlock add nothing.
    EXPECT_EQ(ours->Revision(), start + 1);
    ASSERT_EQ(s->Lock(nullptr, &l, DDLOCK_READONLY, nullptr), DD_OK);
    s->Unlock(nullptr);
    // A read-only lock leaves the revision alone, so reading a surface does not make it look
    // changed.
    EXPECT_EQ(ours->Revision(), start + 1);
    EXPECT_FALSE(ours->DeviceHeld());
    ours->SetDeviceHeld(true);
    EXPECT_TRUE(ours->DeviceHeld());
    // Block formats lock as one block, without a pitch.
    IDirectDrawSurface7* dxt = Make(Plain(8, 8, PlatPixelFormatFourCC(MakeFourCC('D', 'X', 'T', '1'))));
    ASSERT_EQ(dxt->Lock(nullptr, &l, 0, nullptr), DD_OK);
    // The same description is used again, so this also checks that Lock clears the DDSD_PITCH left
    // by the earlier call.
    EXPECT_EQ(l.dwFlags & DDSD_PITCH, 0u);
    EXPECT_EQ(l.dwLinearSize, 4u * 8u);  // 2 x 2 blocks of 8 bytes
    dxt->Unlock(nullptr);
}

TEST_F(DxDrawTest, ZBuffersAttachAndDetach)
{
    IDirectDrawSurface7* back = Make(Plain(16, 16, kX8R8G8B8));
    DDSURFACEDESC2 zd = Plain(16, 16, PlatPixelFormatZ(16, 0));
    // Assigned, not combined, so the offscreen plain cap from Plain is dropped.
    zd.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface7* z = Make(zd);
    DDSCAPS2 zcaps{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* found = nullptr;
    EXPECT_EQ(back->GetAttachedSurface(&zcaps, &found), DDERR_NOTFOUND);
    ASSERT_EQ(back->AddAttachedSurface(z), DD_OK);
    EXPECT_EQ(back->AddAttachedSurface(z), DDERR_SURFACEALREADYATTACHED);
    ASSERT_EQ(back->GetAttachedSurface(&zcaps, &found), DD_OK);
    EXPECT_EQ(found, z);
    // GetAttachedSurface added a reference, even though the pointer equals z. AttachedZBuffer
    // below gives a bare pointer with nothing to release.
    found->Release();
    EXPECT_EQ(DxSurface::From(back)->AttachedZBuffer(), DxSurface::From(z));
    // Detached before the next attempts, so those are refused for their own reasons and not
    // because a z-buffer is already there.
    ASSERT_EQ(back->DeleteAttachedSurface(0, z), DD_OK);
    EXPECT_EQ(back->DeleteAttachedSurface(0, z), DDERR_SURFACENOTATTACHED);
    // Height stays 16, so the difference in width alone, 8 against 16, must be enough for a
    // refusal.
    zd.dwWidth = 8;
    IDirectDrawSurface7* small = Make(zd);
    EXPECT_EQ(back->AddAttachedSurface(small), DDERR_CANNOTATTACHSURFACE);
    EXPECT_EQ(back->AddAttachedSurface(back), DDERR_CANNOTATTACHSURFACE);
    // A z format without z caps is refused.
    DDSURFACEDESC2 mixed = Plain(4, 4, PlatPixelFormatZ(16, 0));
    IDirectDrawSurface7* none = nullptr;
    EXPECT_EQ(m_dd->CreateSurface(&mixed, &none, nullptr), DDERR_INVALIDPIXELFORMAT);
}

TEST_F(DxDrawTest, PalettesBelongToPalettisedSurfaces)
{
    PALETTEENTRY entries[256]{};
    entries[7] = PALETTEENTRY{1, 2, 3, 0};
    IDirectDrawPalette* palette = nullptr;
    // DDPCAPS_ALLOW256 does not imply the 8-bit cap; without DDPCAPS_8BIT the call is refused.
    EXPECT_EQ(m_dd->CreatePalette(DDPCAPS_ALLOW256, entries, &palette, nullptr), DDERR_INVALIDPARAMS);
    ASSERT_EQ(m_dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
    m_owned.push_back(palette);
    PALETTEENTRY two[2] = {{9, 9, 9, 0}, {8, 8, 8, 0}};
    ASSERT_EQ(palette->SetEntries(0, 254, 2, two), DD_OK);
    // Entries 255 and 256 are meant, and the last index is 255. The call two lines above ends
    // exactly at the limit.
    EXPECT_EQ(palette->SetEntries(0, 255, 2, two), DDERR_INVALIDPARAMS);
    PALETTEENTRY back[3]{};
    // Reads entries 253 to 255, so back[1] is 254 (red 9) and back[2] is 255 (red 8).
    ASSERT_EQ(palette->GetEntries(0, 253, 3, back), DD_OK);
    EXPECT_EQ(back[1].peRed, 9);
    EXPECT_EQ(back[2].peRed, 8);
    ASSERT_EQ(palette->GetEntries(0, 7, 1, back), DD_OK);
    EXPECT_EQ(back[0].peBlue, 3);

    IDirectDrawSurface7* p8 = Make(Plain(4, 4, PlatPixelFormatOfDepth(8)));
    IDirectDrawSurface7* rgb = Make(Plain(4, 4, kX8R8G8B8));
    EXPECT_EQ(rgb->SetPalette(palette), DDERR_NOTPALETTIZED);
    IDirectDrawPalette* got = nullptr;
    EXPECT_EQ(p8->GetPalette(&got), DDERR_NOPALETTEATTACHED);
    ASSERT_EQ(p8->SetPalette(palette), DD_OK);
    // Adds a third reference beside the test's own and the surface's; the Release at the end gives
    // it back and leaves 2.
    ASSERT_EQ(p8->GetPalette(&got), DD_OK);
    EXPECT_EQ(got, palette);
    // The surface's reference and ours: two Releases leave one.
    EXPECT_EQ(got->Release(), 2u);
}

TEST_F(DxDrawTest, BltOntoThePrimaryThroughAClipperLandsAtTheClientOffset)
{
    HWND w = Window(100, 50, 64, 48);
    IDirectDrawSurface7* primary = PrimaryShownIn(w);
    IDirectDrawSurface7* back = Make(Plain(64, 48, kX8R8G8B8));
    DDBLTFX blue = Fill(0x000000FF);
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &blue), DD_OK);
    // The blit's rectangle is wider than the window: the clipper keeps it inside.
    RECT dest{90, 50, 164, 98};
    // 74 wide, like the destination from 90 to 164, so nothing is stretched. The first 10 columns
    // fall left of the window.
    RECT src{0, 0, 74, 48};
    IDirectDrawSurface7* wide = Make(Plain(74, 48, kX8R8G8B8));
    ASSERT_EQ(wide->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &blue), DD_OK);
    ASSERT_EQ(primary->Blt(&dest, wide, &src, DDBLT_WAIT, nullptr), DD_OK);
    // The client area covers 100 to 163 across and 50 to 97 down, so these are its first and last
    // pixels.
    EXPECT_EQ(PlatDrawReadPixel(primary, 100, 50), 0xFFu);
    EXPECT_EQ(PlatDrawReadPixel(primary, 163, 97), 0xFFu);
    // Inside the blit's rectangle but left of the window, so it is the clipper that keeps it 0.
    EXPECT_EQ(PlatDrawReadPixel(primary, 99, 50), 0u);
    EXPECT_EQ(PlatDrawReadPixel(primary, 100, 98), 0u);
    (void)back;
}

TEST_F(DxDrawTest, DisplayModesAndCooperativeLevels)
{
    std::vector<DWORD> seen;
    ASSERT_EQ(m_dd->EnumDisplayModes(0, nullptr, &seen,
                                     [](DDSURFACEDESC2* d, void* ctx) -> HRESULT {
                                         // Width and depth packed into one number: 640 at 16 bits
                                         // gives 64016.
                                         static_cast<std::vector<DWORD>*>(ctx)->push_back(
                                             d->dwWidth * 100 + d->ddpfPixelFormat.dwRGBBitCount);
                                         return DDENUMRET_OK;
                                     }),
              DD_OK);
    // The default profile: four sizes at 16 bits, then at 32.
    EXPECT_EQ(seen, (std::vector<DWORD>{64016, 80016, 102416, 128016, 64032, 80032, 102432, 128032}));

    // Must run before any SetCooperativeLevel call succeeds, since it expects the object to have
    // no level yet.
    EXPECT_EQ(m_dd->SetDisplayMode(640, 480, 32, 0, 0), DDERR_NOCOOPERATIVELEVELSET);
    EXPECT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    EXPECT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL | DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    HWND w = Window(0, 0, 320, 240);
    ASSERT_EQ(m_dd->SetCooperativeLevel(w, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_MULTITHREADED), DD_OK);
    // 24 bits is not among the modes listed above, so it is refused even though the size is known.
    EXPECT_EQ(m_dd->SetDisplayMode(800, 600, 24, 0, 0), DDERR_INVALIDMODE);
    ASSERT_EQ(m_dd->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
    DDSURFACEDESC2 mode{};
    mode.dwSize = sizeof mode;
    ASSERT_EQ(m_dd->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 800u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
    RECT client{};
    ASSERT_TRUE(GetClientRect(w, &client));
    // The window follows the mode: its client area grows from 320 to 800 here and returns to 320
    // after RestoreDisplayMode.
    EXPECT_EQ(client.right, 800);
    ASSERT_EQ(m_dd->RestoreDisplayMode(), DD_OK);
    ASSERT_EQ(m_dd->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 1024u);
    ASSERT_TRUE(GetClientRect(w, &client));
    EXPECT_EQ(client.right, 320);
    // With no flip chain there is nothing to rotate, and the call still succeeds.
    EXPECT_EQ(m_dd->FlipToGDISurface(), DD_OK);

    PlatDrawProfile p = PlatDrawDefaultProfile();
    // The desktop's depth comes from the profile and need not be one of the modes that
    // EnumDisplayModes lists.
    p.desktopBits = 24;
    Open(p);
    ASSERT_EQ(m_dd->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 24u);
}

// A null GUID marks the primary driver, recorded under a fixed word so that the expected lists do
// not depend on its name. Returning DDENUMRET_OK keeps the enumeration going.
BOOL AddDriver(GUID* g, char*, char* name, void* ctx)
{
    static_cast<std::vector<std::string>*>(ctx)->push_back(g == nullptr ? std::string("primary") : name);
    return DDENUMRET_OK;
}

TEST_F(DxDrawTest, EntryPointsAndHiddenExports)
{
    HMODULE ddraw = GetModuleHandleA("ddraw.dll");
    ASSERT_NE(ddraw, nullptr);
    EXPECT_EQ(GetModuleHandleA("d3d8.dll"), nullptr);
    auto create = reinterpret_cast<LPDIRECTDRAWCREATEEX>(GetProcAddress(ddraw, "DirectDrawCreateEx"));
    // The looked-up pointer has to be the very function that is linked in, so both ways of calling
    // reach the same code.
    ASSERT_EQ(create, &DirectDrawCreateEx);
    EXPECT_NE(GetProcAddress(ddraw, "DirectDrawEnumerateExA"), nullptr);
    // Hiding affects lookups by name. The direct calls to DirectDrawEnumerateExA further down
    // still work.
    PlatHideExport("DirectDrawEnumerateExA", true);
    EXPECT_EQ(GetProcAddress(ddraw, "DirectDrawEnumerateExA"), nullptr);
    EXPECT_NE(GetProcAddress(ddraw, "DirectDrawCreateEx"), nullptr);
    EXPECT_EQ(GetProcAddress(ddraw, "Nothing"), nullptr);

    PlatDrawProfile p = PlatDrawDefaultProfile();
    for (PlatDriverKind kind : {PlatDriverKind::AttachedSecondary, PlatDriverKind::DetachedSecondary,
                                PlatDriverKind::NonDisplay}) {
        PlatDrawDriverProfile d;
        d.kind = kind;
        // The kind's number goes into both GUID and name, so driver1 gets PlatGuid(0x3F1), which
        // is used below to open it.
        d.guid = PlatGuid(0x3F0 + uint32_t(kind));
        d.name = "driver" + std::to_string(int(kind));
        p.drivers.push_back(d);
    }
    // Not done through Open: the fixture's object stays as it is, and just the enumeration and
    // later creations see the new drivers.
    PlatDrawUseProfile(p);
    auto names = [](DWORD flags, bool ex) {
        std::vector<std::string> found;
        if (ex) {
            // The Ex callback has an extra monitor parameter, so a lambda drops it and passes the
            // rest on to AddDriver.
            DirectDrawEnumerateExA([](GUID* g, char* d, char* n, void* c, HMONITOR) { return AddDriver(g, d, n, c); },
                                   &found, flags);
        } else {
            DirectDrawEnumerateA(AddDriver, &found);
        }
        return found;
    };
    // 7 sets all three enumeration flags: attached secondaries, detached secondaries and
    // non-display drivers.
    EXPECT_EQ(names(7, true), (std::vector<std::string>{"primary", "driver1", "driver2", "driver3"}));
    EXPECT_EQ(names(0, true), (std::vector<std::string>{"primary"}));
    // The older entry point takes no flags and reports the attached secondary too, unlike the Ex
    // form called with 0. The 0 here is ignored.
    EXPECT_EQ(names(0, false), (std::vector<std::string>{"primary", "driver1"}));

    GUID second = PlatGuid(0x3F1);
    IDirectDraw7* dd = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(&second, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
    dd->Release();
    GUID unknown = PlatGuid(0x3FF);
    EXPECT_EQ(DirectDrawCreateEx(&unknown, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr),
              DDERR_INVALIDDIRECTDRAWGUID);
    // The driver is valid; it is the interface that is refused. Direct3D is reached through
    // QueryInterface on the DirectDraw object instead.
    EXPECT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirect3D7, nullptr),
              DDERR_INVALIDPARAMS);
}

TEST_F(DxDrawTest, Direct3DEnumeratesTheProfile)
{
    IDirect3D7* d3d = nullptr;
    ASSERT_EQ(m_dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d)), DD_OK);
    std::vector<std::string> devices;
    ASSERT_EQ(d3d->EnumDevices(
                  [](char*, char* name, D3DDEVICEDESC7* desc, void* ctx) -> HRESULT {
                      // Adds " tnl" to devices with hardware transform and lighting, so one list
                      // of strings checks both names and that capability.
                      static_cast<std::vector<std::string>*>(ctx)->push_back(
                          std::string(name) + ((desc->dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? " tnl" : ""));
                      return D3DENUMRET_OK;
                  },
                  &devices),
              D3D_OK);
    EXPECT_EQ(devices, (std::vector<std::string>{"RGB Emulation", "Direct3D T&L HAL tnl"}));
    std::vector<DWORD> depths;
    ASSERT_EQ(d3d->EnumZBufferFormats(
                  IID_IDirect3DTnLHalDevice,
                  [](DDPIXELFORMAT* f, void* ctx) -> HRESULT {
                      // Depth times 100 plus stencil bits: 3208 is 32 bits of which 8 are stencil,
                      // and 1600 is 16 bits with none.
                      static_cast<std::vector<DWORD>*>(ctx)->push_back(f->dwZBufferBitDepth * 100 +
                                                                         f->dwStencilBitDepth);
                      return D3DENUMRET_OK;
                  },
                  &depths),
              D3D_OK);
    EXPECT_EQ(depths, (std::vector<DWORD>{1600, 3208, 3200}));
    // The default profile offers the T&L device but no plain HAL device, so asking for the
    // latter's formats is an error, not an empty list. The callback ignores its context, so null
    // will do.
    EXPECT_EQ(d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, [](DDPIXELFORMAT*, void*) { return D3DENUMRET_OK; },
                                      nullptr),
              DDERR_INVALIDPARAMS);
    // The Direct3D object holds the DirectDraw object.
    EXPECT_EQ(m_dd->AddRef(), 3u);
    // Undoes the AddRef made to read the count: the fixture's reference, the Direct3D object's and
    // that one made 3.
    m_dd->Release();
    d3d->Release();
}

TEST_F(DxDrawTest, RecorderAndFaults)
{
    PlatRecorderStart();
    ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL | DDSCL_MULTITHREADED), DD_OK);
    // Counting starts here: the second CreateClipper call fails and, with no repeat count given,
    // the third works again.
    PlatFailCall("IDirectDraw7::CreateClipper", 2, DDERR_OUTOFMEMORY);
    IDirectDrawClipper* c1 = nullptr;
    IDirectDrawClipper* c2 = nullptr;
    IDirectDrawClipper* c3 = nullptr;
    EXPECT_EQ(m_dd->CreateClipper(0, &c1, nullptr), DD_OK);
    EXPECT_EQ(m_dd->CreateClipper(0, &c2, nullptr), DDERR_OUTOFMEMORY);
    EXPECT_EQ(m_dd->CreateClipper(0, &c3, nullptr), DD_OK);
    // c2 is left out because its creation failed and there is nothing to release.
    c1->Release();
    c3->Release();
    PlatRecorderStop();
    const std::vector<std::string>& lines = PlatRecorderLines();
    // One level call, three CreateClipper calls and two Releases, in call order.
    ASSERT_EQ(lines.size(), 6u);
    // 0x408 is DDSCL_NORMAL (0x8) with DDSCL_MULTITHREADED (0x400).
    EXPECT_EQ(lines[0], "IDirectDraw7::SetCooperativeLevel(null, 0x00000408) = 0x00000000");
    // An injected failure is recorded like any other call, with the code it returned, and counts
    // towards the total of 3 below.
    EXPECT_EQ(lines[2], "IDirectDraw7::CreateClipper(0x0) = 0x8007000E");
    EXPECT_EQ(lines[4], "IDirectDrawClipper::Release() = 0");
    EXPECT_EQ(PlatRecorderCount("IDirectDraw7::CreateClipper"), 3u);
}

TEST(Win32WindowTest, HeadlessRecordsKeepGeometry)
{
    PlatWindowDesc desc;
    desc.x = 10;
    desc.y = 20;
    desc.width = 300;
    desc.height = 200;
    desc.headless = true;
    HWND w = PlatCreateWindow(desc);
    ASSERT_NE(w, nullptr);
    RECT r{};
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 200);
    // With the client origin at (10, 20), the point (5, 6) becomes (15, 26).
    POINT p{5, 6};
    ASSERT_TRUE(ClientToScreen(w, &p));
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 26);
    ASSERT_TRUE(MoveWindow(w, 40, 50, 320, 240, TRUE));
    p = POINT{0, 0};
    ASSERT_TRUE(ClientToScreen(w, &p));
    EXPECT_EQ(p.x, 40);
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ(r.bottom, 240);
    // A width of 0 is refused.
    EXPECT_FALSE(MoveWindow(w, 0, 0, 0, 10, TRUE));
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(GetClientRect(w, &r));
    // A pointer that was never handed out as a window has to be rejected by looking it up, not by
    // reading through it.
    int notAWindow = 0;
    EXPECT_FALSE(ClientToScreen(&notAWindow, &p));
}

}  // namespace

namespace {

// With SDL's dummy driver the window is a real SDL window without a screen
// (and without the GL libraries the offscreen driver loads): what reaches the
// primary through its clipper lands in its surface.
TEST_F(DxDrawTest, ThePrimaryShowsInTheClippersWindow)
{
    // SDL reads the driver hint when video starts, so once video is running the dummy driver can
    // no longer be chosen.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        GTEST_SKIP() << "video already started with another driver";
    }
    // Override priority makes the hint win over an SDL_VIDEODRIVER setting in the environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    PlatWindowDesc desc;
    desc.x = 20;
    desc.y = 10;
    desc.width = 32;
    desc.height = 24;
    desc.plain = true;
    HWND w = PlatCreateWindow(desc);
    Win32WindowRecord* record = PlatWindowRecord(w);
    // The order of the tests matters: a null window is caught before its record is read.
    if (w == nullptr || record->sdl == nullptr || SDL_GetWindowSurface(record->sdl) == nullptr) {
        if (w != nullptr) {
            DestroyWindow(w);
        }
        // Video and the hint are process-wide, so they are put back before skipping, as at the end
        // of the test.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        GTEST_SKIP() << "no SDL video driver to make a window with";
    }
    // Recorded only now, because the skip path above destroys the window itself.
    m_windows.push_back(w);
    IDirectDrawSurface7* primary = PrimaryShownIn(w);
    IDirectDrawSurface7* back = Make(Plain(32, 24, kX8R8G8B8));
    DDBLTFX green = Fill(0x0000FF00);
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &green), DD_OK);
    // The client area in screen coordinates: 20 + 32 = 52 and 10 + 24 = 34.
    RECT dest{20, 10, 52, 34};
    ASSERT_EQ(primary->Blt(&dest, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    SDL_Surface* shown = SDL_GetWindowSurface(record->sdl);
    ASSERT_EQ(SDL_LockSurface(shown), 0);
    Uint32 raw = 0;
    // Reads the pixel at (16, 12), the middle of the 32 x 24 window. Only BytesPerPixel bytes are
    // copied, so raw starts at 0 to keep the rest clear.
    std::memcpy(&raw, static_cast<uint8_t*>(shown->pixels) + 12 * shown->pitch + 16 * shown->format->BytesPerPixel,
                shown->format->BytesPerPixel);
    SDL_UnlockSurface(shown);
    Uint8 r = 0, g = 0, b = 0;
    // Goes through the window's own format, so the check holds whatever layout SDL picked for the
    // surface.
    SDL_GetRGB(raw, shown->format, &r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 0);
    // The window has to go before SDL's video subsystem does, so it cannot wait for TearDown;
    // clearing the list keeps TearDown from destroying it twice.
    DestroyWindow(w);
    m_windows.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

}  // namespace

// The text must arrive unchanged, with no prefix or added line end, and a null pointer must write
// nothing at all.
TEST(Win32DebugTextTest, GoesToStandardError)
{
    ::testing::internal::CaptureStderr();
    OutputDebugStringA("Texture Upload Failed\n");
    OutputDebugStringA(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Texture Upload Failed\n");
}
