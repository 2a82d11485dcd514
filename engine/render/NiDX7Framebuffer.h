// The surfaces the renderer draws into and presents: a full-screen flipping
// chain, a windowed back buffer blitted to the primary through a clipper,
// surfaces the application supplies, or an offscreen surface that is also a
// texture. Holds one reference on its DirectDraw device.
#pragma once

#include <cstdint>

#include "engine/render/NiDX7DrawDevice.h"


class NiDX7Framebuffer {
public:
    enum Kind : uint32_t { WINDOWED = 0, FLIPPING = 1, OFFSCREEN = 2 };
    // Option bits of CreateOnscreen
    static constexpr uint32_t OPTION_32BIT_FULLSCREEN = 0x10;
    static constexpr uint32_t OPTION_TRIPLE_BUFFER = 0x20;
    // The z-buffer was found attached to the back buffer: not ours to detach.
    static constexpr uint32_t FLAG_ZBUFFER_FOUND_ATTACHED = 32;

    static NiDX7Framebuffer* CreateOnscreen(NiDX7DrawDevice* device, bool fullscreen, uint32_t options,
                                            uint32_t width, uint32_t height, HWND window, HWND topWindow);
    static NiDX7Framebuffer* CreateFromSurfaces(NiDX7DrawDevice* device, bool fullscreen, HWND window,
                                                IDirectDrawSurface7* front, IDirectDrawSurface7* back);
    static NiDX7Framebuffer* CreateOffscreen(NiDX7DrawDevice* device, uint32_t unused, uint32_t width,
                                             uint32_t height, const NiPixelLayout& pixelFormat);

    // zFormat with dwSize 0: none was found.
    bool AttachZBuffer(bool videoMemory, const DDPIXELFORMAT& zFormat);
    bool DetachZBuffer();
    // False when a surface is lost; a failed flip or blit is only warned.
    bool Swap();
    bool IsLost();
    bool Restore();
    void ReleaseSurfaces();
    // Releases the surfaces and the device reference, and frees the object.
    void Destroy();

    Kind GetKind() const { return m_eKind; }
    IDirectDrawSurface7* GetFront() const { return m_pkFront; }
    IDirectDrawSurface7* GetBack() const { return m_pkBack; }
    IDirectDrawSurface7* GetZBuffer() const { return m_pkZBuffer; }
    NiDX7DrawDevice* GetDevice() const { return m_pkDevice; }
    const NiPixelLayout& GetPixelFormat() const { return m_kPixelFormat; }
    uint32_t GetWidth() const { return m_uiWidth; }
    uint32_t GetHeight() const { return m_uiHeight; }
    uint32_t GetFlags() const { return m_uiFlags; }
    bool Flipped() const { return m_bFlipped; }
    const DDBLTFX& GetBltFX() const { return m_kBltFX; }
    uint32_t GetBltFlags() const { return m_uiBltFlags; }

private:
    explicit NiDX7Framebuffer(NiDX7DrawDevice* device);
    ~NiDX7Framebuffer() = default;

    bool Hardware() const;
    bool CreateFlipping(uint32_t options, uint32_t width, uint32_t height, HWND topWindow);
    bool CreateWindowed(HWND window, HWND topWindow);
    bool AttachClipper();
    bool DesktopDepthUsable();
    // Reads the pixel format from the back buffer and traces success.
    void Finish();
    // Releases what was made, drops the device reference, frees the object.
    static NiDX7Framebuffer* Fail(NiDX7Framebuffer* framebuffer);

    NiDX7DrawDevice* m_pkDevice;
    uint32_t m_uiFlags = 0;
    Kind m_eKind = WINDOWED;
    IDirectDrawSurface7* m_pkFront = nullptr;
    IDirectDrawSurface7* m_pkBack = nullptr;
    IDirectDrawSurface7* m_pkZBuffer = nullptr;
    NiPixelLayout m_kPixelFormat;
    uint32_t m_uiHeight = 0;
    uint32_t m_uiWidth = 0;
    IDirectDrawClipper* m_pkClipper = nullptr;
    HWND m_hWnd = nullptr;
    bool m_bFlipped = false;
    DDBLTFX m_kBltFX{};
    uint32_t m_uiBltFlags = DDBLT_WAIT;
};

