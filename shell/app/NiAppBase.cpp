/*
 * Runs the application: it owns the window, input objects, camera, renderer, scene root and
 * frame-rate meter, and carries them from construction through Initialize and the message loop to
 * Terminate. Window messages enter through AppWindowProc, which finds the object by the static
 * application pointer, and HandleMessage turns them into overridable handlers. PumpStep takes one
 * message at a time and, when none waits, lets OnIdle time and draw a frame. Command-line options
 * change the settings that CreateRenderer reads, so they have to be applied before Initialize.
 */
#include "shell/app/NiAppBase.h"

#include "engine/core/NiSystem.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiFileImageTranslator.h"
#include "platform/DxInput.h"
#include "shell/app/AppCommandLine.h"
#include "shell/app/AppFrameRateMeter.h"
#include "shell/input/InputKeyEvents.h"
#include "shell/input/InputSeams.h"
#include "shell/tasks/BTaskWindows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Null until SetAppInstance runs, which must therefore come before AppWindow::Create passes it to
// the window calls.
HINSTANCE g_instance = nullptr;

// The value of VK_MENU, the Alt key.
constexpr uint32_t kVkAlt = 18;
// The engine's camera limits the near plane takes from the far one.
constexpr float kMaxFarNearRatio = 10000.0f;
constexpr float kMinNearDistance = 0.1f;

NiRenderer* MakeDX7Renderer(const NiAppDX7Arguments& args, const NiDX7DeviceDesc* device)
{
    return NiDX7Renderer::MakeRenderer(args.fullScreen ? 1u : 0u, args.width, args.height, args.flags, args.window,
                                       args.focus, device);
}

}  // namespace

// Set by the constructor, before any window is made, so that even creation messages find their way
// to HandleMessage. While it is null, messages get the default handling.
NiAppBase* NiAppBase::ms_pkApplication = nullptr;
char NiAppBase::ms_acRendererError[NiAppBase::kRendererErrorChars] = {};

HINSTANCE GetAppInstance() { return g_instance; }

void SetAppInstance(HINSTANCE instance)
{
    g_instance = instance;
    SetInputAppInstance(instance);
}

// Posts the message without destroying the window, so the call returns at once. HandleMessage
// later answers it with PostQuitMessage, and the resulting WM_QUIT ends the loop in PumpStep.
void RequestApplicationQuit()
{
    NiAppBase* app = NiAppBase::GetApplication();
    if (app != nullptr) {
        PostMessageA(app->Window().MainWindow(), WM_DESTROY, 0, 0);
    }
}

LRESULT AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    NiAppBase* app = NiAppBase::GetApplication();
    if (app == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return app->HandleMessage(window, message, wParam, lParam);
}

// A nonzero depth asks for full screen by itself. DX7RendererArguments later uses 16 or 32 as the
// colour depth and treats other nonzero values as full screen in the fixed 640 x 480 size.
NiAppBase::NiAppBase(const char* title, uint32_t width, uint32_t height, uint32_t menuId, uint32_t paneCount,
                     uint32_t fullScreenDepth)
    : m_pkWindow(std::make_unique<AppWindow>(title, width, height, paneCount, kWindowStyle)),
      m_uiMenuId(menuId),
      m_pkKeyboard(std::make_unique<NiKeyboard>()),
      m_pkMouseButtons(std::make_unique<AppMouseButtons>()),
      m_bFullScreen(fullScreenDepth != 0),
      m_uiFullScreenDepth(fullScreenDepth)
{
    // Textures read image files and convert layouts through the file translator.
    NiImageTranslator::SetCurrent(new NiFileImageTranslator);
    NiTexture::MipmapByDefault = false;
    ms_pkApplication = this;
    // The input side gets the bare pointer while this object keeps ownership, so the destructor
    // withdraws it before freeing the keyboard.
    SetInputKeyboard(m_pkKeyboard.get());
}

