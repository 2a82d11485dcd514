// The DirectDraw device: one IDirectDraw7 with its capabilities, primary
// surface, cooperative level and display mode, counted by the framebuffers
// that use it; and the one-time enumeration of every driver's Direct3D devices
// into a list of records with three default picks.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "engine/render/NiDX7DeviceDesc.h"


class NiDX7DrawDevice {
public:
    using DeviceList = std::list<std::unique_ptr<NiDX7DeviceDesc>>;

    // The first call builds the list and picks the defaults; later calls
    // return the same list.
    static const DeviceList& EnumerateDevices();
    // The picks of the last enumeration (null before it, or when none fits).
    static NiDX7DeviceDesc* DefaultWindowedDevice();
    static NiDX7DeviceDesc* DefaultFullscreenDevice();
    static NiDX7DeviceDesc* SoftwareDevice();
    // Frees the list and clears the picks; the next EnumerateDevices builds
    // it again. Also run at process exit.
    static void FreeDevices();
    // Forgets the remembered DirectDrawCreateEx address too, so a test can
    // hide the export.
    static void ResetForTests();

    // Null on failure, traced through the renderer's printers.
    static NiDX7DrawDevice* Create(const NiDX7DeviceDesc* record, bool preserveFPU);
    // A null record stands for the default windowed record.
    static NiDX7DrawDevice* CreateFor(bool fullscreen, bool preserveFPU, const NiDX7DeviceDesc* record);

    // Sets the cooperative level and, for full screen, the display mode; once
    // per device, later calls return true at once.
    bool SetMode(HWND window, bool fullscreen, uint32_t width, uint32_t height, uint32_t bitDepth);
    // Holds the first primary surface handed to it, with a reference.
    void HoldPrimary(IDirectDrawSurface7* surface);

    uint32_t AddRef() { return ++m_uiRefCount; }
    // The last reference releases the DirectDraw objects and frees the device.
    uint32_t Release();

    IDirectDraw7* GetDirectDraw() const { return m_pkDirectDraw; }
    const NiDX7DeviceDesc* GetRecord() const { return m_pkRecord.get(); }
    IDirectDrawSurface7* GetPrimary() const { return m_pkPrimary; }
    bool IsHardware3D() const { return m_bHardware3D; }
    const DDCAPS& GetCaps() const { return m_kCaps; }
    uint32_t GetBitDepth() const { return m_uiBitDepth; }
    uint32_t GetRefCount() const { return m_uiRefCount; }
    static uint32_t LiveDeviceCount();

private:
    NiDX7DrawDevice() = default;
    ~NiDX7DrawDevice() = default;
    void Shutdown();

    IDirectDrawSurface7* m_pkPrimary = nullptr;
    bool m_bDisplayModeChanged = false;
    IDirectDraw7* m_pkDirectDraw = nullptr;
    bool m_bHardware3D = false;
    DDCAPS m_kCaps{};
    std::unique_ptr<NiDX7DeviceDesc> m_pkRecord;
    uint32_t m_uiBitDepth = 0;
    bool m_bPreserveFPU = false;
    bool m_bCooperativeLevelSet = false;
    HWND m_hWnd = nullptr;
    uint32_t m_uiRefCount = 0;
    bool m_bLive = false;
};

