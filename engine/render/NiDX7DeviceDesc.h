// What enumeration found: one record per Direct3D device of a display driver,
// with the display modes it can render in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/NiDX7PixelFormat.h"


struct NiDX7DisplayMode {
    uint32_t m_uiWidth = 0;
    uint32_t m_uiHeight = 0;
    NiPixelLayout m_kPixelFormat;
};

class NiDX7DeviceDesc {
public:
    // Capability flags
    static constexpr uint32_t SEPARATE_TEXTURE_MEMORIES = 1;
    static constexpr uint32_t RENDERS_32_BIT = 2;
    static constexpr uint32_t HARDWARE_TNL = 4;

    NiDX7DeviceDesc() = default;
    // A deep copy: name, GUID and modes of its own.
    NiDX7DeviceDesc(const NiDX7DeviceDesc& other);
    NiDX7DeviceDesc& operator=(const NiDX7DeviceDesc&) = delete;
    virtual ~NiDX7DeviceDesc();

    // "<device> on <adapter>"
    std::string m_kName;
    bool m_bWindowed = false;
    bool m_bFullscreen = true;
    bool m_bHardware = false;
    // The driver's GUID; null for the primary display driver.
    std::unique_ptr<GUID> m_pkDriverGuid;
    // IID_IDirect3DTnLHalDevice, IID_IDirect3DHALDevice or IID_IDirect3DRGBDevice.
    const IID* m_pkDeviceType = nullptr;
    uint32_t m_uiCaps = 0;
    std::vector<NiDX7DisplayMode> m_kModes;

    bool IsPrimaryDriver() const { return m_pkDriverGuid == nullptr; }
    bool HasTnL() const { return (m_uiCaps & HARDWARE_TNL) != 0; }
};

