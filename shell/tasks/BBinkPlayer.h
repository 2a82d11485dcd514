// A movie as a timed task: opened when the queue starts it, one frame decoded
// and shown whenever the movie library says the next one is due, closed at its
// last frame, on a failed copy or when the queue stops it. How a decoded frame
// reaches the screen is the derived player's CopyFrame.
#pragma once

#include <cstdint>

#include "engine/core/NiRefPtr.h"
#include "engine/core/NiRenderer.h"
#include "platform/Bink.h"
#include "platform/Win32.h"
#include "platform/Win32Window.h"
#include "shell/tasks/BTask.h"

class BBinkPlayer : public BTask {
public:
    BBinkPlayer(NiRenderer* renderer, BTaskQueue* owner);
    ~BBinkPlayer() override;

    // Open: plays the named movie unless it already plays. A movie that does
    // not open shows its box once and finishes, so the queue goes on.
    void Start() override;
    // Close: ends a playing movie and hands the task back to its queue.
    void Stop() override;
    // Pause (flag).
    void SetRunning(bool pause) override;
    void Frame() override;

    // True when the decoded frame was copied to the screen.
    virtual bool CopyFrame() = 0;

    HBINK GetBink() const { return m_hBink; }
    HWND GetWindow() const { return m_hWindow; }
    bool IsFullScreen() const { return m_bFullScreen; }
    POINT GetWindowPosition() const { return m_kWindowPos; }
    POINT GetClientOffset() const { return m_kClientOffset; }
    POINT GetFrameExtra() const { return m_kFrameExtra; }
    int32_t GetCopyFlags() const { return m_iCopyFlags; }
    NiRenderer* GetRenderer() const { return m_spRenderer.Get(); }

protected:
    HBINK m_hBink = nullptr;
    HWND m_hWindow = nullptr;
    // Full screen draws at the surface's corner, a window at its client offset.
    bool m_bFullScreen = false;
    POINT m_kWindowPos{0, 0};
    POINT m_kClientOffset{0, 0};
    POINT m_kFrameExtra{0, 0};
    int32_t m_iCopyFlags = 0;
    NiRefPtr<NiRenderer> m_spRenderer;
};
