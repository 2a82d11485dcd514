// The DirectDraw stand-in's machine (driver profile, desktop mode, video
// memory), its entry points, the DirectDraw object, palettes, clippers and the
// enumeration half of Direct3D 7.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <strings.h>

#include "platform/DxD3D.h"
#include "platform/DxDrawObjects.h"
#include "platform/Win32Module.h"
#include "platform/Win32Window.h"

// These are compared for equality only, so each needs a number of its own. The last three also
// serve as deviceGUID in the device profiles, where EnumZBufferFormats looks them up.
const IID IID_IDirectDraw7 = PlatGuid(0x300);
const IID IID_IDirectDrawSurface7 = PlatGuid(0x301);
const IID IID_IDirectDrawClipper = PlatGuid(0x302);
const IID IID_IDirectDrawPalette = PlatGuid(0x303);
const IID IID_IDirect3D7 = PlatGuid(0x310);
const IID IID_IDirect3DRGBDevice = PlatGuid(0x320);
const IID IID_IDirect3DHALDevice = PlatGuid(0x321);
const IID IID_IDirect3DTnLHalDevice = PlatGuid(0x322);

namespace {

// The simulated computer behind the entry points, one for the process. videoMemory runs parallel
// to profile.drivers: DirectDrawCreateEx uses one index for both, so a change of profile must go
// through Reset.
struct Machine {
    // Filled before the constructor's body runs, which matters because Reset reads it.
    PlatDrawProfile profile = PlatDrawDefaultProfile();
    // Shared, so Reset can put in new counters without ending those still held elsewhere.
    std::vector<std::shared_ptr<DxVideoMemory>> videoMemory;
    PlatDisplayModeProfile desktop;
    std::set<std::string> hidden;
    // Reset leaves this alone: objects made under an earlier profile are still alive and will
    // still count themselves out.
    uint32_t liveObjects = 0;

    Machine() { Reset(); }
    // Rebuilds what follows from the profile: one memory counter per driver in the same order, and
    // the starting desktop mode. It also makes all hidden exports visible again.
    void Reset()
    {
        videoMemory.clear();
        for (const PlatDrawDriverProfile& d : profile.drivers) {
            auto memory = std::make_shared<DxVideoMemory>();
            memory->total = d.videoMemory;
            videoMemory.push_back(memory);
        }
        desktop = PlatDisplayModeProfile{profile.desktopWidth, profile.desktopHeight, profile.desktopBits};
        hidden.clear();
    }
};

Machine& TheMachine()
{
    static Machine machine;
    return machine;
}

// Cuts text that is too long and still ends it with a zero. The fixed "%s" keeps percent signs in
// the text from being read as formats. The size must not be 0.
void CopyText(char* to, size_t size, const std::string& from)
{
    std::snprintf(to, size, "%s", from.c_str());
}

// The callbacks take texts they may write to: a copy of each.
std::vector<char> Writable(const std::string& text)
{
    std::vector<char> copy(text.begin(), text.end());
    // Callbacks read C strings, and the copied range leaves out the terminator. It also gives an
    // empty text a valid pointer.
    copy.push_back('\0');
    return copy;
}

// The start of every Create call: a place for the object, no aggregation.
template <class Interface>
bool Unmade(Interface** made, IUnknown* outer)
{
    // True means the caller must refuse the call. With no place to write there is nothing to
    // clear; otherwise the result is null from here on, so every later failure leaves null behind.
    if (made == nullptr) {
        return true;
    }
    *made = nullptr;
    return outer != nullptr;
}

}  // namespace

// ---- pixel formats and profiles ----

DDPIXELFORMAT PlatPixelFormatRGB(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha)
{
    // The bit count is that of the whole pixel, not the sum of the masks: 32 bits with three 8-bit
    // masks leaves 8 bits unused. An alpha mask of 0 also leaves out DDPF_ALPHAPIXELS.
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_RGB | (alpha != 0 ? DDPF_ALPHAPIXELS : 0);
    f.dwRGBBitCount = bits;
    f.dwRBitMask = red;
    f.dwGBitMask = green;
    f.dwBBitMask = blue;
    f.dwRGBAlphaBitMask = alpha;
    return f;
}

// The format a screen of this depth has: palette indices at 8 bits, 5-6-5 at 16, and 8 bits a
// channel for the rest. It also gives CreateSurface the desktop's format.
DDPIXELFORMAT PlatPixelFormatOfDepth(DWORD bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 8: {
        DDPIXELFORMAT f{};
        f.dwSize = sizeof(DDPIXELFORMAT);
        // Both flags are set, so code that tells formats apart has to ask for the palette flag
        // before DDPF_RGB.
        f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        f.dwRGBBitCount = 8;
        return f;
    }
    case 16:
        return PlatPixelFormatRGB(16, 0xF800, 0x07E0, 0x001F, 0);
    default:
        return PlatPixelFormatRGB(bitsPerPixel, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    }
}