// Also serves when Terminate was not called: what Terminate would have dropped is released here.
// The order matters for the keyboard, which is withdrawn before it is freed, and for the window,
// which goes while the application pointer still stands.
NiAppBase::~NiAppBase()
{
    NiImageTranslator::SetCurrent(new NiImageTranslator);
    if (m_pkFrameRateMeter != nullptr) {
        m_pkFrameRateMeter->Release();
        delete m_pkFrameRateMeter;
    }
    SetAppCommandLine(nullptr);
    SetInputKeyboard(nullptr);
    m_pkKeyboard.reset();
    m_pkMouseButtons.reset();
    if (m_pkInputSystem != nullptr) {
        // The device and input interfaces are touched only after a completed setup. The device is
        // unacquired before its release and goes before the input object that made it.
        if (m_pkInputSystem->initialised) {
            if (m_pkInputSystem->device != nullptr) {
                m_pkInputSystem->device->Unacquire();
                m_pkInputSystem->device->Release();
            }
            if (m_pkInputSystem->input != nullptr) {
                m_pkInputSystem->input->Release();
            }
        }
        delete[] m_pkInputSystem->nameTables[0];
        delete[] m_pkInputSystem->nameTables[1];
        delete m_pkInputSystem;
        m_pkInputSystem = nullptr;
    }
    // Resetting empties the pointer before the window object is destroyed, so messages sent while
    // it shrinks the main window meet a null window in HandleMessage and get default handling.
    m_pkWindow.reset();
    // A later application object may have taken over the pointer; it is cleared only when it still
    // names this one.
    if (ms_pkApplication == this) {
        ms_pkApplication = nullptr;
    }
    m_spRenderer = nullptr;
    m_spCamera = nullptr;
    m_spSceneRoot = nullptr;
}

void NiAppBase::SetRendererError(const char* text)
{
    // The text goes through "%s" so that a percent sign in it is not read as a format. Longer text
    // is cut to the buffer, and null leaves an empty string.
    std::snprintf(ms_acRendererError, sizeof ms_acRendererError, "%s", text != nullptr ? text : "");
}

void NiAppBase::SetFrameRateVisible(bool visible)
{
    const bool changed = visible != m_bShowFrameRate;
    m_bShowFrameRate = visible;
    // Acts on a real change only, so the quads are not attached twice. Before Initialize there is
    // no meter, and the stored flag is picked up there instead.
    if (m_pkFrameRateMeter != nullptr && changed && m_spCamera) {
        if (visible) {
            m_pkFrameRateMeter->AttachTo(m_spCamera.Get());
        } else {
            m_pkFrameRateMeter->DetachFrom(m_spCamera.Get());
        }
    }
}

bool NiAppBase::Initialize()
{
    // Stops at the first step that fails and keeps what was already made; Terminate copes with any
    // part being null.
    if (!CreateCamera() || !CreateRenderer() || !CreateSceneRoot()) {
        return false;
    }
    m_spCamera->SetRenderer(m_spRenderer.Get());
    m_spCamera->SetScene(m_spSceneRoot.Get());
    m_spSceneRoot->Tick(0.0f);
    m_spSceneRoot->RebuildPropertyTable();
    m_spSceneRoot->RebuildEffectLists();
    m_spSceneRoot->Tick(0.0f);
    m_pkFrameRateMeter = new AppFrameRateMeter(m_spRenderer.Get());
    // Has to precede Reset, which copies the colour into the quads' vertices; a later change would
    // not show until the next Reset.
    m_pkFrameRateMeter->SetColour(NiFloatRgba{1.0f, 0.0f, 0.0f, 1.0f});
    // Built here: a meter never reset has no quads and would show nothing.
    m_pkFrameRateMeter->Reset(true, 0);
    if (m_bShowFrameRate) {
        m_pkFrameRateMeter->AttachTo(m_spCamera.Get());
    }
    return true;
}

// Undoes Initialize and may be called again or after a failed start, since each part is tested or
// simply set to null.
void NiAppBase::Terminate()
{
    if (m_pkFrameRateMeter != nullptr) {
        if (m_spCamera) {
            // Detached while the meter still knows its quads; after Release the camera would keep
            // them.
            m_pkFrameRateMeter->DetachFrom(m_spCamera.Get());
        }
        m_pkFrameRateMeter->Release();
        delete m_pkFrameRateMeter;
        m_pkFrameRateMeter = nullptr;
    }
    if (m_spCamera) {
        // Cuts the camera's links first, so a camera that something else still holds does not hold
        // on to the scene and renderer.
        m_spCamera->SetScene(nullptr);
        m_spCamera->SetRenderer(nullptr);
    }
    m_spSceneRoot = nullptr;
    m_spCamera = nullptr;
    m_spRenderer = nullptr;
}

