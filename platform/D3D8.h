// The part of Direct3D 8 that the configuration program asks: the device
// capabilities of the first adapter. There is no Direct3D 8 here; the caps
// describe the machine's OpenGL as the later renderer will use it: a hardware
// GL rasterizes and transforms, Mesa's software rasterizers do neither, and no
// GL context at all gives no caps.
#pragma once

#include <cstdint>

#include "platform/Win32.h"

constexpr UINT D3D_SDK_VERSION = 120;
constexpr UINT D3DADAPTER_DEFAULT = 0;
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_INVALIDCALL = HRESULT(0x8876086Cu);
constexpr HRESULT D3DERR_NOTAVAILABLE = HRESULT(0x8876086Au);

enum D3DDEVTYPE : uint32_t {
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
};

constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x00080000;

// The leading fields of the record; nothing here reads beyond DevCaps.
struct D3DCAPS8 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps;
    DWORD Caps2;
    DWORD Caps3;
    DWORD PresentationIntervals;
    DWORD CursorCaps;
    DWORD DevCaps;
};

class IDirect3D8 {
public:
    virtual ~IDirect3D8() = default;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // Adapter 0 only. The caps are zeroed, then filled; D3DERR_NOTAVAILABLE
    // (caps left zero) when no GL context can be made.
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
};

// Null unless sdkVersion is D3D_SDK_VERSION.
IDirect3D8* Direct3DCreate8(UINT sdkVersion);

// The device caps that a GL of this renderer text gives.
DWORD PlatDevCapsForRenderer(const char* renderer);