DDPIXELFORMAT PlatPixelFormatZ(DWORD zBits, DWORD stencilBits)
{
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_ZBUFFER | (stencilBits != 0 ? DDPF_STENCILBUFFER : 0);
    // The depth counts the stencil bits too; z sits above the stencil.
    f.dwZBufferBitDepth = zBits + stencilBits;
    f.dwStencilBitDepth = stencilBits;
    // Shifting a 32-bit value by 32 is undefined, hence the case for 32 bits, which leaves no room
    // for stencil. For 24 and 8 the masks are 0xFFFFFF00 for z and 0xFF for stencil; for 16 and 0
    // they are 0xFFFF and 0.
    f.dwZBitMask = zBits >= 32 ? 0xFFFFFFFFu : ((1u << zBits) - 1u) << stencilBits;
    f.dwStencilBitMask = (1u << stencilBits) - 1u;
    return f;
}

// Bit count and masks stay zero, since the code alone tells the layout.
DDPIXELFORMAT PlatPixelFormatFourCC(DWORD fourCC)
{
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_FOURCC;
    f.dwFourCC = fourCC;
    return f;
}

namespace {

// Builds the abilities shared by the software and hardware devices. Those differ in their names,
// their type id and the flags passed as devCaps, so a change in here shows in every profile made
// through it.
PlatD3DDeviceProfile DeviceProfile(const char* name, const char* description, const IID& type, DWORD devCaps)
{
    PlatD3DDeviceProfile d;
    d.name = name;
    d.description = description;
    d.desc.dwDevCaps = devCaps | D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                       D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                       D3DDEVCAPS_EXECUTESYSTEMMEMORY;
    // Lines and triangles get the same abilities. The loop goes over pointers so that it writes
    // into the description itself.
    for (D3DPRIMCAPS* caps : {&d.desc.dpcLineCaps, &d.desc.dpcTriCaps}) {
        caps->dwSize = sizeof(D3DPRIMCAPS);
        caps->dwShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB;
        caps->dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                              D3DPTEXTURECAPS_PROJECTED;
        // Adds to the shade flags set above, so it has to stay an or-assignment and come after
        // them.
        caps->dwShadeCaps |= D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                             D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
        caps->dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                             D3DPRASTERCAPS_FOGRANGE;
        caps->dwZCmpCaps = D3DPCMPCAPS_ALL;
        caps->dwAlphaCmpCaps = D3DPCMPCAPS_ALL;
        caps->dwSrcBlendCaps = D3DPBLENDCAPS_ALL;
        caps->dwDestBlendCaps = D3DPBLENDCAPS_ALL;
        caps->dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPNEAREST |
                                    D3DPTFILTERCAPS_MIPLINEAR | D3DPTFILTERCAPS_LINEARMIPNEAREST |
                                    D3DPTFILTERCAPS_LINEARMIPLINEAR | D3DPTFILTERCAPS_MINFPOINT |
                                    D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                                    D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                                    D3DPTFILTERCAPS_MAGFLINEAR;
        caps->dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_DECALALPHA |
                                   D3DPTBLENDCAPS_MODULATEALPHA;
        caps->dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV;
    }
    d.desc.dwStencilCaps = D3DSTENCILCAPS_ALL;
    d.desc.dwFVFCaps = 8;
    d.desc.dwTextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                             D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_ADD |
                             D3DTEXOPCAPS_BLENDTEXTUREALPHA;
    d.desc.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
    d.desc.dwDeviceZBufferBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
    d.desc.dwMinTextureWidth = 1;
    d.desc.dwMinTextureHeight = 1;
    d.desc.dwMaxTextureWidth = 2048;
    d.desc.dwMaxTextureHeight = 2048;
    d.desc.wMaxTextureBlendStages = 4;
    d.desc.wMaxSimultaneousTextures = 4;
    d.desc.dwMaxActiveLights = 8;
    // The id is how EnumZBufferFormats finds this device again, so two devices of one driver
    // should not share it.
    d.desc.deviceGUID = type;
    // Enumeration offers these in list order. The middle one has a total depth of 32, because
    // PlatPixelFormatZ counts the stencil in.
    d.zFormats = {PlatPixelFormatZ(16, 0), PlatPixelFormatZ(24, 8), PlatPixelFormatZ(32, 0)};
    // The second and third entries share their colour masks; only the 0x8000 alpha bit and the
    // flag that goes with it set them apart.
    d.textureFormats = {
        PlatPixelFormatRGB(16, 0xF800, 0x07E0, 0x001F, 0),
        PlatPixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F, 0),
        PlatPixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F, 0x8000),
        PlatPixelFormatRGB(16, 0x0F00, 0x00F0, 0x000F, 0xF000),
        PlatPixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0),
        PlatPixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000),
        PlatPixelFormatOfDepth(8),
        PlatPixelFormatFourCC(MakeFourCC('D', 'X', 'T', '1')),
        PlatPixelFormatFourCC(MakeFourCC('D', 'X', 'T', '3')),
        PlatPixelFormatFourCC(MakeFourCC('D', 'X', 'T', '5')),
    };
    return d;
}

}  // namespace

