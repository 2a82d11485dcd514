// The application's windows: the main window, the render window inside it and
// an optional status bar along its bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Win32Window.h"

class AppWindow {
public:
    static constexpr const char* kClassName = "VorlixCore Application";

    // An empty or null title is the class name.
    AppWindow(const char* title, uint32_t width, uint32_t height, uint32_t paneCount, uint32_t style);
    // Destroys the status bar (shrinking the main window by its height when the
    // window still exists) and forgets both windows, which it does not destroy;
    // the movie players are told there are none.
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Makes the main window, the status bar when panes are asked for and the
    // render window, shows the main window with the command and updates it.
    // Full screen with the DirectX 7 renderer makes a popup main window, a
    // hidden render window and no status bar. The movie players are told the
    // windows. Null when the main window cannot be made.
    HWND Create(int showCommand, uint32_t reserved = 0);
    // SB_SETTEXTA and a repaint, when the pane exists.
    void SetStatusText(uint32_t pane, const char* text);
    // The status bar's height, 0 without one.
    int32_t StatusBarHeight() const;
    // Tells the movie players the windows and whether rendering is full screen.
    void PublishTaskWindows(bool fullScreen) const;

    HWND MainWindow() const { return m_hMainWindow; }
    HWND RenderWindow() const { return m_hRenderWindow; }
    HWND StatusBar() const { return m_akStatusBars.empty() ? nullptr : m_akStatusBars[0]; }
    const std::string& Title() const { return m_kTitle; }
    uint32_t PaneCount() const { return m_uiPaneCount; }
    void SetPaneCount(uint32_t panes) { m_uiPaneCount = panes; }
    bool StatusBarCreated() const { return m_bStatusBarCreated; }
    uint32_t Style() const { return m_uiStyle; }

    uint32_t m_uiWidth;
    uint32_t m_uiInitialWidth;
    uint32_t m_uiHeight;
    uint32_t m_uiInitialHeight;

private:
    HWND m_hMainWindow = nullptr;
    HWND m_hRenderWindow = nullptr;
    // One entry per pane; only the first holds the bar.
    std::vector<HWND> m_akStatusBars;
    std::string m_kTitle;
    uint32_t m_uiPaneCount;
    bool m_bStatusBarCreated = false;
    uint32_t m_uiStyle;
};

// The right edge of each status-bar pane for a client width: pane i ends at
// (i + 1) * width / panes, the last at the full width.
std::vector<int32_t> AppStatusPaneEdges(int32_t width, uint32_t panes);
