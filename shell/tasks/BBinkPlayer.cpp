#include "shell/tasks/BBinkPlayer.h"

#include "foundation/BUtlLog.h"
#include "shell/tasks/BTaskWindows.h"

BBinkPlayer::BBinkPlayer(NiRenderer* renderer, BTaskQueue* owner) : BTask(owner), m_spRenderer(renderer)
{
    const BTaskWindows& windows = GetTaskWindows();
    m_bFullScreen = windows.fullScreen;
    m_hWindow = m_bFullScreen ? windows.mainWindow : windows.renderWindow;

    // Without a window every measure stays 0: the movie draws at the corner.
    POINT origin{0, 0};
    ClientToScreen(m_hWindow, &origin);
    m_kWindowPos = origin;
    GetLog()->Printf("windowxy = %5d,%5d\n", int(m_kWindowPos.x), int(m_kWindowPos.y));

    RECT window{0, 0, 0, 0};
    const bool measured = GetWindowRect(m_hWindow, &window) != FALSE;
    if (measured) {
        m_kClientOffset = POINT{m_kWindowPos.x - window.left, m_kWindowPos.y - window.top};
    }
    GetLog()->Printf("clientxy = %5d,%5d\n", int(m_kClientOffset.x), int(m_kClientOffset.y));

    RECT client{0, 0, 0, 0};
    if (measured && GetClientRect(m_hWindow, &client)) {
        m_kFrameExtra = POINT{(window.right - window.left) - (client.right - client.left),
                              (window.bottom - window.top) - (client.bottom - client.top)};
    }
    GetLog()->Printf("extra-xy = %5d,%5d\n", int(m_kFrameExtra.x), int(m_kFrameExtra.y));
}

BBinkPlayer::~BBinkPlayer()
{
    Stop();
}

void BBinkPlayer::Start()
{
    if (!HasName() || IsRunning()) {
        return;
    }
    m_hBink = BinkOpen(GetName(), 0);
    if (m_hBink == nullptr) {
        MessageBoxA(m_hWindow, BinkGetError(), "Bink Error", MB_ICONHAND);
        // Finished at once: the queue would otherwise start it again every
        // step, showing the box each time, and the movies after it never play.
        NotifyFinished();
        return;
    }
    GetLog()->Printf("-------------- Start BINK : w=%3d, h=%3d\n", int(m_hBink->Width), int(m_hBink->Height));
    BTask::Start();
}

void BBinkPlayer::Stop()
{
    if (!HasName() || !IsRunning()) {
        return;
    }
    GetLog()->Printf("-------------- BINK stopped!\n");
    BinkClose(m_hBink);
    m_hBink = nullptr;
    NotifyFinished();
    BTask::Stop();
}

void BBinkPlayer::SetRunning(bool pause)
{
    // Only these two cases touch the movie and the flag; the flag keeps its
    // value in both.
    if (pause && IsRunning()) {
        BinkPause(m_hBink, 1);
        BTask::SetRunning(pause);
    } else if (!pause && !IsRunning()) {
        BinkPause(m_hBink, 0);
        BTask::SetRunning(pause);
    }
}

void BBinkPlayer::Frame()
{
    if (!IsRunning() || m_hBink == nullptr || BinkWait(m_hBink) != 0) {
        return;
    }
    BinkDoFrame(m_hBink);
    if (CopyFrame() && m_hBink->FrameNum != m_hBink->Frames) {
        BinkNextFrame(m_hBink);
    } else {
        GetLog()->Printf("-------------- BINK over!\n");
        // Retires the task; the queue deletes it later, not while it runs here.
        Stop();
    }
    if (m_spRenderer) {
        m_spRenderer->ShowFrame();
    }
}
