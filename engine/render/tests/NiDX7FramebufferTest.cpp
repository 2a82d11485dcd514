// Framebuffers on the stand-in, headless: windowed, flipping, application
// surfaces and offscreen targets, their z-buffers, presenting, loss, and
// every creation failure with its line.
#include "engine/render/NiDX7Framebuffer.h"


#include <cstring>
#include <functional>

#include "engine/render/tests/NiDX7TestSupport.h"

namespace {

// The fixture owns what a test creates: Device() sets m_device, and Keep() lists framebuffers that
// TearDown destroys before it drops the device. A test that destroys its framebuffer by hand must
// not pass it through Keep(), and one that releases the device itself must set m_device back to
// null, or TearDown would do either a second time.
class NiDX7FramebufferTest : public NiDX7Test {
protected:
    void TearDown() override
    {
        // Framebuffers go first because each one holds a reference on the device. Destroying them
        // later would make the zero count expected below impossible.
        for (NiDX7Framebuffer* f : m_framebuffers) {
            f->Destroy();
        }
        // The pointer is null when a test never made a device or has already released it, as the
        // looping tests do. A count other than zero here means that something still holds the
        // device.
        if (m_device != nullptr) {
            EXPECT_EQ(m_device->Release(), 0u);
        }
        PlatRecorderStop();
        NiDX7Test::TearDown();
    }
    // A device for the default windowed (hardware) record, or the software one.
    NiDX7DrawDevice* Device(bool hardware = true)
    {
        // The drivers must be enumerated before a default or software device can be asked for.
        // Each call overwrites m_device without releasing the old one, so a test that needs the
        // same device again uses m_device instead of calling this twice.
        NiDX7DrawDevice::EnumerateDevices();
        m_device = NiDX7DrawDevice::Create(
            hardware ? NiDX7DrawDevice::DefaultWindowedDevice() : NiDX7DrawDevice::SoftwareDevice(), false);
        // A non-fatal check, since gtest's ASSERT macros only work in functions returning void.
        // The null pointer is still returned to the caller.
        EXPECT_NE(m_device, nullptr);
        return m_device;
    }
    // Null passes straight through, so a creation call can be wrapped directly and the test can
    // then assert on the result.
    NiDX7Framebuffer* Keep(NiDX7Framebuffer* f)
    {
        if (f != nullptr) {
            m_framebuffers.push_back(f);
        }
        return f;
    }
    // The colour is a raw pixel value in the surface's own format, such as 0x00FF0000 on a 32-bit
    // surface or 0xF800 on a 16-bit one. The helper returns void so that ASSERT_EQ can be used,
    // but a failure leaves only this helper and not the calling test.
    static void FillSurface(IDirectDrawSurface7* s, DWORD colour)
    {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = colour;
        ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }
    // COM offers no way to read a reference count, so this takes one reference and returns what
    // Release reports after giving it back. The count ends where it began. While the recorder
    // runs, the Release made here would be recorded too, so call it outside a recorded stretch.
    static ULONG Count(IUnknown* u)
    {
        u->AddRef();
        return u->Release();
    }
    static DDPIXELFORMAT Z16() { return PlatPixelFormatZ(16, 0); }

    // Holds the creator's reference, which TearDown or the test itself gives up.
    NiDX7DrawDevice* m_device = nullptr;
    // Framebuffers for TearDown to destroy, in the order they were made. Nulls are never stored.
    std::vector<NiDX7Framebuffer*> m_framebuffers;
};

TEST_F(NiDX7FramebufferTest, WindowedSwapBlitsToTheWindowsCurrentPlace)
{
    HWND w = Window(100, 50, 64, 48);
    NiDX7Framebuffer* f = Keep(NiDX7Framebuffer::CreateOnscreen(Device(), false, 0, 0, 0, w, w));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetKind(), NiDX7Framebuffer::WINDOWED);
    EXPECT_EQ(f->GetWidth(), 64u);
    EXPECT_EQ(f->GetHeight(), 48u);
    // A hardware device presents without tearing.
    EXPECT_EQ(f->GetBltFlags(), DDBLT_WAIT | DDBLT_DDFX);
    // DDBLT_DDFX makes Blt read the dwDDFX field, so the flag and this value only work together.
    EXPECT_EQ(f->GetBltFX().dwDDFX, DDBLTFX_NOTEARING);
    EXPECT_EQ(f->GetPixelFormat().BitsPerPixel(), 32u);
    // The device keeps the primary as well, which lets a later framebuffer share it.
    EXPECT_EQ(m_device->GetPrimary(), f->GetFront());
    EXPECT_TRUE(Logged("NI D3D Renderer: (Creation): Creating framebuffer object\n"
                       "NI D3D Renderer: (Creation): Creating windowed rendering buffers\n"
                       "NI D3D Renderer: (Creation): Rendering buffer creation successful\n"
                       "NI D3D Renderer: (Creation): Framebuffer object creation succeeded\n"));