// Passes no extra flags, so none of the hardware abilities are reported.
PlatD3DDeviceProfile PlatSoftwareDeviceProfile()
{
    return DeviceProfile("RGB Emulation", "Microsoft Direct3D RGB Software Emulation", IID_IDirect3DRGBDevice, 0);
}

// Both kinds share the memory and rasterization flags. Transform and lighting adds one flag and
// switches to a type id of its own.
PlatD3DDeviceProfile PlatHardwareDeviceProfile(bool transformAndLighting)
{
    const DWORD memory = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_CANRENDERAFTERFLIP;
    if (transformAndLighting) {
        return DeviceProfile("Direct3D T&L HAL", "Microsoft Direct3D Hardware Transform and Lighting acceleration",
                             IID_IDirect3DTnLHalDevice, memory | D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    }
    return DeviceProfile("Direct3D HAL", "Microsoft Direct3D Hardware acceleration through Direct3D HAL",
                         IID_IDirect3DHALDevice, memory);
}

// One driver with a software and a hardware device and eight modes, four sizes at 16 bits and then
// the same four at 32. This runs while TheMachine's static is being built, so it must not call
// TheMachine itself.
PlatDrawProfile PlatDrawDefaultProfile()
{
    PlatDrawProfile profile;
    PlatDrawDriverProfile primary;
    // Enumerated software first, as drivers report them.
    primary.devices = {PlatSoftwareDeviceProfile(), PlatHardwareDeviceProfile(true)};
    for (DWORD bits : {16u, 32u}) {
        for (auto size : {std::pair<DWORD, DWORD>{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}}) {
            primary.modes.push_back(PlatDisplayModeProfile{size.first, size.second, bits});
        }
    }
    profile.drivers.push_back(primary);
    return profile;
}

void PlatDrawUseProfile(const PlatDrawProfile& profile)
{
    Machine& m = TheMachine();
    m.profile = profile;
    // Must follow the assignment, as Reset takes the drivers and the desktop size from the new
    // profile.
    m.Reset();
}

// Puts back the default machine and also clears faults, stops the recorder and turns null devices
// off, all of which PlatDrawUseProfile leaves alone. Live objects are neither freed nor forgotten.
void PlatDrawReset()
{
    PlatDrawUseProfile(PlatDrawDefaultProfile());
    PlatClearFaults();
    PlatRecorderStop();
    PlatD3DUseNullDevices(false);
}

// Refers to the machine's own profile, so its contents change with the next PlatDrawUseProfile.
// Copy it to keep the old one.
const PlatDrawProfile& PlatDrawCurrentProfile() { return TheMachine().profile; }

// A hidden name makes GetProcAddress answer null, as if the library lacked it. Names are matched
// with their exact case, and showing one that was not hidden does nothing.
void PlatHideExport(const std::string& name, bool hidden)
{
    if (hidden) {
        TheMachine().hidden.insert(name);
    } else {
        TheMachine().hidden.erase(name);
    }
}

uint32_t PlatDrawLiveObjects() { return TheMachine().liveObjects; }

// The index is the driver's place in the profile; one past the end gives 0 instead of failing.
uint32_t PlatDrawVideoMemoryUsed(size_t driver)
{
    const Machine& m = TheMachine();
    return driver < m.videoMemory.size() ? m.videoMemory[driver]->used : 0;
}

PlatDisplayModeProfile PlatDrawDesktopMode() { return TheMachine().desktop; }

// Changes only the recorded mode. Resizing a window is left to the caller, as in SetDisplayMode.
void DxSetDesktopMode(const PlatDisplayModeProfile& mode) { TheMachine().desktop = mode; }

// Unsigned addition wraps, so -1 turned into 0xFFFFFFFF takes one away: 3 becomes 2.
void DxCountObject(int delta) { TheMachine().liveObjects += uint32_t(delta); }

void DxRecordCount(const char* name, const char* method, ULONG count)
{
    // Asked first, so that the text is not built when nobody records.
    if (PlatRecorderOn()) {
        PlatRecorderAdd(PlatFormat("%s::%s() = %u", name, method, unsigned(count)));
    }
}

// Describes a display mode in the form that both EnumDisplayModes and GetDisplayMode hand out, so
// the two agree on pitch, format and refresh rate.
DDSURFACEDESC2 DxModeDesc(DWORD width, DWORD height, DWORD bitsPerPixel)
{
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof(DDSURFACEDESC2);
    d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    d.dwWidth = width;
    d.dwHeight = height;
    d.ddpfPixelFormat = PlatPixelFormatOfDepth(bitsPerPixel);
    // Rows are rounded up to a multiple of 8 bytes: 641 pixels at 2 bytes are 1282 bytes, which
    // gives a pitch of 1288.
    d.lPitch = LONG((width * DxBytesPerPixel(d.ddpfPixelFormat) + 7u) & ~7u);
    // The one rate this machine has; SetDisplayMode accepts 60 or 0 and refuses others.
    d.dwRefreshRate = 60;
    return d;
}

// ---- modules and debug text ----

namespace {
// Any non-null value names the one module the process has.
int g_ddrawModule;
}  // namespace

HMODULE GetModuleHandleA(const char* moduleName)
{
    // Case does not matter, as with module names on Windows, but the extension has to be there. A
    // null name also gets null here.
    if (moduleName != nullptr && strcasecmp(moduleName, "DDRAW.DLL") == 0) {
        return &g_ddrawModule;
    }
    return nullptr;
}

// Answers only for the handle GetModuleHandleA gives out, and only for the three names below.
// Unlike the module name, these must match in case.
FARPROC GetProcAddress(HMODULE module, const char* procName)
{
    if (module != &g_ddrawModule || procName == nullptr || TheMachine().hidden.count(procName) != 0) {
        return nullptr;
    }
    if (std::strcmp(procName, "DirectDrawCreateEx") == 0) {
        // FARPROC is only a carrier: the caller has to cast back to the real signature before
        // calling.
        return reinterpret_cast<FARPROC>(&DirectDrawCreateEx);
    }
    if (std::strcmp(procName, "DirectDrawEnumerateExA") == 0) {
        return reinterpret_cast<FARPROC>(&DirectDrawEnumerateExA);
    }
    if (std::strcmp(procName, "DirectDrawEnumerateA") == 0) {
        return reinterpret_cast<FARPROC>(&DirectDrawEnumerateA);
    }
    return nullptr;
}

void OutputDebugStringA(const char* text)
{
    // The text goes out as it is, without an added line end.
    if (text != nullptr) {
        std::fputs(text, stderr);
    }
}

// ---- entry points ----

namespace {

// The primary driver is listed whatever the flags; each other kind needs its own flag.
bool Listed(PlatDriverKind kind, DWORD flags)
{
    switch (kind) {
    case PlatDriverKind::Primary:
        return true;
    case PlatDriverKind::AttachedSecondary:
        return (flags & DDENUM_ATTACHEDSECONDARYDEVICES) != 0;
    case PlatDriverKind::DetachedSecondary:
        return (flags & DDENUM_DETACHEDSECONDARYDEVICES) != 0;
    case PlatDriverKind::NonDisplay:
        return (flags & DDENUM_NONDISPLAYDEVICES) != 0;
    }
    // Reached only by a value that is none of the enumerators.
    return false;
}

template <class Callback>
void EnumerateDrivers(DWORD flags, Callback&& callback)
{
    // A copy: a callback may well change the profile.
    const std::vector<PlatDrawDriverProfile> drivers = TheMachine().profile.drivers;
    for (const PlatDrawDriverProfile& d : drivers) {
        if (!Listed(d.kind, flags)) {
            continue;
        }
        // The callback gets a pointer it could write through, so it is given a copy. The primary
        // is reported with a null id, and a null id is also what opens it in DirectDrawCreateEx.
        GUID guid = d.guid;
        std::vector<char> description = Writable(d.description);
        std::vector<char> name = Writable(d.name);
        if (callback(d.kind == PlatDriverKind::Primary ? nullptr : &guid, description.data(), name.data()) ==
            DDENUMRET_CANCEL) {
            // A cancel ends the list early but is no error: both callers still return DD_OK.
            return;
        }
    }
}

}  // namespace

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, DWORD flags)
{
    // The first function builds the text of the arguments and the second does the work. Most calls
    // below have this shape.
    return DxCall(
        "DirectDrawEnumerateExA", [&] { return PlatFormat("0x%X", flags); },
        [&]() -> HRESULT {
            if (callback == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            EnumerateDrivers(flags, [&](GUID* g, char* d, char* n) { return callback(g, d, n, context, nullptr); });
            return DD_OK;
        });
}

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context)
{
    return DxCall(
        "DirectDrawEnumerateA", [] { return std::string(); },
        [&]() -> HRESULT {
            if (callback == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            // The older call has no flags, so a fixed choice stands in: the primary and the
            // attached secondary drivers are listed, detached and non-display ones are not.
            EnumerateDrivers(DDENUM_ATTACHEDSECONDARYDEVICES,
                             [&](GUID* g, char* d, char* n) { return callback(g, d, n, context); });
            return DD_OK;
        });
}

// Opens a driver by id, or the primary for a null id. Once there is a place for the result it is
// set to null, so each later refusal leaves null there.
HRESULT DirectDrawCreateEx(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer)
{
    return DxCall(
        "DirectDrawCreateEx", [&] { return std::string(driver == nullptr ? "primary" : "guid"); },
        [&]() -> HRESULT {
            if (directDraw == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *directDraw = nullptr;
            if (outer != nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            if (iid != IID_IDirectDraw7) {
                return DDERR_INVALIDPARAMS;
            }
            Machine& m = TheMachine();
            for (size_t i = 0; i < m.profile.drivers.size(); ++i) {
                const PlatDrawDriverProfile& d = m.profile.drivers[i];
                // An id is compared with non-primary drivers only, so passing the primary's own id
                // ends in DDERR_INVALIDDIRECTDRAWGUID. If several drivers match, the first in the
                // profile wins.
                const bool match = driver == nullptr ? d.kind == PlatDriverKind::Primary
                                                     : d.kind != PlatDriverKind::Primary && d.guid == *driver;
                if (match) {
                    *directDraw = static_cast<IDirectDraw7*>(new DxDirectDraw(d, m.videoMemory[i]));
                    return DD_OK;
                }
            }
            return DDERR_INVALIDDIRECTDRAWGUID;
        });
}

// ---- clipper and palette ----

HRESULT DxClipper::QueryInterface(REFIID iid, void** object) { return HandOutIf(iid, object, {IID_IDirectDrawClipper}); }

// Succeeds with a null window too, when none is set.
HRESULT DxClipper::GetHWnd(HWND* window)
{
    if (window == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *window = m_window;
    return DD_OK;
}

HRESULT DxClipper::SetHWnd(DWORD flags, HWND window)
{
    return DxCall(
        "IDirectDrawClipper::SetHWnd", [&] { return PlatFormat("0x%X, %s", flags, window ? "window" : "null"); },
        [&]() -> HRESULT {
            // Null is allowed and takes the window away; anything else must be a window that
            // exists now.
            if (flags != 0 || (window != nullptr && !IsWindow(window))) {
                return DDERR_INVALIDPARAMS;
            }
            m_window = window;
            return DD_OK;
        });
}

DxPalette::DxPalette(DWORD caps, const PALETTEENTRY* entries) : DxObject("IDirectDrawPalette"), m_caps(caps)
{
    // Copies the whole table at once, so the caller must supply as many entries as m_entries
    // holds.
    if (entries != nullptr) {
        std::memcpy(m_entries, entries, sizeof m_entries);
    }
}

HRESULT DxPalette::QueryInterface(REFIID iid, void** object) { return HandOutIf(iid, object, {IID_IDirectDrawPalette}); }

HRESULT DxPalette::GetCaps(DWORD* caps)
{
    if (caps == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *caps = m_caps;
    return DD_OK;
}

HRESULT DxPalette::GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries)
{
    // The count is compared with 256 - base because base + count could wrap. From base 250, 6
    // entries pass and 7 are refused. The test of base comes first so that the subtraction cannot
    // go below zero; base 256 with count 0 is allowed.
    if (flags != 0 || entries == nullptr || base > 256 || count > 256 - base) {
        return DDERR_INVALIDPARAMS;
    }
    std::memcpy(entries, m_entries + base, count * sizeof(PALETTEENTRY));
    return DD_OK;
}

HRESULT DxPalette::SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY* entries)
{
    return DxCall(
        "IDirectDrawPalette::SetEntries", [&] { return PlatFormat("0x%X, %u, %u", flags, start, count); },
        [&]() -> HRESULT {
            if (flags != 0 || entries == nullptr || start > 256 || count > 256 - start) {
                return DDERR_INVALIDPARAMS;
            }
            std::memcpy(m_entries + start, entries, count * sizeof(PALETTEENTRY));
            // Goes up even when the entries are the same as before. DxGLUpload compares palette
            // revisions to tell when a texture converted through the palette is out of date.
            ++m_revision;
            return DD_OK;
        });
}

// ---- the DirectDraw object ----

DxDirectDraw::DxDirectDraw(const PlatDrawDriverProfile& driver, const std::shared_ptr<DxVideoMemory>& videoMemory)
    : DxObject("IDirectDraw7"), m_driver(driver), m_videoMemory(videoMemory), m_display(std::make_shared<DxDisplay>())
{
}

// Letting the object go also gives back the desktop mode and the fullscreen window.
DxDirectDraw::~DxDirectDraw() { DropMode(); }

// The flag keeps an object that set no mode from undoing one set through another object. The size
// comes from the current profile, not from what was in force before the change, and the window is
// taken out of fullscreen whether or not the mode was changed.
void DxDirectDraw::DropMode()
{
    if (m_modeChanged) {
        const PlatDrawProfile& p = TheMachine().profile;
        DxSetDesktopMode(PlatDisplayModeProfile{p.desktopWidth, p.desktopHeight, p.desktopBits});
        m_modeChanged = false;
    }
    if (m_display->window != nullptr) {
        PlatSetWindowFullscreen(m_display->window, false, 0, 0);
    }
}

HRESULT DxDirectDraw::QueryInterface(REFIID iid, void** object)
{
    return DxCall(
        "IDirectDraw7::QueryInterface",
        [&] { return std::string(iid == IID_IDirect3D7 ? "IID_IDirect3D7" : "other"); },
        [&]() -> HRESULT {
            // Each request makes a new Direct3D object, which holds a reference on this one. A
            // null place fails the test and goes on to HandOutIf like any other id.
            if (object != nullptr && iid == IID_IDirect3D7) {
                *object = static_cast<IDirect3D7*>(new DxDirect3D(this));
                return DD_OK;
            }
            return HandOutIf(iid, object, {IID_IDirectDraw7});
        });
}

HRESULT DxDirectDraw::CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer)
{
    return DxCall(
        "IDirectDraw7::CreateClipper", [&] { return PlatFormat("0x%X", flags); },
        [&]() -> HRESULT {
            // Has already set the result to null when the flags are looked at, so a refusal there
            // leaves no stale pointer.
            if (Unmade(clipper, outer)) {
                return DDERR_INVALIDPARAMS;
            }
            if (flags != 0) {
                return DDERR_INVALIDPARAMS;
            }
            *clipper = new DxClipper;
            return DD_OK;
        });
}

HRESULT DxDirectDraw::CreatePalette(DWORD flags, const PALETTEENTRY* entries, IDirectDrawPalette** palette,
                                    IUnknown* outer)
{
    return DxCall(
        "IDirectDraw7::CreatePalette", [&] { return PlatFormat("0x%X", flags); },
        [&]() -> HRESULT {
            // The flags that pass the next test are stored as the palette's caps, and GetCaps
            // hands them back unchanged.
            if (Unmade(palette, outer)) {
                return DDERR_INVALIDPARAMS;
            }
            // Only 256-entry palettes exist here.
            if ((flags & DDPCAPS_8BIT) == 0 || entries == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *palette = new DxPalette(flags, entries);
            return DD_OK;
        });
}

HRESULT DxDirectDraw::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, IUnknown* outer)
{
    return DxCall(
        "IDirectDraw7::CreateSurface",
        [&] {
            return desc == nullptr ? std::string("null")
                                   : PlatFormat("flags 0x%X, caps 0x%08X, %ux%u, back %u, mips %u", desc->dwFlags,
                                                desc->ddsCaps.dwCaps, desc->dwWidth, desc->dwHeight,
                                                desc->dwBackBufferCount, desc->dwMipMapCount);
        },
        [&]() -> HRESULT {
            // Unmade stands first so that the result is cleared even when the description is null.
            if (Unmade(surface, outer) || desc == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            // Read at the time of the call, so a surface made after SetDisplayMode is given the
            // new mode's format and size to work from.
            const PlatDisplayModeProfile mode = TheMachine().desktop;
            DxSurface* made = nullptr;
            HRESULT hr = DxSurface::Create(*desc, PlatPixelFormatOfDepth(mode.bitsPerPixel), mode.width, mode.height,
                                           m_videoMemory, m_driver.texturesNonLocal, m_display, &made);
            // On failure the null written by Unmade stays in place.
            if (hr == DD_OK) {
                *surface = made;
            }
            return hr;
        });
}

HRESULT DxDirectDraw::EnumDisplayModes(DWORD flags, DDSURFACEDESC2* match, void* context,
                                       LPDDENUMMODESCALLBACK2 callback)
{
    return DxCall(
        "IDirectDraw7::EnumDisplayModes", [&] { return PlatFormat("0x%X", flags); },
        [&]() -> HRESULT {
            if (callback == nullptr || (match != nullptr && match->dwSize != sizeof(DDSURFACEDESC2))) {
                return DDERR_INVALIDPARAMS;
            }
            for (const PlatDisplayModeProfile& mode : m_driver.modes) {
                // Only fields whose flag is set take part, and the pixel format is compared by bit
                // count alone. Asking for width 800 in the default profile lists 800 by 600 twice,
                // at 16 and at 32 bits. A refresh rate in the request is not looked at.
                if (match != nullptr &&
                    (((match->dwFlags & DDSD_WIDTH) != 0 && match->dwWidth != mode.width) ||
                     ((match->dwFlags & DDSD_HEIGHT) != 0 && match->dwHeight != mode.height) ||
                     ((match->dwFlags & DDSD_PIXELFORMAT) != 0 &&
                      match->ddpfPixelFormat.dwRGBBitCount != mode.bitsPerPixel))) {
                    continue;
                }
                // Made anew for each mode, so whatever the callback writes into it does not reach
                // the next one.
                DDSURFACEDESC2 d = DxModeDesc(mode.width, mode.height, mode.bitsPerPixel);
                if (callback(&d, context) == D3DENUMRET_CANCEL) {
                    break;
                }
            }
            return DD_OK;
        });
}

HRESULT DxDirectDraw::FlipToGDISurface()
{
    return DxCall(
        "IDirectDraw7::FlipToGDISurface", [] { return std::string(); },
        [&]() -> HRESULT {
            // Zero means no cooperative level is set. A level that SetCooperativeLevel accepts has
            // the normal or the exclusive flag and so is not zero.
            if (m_display->level == 0) {
                return DDERR_NOCOOPERATIVELEVELSET;
            }
            // Flip on until the buffer that was in front at the start is there again.
            DxSurface* front = m_display->primary;
            // Without a primary surface, with nothing to flip to, or with a lost one there is
            // nothing to bring back, and the call still succeeds.
            if (front != nullptr && !front->m_members.empty() && !front->m_lost) {
                // The front buffer counts along with the members. With two members there are three
                // buffers, so at 4 flips the loop goes on to 6. It relies on Flip raising m_flips;
                // a failed flip ends it, since the count might otherwise stand still for good.
                const uint32_t buffers = uint32_t(front->m_members.size()) + 1;
                while (front->m_flips % buffers != 0) {
                    if (front->Flip(nullptr, 0) != DD_OK) {
                        break;
                    }
                }
            }
            return DD_OK;
        });
}

HRESULT DxDirectDraw::GetCaps(DDCAPS* hardware, DDCAPS* emulation)
{
    return DxCall(
        "IDirectDraw7::GetCaps", [] { return std::string(); },
        [&]() -> HRESULT {
            // At least one structure is needed, and each one given must carry its right size. All
            // this is tested before anything is written, so a refusal changes neither.
            if ((hardware == nullptr && emulation == nullptr) ||
                (hardware != nullptr && hardware->dwSize != sizeof(DDCAPS)) ||
                (emulation != nullptr && emulation->dwSize != sizeof(DDCAPS))) {
                return DDERR_INVALIDPARAMS;
            }
            // Clears the caller's structure first, which is why the size is put back. Emulation is
            // filled with video false, so its video memory figures stay zero.
            auto fill = [&](DDCAPS* c, DWORD caps, DWORD caps2, bool video) {
                *c = DDCAPS{};
                c->dwSize = sizeof(DDCAPS);
                c->dwCaps = caps;
                c->dwCaps2 = caps2;
                c->dwPalCaps = DDPCAPS_8BIT | DDPCAPS_ALLOW256;
                c->ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_TEXTURE |
                                    DDSCAPS_ZBUFFER | DDSCAPS_MIPMAP | DDSCAPS_3DDEVICE | DDSCAPS_FLIP |
                                    DDSCAPS_SYSTEMMEMORY | (video ? DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM : 0);
                if (video) {
                    c->dwVidMemTotal = m_videoMemory->total;
                    c->dwVidMemFree = m_videoMemory->total - m_videoMemory->used;
                }
            };
            if (hardware != nullptr) {
                fill(hardware, m_driver.hardwareCaps, m_driver.hardwareCaps2, true);
            }
            if (emulation != nullptr) {
                fill(emulation, m_driver.emulationCaps, m_driver.emulationCaps2, false);
            }
            return DD_OK;
        });
}

HRESULT DxDirectDraw::GetDisplayMode(DDSURFACEDESC2* desc)
{
    return DxCall(
        "IDirectDraw7::GetDisplayMode", [] { return std::string(); },
        [&]() -> HRESULT {
            // The size has to be checked before the whole structure is overwritten below.
            if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) {
                return DDERR_INVALIDPARAMS;
            }
            const PlatDisplayModeProfile mode = TheMachine().desktop;
            *desc = DxModeDesc(mode.width, mode.height, mode.bitsPerPixel);
            return DD_OK;
        });
}

HRESULT DxDirectDraw::RestoreDisplayMode()
{
    return DxCall(
        "IDirectDraw7::RestoreDisplayMode", [] { return std::string(); },
        [&]() -> HRESULT {
            // Also takes the window out of fullscreen, and may be called when no mode was set.
            DropMode();
            return DD_OK;
        });
}

HRESULT DxDirectDraw::SetCooperativeLevel(HWND window, DWORD flags)
{
    return DxCall(
        "IDirectDraw7::SetCooperativeLevel",
        [&] { return PlatFormat("%s, 0x%08X", window != nullptr ? "window" : "null", flags); },
        [&]() -> HRESULT {
            const bool normal = (flags & DDSCL_NORMAL) != 0;
            const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
            const bool fullscreen = (flags & DDSCL_FULLSCREEN) != 0;
            // Exactly one of normal and exclusive must be given, and exclusive and fullscreen only
            // go together. Normal with fullscreen is refused by the second half, exclusive alone
            // likewise, and neither flag by the first.
            if (normal == exclusive || exclusive != fullscreen) {
                return DDERR_INVALIDPARAMS;
            }
            // A null window is allowed at the normal level only; a window that is given must exist
            // at either level.
            if ((exclusive && !IsWindow(window)) || (window != nullptr && !IsWindow(window))) {
                return DDERR_INVALIDPARAMS;
            }
            // Has to come before the new window is stored, as it is the old one that leaves
            // fullscreen.
            if (m_display->exclusive && !exclusive && m_display->window != nullptr) {
                PlatSetWindowFullscreen(m_display->window, false, 0, 0);
            }
            // The surfaces made by CreateSurface are given this same display record, so they work
            // with the new level and window. Going exclusive does not resize the window yet;
            // SetDisplayMode does that.
            m_display->window = window;
            m_display->level = flags;
            m_display->exclusive = exclusive;
            return DD_OK;
        });
}

HRESULT DxDirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags)
{
    return DxCall(
        "IDirectDraw7::SetDisplayMode",
        [&] { return PlatFormat("%u, %u, %u, %u, 0x%X", width, height, bitsPerPixel, refreshRate, flags); },
        [&]() -> HRESULT {
            if (m_display->level == 0) {
                return DDERR_NOCOOPERATIVELEVELSET;
            }
            // Size and depth must all match one of the driver's own modes; nothing near is chosen
            // instead.
            const bool listed = std::any_of(m_driver.modes.begin(), m_driver.modes.end(), [&](const auto& m) {
                return m.width == width && m.height == height && m.bitsPerPixel == bitsPerPixel;
            });
            // A rate of 0 leaves the choice to the driver.
            if (!listed || (refreshRate != 0 && refreshRate != 60)) {
                return DDERR_INVALIDMODE;
            }
            DxSetDesktopMode(PlatDisplayModeProfile{width, height, bitsPerPixel});
            // Tells DropMode that there is a mode to give back.
            m_modeChanged = true;
            // At the normal level the mode changes but the window keeps its size.
            if (m_display->exclusive && m_display->window != nullptr) {
                PlatSetWindowFullscreen(m_display->window, true, LONG(width), LONG(height));
            }
            return DD_OK;
        });
}

// The caps must be there but do not narrow the answer: the same counter is reported for any kind
// of memory. Either figure may be left out, but not both.
HRESULT DxDirectDraw::GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free)
{
    return DxCall(
        "IDirectDraw7::GetAvailableVidMem", [&] { return PlatFormat("0x%08X", caps != nullptr ? caps->dwCaps : 0u); },
        [&]() -> HRESULT {
            if (caps == nullptr || (total == nullptr && free == nullptr)) {
                return DDERR_INVALIDPARAMS;
            }
            if (total != nullptr) {
                *total = m_videoMemory->total;
            }
            if (free != nullptr) {
                *free = m_videoMemory->total - m_videoMemory->used;
            }
            return DD_OK;
        });
}

