// The application framework: one application object per process owns the
// windows, the keyboard, the scene root, camera and renderer of a simple
// application, the message pump and a frame timer, and turns window messages
// into calls of its handlers (true: handled; false: the default procedure runs).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiCamera.h"
#include "engine/core/NiColor.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiRenderer.h"
#include "platform/Win32Messages.h"
#include "platform/Win32Window.h"
#include "shell/app/AppDeviceDialog.h"
#include "shell/app/AppWindow.h"
#include "shell/input/NiKeyboard.h"

class AppFrameRateMeter;
class IDirectInput8A;
class IDirectInputDevice8A;

// The window procedure of the application's window class; it serves both windows.
LRESULT AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posts WM_DESTROY to the main window.
void RequestApplicationQuit();
// The instance handle windows are made with; also given to the input devices.
HINSTANCE GetAppInstance();
void SetAppInstance(HINSTANCE instance);

// Mouse buttons: button n (1 left, 2 middle, 3 right) down in byte n.
struct AppMouseButtons {
    uint8_t down[4] = {};
};

// A DirectInput holder an application may hand the framework to release.
struct AppInputHolder {
    bool initialised = false;
    IDirectInput8A* input = nullptr;
    IDirectInputDevice8A* device = nullptr;
    char** nameTables[2] = {};
};

// Which default device the DirectX 7 renderer is asked for.
enum class NiAppDX7Device : uint8_t { Software, BestFullscreen, BestWindowed };

// What the settings or the device dialog give NiDX7Renderer::MakeRenderer
// (the dialog names its device itself).
struct NiAppDX7Arguments {
    bool fullScreen = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t flags = 0;
    HWND window = nullptr;
    HWND focus = nullptr;
    NiAppDX7Device device = NiAppDX7Device::Software;
};

class NiAppBase {
public:
    // Renderer types.
    static constexpr int32_t kDX7 = 0;
    static constexpr int32_t kOpenGL = 1;
    static constexpr int32_t kDX8 = 5;
    // MakeRenderer's option flags.
    static constexpr uint32_t kDepth16 = 1;
    static constexpr uint32_t kDepth24Or32 = 2;
    static constexpr uint32_t kFlag4 = 4;
    static constexpr uint32_t kColour16 = 8;
    static constexpr uint32_t kColour32 = 0x10;
    static constexpr uint32_t kFlag40 = 0x40;
    static constexpr uint32_t kWindowStyle = 0x00CA0000;  // WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
    static constexpr size_t kRendererErrorChars = 256;

    // Becomes the process's application and installs its keyboard for input.
    NiAppBase(const char* title, uint32_t width, uint32_t height, uint32_t menuId, uint32_t paneCount,
              uint32_t fullScreenDepth);

    // Slot 0. Deletes the parser, keyboard, mouse buttons, input holder and
    // window; the process has no application afterwards.
    virtual ~NiAppBase();
    NiAppBase(const NiAppBase&) = delete;
    NiAppBase& operator=(const NiAppBase&) = delete;

    static NiAppBase* GetApplication() { return ms_pkApplication; }
    // The process-wide renderer error text the start-up's failure box shows.
    static const char* RendererErrorText() { return ms_acRendererError; }

    // Slots 1-38, in table order.
    virtual void SetFrameRateVisible(bool visible);
    virtual bool Initialize();
    virtual void Terminate();
    virtual void Reserved4() {}
    virtual bool Reserved5(uintptr_t) { return false; }
    virtual bool Reserved6(uintptr_t) { return false; }
    virtual bool Reserved7(uintptr_t) { return false; }
    virtual bool OnCommand(uint32_t, uint32_t, HWND) { return false; }
    virtual bool OnPaint(HDC) { return false; }
    virtual bool OnEraseBackground(HDC) { return false; }
    virtual bool Reserved11(uintptr_t, uintptr_t) { return false; }
    virtual bool OnCreate(const CREATESTRUCTA*) { return true; }
    virtual bool OnSize(uint32_t width, uint32_t height, uint32_t sizeType, uint32_t reserved);
    virtual bool Reserved14(uintptr_t, uintptr_t) { return false; }
    virtual bool OnDestroy(uintptr_t, uintptr_t) { return false; }
    virtual bool OnMove(int32_t, int32_t, uint32_t) { return false; }
    virtual uint32_t RecordKeyMessage(const MSG&) { return 0; }
    virtual bool OnSysChar(uint32_t, uint32_t) { return false; }
    virtual bool OnSysKeyDown(uint32_t, uint32_t) { return false; }
    virtual bool OnSysKeyUp(uint32_t, uint32_t) { return false; }
    virtual bool OnChar(uint32_t, uint32_t) { return false; }
    virtual bool OnKeyDown(uint32_t, uint32_t) { return false; }
    virtual bool OnKeyUp(uint32_t, uint32_t) { return false; }
    virtual uint32_t RecordMouseMessage(const MSG&) { return 0; }
    virtual bool OnMouseDown(int32_t, int32_t, uint32_t, uint32_t) { return false; }
    virtual bool OnMouseUp(int32_t, int32_t, uint32_t, uint32_t) { return false; }
    virtual bool OnMouseMove(int32_t, int32_t, uint32_t) { return false; }
    virtual uint32_t Reserved28(uintptr_t) { return 0; }
    virtual bool Reserved29(uintptr_t, uintptr_t) { return false; }
    virtual bool Reserved30(uintptr_t, uintptr_t) { return false; }
    // One message (dispatched) or one idle call; false on WM_QUIT, when the
    // exit code is left as it was. Otherwise the exit code becomes the wParam
    // of the last message taken.
    virtual bool PumpStep(int32_t& exitCode);
    virtual bool OnWindowMessage(const MSG&) { return false; }
    virtual void OnIdle();
    virtual bool CreateSceneRoot();
    virtual bool CreateCamera();
    virtual bool CreateRenderer();
    virtual bool UpdateTiming();
    virtual void UpdateFrameRateText();

