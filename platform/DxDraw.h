// The part of DirectDraw 7 that the renderer calls, with the enumeration half
// of IDirect3D7: the DirectDraw object, surfaces in memory, palettes and
// clippers, display modes and cooperative levels, and the three entry points.
// Declared in our own words. Surfaces live in memory; the primary surface
// stands for the desktop and what reaches it is shown in the window of its
// clipper (or of the full-screen cooperative level), or only kept in memory
// when there is no display. What the stand-in's machine has (drivers, devices,
// modes, video memory) comes from a driver profile (PlatDrawTest.h).
//
// The records are this layer's own layouts: every dwSize a caller passes must
// be sizeof the record (the game is built 64-bit, its pointers are wider than
// those of the original 32-bit layouts).
#pragma once

#include <cstdint>

#include "platform/Com.h"
#include "platform/Win32.h"
#include "platform/Win32Window.h"

typedef uint16_t WORD;
typedef void* HMONITOR;
typedef float D3DVALUE;

// Result codes: the values of the DirectX result table.
constexpr HRESULT DD_OK = 0;
constexpr HRESULT D3D_OK = 0;
// This and the next four names are plain aliases of general COM codes, so comparing a result with
// DDERR_GENERIC also matches an E_FAIL that came from somewhere else.
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_NOTINITIALIZED = CO_E_NOTINITIALIZED;
// Adds a DirectDraw error number to the base 0x88760000. DxDdResult(450), for example, is
// 0x887601C2, since 450 is 0x1C2. The top bit marks failure, which makes the value negative in a
// signed 32-bit HRESULT, so FAILED catches it. The number has to stay below 0x10000, or it would
// carry into the upper half that identifies the source of the error.
constexpr HRESULT DxDdResult(uint32_t number) { return HRESULT(0x88760000u + number); }
constexpr HRESULT DDERR_CANNOTATTACHSURFACE = DxDdResult(10);
constexpr HRESULT DDERR_INVALIDCAPS = DxDdResult(100);
constexpr HRESULT DDERR_INVALIDMODE = DxDdResult(120);
constexpr HRESULT DDERR_INVALIDOBJECT = DxDdResult(130);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = DxDdResult(145);
constexpr HRESULT DDERR_INVALIDRECT = DxDdResult(150);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = DxDdResult(212);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = DxDdResult(225);
constexpr HRESULT DDERR_NOTFOUND = DxDdResult(255);
constexpr HRESULT DDERR_NOSTRETCHHW = DxDdResult(310);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = DxDdResult(380);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = DxDdResult(410);
constexpr HRESULT DDERR_SURFACEBUSY = DxDdResult(430);
constexpr HRESULT DDERR_SURFACELOST = DxDdResult(450);
constexpr HRESULT DDERR_SURFACENOTATTACHED = DxDdResult(460);
constexpr HRESULT DDERR_TOOBIGSIZE = DxDdResult(480);
constexpr HRESULT DDERR_WASSTILLDRAWING = DxDdResult(540);
constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = DxDdResult(561);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = DxDdResult(564);
constexpr HRESULT DDERR_NOCLIPPERATTACHED = DxDdResult(568);
constexpr HRESULT DDERR_NOPALETTEATTACHED = DxDdResult(572);
constexpr HRESULT DDERR_NOTFLIPPABLE = DxDdResult(582);
constexpr HRESULT DDERR_NOTLOCKED = DxDdResult(584);
constexpr HRESULT DDERR_NOTPALETTIZED = DxDdResult(589);

// Packs four characters into one DWORD with the first character in the lowest byte, so on a
// little-endian machine the bytes lie in memory in reading order. 'D','X','T','1' gives
// 0x31545844.
constexpr DWORD MakeFourCC(char a, char b, char c, char d)
{
    // The cast to uint8_t comes first because char may be signed: a character of 0x80 or above
    // would otherwise sign-extend and set the bits of its neighbours. The cast to DWORD then keeps
    // the shift by 24 out of signed int arithmetic.
    return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 | DWORD(uint8_t(d)) << 24;
}

