/*
 * Copies a device record with a GUID of its own, so the copy can outlive its original; the device
 * type pointer is shared, not cloned.
 */
#include "engine/render/NiDX7DeviceDesc.h"


NiDX7DeviceDesc::NiDX7DeviceDesc(const NiDX7DeviceDesc& other)
    : m_kName(other.m_kName),
      m_bWindowed(other.m_bWindowed),
      m_bFullscreen(other.m_bFullscreen),
      m_bHardware(other.m_bHardware),
      m_pkDriverGuid(other.m_pkDriverGuid ? std::make_unique<GUID>(*other.m_pkDriverGuid) : nullptr),
      m_pkDeviceType(other.m_pkDeviceType),
      m_uiCaps(other.m_uiCaps),
      m_kModes(other.m_kModes)
{
}

NiDX7DeviceDesc::~NiDX7DeviceDesc() = default;