bool NiAppBase::OnSize(uint32_t width, uint32_t height, uint32_t sizeType, uint32_t)
{
    AppWindow& w = *m_pkWindow;
    // Provisional values: they stand when there is no render window yet, as during creation, and
    // are replaced at the end by the render window's real size.
    w.m_uiWidth = width;
    w.m_uiHeight = height;
    HWND bar = w.StatusBarCreated() ? w.StatusBar() : nullptr;
    if (bar != nullptr) {
        // A status bar places itself along the parent's bottom edge when it receives WM_SIZE,
        // which is why the message is passed on instead of moving the bar.
        SendMessageA(bar, WM_SIZE, WPARAM(sizeType), MAKELPARAM(uint16_t(width), uint16_t(height)));
        const std::vector<int32_t> edges = AppStatusPaneEdges(int32_t(width), w.PaneCount());
        // The message takes the right edge of each pane. SendMessage returns only after it is
        // handled, so the local vector lives long enough.
        SendMessageA(bar, SB_SETPARTS, WPARAM(edges.size()), reinterpret_cast<LPARAM>(edges.data()));
        SendMessageA(bar, WM_PAINT, 0, 0);
    }
    HWND render = w.RenderWindow();
    if (IsWindow(render)) {
        RECT client{};
        GetClientRect(w.MainWindow(), &client);
        // The render window gets what the bar leaves: a client height of 500 with a bar of 20
        // gives 480.
        const int32_t renderHeight = client.bottom - w.StatusBarHeight();
        // A minimised window has an empty client area; the render window then keeps its last size
        // instead of shrinking to nothing.
        if (client.right > 0 && renderHeight > 0) {
            MoveWindow(render, 0, 0, client.right, renderHeight, TRUE);
        }
        if (bar != nullptr) {
            SendMessageA(bar, WM_PAINT, 0, 0);
        }
        RECT r{};
        GetClientRect(render, &r);
        w.m_uiWidth = uint32_t(r.right);
        w.m_uiHeight = uint32_t(r.bottom);
    }
    return true;
}

// Combines two sources, because a mouse message carries Ctrl, Shift and the buttons but not Alt.
// Bits 2 and 4 are therefore taken over from the keyboard's own modifiers. Shift with the left
// button held gives 8 + 16 = 24.
uint32_t NiAppBase::MouseModifiers(WPARAM keyState) const
{
    const uint32_t keys = m_pkKeyboard->GetModifiers();
    uint32_t mods = 0;
    mods |= (keyState & MK_CONTROL) != 0 ? 1u : 0u;
    mods |= (keys & 2u) != 0 ? 2u : 0u;
    mods |= (keys & 4u) != 0 ? 4u : 0u;
    mods |= (keyState & MK_SHIFT) != 0 ? 8u : 0u;
    mods |= (keyState & MK_LBUTTON) != 0 ? 16u : 0u;
    mods |= (keyState & MK_RBUTTON) != 0 ? 32u : 0u;
    mods |= (keyState & MK_MBUTTON) != 0 ? 64u : 0u;
    return mods;
}

