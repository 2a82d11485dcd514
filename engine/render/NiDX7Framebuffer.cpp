/*
 * Builds the DirectDraw surfaces that frames are drawn to and shown from, adds a z-buffer,
 * presents the result and tears it down. Each static creator makes an object, fills its fields
 * step by step and passes it to Fail when a step goes wrong, so the caller gets a finished object
 * or null. The kind set at creation steers later work: Swap flips, blits or does nothing, and
 * Restore and ReleaseSurfaces treat a flipping chain's back buffer differently from the others.
 * AttachZBuffer is a separate call after creation, because it hangs the z-buffer on the back
 * buffer.
 */
#include "engine/render/NiDX7Framebuffer.h"


#include <cstring>

#include "engine/render/NiDX7Renderer.h"
#include "platform/Win32Window.h"

namespace {

// Clears everything first and sets dwSize, which DirectDraw checks before it accepts the
// structure. A caller that names a field in flags, such as DDSD_WIDTH, must still fill that field
// before using the result.
DDSURFACEDESC2 SurfaceDesc(DWORD flags, DWORD caps)
{
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = flags;
    desc.ddsCaps.dwCaps = caps;
    return desc;
}

// Starts from a cleared descriptor with its size set, because GetSurfaceDesc refuses one without
// it. After a false return desc holds nothing usable.
bool Describe(IDirectDrawSurface7* surface, DDSURFACEDESC2* desc)
{
    *desc = SurfaceDesc(0, 0);
    return SUCCEEDED(surface->GetSurfaceDesc(desc));
}

// Takes the pointer by reference and nulls it after the release, so dropping the same field twice
// does nothing the second time.
template <class Interface>
void Drop(Interface*& object)
{
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

}  // namespace

NiDX7Framebuffer::NiDX7Framebuffer(NiDX7DrawDevice* device) : m_pkDevice(device)
{
    // Blt needs the size set in the DDBLTFX that Swap passes to it.
    m_kBltFX.dwSize = sizeof m_kBltFX;
    // Balanced by the Release in Destroy. The creators turn away a null device before they get
    // here.
    m_pkDevice->AddRef();
}

bool NiDX7Framebuffer::Hardware() const
{
    const NiDX7DeviceDesc* record = m_pkDevice->GetRecord();
    // A device without a record counts as software, which puts surfaces in system memory and
    // leaves out the no-tearing blit.
    return record != nullptr && record->m_bHardware;
}

// Works at any stage of a half-built object, because the surface fields start as null and Destroy
// skips null ones. The argument is dead afterwards; the null result lets a creator fail in one
// return statement.
NiDX7Framebuffer* NiDX7Framebuffer::Fail(NiDX7Framebuffer* framebuffer)
{
    framebuffer->Destroy();
    return nullptr;
}

void NiDX7Framebuffer::Finish()
{
    m_kPixelFormat = NiDX7PixelLayoutFromSurface(m_pkBack);
    NiDX7Renderer::TraceMessage("(Creation): Rendering buffer creation successful");
}

NiDX7Framebuffer* NiDX7Framebuffer::CreateOnscreen(NiDX7DrawDevice* device, bool fullscreen, uint32_t options,
                                                   uint32_t width, uint32_t height, HWND window, HWND topWindow)
{
    NiDX7Renderer::TraceMessage("(Creation): Creating framebuffer object");
    if (device == nullptr) {
        return nullptr;
    }
    auto* framebuffer = new NiDX7Framebuffer(device);
    // Options, width and height matter only for fullscreen; a window supplies its own size and
    // keeps the desktop's depth.
    const bool made = fullscreen ? framebuffer->CreateFlipping(options, width, height, topWindow)
                                 : framebuffer->CreateWindowed(window, topWindow);
    if (!made) {
        return Fail(framebuffer);
    }
    framebuffer->Finish();
    NiDX7Renderer::TraceMessage("(Creation): Framebuffer object creation succeeded");
    return framebuffer;
}

bool NiDX7Framebuffer::CreateFlipping(uint32_t options, uint32_t width, uint32_t height, HWND topWindow)
{
    NiDX7Renderer::TraceMessage("(Creation): Creating fullscreen flipping buffers");
    m_eKind = FLIPPING;
    m_uiWidth = width;
    m_uiHeight = height;
    // The mode comes first because a primary surface takes its size and depth from the display
    // mode. Options 0x30 ask for 32 bits here and a triple chain below; 0x20 asks for 16 bits and
    // a triple chain.
    if (!m_pkDevice->SetMode(topWindow, true, width, height, (options & OPTION_32BIT_FULLSCREEN) != 0 ? 32 : 16)) {
        return false;
    }
    IDirectDraw7* dd = m_pkDevice->GetDirectDraw();
    DDSURFACEDESC2 chain = SurfaceDesc(DDSD_CAPS | DDSD_BACKBUFFERCOUNT, DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP |
                                                                             DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE);
    // Starting as a failure sends the code straight to the single back buffer when triple
    // buffering isn't asked for. The same branch is the fallback when two back buffers can't be
    // had.
    HRESULT hr = DDERR_GENERIC;
    if ((options & OPTION_TRIPLE_BUFFER) != 0) {
        chain.dwBackBufferCount = 2;
        hr = dd->CreateSurface(&chain, &m_pkFront, nullptr);
    }
    if (FAILED(hr)) {
        chain.dwBackBufferCount = 1;
        hr = dd->CreateSurface(&chain, &m_pkFront, nullptr);
    }
    if (FAILED(hr)) {
        m_pkFront = nullptr;
        NiDX7Renderer::ErrorMessage("Creation failed: Error creating fullscreen frontbuffer");
        return false;
    }
    m_pkDevice->HoldPrimary(m_pkFront);
    DDSURFACEDESC2 got;
    // Asks the surface itself, as the chain may have fallen back to one back buffer.
    if (Describe(m_pkFront, &got) && got.dwBackBufferCount > 1) {
        NiDX7Renderer::TraceMessage("(Creation): Using Triple Buffering");
    }
    DDSCAPS2 back{DDSCAPS_BACKBUFFER, 0, 0, 0};
    if (FAILED(m_pkFront->GetAttachedSurface(&back, &m_pkBack))) {
        m_pkBack = nullptr;
        NiDX7Renderer::ErrorMessage("Creation failed: Error creating fullscreen backbuffer");
        return false;
    }
    return true;
}

bool NiDX7Framebuffer::DesktopDepthUsable()
{
    const uint32_t depth = m_pkDevice->GetBitDepth();
    // A desktop of 8 or 24 bits is turned down here.
    if (depth != 16 && depth != 32) {
        NiDX7Renderer::ErrorMessage("Creation failed: Windowed mode must be 16 or 32 bits");
        return false;
    }
    return true;
}

bool NiDX7Framebuffer::CreateWindowed(HWND window, HWND topWindow)
{
    NiDX7Renderer::TraceMessage("(Creation): Creating windowed rendering buffers");
    m_eKind = WINDOWED;
    if (window == nullptr) {
        NiDX7Renderer::ErrorMessage("(Creation): Windowed renderer requires a non-NULL window handle");
        return false;
    }
    m_hWnd = window;
    // The order matters: the depth check runs only once SetMode has succeeded.
    if (!m_pkDevice->SetMode(topWindow, false, 0, 0, 0) || !DesktopDepthUsable()) {
        return false;
    }
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    // GetClientRect gives left and top as 0, so a client area of 640 by 480 yields exactly those
    // numbers. Resizing the window later doesn't change these fields.
    m_uiWidth = uint32_t(client.right - client.left);
    m_uiHeight = uint32_t(client.bottom - client.top);
    // DDBLT_DDFX makes Blt read dwDDFX; without that flag the no-tearing request would be ignored.
    if (Hardware()) {
        m_kBltFX.dwDDFX = DDBLTFX_NOTEARING;
        m_uiBltFlags |= DDBLT_DDFX;
    }
    IDirectDraw7* dd = m_pkDevice->GetDirectDraw();
    // DirectDraw refuses a second primary surface, so one the device already holds is shared. The
    // added reference pays for the Release in ReleaseSurfaces.
    if (m_pkDevice->GetPrimary() != nullptr) {
        m_pkFront = m_pkDevice->GetPrimary();
        m_pkFront->AddRef();
    } else {
        DDSURFACEDESC2 primary = SurfaceDesc(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
        if (FAILED(dd->CreateSurface(&primary, &m_pkFront, nullptr))) {
            m_pkFront = nullptr;
            NiDX7Renderer::ErrorMessage("Creation failed: Onscreen Front Buffer Surface Creation failed");
            return false;
        }
        m_pkDevice->HoldPrimary(m_pkFront);
    }
    // The back buffer goes where the device can render to it: local video memory for hardware,
    // system memory for software.
    DDSURFACEDESC2 back = SurfaceDesc(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH,
                                      DDSCAPS_3DDEVICE | (Hardware() ? DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM
                                                                     : DDSCAPS_SYSTEMMEMORY));
    back.dwWidth = m_uiWidth;
    back.dwHeight = m_uiHeight;
    if (FAILED(dd->CreateSurface(&back, &m_pkBack, nullptr))) {
        m_pkBack = nullptr;
        NiDX7Renderer::ErrorMessage("Creation failed: Back Buffer Surface Creation failed");
        return false;
    }
    return AttachClipper();
}

bool NiDX7Framebuffer::AttachClipper()
{
    // Holds the text of the first step that fails. A clipper made before a later failure stays in
    // m_pkClipper and is released when the creator calls Fail.
    const char* failed = nullptr;
    if (FAILED(m_pkDevice->GetDirectDraw()->CreateClipper(0, &m_pkClipper, nullptr))) {
        m_pkClipper = nullptr;
        failed = "Creation failed: Clipper Creation failed";
    } else if (FAILED(m_pkClipper->SetHWnd(0, m_hWnd))) {
        failed = "Creation failed: Clipper Window Attach failed";
    } else if (FAILED(m_pkFront->SetClipper(m_pkClipper))) {
        failed = "Creation failed: Frontbuffer SetClipper failed";
    }
    if (failed != nullptr) {
        NiDX7Renderer::WarningMessage(failed);
        NiDX7Renderer::ErrorMessage("Creation failed: Clipper Creation failed");
        return false;
    }
    return true;
}

// A reference is taken when a surface is stored, so Fail gives back just what was taken. A
// windowed object holds one on each surface, a fullscreen one on the front alone. The caller's own
// references are left as they were.
NiDX7Framebuffer* NiDX7Framebuffer::CreateFromSurfaces(NiDX7DrawDevice* device, bool fullscreen, HWND window,
                                                       IDirectDrawSurface7* front, IDirectDrawSurface7* back)
{
    if (device == nullptr) {
        return nullptr;
    }
    auto* framebuffer = new NiDX7Framebuffer(device);
    NiDX7Framebuffer& f = *framebuffer;
    DDSURFACEDESC2 desc;
    if (fullscreen) {
        f.m_eKind = FLIPPING;
        if (front == nullptr) {
            NiDX7Renderer::ErrorMessage("Creation failed: App-supplied front buffer is NULL");
            return Fail(framebuffer);
        }
        f.m_pkFront = front;
        front->AddRef();
        if (back == nullptr) {
            NiDX7Renderer::ErrorMessage("Creation failed: App-supplied back buffer is NULL");
            return Fail(framebuffer);
        }
        // The chain owns its back buffer: no reference of ours.
        f.m_pkBack = back;
        device->HoldPrimary(front);
        // The surfaces of a flipping chain share one size, so the front's description serves for
        // the back buffer too.
        if (!Describe(front, &desc)) {
            NiDX7Renderer::ErrorMessage("Creation failed: Cannot get dimensions from app-supplied back buffer");
            return Fail(framebuffer);
        }
    } else {
        f.m_eKind = WINDOWED;
        f.m_hWnd = window;
        // The desktop's depth is the device's once its level is set.
        if (!device->SetMode(window, false, 0, 0, 0) || !f.DesktopDepthUsable()) {
            return Fail(framebuffer);
        }
        RECT client{0, 0, 0, 0};
        GetClientRect(window, &client);
        f.m_uiWidth = uint32_t(client.right - client.left);
        f.m_uiHeight = uint32_t(client.bottom - client.top);
        if (front == nullptr) {
            NiDX7Renderer::ErrorMessage("Creation failed: Supplied front buffer is invalid");
            return Fail(framebuffer);
        }
        f.m_pkFront = front;
        front->AddRef();
        DDSCAPS2 caps{};
        // The application may pass an ordinary surface as the front; only one marked as primary is
        // handed to the device.
        if (SUCCEEDED(front->GetCaps(&caps)) && (caps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0) {
            device->HoldPrimary(front);
        }
        if (back == nullptr) {
            NiDX7Renderer::ErrorMessage("Creation failed: App-supplied back buffer is NULL");
            return Fail(framebuffer);
        }
        f.m_pkBack = back;
        back->AddRef();
        if (!Describe(back, &desc)) {
            NiDX7Renderer::ErrorMessage("Creation failed: Cannot get dimensions from app-supplied back buffer");
            return Fail(framebuffer);
        }
        if (!f.AttachClipper()) {
            return Fail(framebuffer);
        }
    }
    // The surface's size replaces a client size stored above. A 640 by 480 window with an 800 by
    // 600 back buffer ends up with 800 by 600, so Swap's source rectangle covers the whole back
    // buffer.
    f.m_uiWidth = desc.dwWidth;
    f.m_uiHeight = desc.dwHeight;
    f.m_kPixelFormat = NiDX7PixelLayoutFromSurface(f.m_pkBack);
    return framebuffer;
}

// Makes one texture surface that serves as both front and back; the unnamed parameter is ignored.
NiDX7Framebuffer* NiDX7Framebuffer::CreateOffscreen(NiDX7DrawDevice* device, uint32_t, uint32_t width,
                                                    uint32_t height, const NiPixelLayout& pixelFormat)
{
    NiDX7Renderer::TraceMessage("(Creation): Creating framebuffer object");
    if (device == nullptr) {
        return nullptr;
    }
    auto* framebuffer = new NiDX7Framebuffer(device);
    NiDX7Framebuffer& f = *framebuffer;
    NiDX7Renderer::TraceMessage("(Creation): Creating offscreen (texture) rendering buffer");
    f.m_eKind = OFFSCREEN;
    f.m_uiWidth = width;
    f.m_uiHeight = height;
    const bool video = f.Hardware();
    DDSURFACEDESC2 desc =
        SurfaceDesc(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT,
                    DDSCAPS_3DDEVICE | (video ? DDSCAPS_VIDEOMEMORY | DDSCAPS_TEXTURE | DDSCAPS_LOCALVIDMEM
                                              : DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE));
    desc.dwWidth = width;
    desc.dwHeight = height;
    NiDX7DDPFFromPixelLayout(pixelFormat, &desc.ddpfPixelFormat);
    IDirectDrawSurface7* surface = nullptr;
    if (FAILED(device->GetDirectDraw()->CreateSurface(&desc, &surface, nullptr)) || surface == nullptr) {
        NiDX7Renderer::ErrorMessage("Creation failed: Back Buffer Surface Creation failed");
        return Fail(framebuffer);
    }
    DDSURFACEDESC2 got;
    // Local video memory was asked for, so a hardware surface that landed in non-local (AGP)
    // memory counts as a failure. Software surfaces skip the test.
    if (video && Describe(surface, &got) && (got.ddsCaps.dwCaps & DDSCAPS_NONLOCALVIDMEM) != 0) {
        NiDX7Renderer::ErrorMessage("Creation failed: Offscreen Video RAM Back Buffer Surface Creation failed");
        // No field holds the surface yet, so Fail wouldn't release it.
        surface->Release();
        return Fail(framebuffer);
    }
    f.m_pkFront = surface;
    f.m_pkBack = surface;
    // ReleaseSurfaces drops both fields, so the shared surface needs a second reference beside the
    // one from CreateSurface.
    surface->AddRef();
    f.Finish();
    NiDX7Renderer::TraceMessage("(Creation): Framebuffer object creation succeeded");
    return framebuffer;
}

bool NiDX7Framebuffer::AttachZBuffer(bool videoMemory, const DDPIXELFORMAT& zFormat)
{
    if (zFormat.dwSize == 0) {
        NiDX7Renderer::ErrorMessage("Creation failed: 3D Hardware does not support a Z-buffer format");
        return false;
    }
    // With nothing to attach to, the call succeeds and leaves no z-buffer.
    if (m_pkBack == nullptr) {
        m_pkZBuffer = nullptr;
        return true;
    }
    DDSCAPS2 zcaps{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* found = nullptr;
    const HRESULT hr = m_pkBack->GetAttachedSurface(&zcaps, &found);
    if (SUCCEEDED(hr)) {
        NiDX7Renderer::TraceMessage("Render create info: Found attached Z-Buffer");
        // GetAttachedSurface added a reference that ReleaseSurfaces later drops, while this flag
        // stops it from also detaching the surface.
        m_uiFlags |= FLAG_ZBUFFER_FOUND_ATTACHED;
        m_pkZBuffer = found;
        return true;
    }
    // DDERR_NOTFOUND is the ordinary answer for a back buffer without a z-buffer and leads on to
    // making one. Any other error ends the call.
    if (hr != DDERR_NOTFOUND) {
        NiDX7Renderer::ErrorMessage("Creation failed: Error searching back buffer for Z-buffer");
        return false;
    }
    DDSURFACEDESC2 desc = SurfaceDesc(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT,
                                      DDSCAPS_ZBUFFER | (videoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY));
    // The z-buffer has to match the size of the surface it is attached to.
    desc.dwWidth = m_uiWidth;
    desc.dwHeight = m_uiHeight;
    desc.ddpfPixelFormat = zFormat;
    if (FAILED(m_pkDevice->GetDirectDraw()->CreateSurface(&desc, &m_pkZBuffer, nullptr))) {
        m_pkZBuffer = nullptr;
        NiDX7Renderer::ErrorMessage("Creation failed: ZBuffer Surface Creation failed");
        return false;
    }
    // Cleared because this z-buffer is our own, which lets DetachZBuffer take it off again.
    m_uiFlags &= ~FLAG_ZBUFFER_FOUND_ATTACHED;
    if (FAILED(m_pkBack->AddAttachedSurface(m_pkZBuffer))) {
        // Not attached, so nothing else holds it.
        Drop(m_pkZBuffer);
        NiDX7Renderer::ErrorMessage("Creation failed: ZBuffer Surface Attachment failed");
        return false;
    }
    return true;
}

// True means no z-buffer of ours is left, also when there was none. After false, m_pkZBuffer and
// its reference are unchanged.
bool NiDX7Framebuffer::DetachZBuffer()
{
    if (m_pkBack == nullptr || (m_uiFlags & FLAG_ZBUFFER_FOUND_ATTACHED) != 0) {
        return false;
    }
    if (m_pkZBuffer == nullptr) {
        return true;
    }
    if (FAILED(m_pkBack->DeleteAttachedSurface(0, m_pkZBuffer))) {
        return false;
    }
    Drop(m_pkZBuffer);
    return true;
}

bool NiDX7Framebuffer::Swap()
{
    // A lost surface can't be presented, so nothing is flipped or blitted until the surfaces are
    // restored.
    if ((m_pkBack != nullptr && m_pkBack->IsLost() != DD_OK) || (m_pkFront != nullptr && m_pkFront->IsLost() != DD_OK) ||
        (m_pkZBuffer != nullptr && m_pkZBuffer->IsLost() != DD_OK)) {
        return false;
    }
    switch (m_eKind) {
    case FLIPPING: {
        HRESULT hr;
        // Without a wait flag Flip returns at once while the hardware is busy, so it is repeated
        // until it is accepted or fails for another reason.
        do {
            hr = m_pkFront->Flip(nullptr, 0);
        } while (hr == DDERR_WASSTILLDRAWING);
        if (SUCCEEDED(hr)) {
            // Set by the first flip that succeeds and not cleared again by these methods.
            m_bFlipped = true;
        } else {
            NiDX7Renderer::WarningMessage("(Swap buffers):Error flipping surfaces");
        }
        return true;
    }
    case OFFSCREEN:
        return true;
    case WINDOWED:
        break;
    }
    if (m_pkFront == nullptr || m_pkBack == nullptr) {
        return true;
    }
    // Windowed framebuffers can share one primary, which holds one clipper at a time, so this
    // object's clipper is put back before each blit.
    if (m_pkClipper != nullptr) {
        m_pkFront->SetClipper(m_pkClipper);
    }
    RECT source{0, 0, LONG(m_uiWidth), LONG(m_uiHeight)};
    // The primary is addressed in screen coordinates. With the client area's corner at (100, 50)
    // and a size of 640 by 480, dest becomes (100, 50) to (740, 530).
    POINT topLeft{0, 0};
    POINT bottomRight{LONG(m_uiWidth), LONG(m_uiHeight)};
    ClientToScreen(m_hWnd, &topLeft);
    ClientToScreen(m_hWnd, &bottomRight);
    RECT dest{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    m_pkFront->Blt(&dest, m_pkBack, &source, m_uiBltFlags, &m_kBltFX);
    return true;
}

// Looks at the back buffer alone, while Swap tests the front and the z-buffer as well.
bool NiDX7Framebuffer::IsLost() { return m_pkBack != nullptr && m_pkBack->IsLost() != DD_OK; }

bool NiDX7Framebuffer::Restore()
{
    // A flipping chain's back buffer comes back with its front, so only the other kinds restore it
    // by itself. Restoring returns the memory, not the pixels, so the contents must be drawn
    // again.
    if (m_eKind != FLIPPING && m_pkBack != nullptr && FAILED(m_pkBack->Restore())) {
        return false;
    }
    if (m_pkFront != nullptr && FAILED(m_pkFront->Restore())) {
        return false;
    }
    return m_pkZBuffer == nullptr || SUCCEEDED(m_pkZBuffer->Restore());
}

void NiDX7Framebuffer::ReleaseSurfaces()
{
    Drop(m_pkClipper);
    // The z-buffer leaves the back buffer before the front goes: releasing a
    // flipping chain's front frees its back buffer with it.
    if (m_pkZBuffer != nullptr) {
        if ((m_uiFlags & FLAG_ZBUFFER_FOUND_ATTACHED) == 0 && m_pkBack != nullptr) {
            m_pkBack->DeleteAttachedSurface(0, m_pkZBuffer);
        }
        Drop(m_pkZBuffer);
    }
    Drop(m_pkFront);
    // A flipping back buffer is only forgotten below; the other kinds hold a reference that has to
    // be released.
    if (m_eKind != FLIPPING) {
        Drop(m_pkBack);
    }
    m_pkBack = nullptr;
}

void NiDX7Framebuffer::Destroy()
{
    // Surfaces go before the device that made them, and nothing may touch the object once it is
    // deleted.
    ReleaseSurfaces();
    m_pkDevice->Release();
    delete this;
}

