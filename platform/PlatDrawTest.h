// Hooks that let tests shape the DirectDraw stand-in's machine (driver
// profiles) and make it misbehave (failed calls, lost surfaces, missing
// exports). Faults themselves are armed through PlatCalls.h by call name, for
// example PlatFailCall("IDirectDrawSurface7::Flip", 1, DDERR_WASSTILLDRAWING, 3).
// Game code never calls these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DxDraw.h"
#include "platform/PlatCalls.h"

struct PlatD3DDeviceProfile {
    std::string description;
    std::string name;
    // deviceGUID names the device type (IID_IDirect3DTnLHalDevice and so on).
    D3DDEVICEDESC7 desc{};
    std::vector<DDPIXELFORMAT> zFormats;
    std::vector<DDPIXELFORMAT> textureFormats;
};

struct PlatDisplayModeProfile {
    DWORD width = 0;
    DWORD height = 0;
    DWORD bitsPerPixel = 0;
};

// Where a secondary driver shows in DirectDrawEnumerateExA (its DDENUM_ flag).
enum class PlatDriverKind { Primary, AttachedSecondary, DetachedSecondary, NonDisplay };

struct PlatDrawDriverProfile {
    PlatDriverKind kind = PlatDriverKind::Primary;
    // The driver's GUID; the primary display driver is named by none.
    GUID guid{};
    std::string description = "Primary Display Driver";
    std::string name = "display";
    // DDDEVICEIDENTIFIER2's szDescription.
    std::string adapter = "VorlixWorlds Memory Adapter";
    DWORD hardwareCaps = DDCAPS_3D | DDCAPS_BLT | DDCAPS_BLTCOLORFILL;
    DWORD hardwareCaps2 = DDCAPS2_CANRENDERWINDOWED;
    DWORD emulationCaps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL;
    DWORD emulationCaps2 = 0;
    std::vector<PlatD3DDeviceProfile> devices;
    std::vector<PlatDisplayModeProfile> modes;
    // Bytes of video memory; surfaces in video memory count against it.
    DWORD videoMemory = 64u << 20;
    // Video-memory textures come back in non-local (AGP) memory.
    bool texturesNonLocal = false;
};

struct PlatDrawProfile {
    std::vector<PlatDrawDriverProfile> drivers;
    // The desktop's mode (windowed rendering draws at its depth).
    DWORD desktopWidth = 1024;
    DWORD desktopHeight = 768;
    DWORD desktopBits = 32;
};

// Pixel formats by depth as the stand-in uses them: 16 is 5-6-5, 24 and 32 are
// 8-8-8 (32 with an unused top byte), 8 is palettised.
DDPIXELFORMAT PlatPixelFormatOfDepth(DWORD bitsPerPixel);
DDPIXELFORMAT PlatPixelFormatRGB(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha);
DDPIXELFORMAT PlatPixelFormatZ(DWORD zBits, DWORD stencilBits);
DDPIXELFORMAT PlatPixelFormatFourCC(DWORD fourCC);

// The texture stages a device would draw with, as ValidateDevice sees them:
// [stage][D3DTSS_ state], and the surface bound to each stage.
struct PlatStageStates {
    DWORD states[8][25];
    IDirectDrawSurface7* textures[8];
    DWORD activeStages;
};
// A test's say in ValidateDevice, asked after the profile's checks pass: its
// result is ValidateDevice's. An empty function removes it.
void PlatSetValidatePredicate(std::function<HRESULT(const PlatStageStates&)> predicate);
// Why no GL context could be had for Direct3D devices; empty when one can.
std::string PlatD3DContextProblem();

// While on, IDirect3D7::CreateDevice makes devices that keep the states,
// transforms, lights and textures they are given and draw nothing (no GL, no
// call recording, no faults): a benchmark's measure of the engine alone.
// PlatDrawReset turns it off.
void PlatD3DUseNullDevices(bool on);

// The devices of the default machine.
PlatD3DDeviceProfile PlatSoftwareDeviceProfile();
PlatD3DDeviceProfile PlatHardwareDeviceProfile(bool transformAndLighting);
// One primary driver with a hardware transform-and-lighting device and a
// software device, modes 640x480 to 1280x1024 at 16 and 32 bits, a 32-bit
// desktop of 1024 x 768, 64 MB of video memory.
PlatDrawProfile PlatDrawDefaultProfile();

// Installs the profile and resets the stand-in's machine state (desktop mode,
// video memory in use, hidden exports); objects made before keep working on
// what they copied.
void PlatDrawUseProfile(const PlatDrawProfile& profile);
// The default profile, no faults, nothing hidden, no recording.
void PlatDrawReset();
const PlatDrawProfile& PlatDrawCurrentProfile();

// One pixel's bytes as a little-endian value (0 outside the surface or for
// block formats), read without a call of the surface's own.
uint32_t PlatDrawReadPixel(IDirectDrawSurface7* surface, LONG x, LONG y);
// Every live surface reports lost (IsLost, Blt, Lock, Flip) until restored.
void PlatDrawLoseSurfaces();
// GetProcAddress answers null for the export while it is hidden.
void PlatHideExport(const std::string& name, bool hidden);
// Live objects of the stand-in, to check that nothing is left behind.
uint32_t PlatDrawLiveSurfaces();
uint32_t PlatDrawLiveObjects();
// Bytes of video memory in use on the driver (index in the profile).
uint32_t PlatDrawVideoMemoryUsed(size_t driver);
// The desktop's current mode (changed by SetDisplayMode, put back by
// RestoreDisplayMode or the release of the object that changed it).
PlatDisplayModeProfile PlatDrawDesktopMode();
