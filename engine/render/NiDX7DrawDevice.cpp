/*
 * Lists the Direct3D devices of the DirectDraw drivers and creates reference-counted DirectDraw
 * device objects. Enumeration is a chain of callbacks: the driver callback opens a temporary
 * IDirectDraw7, the device callback builds a record, the mode callback adds display modes to it,
 * and PickDefaults then chooses from the finished list. Create copies the chosen record, SetMode
 * sets the cooperative level and display mode, and the last Release tears the device down through
 * Shutdown. The list, the picks, the creation address and the live devices sit in one process-wide
 * state.
 */
#include "engine/render/NiDX7DrawDevice.h"


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/render/NiDX7Renderer.h"
#include "platform/Win32Module.h"

namespace {

// The three picks are borrowed pointers into the list. The live vector holds the devices that
// Create finished and Shutdown has not yet taken out; it does not own them.
struct DeviceState {
    NiDX7DrawDevice::DeviceList devices;
    bool enumerated = false;
    NiDX7DeviceDesc* windowed = nullptr;
    NiDX7DeviceDesc* fullscreen = nullptr;
    NiDX7DeviceDesc* software = nullptr;
    LPDIRECTDRAWCREATEEX create = nullptr;
    std::vector<NiDX7DrawDevice*> live;
};

// At process exit the list goes with it, records and all.
DeviceState& State()
{
    static DeviceState state;
    return state;
}

// Finds the library only if the process has already loaded it, and adds no reference, so there is
// nothing to free.
HMODULE DirectDrawModule() { return GetModuleHandleA("DDRAW.DLL"); }

// Looked up once; the address is shared by enumeration and creation.
LPDIRECTDRAWCREATEEX CreateEx()
{
    DeviceState& s = State();
    // A failed lookup is not remembered: the address stays null and the next call tries again.
    if (s.create == nullptr) {
        s.create = reinterpret_cast<LPDIRECTDRAWCREATEEX>(GetProcAddress(DirectDrawModule(), "DirectDrawCreateEx"));
    }
    return s.create;
}

// DirectDraw checks dwSize to tell the structure's version, so GetCaps fails unless it is filled
// in beforehand.
DDCAPS EmptyCaps()
{
    DDCAPS caps;
    std::memset(&caps, 0, sizeof caps);
    caps.dwSize = sizeof caps;
    return caps;
}

// What the device callback needs of the driver being walked.
struct DriverContext {
    IDirectDraw7* directDraw;
    const GUID* guid;
    DDCAPS hardware;
};

// Carries the record being filled and the bit depths its device can render in, as DDBD flags.
struct ModeContext {
    NiDX7DeviceDesc* record;
    DWORD renderDepths;
};

// Keeps a mode only if it has 16 or 32 bits and the device renders in that depth. With DDBD_16
// alone, 640x480 at 16 bits is kept and 640x480 at 32 bits is dropped; 24-bit modes are dropped
// for every device. The return value keeps the enumeration going either way.
HRESULT ModeCallback(DDSURFACEDESC2* mode, void* context)
{
    auto* c = static_cast<ModeContext*>(context);
    const DWORD bits = mode->ddpfPixelFormat.dwRGBBitCount;
    if ((bits == 16 && (c->renderDepths & DDBD_16) != 0) || (bits == 32 && (c->renderDepths & DDBD_32) != 0)) {
        NiDX7DisplayMode kept;
        kept.m_uiWidth = mode->dwWidth;
        kept.m_uiHeight = mode->dwHeight;
        kept.m_kPixelFormat = NiDX7PixelLayoutFromDDPF(mode->ddpfPixelFormat);
        c->record->m_kModes.push_back(kept);
    }
    return DDENUMRET_OK;
}

HRESULT DeviceCallback(char*, char* name, D3DDEVICEDESC7* desc, void* context)
{
    auto* driver = static_cast<DriverContext*>(context);
    const bool hardware = (desc->dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0;
    // Software devices are taken from the primary driver only, which is the one with a null GUID;
    // other drivers would just repeat them.
    if ((!hardware && driver->guid != nullptr) || desc->dwDevCaps == 0) {
        return D3DENUMRET_OK;
    }
    auto record = std::make_unique<NiDX7DeviceDesc>();
    DDDEVICEIDENTIFIER2 identifier;
    // Zeroed so that a failed identifier query leaves an empty adapter description rather than
    // stray bytes in the name.
    std::memset(&identifier, 0, sizeof identifier);
    driver->directDraw->GetDeviceIdentifier(&identifier, 0);
    char text[600];
    std::snprintf(text, sizeof text, "%s on %s", name != nullptr ? name : "", identifier.szDescription);
    record->m_kName = text;
    // Only the primary driver can get a windowed record, and only if its caps allow rendering in a
    // window.
    record->m_bWindowed = driver->guid == nullptr && (driver->hardware.dwCaps2 & DDCAPS2_CANRENDERWINDOWED) != 0;
    record->m_bFullscreen = true;
    record->m_bHardware = hardware;
    if (driver->guid != nullptr) {
        record->m_pkDriverGuid = std::make_unique<GUID>(*driver->guid);
    }
    const bool tnl = (desc->dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    // Rasterization is tested first: without it the device is the RGB one, whatever its transform
    // flag says.
    record->m_pkDeviceType = !hardware ? &IID_IDirect3DRGBDevice : tnl ? &IID_IDirect3DTnLHalDevice
                                                                        : &IID_IDirect3DHALDevice;
    if ((desc->dwDevCaps & D3DDEVCAPS_SEPARATETEXTUREMEMORIES) != 0) {
        record->m_uiCaps |= NiDX7DeviceDesc::SEPARATE_TEXTURE_MEMORIES;
    }
    if ((desc->dwDeviceRenderBitDepth & DDBD_32) != 0) {
        record->m_uiCaps |= NiDX7DeviceDesc::RENDERS_32_BIT;
    }
    if (tnl) {
        record->m_uiCaps |= NiDX7DeviceDesc::HARDWARE_TNL;
    }
    ModeContext modes{record.get(), desc->dwDeviceRenderBitDepth};
    // The modes are delivered before this call returns, so the context on the stack and the
    // record's plain pointer stay valid throughout.
    driver->directDraw->EnumDisplayModes(0, nullptr, &modes, ModeCallback);
    // The primary driver's hardware devices lead, the one reported last first.
    NiDX7DrawDevice::DeviceList& list = State().devices;
    // Devices reported as RGB, HAL, TnL end up as TnL, HAL, RGB: the first is appended, the other
    // two each go to the front. PickDefaults depends on this order.
    if (hardware && driver->guid == nullptr) {
        list.push_front(std::move(record));
    } else {
        list.push_back(std::move(record));
    }
    return D3DENUMRET_OK;
}

// Runs once per driver. A driver that cannot be opened or reports no hardware caps adds no
// records, and the walk goes on to the next one.
BOOL DriverCallback(GUID* guid, char*, char*, void*)
{
    LPDIRECTDRAWCREATEEX create = CreateEx();
    IDirectDraw7* directDraw = nullptr;
    if (create == nullptr || FAILED(create(guid, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr)) ||
        directDraw == nullptr) {
        return DDENUMRET_OK;
    }
    DriverContext driver{directDraw, guid, EmptyCaps()};
    DDCAPS emulation = EmptyCaps();
    if (SUCCEEDED(directDraw->GetCaps(&driver.hardware, &emulation)) && driver.hardware.dwCaps != 0) {
        IDirect3D7* d3d = nullptr;
        if (SUCCEEDED(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d))) && d3d != nullptr) {
            d3d->EnumDevices(DeviceCallback, &driver);
            d3d->Release();
        }
    }
    // This object served only the queries; the records hold copies and keep nothing of it.
    directDraw->Release();
    return DDENUMRET_OK;
}

// Fits the extended enumeration's signature; the monitor handle is dropped.
BOOL DriverCallbackEx(GUID* guid, char* description, char* name, void* context, HMONITOR)
{
    return DriverCallback(guid, description, name, context);
}

// Chooses the default records by list order, so it has to run on the complete list. A pick stays
// null when no record fits.
void PickDefaults()
{
    DeviceState& s = State();
    for (const auto& record : s.devices) {
        if (!record->m_bHardware) {
            s.software = record.get();
            break;
        }
    }
    for (const auto& record : s.devices) {
        if (!record->m_bWindowed || !record->IsPrimaryDriver()) {
            continue;
        }
        // The first record with hardware transform and lighting ends the search. Without one, each
        // hardware record replaces the one before, so the last in the list wins; a software record
        // is never picked.
        if (record->HasTnL()) {
            s.windowed = record.get();
            break;
        }
        if (record->m_bHardware) {
            s.windowed = record.get();
        }
    }
    // Every record can go full screen; hardware transform and lighting wins.
    s.fullscreen = s.windowed;
    for (const auto& record : s.devices) {
        if (record->IsPrimaryDriver() && record->HasTnL()) {
            s.fullscreen = record.get();
            break;
        }
        // Candidates are the primary driver's hardware devices and other drivers' records. Each
        // replaces the pick until one with hardware transform and lighting holds it. For primary
        // HAL, second-driver HAL, second-driver TnL the pick moves along all three and stays on
        // the last; only a primary TnL record could still displace it.
        const bool candidate =
            (record->IsPrimaryDriver() && record->m_bHardware) || (!record->IsPrimaryDriver() && !record->m_bWindowed);
        if (candidate && (s.fullscreen == nullptr || !s.fullscreen->HasTnL())) {
            s.fullscreen = record.get();
        }
    }
}

}  // namespace