LRESULT NiAppBase::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The window object going (the destructor shrinks the main window) is past handling.
    if (m_pkWindow == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // The recording functions take a whole MSG, so one is assembled here with its time left at 0.
    const MSG record{window, message, wParam, lParam, 0};
    NiKeyboard& keyboard = *m_pkKeyboard;
    bool handled = false;
    // The record result rides in the high word of the modifiers.
    auto withResult = [](uint32_t mods, uint32_t result) { return mods | (result << 16); };
    // The halves are read as signed values, so a position left of or above the client area stays
    // negative. They have meaning only for the move and mouse messages below.
    const int32_t x = GET_X_LPARAM(lParam);
    const int32_t y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_CREATE:
        // Returning -1 makes CreateWindowExA fail, so a refusal by OnCreate surfaces as a null
        // handle in AppWindow::Create.
        return OnCreate(reinterpret_cast<const CREATESTRUCTA*>(lParam)) ? 0 : -1;
    case WM_DESTROY:
        if (window == m_pkWindow->MainWindow()) {
            // Its handle may soon name another window: the movie players forget it.
            SetTaskWindows(BTaskWindows{});
        }
        OnDestroy(0, 0);
        PostQuitMessage(0);
        return 0;
    case WM_MOVE:
        handled = OnMove(x, y, 0);
        break;
    case WM_SIZE:
        handled = OnSize(LOWORD(uintptr_t(lParam)), HIWORD(uintptr_t(lParam)), uint32_t(wParam), 0);
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // BeginPaint marks the area as painted, without which Windows would keep sending WM_PAINT.
        // It runs even when OnPaint declines the message.
        HDC dc = BeginPaint(window, &paint);
        handled = OnPaint(dc);
        EndPaint(window, &paint);
        break;
    }
    case WM_ERASEBKGND:
        handled = OnEraseBackground(reinterpret_cast<HDC>(wParam));
        break;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        // Read before the key is recorded, so the handler gets the modifiers as they stood before
        // this key. The other key cases keep the same order.
        const uint32_t mods = keyboard.GetModifiers();
        const uint32_t result = RecordKeyMessage(record);
        const uint32_t code = keyboard.TranslateVirtualKey(uint8_t(wParam));
        RecordVirtualKey(keyboard, uint8_t(wParam), message == WM_KEYDOWN);
        handled = message == WM_KEYDOWN ? OnKeyDown(code, withResult(mods, result))
                                        : OnKeyUp(code, withResult(mods, result));
        break;
    }
    case WM_CHAR:
    case WM_SYSCHAR: {
        const uint32_t mods = keyboard.GetModifiers();
        const uint32_t result = RecordKeyMessage(record);
        // Codes below 32 are control characters and are translated like virtual keys, as with 13
        // for Enter; printable characters such as 65 go through unchanged.
        const uint32_t ch = wParam < 32 ? keyboard.TranslateVirtualKey(uint8_t(wParam)) : uint32_t(wParam);
        handled = message == WM_CHAR ? OnChar(ch, withResult(mods, result)) : OnSysChar(ch, withResult(mods, result));
        break;
    }
    case WM_SYSKEYDOWN: {
        const uint32_t mods = keyboard.GetModifiers();
        const uint32_t result = RecordKeyMessage(record);
        const uint32_t code = keyboard.TranslateVirtualKey(uint8_t(wParam));
        // Records the press only while Alt is not yet known to be down. Alt itself is thus
        // recorded once, and keys pressed while it is held reach OnSysKeyDown without being marked
        // as down.
        if (!keyboard.TestKeyState(keyboard.TranslateVirtualKey(uint8_t(kVkAlt)))) {
            RecordVirtualKey(keyboard, uint8_t(wParam), true);
        }
        handled = OnSysKeyDown(code, withResult(mods, result));
        break;
    }
    case WM_SYSKEYUP: {
        const uint32_t mods = keyboard.GetModifiers();
        const uint32_t result = RecordKeyMessage(record);
        const uint32_t code = keyboard.TranslateVirtualKey(uint8_t(wParam));
        RecordVirtualKey(keyboard, uint8_t(wParam), false);
        handled = OnSysKeyUp(code, withResult(mods, result));
        break;
    }
    case WM_COMMAND:
        handled = OnCommand(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
        break;
    case WM_MOUSEMOVE: {
        const uint32_t mods = MouseModifiers(wParam);
        const uint32_t result = RecordMouseMessage(record);
        handled = OnMouseMove(x, y, withResult(mods, result));
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        const uint32_t mods = MouseModifiers(wParam);
        const uint32_t result = RecordMouseMessage(record);
        const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
        const uint32_t button = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ? 1 : 3;
        // Button numbers are 1 for left and 3 for right. The state is stored before the handler
        // runs, so the handler already sees the new one.
        m_pkMouseButtons->down[button] = down ? 1 : 0;
        handled = down ? OnMouseDown(x, y, button, withResult(mods, result))
                       : OnMouseUp(x, y, button, withResult(mods, result));
        break;
    }
    default:
        handled = OnWindowMessage(record);
        break;
    }
    // A handler that returns false passes the message on to Windows, so overriding one does not
    // have to replace the default behaviour.
    return handled ? 0 : DefWindowProcA(window, message, wParam, lParam);
}