    FillSurface(f->GetBack(), 0x00FF0000);
    ASSERT_TRUE(f->Swap());
    // The primary is the desktop: the client area sits at (100, 50).
    EXPECT_EQ(PlatDrawReadPixel(f->GetFront(), 100, 50), 0x00FF0000u);
    // The 64 x 48 client area starts at (100, 50), so its last pixel is (100 + 64 - 1, 50 + 48 -
    // 1) = (163, 97). The next check, one column further at x = 164, must still be untouched.
    EXPECT_EQ(PlatDrawReadPixel(f->GetFront(), 163, 97), 0x00FF0000u);
    EXPECT_EQ(PlatDrawReadPixel(f->GetFront(), 164, 97), 0u);
    // The window moves without the framebuffer being told, so the second Swap passes only if the
    // target rectangle is worked out at each present. The red left at (100, 50) shows that the new
    // blit covered nothing but the new place.
    ASSERT_TRUE(MoveWindow(w, 300, 200, 64, 48, TRUE));
    FillSurface(f->GetBack(), 0x0000FF00);
    ASSERT_TRUE(f->Swap());
    EXPECT_EQ(PlatDrawReadPixel(f->GetFront(), 300, 200), 0x0000FF00u);
    EXPECT_EQ(PlatDrawReadPixel(f->GetFront(), 100, 50), 0x00FF0000u);
}

TEST_F(NiDX7FramebufferTest, ASoftwareDeviceBlitsPlainlyFromSystemMemory)
{
    HWND w = Window(0, 0, 32, 32);
    NiDX7Framebuffer* f = Keep(NiDX7Framebuffer::CreateOnscreen(Device(false), false, 0, 0, 0, w, w));
    ASSERT_NE(f, nullptr);
    // Without DDBLT_DDFX there is no tearing effect to ask for, unlike the hardware case above.
    EXPECT_EQ(f->GetBltFlags(), DDBLT_WAIT);
    DDSCAPS2 caps{};
    ASSERT_EQ(f->GetBack()->GetCaps(&caps), DD_OK);
    EXPECT_NE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY, 0u);
}

TEST_F(NiDX7FramebufferTest, TripleBufferingRefusedFallsBackToOneBackBuffer)
{
    for (bool room : {false, true}) {
        SCOPED_TRACE(room ? "room for three" : "room for two");
        PlatDrawProfile p = PlatDrawDefaultProfile();
        // 640 x 480 at 16 bits is 614,400 bytes a buffer.
        p.drivers[0].videoMemory = (room ? 3 : 2) * 614400 + 1000;
        PlatDrawUseProfile(p);
        // The profile is in place before the reset, and Device() enumerates again afterwards, so
        // each pass runs with its own memory size.
        NiDX7DrawDevice::ResetForTests();
        HWND w = Window(0, 0, 640, 480);
        // Not passed to Keep(), because the loop destroys the framebuffer itself before the next
        // profile is installed.
        NiDX7Framebuffer* f = NiDX7Framebuffer::CreateOnscreen(
            Device(), true, NiDX7Framebuffer::OPTION_TRIPLE_BUFFER, 640, 480, w, w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetKind(), NiDX7Framebuffer::FLIPPING);
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(f->GetFront()->GetSurfaceDesc(&d), DD_OK);
        // The back buffer count leaves out the front, so triple buffering reads as 2 and the
        // fallback as 1.
        EXPECT_EQ(d.dwBackBufferCount, room ? 2u : 1u);
        EXPECT_EQ(Logged("(Creation): Using Triple Buffering"), room);
        EXPECT_EQ(f->GetPixelFormat().BitsPerPixel(), 16u);
        // Flip presents the back buffer.
        FillSurface(f->GetBack(), 0xF800);
        ASSERT_TRUE(f->Swap());
        EXPECT_TRUE(f->Flipped());
        // The framebuffer lets go of its surfaces and its device reference before the device is
        // released. Only then can the live surface count reach zero.
        f->Destroy();
        m_device->Release();
        m_device = nullptr;
        EXPECT_EQ(PlatDrawLiveSurfaces(), 0u);
    }
}