const NiDX7DrawDevice::DeviceList& NiDX7DrawDevice::EnumerateDevices()
{
    DeviceState& s = State();
    if (s.enumerated) {
        return s.devices;
    }
    // Set before the walk, so an enumeration that finds nothing also counts as done and its empty
    // list is returned from then on.
    s.enumerated = true;
    // The extended function is looked up at run time, because a DirectDraw library may lack it;
    // the plain one is the fallback.
    auto enumerateEx =
        reinterpret_cast<LPDIRECTDRAWENUMERATEEXA>(GetProcAddress(DirectDrawModule(), "DirectDrawEnumerateExA"));
    if (enumerateEx != nullptr) {
        enumerateEx(DriverCallbackEx, nullptr,
                    DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);
    } else {
        DirectDrawEnumerateA(DriverCallback, nullptr);
    }
    PickDefaults();
    return s.devices;
}

NiDX7DeviceDesc* NiDX7DrawDevice::DefaultWindowedDevice() { return State().windowed; }
NiDX7DeviceDesc* NiDX7DrawDevice::DefaultFullscreenDevice() { return State().fullscreen; }
NiDX7DeviceDesc* NiDX7DrawDevice::SoftwareDevice() { return State().software; }

// Pointers to records got earlier dangle after this. Created devices are unaffected, since each
// holds its own copy of its record.
void NiDX7DrawDevice::FreeDevices()
{
    DeviceState& s = State();
    // All three picks point into the list: none may outlive it.
    s.windowed = nullptr;
    s.fullscreen = nullptr;
    s.software = nullptr;
    s.devices.clear();
    s.enumerated = false;
}