// Does one message or one idle step per call, so waiting input goes ahead of drawing. False means
// that WM_QUIT arrived, and exitCode then keeps what an earlier step stored.
bool NiAppBase::PumpStep(int32_t& exitCode)
{
    MSG m;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        if (m.message == WM_QUIT) {
            return false;
        }
        m_kLastMessage = m;
        // No accelerator table is ever loaded, so this never translates.
        if (TranslateAcceleratorA(m_pkWindow->MainWindow(), nullptr, &m) == 0) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    } else {
        OnIdle();
    }
    exitCode = int32_t(m_kLastMessage.wParam);
    return true;
}

void NiAppBase::OnIdle()
{
    // Too early for the next frame: nothing is drawn or counted, and the loop comes round again.
    if (!UpdateTiming()) {
        return;
    }
    if (m_bShowFrameRate && m_pkFrameRateMeter != nullptr) {
        m_pkFrameRateMeter->Tick();
        // Comes before the scene is rendered, so the digits chosen now appear in this same frame.
        m_pkFrameRateMeter->Draw();
    }
    if (m_spCamera) {
        m_spCamera->ClearViewport(NiRenderer::kClearColour | NiRenderer::kClearDepth);
        m_spCamera->RenderScene();
        m_spCamera->PresentFrame();
    }
    if (m_pkWindow->StatusBarCreated()) {
        UpdateFrameRateText();
    }
    // Raised last, so UpdateFrameRateText above sees the number of frames finished before this
    // one.
    ++m_uiFrameCount;
}

bool NiAppBase::CreateSceneRoot()
{
    m_spSceneRoot = new NiNode;
    return true;
}

bool NiAppBase::CreateCamera()
{
    const float farDistance = 1000.0f;
    // The ratio limit gives 1000 / 10000 = 0.1, the same as the fixed minimum, so the near plane
    // ends up at 1. The limits take over when the far distance passes 10000.
    const float nearDistance = std::max({1.0f, farDistance / kMaxFarNearRatio, kMinNearDistance});
    NiFrustum frustum;
    // Half-width 0.25 to half-height 0.1875 is 4 to 3, the shape of the 640 x 480 default mode.
    frustum.m_fLeft = -0.25f;
    frustum.m_fRight = 0.25f;
    frustum.m_fTop = 0.1875f;
    frustum.m_fBottom = -0.1875f;
    frustum.m_fNear = nearDistance;
    frustum.m_fFar = farDistance;
    NiPort port;
    port.m_fLeft = 0.0f;
    port.m_fRight = 1.0f;
    port.m_fTop = 1.0f;
    port.m_fBottom = 0.0f;
    m_spCamera = new NiCamera(frustum, port);
    return true;
}

bool NiAppBase::CreateRenderer()
{
    // Full screen is settled now: the movie players go by what the renderer is made for.
    m_pkWindow->PublishTaskWindows(m_bFullScreen);
    // Only a DirectX 7 renderer can be made; an earlier one goes either way.
    m_spRenderer = nullptr;
    switch (m_iRendererType) {
    case kDX7:
        m_spRenderer = CreateDX7Renderer(m_pkWindow->MainWindow(), m_pkWindow->RenderWindow());
        if (!m_spRenderer) {
            SetRendererError("Failed to create a Direct3D DX7 renderer");
        } else {
            // Replaces the requested setting with what the new renderer reports. A later
            // DX7RendererArguments call then chooses its device by that result.
            m_bHardware = (m_spRenderer->CapabilityFlags() & 0x8u) != 0;
        }
        break;
    case kOpenGL:
        SetRendererError("_USE_OPENGL must be defined to use an OpenGL renderer");
        break;
    case kDX8:
        SetRendererError("_USE_DX8 must be defined to use a DX8 renderer");
        break;
    default: {
        char text[64];
        std::snprintf(text, sizeof text, "Invalid renderer m_eType: %#x", unsigned(m_iRendererType));
        SetRendererError(text);
        break;
    }
    }
    if (!m_spRenderer) {
        return false;
    }
    // Reached only with a renderer; the cases that made none have left their error text and
    // returned above.
    m_spRenderer->SetClearColour(m_kBackgroundColour);
    return true;
}