TEST_F(NiDX7FramebufferTest, FlipRetriesWhileStillDrawingAndWarnsOnOtherErrors)
{
    HWND w = Window(0, 0, 640, 480);
    NiDX7Framebuffer* f = Keep(NiDX7Framebuffer::CreateOnscreen(Device(), true, 0x10, 640, 480, w, w));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetPixelFormat().BitsPerPixel(), 32u);
    PlatRecorderStart();
    // The fault starts at the next Flip and lasts for three calls. Swap therefore sees three busy
    // answers and succeeds on the fourth try, which gives the count of 4 below.
    PlatFailCall("IDirectDrawSurface7::Flip", 1, DDERR_WASSTILLDRAWING, 3);
    EXPECT_TRUE(f->Swap());
    EXPECT_EQ(PlatRecorderCount("IDirectDrawSurface7::Flip"), 4u);
    EXPECT_TRUE(f->Flipped());
    // The 1 counts from the moment the fault is set, not from the start of the test, as four flips
    // have already run. Any error other than still drawing is only logged, so Swap still returns
    // true.
    PlatFailCall("IDirectDrawSurface7::Flip", 1, DDERR_GENERIC);
    EXPECT_TRUE(f->Swap());
    EXPECT_TRUE(Logged("NI D3D Renderer WARNING: (Swap buffers):Error flipping surfaces\n"));
}

TEST_F(NiDX7FramebufferTest, TwentyFourBitDesktopFails)
{
    PlatDrawProfile p = PlatDrawDefaultProfile();
    // A windowed framebuffer has to live with the desktop's pixel depth, so a depth that is
    // neither 16 nor 32 bits must be refused at creation.
    p.desktopBits = 24;
    PlatDrawUseProfile(p);
    HWND w = Window(0, 0, 64, 64);
    EXPECT_EQ(NiDX7Framebuffer::CreateOnscreen(Device(), false, 0, 0, 0, w, w), nullptr);
    EXPECT_TRUE(Logged("NI D3D Renderer ERROR: Creation failed: Windowed mode must be 16 or 32 bits\n"));
}

TEST_F(NiDX7FramebufferTest, ASecondFramebufferReusesThePrimary)
{
    HWND a = Window(0, 0, 64, 64);
    HWND b = Window(100, 0, 32, 32);
    NiDX7Framebuffer* first = Keep(NiDX7Framebuffer::CreateOnscreen(Device(), false, 0, 0, 0, a, a));
    ASSERT_NE(first, nullptr);
    // The framebuffer's reference and the device's.
    EXPECT_EQ(Count(first->GetFront()), 2u);
    PlatRecorderStart();
    // Uses m_device, since another Device() call would make a second device and lose the first
    // pointer.
    NiDX7Framebuffer* second = Keep(NiDX7Framebuffer::CreateOnscreen(m_device, false, 0, 0, 0, b, b));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetFront(), first->GetFront());
    // One reference from each framebuffer and one from the device.
    EXPECT_EQ(Count(first->GetFront()), 3u);
    // Only the back buffer is made.
    EXPECT_EQ(PlatRecorderCount("IDirectDraw7::CreateSurface"), 1u);
    // The creator's reference plus one for each of the two framebuffers.
    EXPECT_EQ(m_device->GetRefCount(), 3u);
}