void NiDX7DrawDevice::ResetForTests()
{
    FreeDevices();
    State().create = nullptr;
}

uint32_t NiDX7DrawDevice::LiveDeviceCount() { return uint32_t(State().live.size()); }

// The first argument is not used: a null record leads to the windowed default for full screen too.
// If that is null as well, Create reports the failure.
NiDX7DrawDevice* NiDX7DrawDevice::CreateFor(bool, bool preserveFPU, const NiDX7DeviceDesc* record)
{
    if (record == nullptr) {
        EnumerateDevices();
        record = DefaultWindowedDevice();
    }
    return Create(record, preserveFPU);
}

// Opens the driver and insists on 3D support, first from the hardware caps, then from the
// emulation caps. Every failure meets at one exit, which cleans up and returns null.
NiDX7DrawDevice* NiDX7DrawDevice::Create(const NiDX7DeviceDesc* record, bool preserveFPU)
{
    NiDX7Renderer::TraceMessage("(Creation): Attempting to initialize DirectDraw device");
    if (record == nullptr) {
        NiDX7Renderer::ErrorMessage("Creation failed: DirectDrawCreate for HEL failed");
        return nullptr;
    }
    auto* device = new NiDX7DrawDevice;
    device->m_bPreserveFPU = preserveFPU;
    // A copy, because FreeDevices may delete the listed record while this device is in use.
    device->m_pkRecord = std::make_unique<NiDX7DeviceDesc>(*record);
    device->m_kCaps = EmptyCaps();
    bool made = false;
    LPDIRECTDRAWCREATEEX create = CreateEx();
    // A null GUID opens the primary display driver.
    if (create == nullptr || FAILED(create(record->m_pkDriverGuid.get(),
                                           reinterpret_cast<void**>(&device->m_pkDirectDraw), IID_IDirectDraw7,
                                           nullptr))) {
        // Shutdown releases any non-null pointer, so it must be null after a failed creation.
        device->m_pkDirectDraw = nullptr;
        NiDX7Renderer::ErrorMessage("Creation failed: DirectDrawCreate for HEL failed");
    } else {
        DDCAPS emulation = EmptyCaps();
        if (FAILED(device->m_pkDirectDraw->GetCaps(&device->m_kCaps, &emulation))) {
            NiDX7Renderer::ErrorMessage("Creation failed: Direct Draw Caps query failed");
        } else if ((device->m_kCaps.dwCaps & DDCAPS_3D) != 0) {
            device->m_bHardware3D = true;
            made = true;
        } else {
            NiDX7Renderer::WarningMessage("(Creation): Hardware DirectDraw has no 3D capabilities");
            NiDX7Renderer::WarningMessage("(Creation): Using DirectDraw software");
            if ((emulation.dwCaps & DDCAPS_3D) != 0) {
                // From here GetCaps describes the emulation, which is what the device will run on.
                device->m_kCaps = emulation;
                device->m_bHardware3D = false;
                made = true;
            } else {
                NiDX7Renderer::ErrorMessage("Creation failed: Software DirectDraw has no 3D capabilities");
            }
        }
    }
    if (!made) {
        // The device has not joined the live list and has no references yet, so it is shut down
        // and deleted directly instead of through Release.
        device->Shutdown();
        delete device;
        return nullptr;
    }
    // The caller receives this first reference and gives it back with Release.
    device->m_uiRefCount = 1;
    device->m_bLive = true;
    State().live.push_back(device);
    NiDX7Renderer::TraceMessage("(Creation): DirectDraw device initialization succeeded");
    return device;
}