HRESULT DxDirectDraw::GetDeviceIdentifier(DDDEVICEIDENTIFIER2* identifier, DWORD flags)
{
    return DxCall(
        "IDirectDraw7::GetDeviceIdentifier", [&] { return PlatFormat("0x%X", flags); },
        [&]() -> HRESULT {
            if (identifier == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *identifier = DDDEVICEIDENTIFIER2{};
            // The driver field takes the profile's name and the description takes its adapter
            // text, not the description shown in enumeration. The structure was zeroed just above,
            // so fields not set here read as zero.
            CopyText(identifier->szDriver, sizeof identifier->szDriver, m_driver.name);
            CopyText(identifier->szDescription, sizeof identifier->szDescription, m_driver.adapter);
            identifier->guidDeviceIdentifier = m_driver.guid;
            return DD_OK;
        });
}

// ---- Direct3D enumeration ----

DxDirect3D::DxDirect3D(DxDirectDraw* directDraw) : DxObject("IDirect3D7"), m_directDraw(directDraw)
{
    // Keeps the DirectDraw object alive, since the enumerations below read its driver profile. The
    // destructor gives the reference back.
    m_directDraw->AddRef();
}

DxDirect3D::~DxDirect3D() { m_directDraw->Release(); }

HRESULT DxDirect3D::QueryInterface(REFIID iid, void** object) { return HandOutIf(iid, object, {IID_IDirect3D7}); }

// Offers the devices in profile order, which puts software first in the default profile. A cancel
// ends the list and still counts as success.
HRESULT DxDirect3D::EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context)
{
    return DxCall(
        "IDirect3D7::EnumDevices", [] { return std::string(); },
        [&]() -> HRESULT {
            if (callback == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            for (const PlatD3DDeviceProfile& device : m_directDraw->Driver().devices) {
                // Texts and description are all copies, so a callback that writes to them leaves
                // the profile as it was.
                std::vector<char> description = Writable(device.description);
                std::vector<char> name = Writable(device.name);
                D3DDEVICEDESC7 desc = device.desc;
                if (callback(description.data(), name.data(), &desc, context) == D3DENUMRET_CANCEL) {
                    break;
                }
            }
            return D3D_OK;
        });
}

HRESULT DxDirect3D::EnumZBufferFormats(REFIID deviceType, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context)
{
    return DxCall(
        "IDirect3D7::EnumZBufferFormats", [] { return std::string(); },
        [&]() -> HRESULT {
            if (callback == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            for (const PlatD3DDeviceProfile& device : m_directDraw->Driver().devices) {
                // Looks for the device by its type id. The first match settles the result, and
                // later devices are not looked at.
                if (device.desc.deviceGUID != deviceType) {
                    continue;
                }
                for (const DDPIXELFORMAT& format : device.zFormats) {
                    DDPIXELFORMAT f = format;
                    if (callback(&f, context) == D3DENUMRET_CANCEL) {
                        // Leaves only the inner loop; the return after it then reports success,
                        // just as when all formats were shown.
                        break;
                    }
                }
                return D3D_OK;
            }
            // No device of this driver has the type asked for, and the callback has not been
            // called.
            return DDERR_INVALIDPARAMS;
        });
}
