// The movie player the task queue makes for every movie: each decoded frame
// is written into an off-screen surface of the renderer's size, which is then
// blitted onto the renderer's device surface.
#pragma once

#include "platform/DxDraw.h"
#include "shell/tasks/BBinkPlayer.h"

class NiDX7Renderer;

class BBinkSurfacePlayer : public BBinkPlayer {
public:
    // How often a failed lock of the frame surface is tried again before the
    // movie ends as though the surface were lost.
    static constexpr int kLockTries = 100;

    // Without a DirectX 7 renderer there are no surfaces and every copy fails.
    BBinkSurfacePlayer(NiRenderer* renderer, BTaskQueue* owner);
    ~BBinkSurfacePlayer() override;

    bool CopyFrame() override;

    IDirectDrawSurface7* GetDeviceSurface() const { return m_pkDeviceSurface; }
    IDirectDrawSurface7* GetFrameSurface() const { return m_pkFrameSurface; }

private:
    // Locks the whole frame surface into m_kDesc; false when it is lost or
    // stays locked elsewhere.
    bool LockFrameSurface();

    NiDX7Renderer* m_pkDX7 = nullptr;
    IDirectDrawSurface7* m_pkDeviceSurface = nullptr;
    IDirectDrawSurface7* m_pkFrameSurface = nullptr;
    DDSURFACEDESC2 m_kDesc{};
};