// DDPIXELFORMAT flags
constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
constexpr DWORD DDPF_ALPHA = 0x2;
constexpr DWORD DDPF_FOURCC = 0x4;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDPF_ZBUFFER = 0x400;
constexpr DWORD DDPF_ZPIXELS = 0x2000;
constexpr DWORD DDPF_STENCILBUFFER = 0x4000;

// DDSURFACEDESC2 flags
constexpr DWORD DDSD_CAPS = 0x1;
// The DDSD flags tell which members of a DDSURFACEDESC2 hold a value. A member whose flag is not
// set should be taken as unset, whatever bytes it contains.
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
constexpr DWORD DDSD_LPSURFACE = 0x800;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
constexpr DWORD DDSD_MIPMAPCOUNT = 0x20000;
// The refresh rate shares its storage with the mipmap count, so a record can carry one or the
// other; setting both this flag and DDSD_MIPMAPCOUNT would describe the same four bytes twice.
constexpr DWORD DDSD_REFRESHRATE = 0x40000;
constexpr DWORD DDSD_LINEARSIZE = 0x80000;
constexpr DWORD DDSD_TEXTURESTAGE = 0x100000;

// DDSCAPS2.dwCaps
constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
constexpr DWORD DDSCAPS_COMPLEX = 0x8;
constexpr DWORD DDSCAPS_FLIP = 0x10;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x20;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_PALETTE = 0x100;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD DDSCAPS_TEXTURE = 0x1000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x2000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr DWORD DDSCAPS_VISIBLE = 0x8000;
constexpr DWORD DDSCAPS_WRITEONLY = 0x10000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x20000;
constexpr DWORD DDSCAPS_MIPMAP = 0x400000;
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
constexpr DWORD DDSCAPS_NONLOCALVIDMEM = 0x20000000;
// DDSCAPS2.dwCaps2
constexpr DWORD DDSCAPS2_MIPMAPSUBLEVEL = 0x10000;

// Cooperative levels
constexpr DWORD DDSCL_FULLSCREEN = 0x1;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x2;
constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x4;
constexpr DWORD DDSCL_NORMAL = 0x8;
// DirectDraw expects the exclusive level to be asked for together with DDSCL_FULLSCREEN;
// DDSCL_NORMAL is the alternative for windowed use.
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;
constexpr DWORD DDSCL_SETFOCUSWINDOW = 0x80;
constexpr DWORD DDSCL_SETDEVICEWINDOW = 0x100;
constexpr DWORD DDSCL_CREATEDEVICEWINDOW = 0x200;
constexpr DWORD DDSCL_MULTITHREADED = 0x400;
constexpr DWORD DDSCL_FPUSETUP = 0x800;
constexpr DWORD DDSCL_FPUPRESERVE = 0x1000;

// DDCAPS
constexpr DWORD DDCAPS_3D = 0x1;
constexpr DWORD DDCAPS_BLT = 0x40;
constexpr DWORD DDCAPS_BLTCOLORFILL = 0x4000000;
constexpr DWORD DDCAPS2_CANRENDERWINDOWED = 0x80000;

// Blt and Flip
constexpr DWORD DDBLT_COLORFILL = 0x400;
constexpr DWORD DDBLT_DDFX = 0x800;
constexpr DWORD DDBLT_WAIT = 0x1000000;
constexpr DWORD DDBLT_DEPTHFILL = 0x2000000;
constexpr DWORD DDBLT_DONOTWAIT = 0x8000000;
constexpr DWORD DDBLTFX_NOTEARING = 0x8;
// The wait flags differ between calls: Blt uses 0x1000000, while Flip and Lock use 0x1. Passing
// one call's flag to another would set an unrelated bit and leave the wait unrequested.
constexpr DWORD DDFLIP_WAIT = 0x1;

// Lock
constexpr DWORD DDLOCK_WAIT = 0x1;
constexpr DWORD DDLOCK_READONLY = 0x10;
constexpr DWORD DDLOCK_WRITEONLY = 0x20;
constexpr DWORD DDLOCK_NOSYSLOCK = 0x800;
constexpr DWORD DDLOCK_DISCARDCONTENTS = 0x2000;