    void HideCursor();
    // The renderer from the settings (MakeRenderer), or the device dialog's choice.
    NiRenderer* CreateDX7Renderer(HWND mainWindow, HWND renderWindow);
    // The settings' arguments for MakeRenderer, outside the device dialog.
    NiAppDX7Arguments DX7RendererArguments(HWND mainWindow, HWND renderWindow) const;
    // MakeRenderer's arguments for what the device dialog's OK took.
    NiAppDX7Arguments DeviceDialogArguments(const AppDeviceChoice& choice, HWND mainWindow, HWND renderWindow) const;
    // The renderer's default device of the kind (enumerating the devices on first use).
    static const NiDX7DeviceDesc* DX7DeviceRecord(NiAppDX7Device device);
    // Whether the renderer comes from the device dialog.
    bool UsesDeviceDialog() const { return m_bShowDeviceDialog && m_uiFullScreenDepth == 0; }

    // The process's parser from a non-empty text.
    static void ParseCommandLine(const char* text);
    // "-full", "-refrast", then the first of "-dx7", "-dx8", "-opengl".
    void ApplyCommandLineOptions();

    // The message procedure's work for this application.
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    uint32_t MenuId() const { return m_uiMenuId; }
    // Full screen with the DirectX 7 renderer: a popup window, no status bar.
    bool IsFullScreenDX7() const { return m_bFullScreen && m_iRendererType == kDX7; }
    bool FullScreen() const { return m_bFullScreen; }
    bool ShowDeviceDialog() const { return m_bShowDeviceDialog; }
    bool ReferenceRasterizer() const { return m_bReferenceRasterizer; }
    int32_t RendererType() const { return m_iRendererType; }

    AppWindow& Window() { return *m_pkWindow; }
    NiKeyboard& Keyboard() { return *m_pkKeyboard; }
    const AppMouseButtons& MouseButtons() const { return *m_pkMouseButtons; }
    NiNode* SceneRoot() const { return m_spSceneRoot.Get(); }
    NiCamera* Camera() const { return m_spCamera.Get(); }
    NiRenderer* Renderer() const { return m_spRenderer.Get(); }

protected:
    static void SetRendererError(const char* text);

    NiRefPtr<NiNode> m_spSceneRoot;
    NiRefPtr<NiCamera> m_spCamera;
    NiRefPtr<NiRenderer> m_spRenderer;
    std::unique_ptr<AppWindow> m_pkWindow;
    uint32_t m_uiMenuId;
    std::unique_ptr<NiKeyboard> m_pkKeyboard;
    std::unique_ptr<AppMouseButtons> m_pkMouseButtons;
    AppInputHolder* m_pkInputSystem = nullptr;
    int32_t m_iRendererType = kDX7;
    bool m_bFullScreen;
    bool m_bHardware = true;
    bool m_bRendererFlag4 = false;
    bool m_bRendererFlag40Off = true;
    bool m_bShowDeviceDialog = true;
    bool m_bReferenceRasterizer = false;
    uint32_t m_uiFullScreenDepth;
    NiFloatRgb m_kBackgroundColour{0.5f, 0.5f, 0.5f};
    AppFrameRateMeter* m_pkFrameRateMeter = nullptr;
    bool m_bShowFrameRate = false;
    uint32_t m_uiFrameRatePeriod = 30;
    uint32_t m_uiFrameRateCountdown = 1;
    float m_fCurrentTime = 0.0f;
    float m_fLastTime = -1.0f;
    float m_fDeltaTime = 0.0f;
    float m_fAccumulatedTime = 0.0f;
    uint32_t m_uiFrameCount = 0;
    float m_fFrameRate = 0.0f;
    float m_fLastReportTime = 0.0f;
    uint32_t m_uiLastReportFrames = 0;
    float m_fMinFrameInterval = 0.01f;
    float m_fNextFrameTime = 0.0f;
    // The record of the last message the pump took.
    MSG m_kLastMessage{};

private:
    uint32_t MouseModifiers(WPARAM keyState) const;

    static NiAppBase* ms_pkApplication;
    static char ms_acRendererError[kRendererErrorChars];
};
