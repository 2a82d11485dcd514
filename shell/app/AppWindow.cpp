/*
 * Creates and tracks the main window, its render child and an optional status bar. Create works
 * from the outside in: main window, then bar, then render window, and it publishes the handles to
 * the movie players before anything is shown. The current size fields are shared with
 * NiAppBase::OnSize, which rewrites them as size messages arrive, while the initial ones keep the
 * requested values. The destructor takes down the bar but leaves the other windows standing.
 */
#include "shell/app/AppWindow.h"

#include "platform/Win32Messages.h"
#include "shell/app/NiAppBase.h"
#include "shell/input/InputSeams.h"
#include "shell/tasks/BTaskWindows.h"

AppWindow::AppWindow(const char* title, uint32_t width, uint32_t height, uint32_t paneCount, uint32_t style)
    : m_uiWidth(width),
      m_uiInitialWidth(width),
      m_uiHeight(height),
      m_uiInitialHeight(height),
      m_kTitle(title != nullptr && title[0] != '\0' ? title : kClassName),
      m_uiPaneCount(paneCount),
      m_uiStyle(style)
{
}

AppWindow::~AppWindow()
{
    // The window may have been destroyed by the system already, so the stored handle is tested
    // before use.
    if (m_bStatusBarCreated && IsWindow(m_hMainWindow)) {
        // Measured while the bar still exists; afterwards its rectangle could not be read and the
        // height would come out as 0.
        const int32_t barHeight = StatusBarHeight();
        DestroyWindow(StatusBar());
        RECT r{};
        if (GetClientRect(m_hMainWindow, &r) && r.bottom - barHeight > 0) {
            POINT origin{0, 0};
            ClientToScreen(m_hMainWindow, &origin);
            MoveWindow(m_hMainWindow, origin.x, origin.y, r.right, r.bottom - barHeight, TRUE);
        }
    }
    m_akStatusBars.clear();
    // The movie players must not keep windows this object no longer knows.
    if (m_hMainWindow != nullptr) {
        SetTaskWindows(BTaskWindows{});
    }
    m_hMainWindow = nullptr;
    m_hRenderWindow = nullptr;
}

void AppWindow::PublishTaskWindows(bool fullScreen) const
{
    SetTaskWindows(BTaskWindows{m_hMainWindow, m_hRenderWindow, fullScreen});
}

int32_t AppWindow::StatusBarHeight() const
{
    RECT r{};
    // A missing bar or a failed query counts as height 0, so callers can subtract the result
    // without a test of their own.
    if (!m_bStatusBarCreated || !GetWindowRect(StatusBar(), &r)) {
        return 0;
    }
    return r.bottom - r.top;
}

HWND AppWindow::Create(int showCommand, uint32_t)
{
    NiAppBase* app = NiAppBase::GetApplication();
    const bool fullScreenDX7 = app != nullptr && app->IsFullScreenDX7();
    // The client size asked for; the messages of the making change the current one.
    const LONG width = LONG(m_uiWidth);
    const LONG height = LONG(m_uiHeight);
    RECT outer{0, 0, width, height};
    // Grows the wanted client area by borders, caption and, when there is a menu id, a menu line.
    AdjustWindowRect(&outer, m_uiStyle, app != nullptr && app->MenuId() != 0 ? TRUE : FALSE);
    const DWORD mainStyle = fullScreenDX7 ? WS_POPUP : m_uiStyle;
    const DWORD renderStyle = fullScreenDX7 ? WS_CHILD : WS_CHILD | WS_VISIBLE;
    m_hMainWindow = CreateWindowExA(0, kClassName, m_kTitle.c_str(), mainStyle, 0, 0, outer.right - outer.left,
                                    outer.bottom - outer.top, nullptr, nullptr, GetAppInstance(), nullptr);
    if (m_hMainWindow == nullptr) {
        return nullptr;
    }
    SetInputMainWindow(m_hMainWindow);
    // Full screen has no status bar.
    if (fullScreenDX7) {
        // Clearing the pane count skips the bar below and also makes SetStatusText ignore its
        // calls.
        m_uiPaneCount = 0;
    }
    if (m_uiPaneCount != 0) {
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        HWND bar = CreateWindowExA(0, "msctls_statusbar32", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hMainWindow,
                                   nullptr, GetAppInstance(), nullptr);
        if (bar != nullptr) {
            m_akStatusBars.assign(m_uiPaneCount, nullptr);
            m_akStatusBars[0] = bar;
            // Must be set before the move below, because StatusBarHeight answers 0 until then.
            m_bStatusBarCreated = true;
            RECT r{};
            GetClientRect(m_hMainWindow, &r);
            MoveWindow(m_hMainWindow, 0, 0, r.right, r.bottom + StatusBarHeight(), TRUE);
        }
    }
    // Uses the size saved at the start, since the fields may have changed while the main window
    // was made and moved.
    m_hRenderWindow = CreateWindowExA(0, kClassName, nullptr, renderStyle, 0, 0, width, height, m_hMainWindow,
                                      nullptr, GetAppInstance(), nullptr);
    PublishTaskWindows(app != nullptr && app->FullScreen());
    ShowWindow(m_hMainWindow, showCommand);
    UpdateWindow(m_hMainWindow);
    return m_hMainWindow;
}

void AppWindow::SetStatusText(uint32_t pane, const char* text)
{
    if (!m_bStatusBarCreated || pane >= m_uiPaneCount) {
        return;
    }
    SendMessageA(StatusBar(), SB_SETTEXTA, WPARAM(pane), reinterpret_cast<LPARAM>(text));
    SendMessageA(StatusBar(), WM_PAINT, 0, 0);
}

std::vector<int32_t> AppStatusPaneEdges(int32_t width, uint32_t panes)
{
    std::vector<int32_t> edges(panes);
    for (uint32_t i = 0; i < panes; ++i) {
        // The product is taken in 64 bits so that a large width cannot overflow. A width of 100
        // with three panes gives 33, 66 and 100; the last pane takes the rounding remainder.
        edges[i] = i + 1 == panes ? width : int32_t(int64_t(i + 1) * width / int64_t(panes));
    }
    return edges;
}