bool NiAppBase::UpdateTiming()
{
    const float now = float(ReadClockSeconds());
    // An exact comparison works because -1 is a marker that is stored as such and not computed.
    if (m_fLastTime == -1.0f) {
        // No frame yet: time starts here.
        m_fAccumulatedTime = 0.0f;
        m_uiFrameCount = 0;
        m_fLastTime = now;
    }
    m_fCurrentTime = now;
    // A clock that stepped back counts as no time passed, so the accumulated time never decreases.
    m_fDeltaTime = std::max(0.0f, now - m_fLastTime);
    m_fLastTime = now;
    m_fAccumulatedTime += m_fDeltaTime;
    // The stored frame time is that of the last frame let through. With a minimum interval of 0.02
    // and a last frame at 1.00, a call at 1.01 is refused and one at 1.03 passes. Refused calls
    // still add to the accumulated time.
    if (m_fAccumulatedTime >= m_fNextFrameTime + m_fMinFrameInterval) {
        m_fNextFrameTime = m_fAccumulatedTime;
        return true;
    }
    return false;
}

void NiAppBase::UpdateFrameRateText()
{
    if (m_uiFrameRateCountdown > 0) {
        // Guarded so the unsigned counter cannot wrap below 0. A period of 0 or 1 updates the text
        // with each frame.
        --m_uiFrameRateCountdown;
    }
    if (m_uiFrameRateCountdown != 0) {
        return;
    }
    if (m_fAccumulatedTime <= 0.0f) {
        m_fFrameRate = 0.0f;
    } else if (m_fAccumulatedTime > m_fLastReportTime) {
        // The rate covers the time since the last report: 30 frames in 0.5 seconds give 60.0. If
        // no time has passed, the previous rate stays and the division is avoided.
        m_fFrameRate = float(m_uiFrameCount - m_uiLastReportFrames) / (m_fAccumulatedTime - m_fLastReportTime);
    }
    char text[64];
    std::snprintf(text, sizeof text, "fps: %.1f", double(m_fFrameRate));
    m_pkWindow->SetStatusText(0, text);
    m_uiFrameRateCountdown = m_uiFrameRatePeriod;
    m_fLastReportTime = m_fAccumulatedTime;
    m_uiLastReportFrames = m_uiFrameCount;
}

// ShowCursor keeps a counter, and this lowers it by one; each call needs its own ShowCursor(TRUE)
// to be undone.
void NiAppBase::HideCursor() { ShowCursor(FALSE); }

NiAppDX7Arguments NiAppBase::DX7RendererArguments(HWND mainWindow, HWND renderWindow) const
{
    NiAppDX7Arguments args;
    args.flags = kDepth16 | (m_bRendererFlag4 ? kFlag4 : 0u) | (m_bRendererFlag40Off ? 0u : kFlag40);
    args.device = !m_bHardware ? NiAppDX7Device::Software
                  : m_bFullScreen ? NiAppDX7Device::BestFullscreen
                                  : NiAppDX7Device::BestWindowed;
    args.focus = mainWindow;
    // An explicit depth uses the window's current size as the display mode, so that size must be
    // one the device supports.
    if (m_uiFullScreenDepth == 16 || m_uiFullScreenDepth == 32) {
        args.flags |= m_uiFullScreenDepth == 16 ? kColour16 : kColour32;
        args.fullScreen = true;
        args.width = m_pkWindow->m_uiWidth;
        args.height = m_pkWindow->m_uiHeight;
        args.window = mainWindow;
    } else if (m_bFullScreen) {
        // Full screen without a usable depth, as after the "full" option alone, takes 640 x 480
        // and sets no colour flag.
        args.fullScreen = true;
        args.width = 640;
        args.height = 480;
        args.window = mainWindow;
    } else {
        // Windowed drawing goes to the child window, so the status bar stays uncovered; the focus
        // window is the main one in all cases.
        args.window = renderWindow;
    }
    return args;
}