bool NiDX7DrawDevice::SetMode(HWND window, bool fullscreen, uint32_t width, uint32_t height, uint32_t bitDepth)
{
    if (m_bCooperativeLevelSet) {
        return true;
    }
    m_hWnd = window;
    // Each SetCooperativeLevel call replaces the earlier flags, so the threading and FPU flags are
    // part of every call here.
    const DWORD base = DDSCL_MULTITHREADED | (m_bPreserveFPU ? DDSCL_FPUPRESERVE : 0);
    if (fullscreen) {
        if (window == nullptr) {
            NiDX7Renderer::ErrorMessage(
                "Creation failed: Fullscreen renderer requires a non-NULL top-level window handle");
            return false;
        }
        const DWORD exclusive = base | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE;
        // The count includes this device, which joined in Create, so below 2 means it is alone.
        // With others alive, DirectDraw is given the focus window and creates a device window of
        // its own for this screen.
        if (LiveDeviceCount() < 2) {
            if (FAILED(m_pkDirectDraw->SetCooperativeLevel(window, exclusive))) {
                NiDX7Renderer::ErrorMessage("Creation failed: Set Cooperative Level failed");
                return false;
            }
        } else if (FAILED(m_pkDirectDraw->SetCooperativeLevel(
                       window, exclusive | DDSCL_SETFOCUSWINDOW | DDSCL_CREATEDEVICEWINDOW))) {
            NiDX7Renderer::ErrorMessage("Creation failed: Set Multimon Cooperative Level failed");
            return false;
        }
        m_bCooperativeLevelSet = true;
        const auto& modes = m_pkRecord->m_kModes;
        // Size and depth must match a listed mode exactly: a record holding 800x600 only at 16
        // bits refuses 800x600 at 32.
        const bool listed = std::any_of(modes.begin(), modes.end(), [&](const NiDX7DisplayMode& m) {
            return m.m_uiWidth == width && m.m_uiHeight == height && m.m_kPixelFormat.BitsPerPixel() == bitDepth;
        });
        bool set = false;
        if (!listed) {
            NiDX7Renderer::ErrorMessage("Creation failed: Desired fullscreen display mode not supported");
        } else if (FAILED(m_pkDirectDraw->SetDisplayMode(width, height, bitDepth, 0, 0))) {
            NiDX7Renderer::ErrorMessage("Creation failed: Set Display Mode failed");
        } else {
            set = true;
        }
        if (!set) {
            m_pkDirectDraw->SetCooperativeLevel(m_hWnd, base | DDSCL_NORMAL);
            return false;
        }
        m_uiBitDepth = bitDepth;
        // Tells Shutdown that there is a desktop mode to restore.
        m_bDisplayModeChanged = true;
        return true;
    }
    if (FAILED(m_pkDirectDraw->SetCooperativeLevel(window, base | DDSCL_NORMAL))) {
        NiDX7Renderer::ErrorMessage("Creation failed: Set Cooperative Level failed");
        m_pkDirectDraw->SetCooperativeLevel(m_hWnd, base | DDSCL_NORMAL);
        return false;
    }
    m_bCooperativeLevelSet = true;
    DDSURFACEDESC2 desktop;
    std::memset(&desktop, 0, sizeof desktop);
    desktop.dwSize = sizeof desktop;
    if (FAILED(m_pkDirectDraw->GetDisplayMode(&desktop))) {
        NiDX7Renderer::ErrorMessage("Creation failed: Get Display Mode failed");
        m_pkDirectDraw->SetCooperativeLevel(m_hWnd, base | DDSCL_NORMAL);
        return false;
    }
    // A window lives with the desktop's depth, so the width, height and depth passed in play no
    // part here.
    m_uiBitDepth = desktop.ddpfPixelFormat.dwRGBBitCount;
    return true;
}

