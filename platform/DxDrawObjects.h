// The DirectDraw stand-in's objects, for the stand-in itself and for the
// Direct3D stand-in that draws into its surfaces and reads them as textures.
// Game code uses only the interfaces of DxDraw.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Com.h"
#include "platform/DxDraw.h"
#include "platform/PlatCalls.h"
#include "platform/PlatDrawTest.h"

// Reports one stand-in call: an armed fault answers for it, else the body
// runs; while recording, one line with the arguments (formatted only then)
// and the result.
template <class Args, class Body>
HRESULT DxCall(const char* name, Args&& args, Body&& body)
{
    HRESULT result = 0;
    if (!PlatFaultDue(name, &result)) {
        result = body();
    }
    if (PlatRecorderOn()) {
        PlatRecorderAdd(std::string(name) + "(" + args() + ") = " + PlatFormat("0x%08X", uint32_t(result)));
    }
    return result;
}

void DxCountObject(int delta);
void DxRecordCount(const char* name, const char* method, ULONG count);

// The shared reference count of the stand-in's objects; AddRef and Release are
// recorded as "<interface>::AddRef() = <count>".
template <class Interface>
class DxObject : public PlatComObject<Interface> {
public:
    ULONG AddRef() override
    {
        ULONG n = PlatComObject<Interface>::AddRef();
        DxRecordCount(m_name, "AddRef", n);
        return n;
    }
    ULONG Release() override
    {
        const char* name = m_name;
        ULONG n = PlatComObject<Interface>::Release();
        DxRecordCount(name, "Release", n);
        return n;
    }

protected:
    explicit DxObject(const char* name) : m_name(name) { DxCountObject(1); }
    ~DxObject() override { DxCountObject(-1); }

private:
    const char* m_name;
};

// Video memory of one driver; surfaces in it hold a share.
struct DxVideoMemory {
    uint32_t total = 0;
    uint32_t used = 0;
};

class DxSurface;

// What one DirectDraw object shows on: its cooperative level, the window of
// it, and its primary surface while one lives.
struct DxDisplay {
    HWND window = nullptr;
    DWORD level = 0;
    bool exclusive = false;
    DxSurface* primary = nullptr;
};

class DxClipper final : public DxObject<IDirectDrawClipper> {
public:
    DxClipper() : DxObject("IDirectDrawClipper") {}
    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT GetHWnd(HWND* window) override;
    HRESULT SetHWnd(DWORD flags, HWND window) override;
    HWND Window() const { return m_window; }

private:
    HWND m_window = nullptr;
};

class DxPalette final : public DxObject<IDirectDrawPalette> {
public:
    DxPalette(DWORD caps, const PALETTEENTRY* entries);
    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT GetCaps(DWORD* caps) override;
    HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) override;
    HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries) override;
    const PALETTEENTRY* Entries() const { return m_entries; }
    uint32_t Revision() const { return m_revision; }

private:
    DWORD m_caps;
    PALETTEENTRY m_entries[256]{};
    uint32_t m_revision = 1;
};

// Bytes per pixel of an RGB, palettised or z format; 0 for block formats and
// formats the stand-in does not hold.
uint32_t DxBytesPerPixel(const DDPIXELFORMAT& format);
// Bytes of one 4 x 4 block of a DXT format, 0 for any other.
uint32_t DxBlockBytes(const DDPIXELFORMAT& format);
bool DxSameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b);