// Palettes
constexpr DWORD DDPCAPS_8BIT = 0x4;
constexpr DWORD DDPCAPS_ALLOW256 = 0x40;
constexpr DWORD DDPCAPS_ALPHA = 0x400;

// Enumeration
constexpr DWORD DDENUM_ATTACHEDSECONDARYDEVICES = 0x1;
constexpr DWORD DDENUM_DETACHEDSECONDARYDEVICES = 0x2;
constexpr DWORD DDENUM_NONDISPLAYDEVICES = 0x4;
constexpr BOOL DDENUMRET_CANCEL = 0;
constexpr BOOL DDENUMRET_OK = 1;
// The Direct3D enumeration codes run against the usual HRESULT sense: zero, the value of DD_OK and
// D3D_OK, ends the enumeration, and 1 continues it. A callback that returns D3D_OK out of habit
// therefore stops after the first item. SUCCEEDED is true for both values, so they must be
// compared directly.
constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;

// Render bit depths of a Direct3D device
constexpr DWORD DDBD_8 = 0x800;
// These bits fall as the depth rises, from 0x800 for 8 bits to 0x100 for 32, so they can't be
// ordered or used as numbers. They are combined as a mask: 16 and 32 bits together are 0x500.
constexpr DWORD DDBD_16 = 0x400;
constexpr DWORD DDBD_24 = 0x200;
constexpr DWORD DDBD_32 = 0x100;

// D3DDEVICEDESC7.dwDevCaps
constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x1;
constexpr DWORD D3DDEVCAPS_EXECUTESYSTEMMEMORY = 0x10;
constexpr DWORD D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40;
constexpr DWORD D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x100;
constexpr DWORD D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x200;
constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400;
constexpr DWORD D3DDEVCAPS_CANRENDERAFTERFLIP = 0x800;
constexpr DWORD D3DDEVCAPS_SEPARATETEXTUREMEMORIES = 0x4000;
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x80000;

// D3DPRIMCAPS fields the default devices fill
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x1;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x2;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x4;
constexpr DWORD D3DPSHADECAPS_COLORGOURAUDRGB = 0x8;

// Describes either a colour layout or a depth layout in the same eight words; dwFlags decides
// which name of each union is meant. A 16-bit 5-6-5 colour format has DDPF_RGB, a bit count of 16
// and the masks 0xF800, 0x07E0 and 0x001F. Read as a depth format, the same words would make the
// red mask a stencil depth, so check the flags first.
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    union {
        DWORD dwRGBBitCount;
        DWORD dwZBufferBitDepth;
    };
    union {
        DWORD dwRBitMask;
        DWORD dwStencilBitDepth;
    };
    union {
        DWORD dwGBitMask;
        DWORD dwZBitMask;
    };
    union {
        DWORD dwBBitMask;
        DWORD dwStencilBitMask;
    };
    // The alpha mask has meaning for a colour format when DDPF_ALPHAPIXELS is set.
    union {
        DWORD dwRGBAlphaBitMask;
        DWORD dwRGBZBitMask;
    };
};
// Three plain words and five unions of 4 bytes each make 32. The check fails if DWORD becomes
// wider than 32 bits, as unsigned long is on many 64-bit systems.
static_assert(sizeof(DDPIXELFORMAT) == 32, "a pixel format is eight words");

// Each word has its own set of flags, and their values overlap: 0x10000 is DDSCAPS_WRITEONLY in
// dwCaps but DDSCAPS2_MIPMAPSUBLEVEL in dwCaps2. A flag tested in the wrong word compiles and
// gives a wrong answer.
struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

// A range of colours with both ends included; a single transparent colour has the same value in
// both fields.
struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

// Used in both directions: a caller describes the surface or mode it wants, and queries and Lock
// fill it in. With 8-byte pointers, the nine words before lpSurface take 36 bytes and 4 bytes of
// padding follow, which together with the tail padding brings the record to 136 bytes. Moving or
// adding fields changes that size, so callers need sizeof and not a literal.
struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    // For uncompressed surfaces lPitch is the distance in bytes from one row to the next, which
    // may exceed the width times the pixel size. Row y starts at lpSurface + y * lPitch: with a
    // pitch of 1280, row 2 starts at byte 2560. Compressed formats use dwLinearSize, the size of
    // the whole block of data.
    union {
        LONG lPitch;
        DWORD dwLinearSize;
    };
    DWORD dwBackBufferCount;
    union {
        DWORD dwMipMapCount;
        DWORD dwRefreshRate;
    };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    // Filled by Lock. The address should not be kept or used after the matching Unlock.
    void* lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};