// Takes a reference of its own, which Shutdown gives back; null and later surfaces are ignored.
void NiDX7DrawDevice::HoldPrimary(IDirectDrawSurface7* surface)
{
    if (m_pkPrimary == nullptr && surface != nullptr) {
        m_pkPrimary = surface;
        m_pkPrimary->AddRef();
    }
}

uint32_t NiDX7DrawDevice::Release()
{
    // Kept in a local because the member is gone once the object deletes itself.
    const uint32_t left = --m_uiRefCount;
    if (left == 0) {
        Shutdown();
        delete this;
    }
    return left;
}

// Undoes things in dependency order: display mode and cooperative level need the DirectDraw
// object, and the primary surface is released before it. Pointers and flags are cleared on the
// way, so a second call would find nothing left to release.
void NiDX7DrawDevice::Shutdown()
{
    NiDX7Renderer::TraceMessage("(Shutdown): Releasing DirectDraw encapsulation object");
    if (m_pkDirectDraw != nullptr) {
        if (m_bDisplayModeChanged) {
            if (FAILED(m_pkDirectDraw->RestoreDisplayMode())) {
                NiDX7Renderer::WarningMessage("(Shutdown): Restore Display Mode failed");
            }
            if (FAILED(m_pkDirectDraw->SetCooperativeLevel(m_hWnd, DDSCL_NORMAL | DDSCL_MULTITHREADED))) {
                NiDX7Renderer::WarningMessage("(Shutdown): Set Cooperative Level failed");
            }
        }
        m_bDisplayModeChanged = false;
        m_pkRecord.reset();
        if (m_pkPrimary != nullptr) {
            // COM returns the references still held elsewhere; a count above 0 is only reported,
            // and the shutdown goes on.
            const ULONG left = m_pkPrimary->Release();
            m_pkPrimary = nullptr;
            if (left != 0) {
                char text[NiDX7Renderer::kLineChars];
                std::snprintf(text, sizeof text,
                              "(Shutdown): Release of DirectDraw Primary Surface returned a refcount of %d", int(left));
                NiDX7Renderer::WarningMessage(text);
            }
        }
        m_pkDirectDraw->Release();
        m_pkDirectDraw = nullptr;
    }
    NiDX7Renderer::TraceMessage("(Shutdown): DirectDraw encapsulation object released");
    // Only a device that Create finished is in the list; one that failed halfway skips this.
    if (m_bLive) {
        auto& live = State().live;
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
        m_bLive = false;
    }
}