TEST_F(NiDX7FramebufferTest, ZBufferFoundAttachedIsNotOursToDetach)
{
    HWND w = Window(0, 0, 64, 64);
    NiDX7Framebuffer* f = Keep(NiDX7Framebuffer::CreateOnscreen(Device(), false, 0, 0, 0, w, w));
    ASSERT_NE(f, nullptr);
    // The test makes the z-buffer by hand and matches the 64 x 64 back buffer, so that
    // AttachZBuffer finds one already in place and has no need to create its own.
    DDSURFACEDESC2 zd{};
    zd.dwSize = sizeof zd;
    zd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    zd.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
    zd.dwWidth = zd.dwHeight = 64;
    zd.ddpfPixelFormat = Z16();
    IDirectDrawSurface7* z = nullptr;
    ASSERT_EQ(m_device->GetDirectDraw()->CreateSurface(&zd, &z, nullptr), DD_OK);
    ASSERT_EQ(f->GetBack()->AddAttachedSurface(z), DD_OK);
    // The attachment holds its own reference, so the surface outlives this release and z can still
    // be compared below.
    z->Release();
    ASSERT_TRUE(f->AttachZBuffer(true, Z16()));
    EXPECT_TRUE(Logged("NI D3D Renderer: Render create info: Found attached Z-Buffer\n"));
    EXPECT_EQ(f->GetFlags() & NiDX7Framebuffer::FLAG_ZBUFFER_FOUND_ATTACHED, 32u);
    EXPECT_EQ(f->GetZBuffer(), z);
    // A z-buffer that was found rather than made is left where it is, and the false result reports
    // that. The lookup that follows confirms it is still attached to the back buffer.
    EXPECT_FALSE(f->DetachZBuffer());
    DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* still = nullptr;
    ASSERT_EQ(f->GetBack()->GetAttachedSurface(&caps, &still), DD_OK);
    EXPECT_EQ(still, z);
    // GetAttachedSurface adds a reference to the surface it returns, which has to be given back.
    still->Release();
}

TEST_F(NiDX7FramebufferTest, ZBufferMadeAttachesAndDetaches)
{
    HWND w = Window(0, 0, 64, 64);
    NiDX7Framebuffer* f = Keep(NiDX7Framebuffer::CreateOnscreen(Device(), false, 0, 0, 0, w, w));
    ASSERT_NE(f, nullptr);
    // With false as the first argument the z-buffer is expected in system memory, even though the
    // device is a hardware one. Its width must follow the back buffer.
    ASSERT_TRUE(f->AttachZBuffer(false, Z16()));
    ASSERT_NE(f->GetZBuffer(), nullptr);
    EXPECT_EQ(f->GetFlags() & NiDX7Framebuffer::FLAG_ZBUFFER_FOUND_ATTACHED, 0u);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(f->GetZBuffer()->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 64u);
    EXPECT_NE(d.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY, 0u);
    EXPECT_TRUE(f->DetachZBuffer());
    EXPECT_EQ(f->GetZBuffer(), nullptr);
    // Detaching when there is no z-buffer counts as success, so callers need not check first.
    EXPECT_TRUE(f->DetachZBuffer());
    // Attached again, it goes with the framebuffer.
    ASSERT_TRUE(f->AttachZBuffer(true, Z16()));
}

TEST_F(NiDX7FramebufferTest, FullScreenReleaseSurfacesLeavesTheChainsBackBuffer)
{
    HWND w = Window(0, 0, 640, 480);
    NiDX7Framebuffer* f = Keep(NiDX7Framebuffer::CreateOnscreen(Device(), true, 0, 640, 480, w, w));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->AttachZBuffer(true, Z16()));
    // Both pointers are saved now because the getters are expected to return null after
    // ReleaseSurfaces. Afterwards z serves only as an address in the expected text and must not be
    // dereferenced, as its last reference is gone.
    IDirectDrawSurface7* z = f->GetZBuffer();
    IDirectDrawSurface7* back = f->GetBack();
    // The chain's reference and the one GetAttachedSurface handed out.
    const ULONG before = Count(back);
    // Recording covers ReleaseSurfaces alone, which keeps the releases made by Count() out of the
    // list. A call is recorded when it returns, so the release inside DeleteAttachedSurface
    // appears before it. The four lines are the back buffer's hold on the z-buffer, the detach
    // itself, the framebuffer's last z-buffer reference, and the front falling to the one
    // reference the device keeps.
    PlatRecorderStart();
    f->ReleaseSurfaces();
    PlatRecorderStop();
    // The device still holds the front, so the chain and its back buffer live on.
    EXPECT_EQ(Count(back), before);
    EXPECT_EQ(f->GetBack(), nullptr);
    EXPECT_EQ(f->GetFront(), nullptr);
    // The z-buffer left the back buffer (which drops the back buffer's hold
    // on it, recorded inside the call) and was let go before the front.
    EXPECT_EQ(PlatRecorderLines(), (std::vector<std::string>{
                                       "IDirectDrawSurface7::Release() = 1",
                                       "IDirectDrawSurface7::DeleteAttachedSurface(0x0, " +
                                           PlatFormat("%p", static_cast<void*>(z)) + ") = 0x00000000",
                                       "IDirectDrawSurface7::Release() = 0",
                                       "IDirectDrawSurface7::Release() = 1",
                                   }));
}