// The capability words of a driver that the game reads.
struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwPalCaps;
    // Byte counts in 32 bits, so 4 GB or more of video memory can't be expressed here.
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DDSCAPS2 ddsCaps;
};

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwRotationAngle;
    // DDBLT_COLORFILL makes Blt read dwFillColor and DDBLT_DEPTHFILL makes it read dwFillDepth.
    // The colour is a raw pixel value in the destination's format, not a fixed RGB layout.
    union {
        DWORD dwFillColor;
        DWORD dwFillDepth;
    };
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};

struct DDDEVICEIDENTIFIER2 {
    char szDriver[512];
    char szDescription[512];
    LARGE_INTEGER liDriverVersion;
    DWORD dwVendorId;
    DWORD dwDeviceId;
    DWORD dwSubSysId;
    DWORD dwRevision;
    GUID guidDeviceIdentifier;
    DWORD dwWHQLLevel;
};

// Four bytes per entry, so a full 8-bit palette of 256 entries takes 1024 bytes. In a palette
// created with DDPCAPS_ALPHA, peFlags carries the alpha value.
struct PALETTEENTRY {
    uint8_t peRed;
    uint8_t peGreen;
    uint8_t peBlue;
    uint8_t peFlags;
};

struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};

// Unlike the other large records this one has no dwSize of its own; the two D3DPRIMCAPS inside it
// do.
struct D3DDEVICEDESC7 {
    DWORD dwDevCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    // A mask of DDBD bits, not a number of bits per pixel: test it with & against DDBD_16 or
    // DDBD_32. The depth buffer field below works the same way.
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMinTextureWidth;
    DWORD dwMinTextureHeight;
    DWORD dwMaxTextureWidth;
    DWORD dwMaxTextureHeight;
    DWORD dwMaxTextureRepeat;
    DWORD dwMaxTextureAspectRatio;
    DWORD dwMaxAnisotropy;
    D3DVALUE dvGuardBandLeft;
    D3DVALUE dvGuardBandTop;
    D3DVALUE dvGuardBandRight;
    D3DVALUE dvGuardBandBottom;
    D3DVALUE dvExtentsAdjust;
    DWORD dwStencilCaps;
    DWORD dwFVFCaps;
    DWORD dwTextureOpCaps;
    WORD wMaxTextureBlendStages;
    WORD wMaxSimultaneousTextures;
    DWORD dwMaxActiveLights;
    D3DVALUE dvMaxVertexW;
    // Tells which device type an enumerated description belongs to. Compare it with the
    // IID_IDirect3D...Device constants, as the description text is meant for people.
    GUID deviceGUID;
    WORD wMaxUserClipPlanes;
    WORD wMaxVertexBlendMatrices;
    DWORD dwVertexProcessingCaps;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwReserved3;
    DWORD dwReserved4;
};

extern const IID IID_IDirectDraw7;
extern const IID IID_IDirectDrawSurface7;
extern const IID IID_IDirectDrawClipper;
extern const IID IID_IDirectDrawPalette;
extern const IID IID_IDirect3D7;
// Direct3D device types
extern const IID IID_IDirect3DRGBDevice;
extern const IID IID_IDirect3DHALDevice;
extern const IID IID_IDirect3DTnLHalDevice;

// A plain function pointer, so a callback can't capture state; whatever it needs travels through
// context. DirectDraw passes a null guid for the primary display driver, so check it before
// copying the GUID.
typedef BOOL (*LPDDENUMCALLBACKA)(GUID* guid, char* description, char* name, void* context);
typedef BOOL (*LPDDENUMCALLBACKEXA)(GUID* guid, char* description, char* name, void* context, HMONITOR monitor);
typedef HRESULT (*LPDDENUMMODESCALLBACK2)(DDSURFACEDESC2* mode, void* context);
typedef HRESULT (*LPD3DENUMDEVICESCALLBACK7)(char* description, char* name, D3DDEVICEDESC7* desc, void* context);
typedef HRESULT (*LPD3DENUMPIXELFORMATSCALLBACK)(DDPIXELFORMAT* format, void* context);

