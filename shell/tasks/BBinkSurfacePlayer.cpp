#include "shell/tasks/BBinkSurfacePlayer.h"

#include "engine/render/NiDX7Renderer.h"

BBinkSurfacePlayer::BBinkSurfacePlayer(NiRenderer* renderer, BTaskQueue* owner) : BBinkPlayer(renderer, owner)
{
    m_pkDX7 = NiKindCast<NiDX7Renderer>(renderer);
    if (m_pkDX7 != nullptr) {
        m_pkDeviceSurface = m_pkDX7->DeviceSurface();
        m_kDesc.dwSize = sizeof m_kDesc;
        m_kDesc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        m_kDesc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        m_kDesc.dwWidth = m_pkDX7->FramebufferWidth();
        m_kDesc.dwHeight = m_pkDX7->FramebufferHeight();
        IDirectDraw7* directDraw = m_pkDX7->DirectDrawObject();
        if (directDraw == nullptr || FAILED(directDraw->CreateSurface(&m_kDesc, &m_pkFrameSurface, nullptr))) {
            m_pkFrameSurface = nullptr;
        }
    }
    if (m_pkFrameSurface != nullptr && LockFrameSurface()) {
        // The lock only fills the description: a locked surface takes no blit,
        // so the surfaces are cleared once it is unlocked.
        m_pkFrameSurface->Unlock(nullptr);
    }
    DDBLTFX fill{};
    fill.dwSize = sizeof fill;
    fill.dwFillColor = 0;
    if (m_pkDeviceSurface != nullptr) {
        m_pkDeviceSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill);
    }
    if (m_pkFrameSurface != nullptr) {
        m_pkFrameSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill);
    }
    if (m_pkDX7 != nullptr) {
        m_pkDX7->ShowFrame();
    }

    m_iCopyFlags = BinkDDSurfaceType(m_pkDeviceSurface);
    if (m_iCopyFlags == -1 || m_iCopyFlags == 0) {
        MessageBoxA(m_hWindow, "Unsupported primary surface format.", "Error", MB_ICONHAND);
    }
}

BBinkSurfacePlayer::~BBinkSurfacePlayer()
{
    if (m_pkFrameSurface != nullptr) {
        m_pkFrameSurface->Release();
        m_pkFrameSurface = nullptr;
    }
    // The renderer handed the device surface out with a reference of its own,
    // full screen and windowed alike.
    if (m_pkDeviceSurface != nullptr) {
        m_pkDeviceSurface->Release();
        m_pkDeviceSurface = nullptr;
    }
}

bool BBinkSurfacePlayer::LockFrameSurface()
{
    for (int tries = 0; tries < kLockTries; ++tries) {
        if (SUCCEEDED(m_pkFrameSurface->Lock(nullptr, &m_kDesc, DDLOCK_WAIT, nullptr))) {
            return true;
        }
        if (m_pkFrameSurface->IsLost() != DD_OK) {
            return false;
        }
    }
    return false;
}

bool BBinkSurfacePlayer::CopyFrame()
{
    // A layout the library cannot write ends the movie rather than copying
    // with a layout it does not know.
    if (m_iCopyFlags == -1 || m_iCopyFlags == 0 || m_pkFrameSurface == nullptr || m_pkDeviceSurface == nullptr) {
        return false;
    }
    if (!LockFrameSurface()) {
        return false;
    }
    const uint32_t x = m_bFullScreen ? 0u : uint32_t(m_kClientOffset.x);
    const uint32_t y = m_bFullScreen ? 0u : uint32_t(m_kClientOffset.y);
    // The surface's own height bounds the copy: a movie taller than the
    // surface, or one drawn below its top, must not run past its last row.
    const int32_t copied = BinkCopyToBuffer(m_hBink, m_kDesc.lpSurface, m_kDesc.lPitch, m_kDesc.dwHeight, x, y,
                                            uint32_t(m_iCopyFlags));
    m_pkFrameSurface->Unlock(nullptr);
    if (copied != 0) {
        return false;
    }
    m_pkDeviceSurface->Blt(nullptr, m_pkFrameSurface, nullptr, 0, nullptr);
    return true;
}