NiAppDX7Arguments NiAppBase::DeviceDialogArguments(const AppDeviceChoice& choice, HWND mainWindow,
                                                   HWND renderWindow) const
{
    // The device field keeps its default, because CreateDX7Renderer passes the device picked in
    // the dialog separately.
    NiAppDX7Arguments args;
    args.flags = (m_bRendererFlag4 ? kFlag4 : 0u) | (choice.deepZBuffer ? kDepth24Or32 : kDepth16);
    args.focus = mainWindow;
    if (!choice.fullScreen) {
        args.window = renderWindow;
        return args;
    }
    args.fullScreen = true;
    args.window = mainWindow;
    if (choice.mode == nullptr) {
        args.width = 640;
        args.height = 480;
        args.flags |= kColour16;
        return args;
    }
    args.width = choice.mode->m_uiWidth;
    args.height = choice.mode->m_uiHeight;
    const uint32_t bits = choice.mode->m_kPixelFormat.BitsPerPixel();
    // A mode of another depth, such as 24 bits, adds no colour flag and leaves that choice to the
    // renderer.
    args.flags |= bits == 16 ? kColour16 : bits == 32 ? kColour32 : 0u;
    return args;
}

const NiDX7DeviceDesc* NiAppBase::DX7DeviceRecord(NiAppDX7Device device)
{
    switch (device) {
    case NiAppDX7Device::BestFullscreen:
        return NiDX7Renderer::BestFullscreenDevice();
    case NiAppDX7Device::BestWindowed:
        return NiDX7Renderer::BestWindowedDevice();
    case NiAppDX7Device::Software:
        break;
    }
    // Software is also the answer for a value outside the enumeration.
    return NiDX7Renderer::SoftwareDevice();
}

NiRenderer* NiAppBase::CreateDX7Renderer(HWND mainWindow, HWND renderWindow)
{
    if (!UsesDeviceDialog()) {
        const NiAppDX7Arguments args = DX7RendererArguments(mainWindow, renderWindow);
        return MakeDX7Renderer(args, DX7DeviceRecord(args.device));
    }
    // Where the main window is, to put it back after a failed attempt.
    RECT client{};
    POINT origin{0, 0};
    const bool placed = GetClientRect(mainWindow, &client) && ClientToScreen(mainWindow, &origin);
    // Until a renderer is made or the user cancels.
    for (;;) {
        // A fresh choice for each round, so nothing from a failed attempt carries over into the
        // next.
        AppDeviceChoice choice;
        // Cancel ends the loop with null, which CreateRenderer reports as a failure to create the
        // renderer.
        if (!AppRunDeviceDialog(mainWindow, choice)) {
            return nullptr;
        }
        NiRenderer* renderer = MakeDX7Renderer(DeviceDialogArguments(choice, mainWindow, renderWindow), choice.device);
        if (renderer != nullptr) {
            // The movie players go by what the dialog chose, not the setting.
            m_pkWindow->PublishTaskWindows(choice.fullScreen);
            return renderer;
        }
        if (placed) {
            MoveWindow(mainWindow, origin.x, origin.y, client.right, client.bottom, TRUE);
        }
        // The fixed wording takes 61 characters, so the 64 added to the renderer's own limit leave
        // room for it and the terminator.
        char text[NiDX7Renderer::kLastErrorChars + 64];
        std::snprintf(text, sizeof text, "D3D Render Creation Error\nError string from renderer was:\n\"%s\"\n",
                      NiDX7Renderer::LastErrorText());
        ShowMessageBox(text, "Renderer Creation Failure");
    }
}

void NiAppBase::ParseCommandLine(const char* text)
{
    // Without text no command-line object is made, and ApplyCommandLineOptions then leaves the
    // settings alone.
    if (text != nullptr && text[0] != '\0') {
        SetAppCommandLine(new AppCommandLine(text));
    }
}

void NiAppBase::ApplyCommandLineOptions()
{
    AppCommandLine* line = GetAppCommandLine();
    if (line == nullptr) {
        return;
    }
    // The option settles what the dialog would ask, so the dialog is turned off along with it.
    if (line->FindOption("full") != 0) {
        m_bFullScreen = true;
        m_bShowDeviceDialog = false;
    }
    if (line->FindOption("refrast") != 0) {
        m_bReferenceRasterizer = true;
    }
    // When several renderers are named, the first in this order wins: dx7, dx8, opengl. With none
    // of them the type stays as set. The last two make CreateRenderer fail with their error text.
    if (line->FindOption("dx7") != 0) {
        m_iRendererType = kDX7;
    } else if (line->FindOption("dx8") != 0) {
        m_iRendererType = kDX8;
    } else if (line->FindOption("opengl") != 0) {
        m_iRendererType = kOpenGL;
    }
}