class IDirectDrawPalette : public IUnknown {
public:
    virtual HRESULT GetCaps(DWORD* caps) = 0;
    virtual HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) = 0;
    virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries) = 0;

protected:
    // Protected and non-virtual, so deleting through an interface pointer does not compile.
    // Holders give an object up with Release, and the reference count decides when it dies. The
    // other interfaces here follow the same pattern.
    ~IDirectDrawPalette() = default;
};

class IDirectDrawClipper : public IUnknown {
public:
    virtual HRESULT GetHWnd(HWND* window) = 0;
    virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;

protected:
    ~IDirectDrawClipper() = default;
};

class IDirectDrawSurface7 : public IUnknown {
public:
    virtual HRESULT AddAttachedSurface(IDirectDrawSurface7* surface) = 0;
    virtual HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) = 0;
    virtual HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* surface) = 0;
    virtual HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) = 0;
    // The surface handed back carries a reference under COM rules, so the caller must Release it
    // even though the chain still holds it.
    virtual HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) = 0;
    virtual HRESULT GetCaps(DDSCAPS2* caps) = 0;
    virtual HRESULT GetClipper(IDirectDrawClipper** clipper) = 0;
    virtual HRESULT GetPalette(IDirectDrawPalette** palette) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) = 0;
    // Reports DDERR_SURFACELOST once the surface's memory is gone. Restore brings the memory back
    // but not the picture, so the contents have to be drawn or loaded again.
    virtual HRESULT IsLost() = 0;
    // Each successful Lock needs its Unlock before the surface can be blitted or flipped. Use the
    // pitch returned in desc, not one worked out from the width.
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
    virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;
    virtual HRESULT Unlock(RECT* rect) = 0;

protected:
    ~IDirectDrawSurface7() = default;
};

class IDirectDraw7 : public IUnknown {
public:
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                  IUnknown* outer) = 0;
    // Needs SetCooperativeLevel first, otherwise DirectDraw answers DDERR_NOCOOPERATIVELEVELSET.
    // As with the other create calls, outer is COM's aggregation argument and is normally null.
    virtual HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, IUnknown* outer) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* match, void* context,
                                     LPDDENUMMODESCALLBACK2 callback) = 0;
    virtual HRESULT FlipToGDISurface() = 0;
    virtual HRESULT GetCaps(DDCAPS* hardware, DDCAPS* emulation) = 0;
    virtual HRESULT GetDisplayMode(DDSURFACEDESC2* desc) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                   DWORD flags) = 0;
    virtual HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) = 0;
    virtual HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD flags) = 0;

protected:
    ~IDirectDraw7() = default;
};

// The enumeration half of Direct3D 7; devices and vertex buffers are made by
// the Direct3D stand-in.
class IDirect3D7 : public IUnknown {
public:
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context) = 0;
    // Takes the device type found by EnumDevices, normally the deviceGUID of the chosen
    // description, so the device has to be picked before its depth formats are listed.
    virtual HRESULT EnumZBufferFormats(REFIID deviceType, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                       void* context) = 0;

protected:
    ~IDirect3D7() = default;
};

// The entry points. DirectDrawEnumerateA is called directly; the other two are
// found through GetModuleHandleA("DDRAW.DLL") and GetProcAddress.
HRESULT DirectDrawCreateEx(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer);
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, DWORD flags);
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context);
// GetProcAddress returns an untyped function pointer that the caller casts to this type. The
// compiler can't check that cast, so this typedef and the next must change together with the
// declarations above; calling through a mismatched signature is undefined.
typedef HRESULT (*LPDIRECTDRAWCREATEEX)(GUID*, void**, REFIID, IUnknown*);
typedef HRESULT (*LPDIRECTDRAWENUMERATEEXA)(LPDDENUMCALLBACKEXA, void*, DWORD);