TEST_F(NiDX7FramebufferTest, OffscreenTargetsRefuseNonLocalVideoMemory)
{
    const NiPixelLayout rgb565(0xF800, 0x07E0, 0x001F, 0, 16);
    // The same request runs against both placements: local memory must give a working target, and
    // non-local memory must fail with its error line. Both passes must end with no surface alive,
    // so a refused surface has to be released as well.
    for (bool nonLocal : {false, true}) {
        SCOPED_TRACE(nonLocal ? "non-local" : "local");
        PlatDrawProfile p = PlatDrawDefaultProfile();
        p.drivers[0].texturesNonLocal = nonLocal;
        PlatDrawUseProfile(p);
        NiDX7DrawDevice::ResetForTests();
        NiDX7Framebuffer* f = NiDX7Framebuffer::CreateOffscreen(Device(), 0, 64, 32, rgb565);
        EXPECT_EQ(f == nullptr, nonLocal);
        EXPECT_EQ(Logged("NI D3D Renderer ERROR: Creation failed: Offscreen Video RAM Back Buffer Surface Creation "
                         "failed\n"),
                  nonLocal);
        if (f != nullptr) {
            EXPECT_EQ(f->GetKind(), NiDX7Framebuffer::OFFSCREEN);
            // An offscreen target has a single surface that serves as front and back, and Swap
            // succeeds on it.
            EXPECT_EQ(f->GetFront(), f->GetBack());
            EXPECT_TRUE(f->GetPixelFormat().SameAs(rgb565));
            EXPECT_TRUE(f->Swap());
            f->Destroy();
        }
        m_device->Release();
        m_device = nullptr;
        EXPECT_EQ(PlatDrawLiveSurfaces(), 0u);
    }
}

TEST_F(NiDX7FramebufferTest, LostSurfacesAreReportedAndRestored)
{
    HWND w = Window(0, 0, 64, 64);
    NiDX7Framebuffer* f = Keep(NiDX7Framebuffer::CreateOnscreen(Device(), false, 0, 0, 0, w, w));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->AttachZBuffer(true, Z16()));
    EXPECT_FALSE(f->IsLost());
    PlatDrawLoseSurfaces();
    EXPECT_TRUE(f->IsLost());
    // Swap reports the loss by returning false, which tells the caller to restore before drawing
    // again.
    EXPECT_FALSE(f->Swap());
    EXPECT_TRUE(f->Restore());
    EXPECT_FALSE(f->IsLost());
    EXPECT_TRUE(f->Swap());
    PlatDrawLoseSurfaces();
    // A failing Restore on the first surface is enough to make the framebuffer's own Restore
    // return false.
    PlatFailCall("IDirectDrawSurface7::Restore", 1, DDERR_GENERIC);
    EXPECT_FALSE(f->Restore());
}

TEST_F(NiDX7FramebufferTest, ApplicationSurfaces)
{
    HWND w = Window(10, 10, 32, 16);
    Device();
    // DirectDraw refuses to create surfaces until a cooperative level is set. The other tests
    // leave that to CreateOnscreen, but here the surfaces are made first.
    ASSERT_TRUE(m_device->SetMode(w, false, 0, 0, 0));
    IDirectDraw7* dd = m_device->GetDirectDraw();
    DDSURFACEDESC2 pd{};
    pd.dwSize = sizeof pd;
    pd.dwFlags = DDSD_CAPS;
    pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface7* front = nullptr;
    ASSERT_EQ(dd->CreateSurface(&pd, &front, nullptr), DD_OK);
    // Copying the primary's description keeps dwSize filled in. The flags and caps are then
    // replaced, as a back buffer needs an explicit size.
    DDSURFACEDESC2 bd = pd;
    bd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    bd.ddsCaps.dwCaps = DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY;
    // The 24 x 12 size differs from the 32 x 16 window on purpose, so the size checks below can
    // tell which of the two was used.
    bd.dwWidth = 24;
    bd.dwHeight = 12;
    IDirectDrawSurface7* back = nullptr;
    ASSERT_EQ(dd->CreateSurface(&bd, &back, nullptr), DD_OK);

    // Each refused call leaves the supplied surfaces usable, since the same front and back go into
    // the successful call that follows.
    EXPECT_EQ(NiDX7Framebuffer::CreateFromSurfaces(m_device, false, w, nullptr, back), nullptr);
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(), "Creation failed: Supplied front buffer is invalid");
    EXPECT_EQ(NiDX7Framebuffer::CreateFromSurfaces(m_device, true, w, front, nullptr), nullptr);
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(), "Creation failed: App-supplied back buffer is NULL");
    NiDX7Framebuffer* f = Keep(NiDX7Framebuffer::CreateFromSurfaces(m_device, false, w, front, back));
    ASSERT_NE(f, nullptr);
    // The size comes from the back buffer, the primary goes to the device.
    EXPECT_EQ(f->GetWidth(), 24u);
    EXPECT_EQ(f->GetHeight(), 12u);
    EXPECT_EQ(m_device->GetPrimary(), front);
    FillSurface(back, 0x00123456);
    ASSERT_TRUE(f->Swap());
    EXPECT_EQ(PlatDrawReadPixel(front, 10, 10), 0x00123456u);
    // These are the test's own references from CreateSurface. The framebuffer is still alive here
    // and goes in TearDown.
    front->Release();
    back->Release();
}