// A surface in memory. Complex surfaces (a flipping chain, a mipmap chain)
// are one root and the members it made: the members live exactly as long as
// the root, whatever their own counts say, as DirectDraw's implicit surfaces do.
class DxSurface final : public DxObject<IDirectDrawSurface7> {
public:
    // Makes the surface (and the chain) that the description asks for.
    static HRESULT Create(const DDSURFACEDESC2& asked, const DDPIXELFORMAT& modeFormat, DWORD modeWidth,
                          DWORD modeHeight, const std::shared_ptr<DxVideoMemory>& videoMemory,
                          bool texturesNonLocal, const std::shared_ptr<DxDisplay>& display, DxSurface** made);
    // The stand-in's own surface behind an interface pointer, or null.
    static DxSurface* From(IDirectDrawSurface7* surface);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT AddAttachedSurface(IDirectDrawSurface7* surface) override;
    HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override;
    HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* surface) override;
    HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) override;
    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) override;
    HRESULT GetCaps(DDSCAPS2* caps) override;
    HRESULT GetClipper(IDirectDrawClipper** clipper) override;
    HRESULT GetPalette(IDirectDrawPalette** palette) override;
    HRESULT GetPixelFormat(DDPIXELFORMAT* format) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override;
    HRESULT IsLost() override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) override;
    HRESULT Restore() override;
    HRESULT SetClipper(IDirectDrawClipper* clipper) override;
    HRESULT SetPalette(IDirectDrawPalette* palette) override;
    HRESULT Unlock(RECT* rect) override;

    // For the Direct3D stand-in and tests.
    uint8_t* Bits() { return m_bits.data(); }
    const uint8_t* Bits() const { return m_bits.data(); }
    LONG Pitch() const { return m_desc.lPitch; }
    DWORD Width() const { return m_desc.dwWidth; }
    DWORD Height() const { return m_desc.dwHeight; }
    const DDPIXELFORMAT& Format() const { return m_desc.ddpfPixelFormat; }
    DWORD Caps() const { return m_desc.ddsCaps.dwCaps; }
    bool Lost() const { return m_lost; }
    // Raised whenever the pixels may have changed (Blt into it, Unlock of a
    // writing lock, Flip, Restore), so a device copy knows when to refresh.
    uint32_t Revision() const { return m_revision; }
    void Touch() { ++m_revision; }
    // Marked while a device holds the surface (as render target or texture).
    bool DeviceHeld() const { return m_deviceHeld; }
    void SetDeviceHeld(bool held) { m_deviceHeld = held; }
    DxPalette* Palette() const { return m_palette; }
    // The z-buffer attached to it, or null.
    DxSurface* AttachedZBuffer() const;
    void MarkLost() { m_lost = true; }

private:
    DxSurface();
    ~DxSurface() override;

    HRESULT Fill(const RECT& dest, DWORD value);
    HRESULT Copy(const RECT& dest, DxSurface& source, const RECT& sourceRect);
    // Clips a destination rectangle to the surface and to its clipper's window.
    RECT ClipRect(const RECT& dest) const;
    // Shows what reached the primary in the window it stands for.
    void Present();
    bool IsPrimary() const { return (m_desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0; }
    void Allocate();

    DDSURFACEDESC2 m_desc{};
    std::vector<uint8_t> m_bits;
    std::shared_ptr<DxVideoMemory> m_videoMemory;
    uint32_t m_videoBytes = 0;
    std::shared_ptr<DxDisplay> m_display;
    // Root of a complex surface: its members in order; members: the root.
    std::vector<DxSurface*> m_members;
    DxSurface* m_root = nullptr;
    // The surface GetAttachedSurface gives for the chain's caps.
    DxSurface* m_next = nullptr;
    // Surfaces attached with AddAttachedSurface, each referenced.
    std::vector<DxSurface*> m_attached;
    DxClipper* m_clipper = nullptr;
    DxPalette* m_palette = nullptr;
    bool m_lost = false;
    bool m_locked = false;
    DWORD m_lockFlags = 0;
    uint32_t m_revision = 1;
    bool m_deviceHeld = false;
    // Flips since creation, for FlipToGDISurface.
    uint32_t m_flips = 0;

    friend class DxDirectDraw;
};

class DxDirectDraw final : public DxObject<IDirectDraw7> {
public:
    DxDirectDraw(const PlatDrawDriverProfile& driver, const std::shared_ptr<DxVideoMemory>& videoMemory);
    ~DxDirectDraw() override;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) override;
    HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries, IDirectDrawPalette** palette,
                          IUnknown* outer) override;
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, IUnknown* outer) override;
    HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* match, void* context,
                             LPDDENUMMODESCALLBACK2 callback) override;
    HRESULT FlipToGDISurface() override;
    HRESULT GetCaps(DDCAPS* hardware, DDCAPS* emulation) override;
    HRESULT GetDisplayMode(DDSURFACEDESC2* desc) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags) override;
    HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) override;
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD flags) override;

    const PlatDrawDriverProfile& Driver() const { return m_driver; }

private:
    void DropMode();

    PlatDrawDriverProfile m_driver;
    std::shared_ptr<DxVideoMemory> m_videoMemory;
    std::shared_ptr<DxDisplay> m_display;
    bool m_modeChanged = false;
};

class DxDirect3D final : public DxObject<IDirect3D7> {
public:
    explicit DxDirect3D(DxDirectDraw* directDraw);
    ~DxDirect3D() override;
    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context) override;
    HRESULT EnumZBufferFormats(REFIID deviceType, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override;
    DxDirectDraw* DirectDraw() const { return m_directDraw; }

private:
    DxDirectDraw* m_directDraw;
};

// The machine of the current profile: its desktop mode, by the stand-in.
void DxSetDesktopMode(const PlatDisplayModeProfile& mode);
DDSURFACEDESC2 DxModeDesc(DWORD width, DWORD height, DWORD bitsPerPixel);
void DxTrackSurface(DxSurface* surface, bool live);