// Each step's failure, forced on a fresh device, gives a null framebuffer
// (or a false attach) and its error line, and leaves nothing behind.
struct FailureCase {
    // The interface method to fail, spelled as PlatFailCall expects it. The row with "none" names
    // no real call, so nothing is made to fail there.
    const char* call;
    // Which call fails, counted from when the fault is set. For a windowed framebuffer
    // CreateSurface 1 is the front and 2 is the back. For a z-buffer the fault is set after both
    // exist, so 1 is the z-buffer itself.
    uint32_t nth;
    // Selects the creation path to run. ZBuffer first makes a windowed framebuffer that must
    // succeed, then fails while attaching.
    enum Make { Windowed, FullScreen, Offscreen, ZBuffer } make;
    const char* error;
    // Null when no warning is checked. The three clipper failures share one error line, and only
    // this text tells them apart.
    const char* warning;
    // The error the failing call returns. DD_OK marks the row that passes an empty z-buffer format
    // instead of forcing a fault.
    HRESULT result;
};

TEST_F(NiDX7FramebufferTest, EachCreationFailureGivesItsLine)
{
    // The z-buffer search fails with DDERR_GENERIC because finding nothing attached is the normal
    // case, in which AttachZBuffer goes on to create one.
    const FailureCase cases[] = {
        {"IDirectDraw7::SetCooperativeLevel", 1, FailureCase::Windowed,
         "Creation failed: Set Cooperative Level failed", nullptr, DDERR_GENERIC},
        {"IDirectDraw7::GetDisplayMode", 1, FailureCase::Windowed, "Creation failed: Get Display Mode failed",
         nullptr, DDERR_GENERIC},
        {"IDirectDraw7::CreateSurface", 1, FailureCase::Windowed,
         "Creation failed: Onscreen Front Buffer Surface Creation failed", nullptr, DDERR_OUTOFVIDEOMEMORY},
        {"IDirectDraw7::CreateSurface", 2, FailureCase::Windowed, "Creation failed: Back Buffer Surface Creation failed",
         nullptr, DDERR_OUTOFVIDEOMEMORY},
        {"IDirectDraw7::CreateClipper", 1, FailureCase::Windowed, "Creation failed: Clipper Creation failed",
         "Creation failed: Clipper Creation failed", DDERR_OUTOFMEMORY},
        {"IDirectDrawClipper::SetHWnd", 1, FailureCase::Windowed, "Creation failed: Clipper Creation failed",
         "Creation failed: Clipper Window Attach failed", DDERR_INVALIDPARAMS},
        {"IDirectDrawSurface7::SetClipper", 1, FailureCase::Windowed, "Creation failed: Clipper Creation failed",
         "Creation failed: Frontbuffer SetClipper failed", DDERR_GENERIC},
        {"IDirectDraw7::SetCooperativeLevel", 1, FailureCase::FullScreen,
         "Creation failed: Set Cooperative Level failed", nullptr, DDERR_GENERIC},
        {"IDirectDraw7::SetDisplayMode", 1, FailureCase::FullScreen, "Creation failed: Set Display Mode failed",
         nullptr, DDERR_INVALIDMODE},
        {"IDirectDraw7::CreateSurface", 1, FailureCase::FullScreen,
         "Creation failed: Error creating fullscreen frontbuffer", nullptr, DDERR_OUTOFVIDEOMEMORY},
        {"IDirectDrawSurface7::GetAttachedSurface", 1, FailureCase::FullScreen,
         "Creation failed: Error creating fullscreen backbuffer", nullptr, DDERR_NOTFOUND},
        {"IDirectDraw7::CreateSurface", 1, FailureCase::Offscreen,
         "Creation failed: Back Buffer Surface Creation failed", nullptr, DDERR_OUTOFVIDEOMEMORY},
        {"IDirectDraw7::CreateSurface", 1, FailureCase::ZBuffer, "Creation failed: ZBuffer Surface Creation failed",
         nullptr, DDERR_OUTOFVIDEOMEMORY},
        {"IDirectDrawSurface7::AddAttachedSurface", 1, FailureCase::ZBuffer,
         "Creation failed: ZBuffer Surface Attachment failed", nullptr, DDERR_CANNOTATTACHSURFACE},
        {"IDirectDrawSurface7::GetAttachedSurface", 1, FailureCase::ZBuffer,
         "Creation failed: Error searching back buffer for Z-buffer", nullptr, DDERR_GENERIC},
        {"none", 1, FailureCase::ZBuffer, "Creation failed: 3D Hardware does not support a Z-buffer format", nullptr,
         DD_OK},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.nth) + " " + c.error);
        // Leftovers from the previous row are cleared before the device is made, so a fault that
        // was never reached cannot fire in a later row.
        NiDX7DrawDevice::ResetForTests();
        PlatClearFaults();
        NiDX7Renderer::ErrorMessage(nullptr);
        HWND w = Window(0, 0, 640, 480);
        Device();
        NiDX7Framebuffer* made = nullptr;
        if (c.make == FailureCase::ZBuffer) {
            made = NiDX7Framebuffer::CreateOnscreen(m_device, false, 0, 0, 0, w, w);
            ASSERT_NE(made, nullptr);
            // Set only after the framebuffer exists, so its own CreateSurface calls neither
            // trigger the fault nor use up the count.
            PlatFailCall(c.call, c.nth, c.result);
            DDPIXELFORMAT none{};
            EXPECT_FALSE(made->AttachZBuffer(true, c.result == DD_OK ? none : Z16()));
            EXPECT_EQ(made->GetZBuffer(), nullptr);
            // The framebuffer survives a failed attach, so it must be destroyed here for its
            // device reference to be gone before the count is checked.
            made->Destroy();
        } else {
            // The device already exists at this point, so the fault can only hit calls made while
            // creating the framebuffer.
            PlatFailCall(c.call, c.nth, c.result);
            if (c.make == FailureCase::Offscreen) {
                made = NiDX7Framebuffer::CreateOffscreen(m_device, 0, 64, 64, NiPixelLayout(0xF800, 0x7E0, 0x1F, 0, 16));
            } else {
                made = NiDX7Framebuffer::CreateOnscreen(m_device, c.make == FailureCase::FullScreen, 0, 640, 480, w, w);
            }
            EXPECT_EQ(made, nullptr);
        }
        EXPECT_STREQ(NiDX7Renderer::LastErrorText(), c.error);
        EXPECT_TRUE(Logged(std::string("NI D3D Renderer ERROR: ") + c.error + "\n"));
        if (c.warning != nullptr) {
            EXPECT_TRUE(Logged(std::string("NI D3D Renderer WARNING: ") + c.warning + "\n"));
        }
        // Only the creator's reference is left on the device.
        EXPECT_EQ(m_device->Release(), 0u);
        // Cleared so that TearDown does not release the device again after the last row.
        m_device = nullptr;
        EXPECT_EQ(PlatDrawLiveSurfaces(), 0u);
        EXPECT_EQ(PlatDrawLiveObjects(), 0u);
    }
}

TEST_F(NiDX7FramebufferTest, WindowedNeedsAWindow)
{
    // The refused creation must not keep a device reference either, because TearDown expects its
    // release to bring the count to zero.
    EXPECT_EQ(NiDX7Framebuffer::CreateOnscreen(Device(), false, 0, 0, 0, nullptr, nullptr), nullptr);
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(), "(Creation): Windowed renderer requires a non-NULL window handle");
}

}  // namespace

