#include "shell/app/tests/NiAppBaseTestSupport.h"

#include "engine/render/NiDX7Framebuffer.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiFileImageTranslator.h"
#include "shell/app/AppFrameRateMeter.h"
#include "shell/input/InputSeams.h"
#include "shell/tasks/BTaskWindows.h"

TEST_F(NiAppBaseTest, InitializeGivesTheWindowsTheCameraARendererAndASceneRoot)
{
    TestApp& app = Start(new TestApp);
    EXPECT_EQ(NiAppBase::GetApplication(), &app);
    EXPECT_EQ(GetInputKeyboard(), &app.Keyboard());
    HWND main = app.Window().MainWindow();
    HWND render = app.Window().RenderWindow();
    EXPECT_EQ(GetInputMainWindow(), main);
    ASSERT_NE(PlatWindowRecord(main), nullptr);
    EXPECT_EQ(PlatWindowRecord(main)->style, NiAppBase::kWindowStyle);
    EXPECT_EQ(PlatWindowRecord(main)->title, "Test");
    ASSERT_NE(PlatWindowRecord(render), nullptr);
    EXPECT_EQ(GetParent(render), main);
    EXPECT_TRUE(PlatWindowRecord(render)->visible);
    RECT r{};
    GetClientRect(render, &r);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    EXPECT_EQ(app.Window().m_uiWidth, 640u);

    ASSERT_NE(app.Camera(), nullptr);
    const NiFrustum& f = app.Camera()->Frustum();
    // Near: the largest of 1, 1000 / 10000 and 0.1.
    EXPECT_EQ(f, (NiFrustum{-0.25f, 0.25f, 0.1875f, -0.1875f, 1.0f, 1000.0f}));
    EXPECT_EQ(app.Camera()->Port(), (NiPort{0.0f, 1.0f, 1.0f, 0.0f}));
    EXPECT_EQ(app.Camera()->Renderer(), app.Renderer());
    ASSERT_NE(app.SceneRoot(), nullptr);
    EXPECT_EQ(app.Camera()->Scene(), app.SceneRoot());
    ASSERT_NE(app.m_pkRecorder, nullptr);
    EXPECT_EQ(app.m_pkRecorder->CallNames().front(), "SetClearColour");

    // Settings as built.
    EXPECT_FALSE(app.FullScreen());
    EXPECT_TRUE(app.m_bHardware);
    EXPECT_FALSE(app.m_bRendererFlag4);
    EXPECT_TRUE(app.m_bRendererFlag40Off);
    EXPECT_EQ(app.m_uiFrameRatePeriod, 30u);
    EXPECT_EQ(app.m_uiFrameRateCountdown, 1u);
    EXPECT_EQ(app.m_fMinFrameInterval, 0.01f);
    EXPECT_EQ(app.m_kBackgroundColour.r, 0.5f);
    EXPECT_EQ(AppWindow(nullptr, 1, 1, 0, 0).Title(), "VorlixCore Application");
    EXPECT_EQ(AppWindow("", 1, 1, 0, 0).Title(), "VorlixCore Application");
}

TEST_F(NiAppBaseTest, KeysAreRecordedByTheKeyTableAndAltHeldSystemKeysRecordNothing)
{
    TestApp& app = Start(new TestApp);
    NiKeyboard& kb = app.Keyboard();
    const uint32_t codeA = kb.TranslateVirtualKey('A');
    const uint32_t codeAlt = kb.TranslateVirtualKey(18);
    const uint32_t codeF4 = kb.TranslateVirtualKey(115);
    const uint32_t codeReturn = kb.TranslateVirtualKey(13);
    ASSERT_NE(codeA, 0u);
    ASSERT_NE(codeF4, 0u);
    kb.ClearKeyEvents();

    ASSERT_TRUE(PlatInjectKeyEvent(kScA, true));
    ASSERT_TRUE(PlatInjectTextInput("a"));
    ASSERT_TRUE(PlatInjectKeyEvent(kScA, false));
    ASSERT_TRUE(PlatInjectKeyEvent(kScReturn, true));
    int32_t code = 0;
    ASSERT_TRUE(app.PumpUntilIdle(code));
    EXPECT_TRUE(kb.TestKeyState(kb.TranslateVirtualKey(13)));
    EXPECT_EQ(kb.GetEventCount(), 3u);
    ASSERT_TRUE(PlatInjectKeyEvent(kScReturn, false));

    // Alt goes down as a system key and is recorded (Alt was not yet down); F4
    // with Alt held calls the handler and records nothing.
    ASSERT_TRUE(PlatInjectKeyEvent(kScAlt, true));
    ASSERT_TRUE(PlatInjectKeyEvent(kScF4, true));
    ASSERT_TRUE(app.PumpUntilIdle(code));
    EXPECT_TRUE(kb.TestKeyState(codeAlt));
    EXPECT_FALSE(kb.TestKeyState(codeF4));
    EXPECT_EQ(kb.GetEventCount(), 5u);
    // The modifiers the handlers got: 2 (Alt) once Alt was recorded.
    const std::vector<std::string> expected = {
        "KeyDown " + std::to_string(codeA) + " 0",
        "Char 97 0",
        "KeyUp " + std::to_string(codeA) + " 0",
        "KeyDown " + std::to_string(codeReturn) + " 0",
        // Return's control character through the key table.
        "Char " + std::to_string(codeReturn) + " 0",
        "KeyUp " + std::to_string(codeReturn) + " 0",
        "SysKeyDown " + std::to_string(codeAlt) + " 0",
        "SysKeyDown " + std::to_string(codeF4) + " 2",
    };
    EXPECT_EQ(app.calls, expected);
    EXPECT_TRUE(IsWindow(app.Window().MainWindow()));
}

TEST_F(NiAppBaseTest, MouseButtonsAndTheMiddleButtonReachTheirHandlers)
{
    TestApp& app = Start(new TestApp);
    HWND render = app.Window().RenderWindow();
    ASSERT_TRUE(PlatInjectMouseButton(render, 30, 40, SDL_BUTTON_RIGHT, true));
    int32_t code = 0;
    ASSERT_TRUE(app.PumpUntilIdle(code));
    EXPECT_EQ(app.MouseButtons().down[3], 1);
    ASSERT_TRUE(PlatInjectMouseButton(render, 30, 40, SDL_BUTTON_LEFT, true));
    ASSERT_TRUE(PlatInjectMouseButton(render, 30, 40, SDL_BUTTON_RIGHT, false));
    ASSERT_TRUE(PlatInjectMouseButton(render, 30, 40, SDL_BUTTON_MIDDLE, true));
    ASSERT_TRUE(app.PumpUntilIdle(code));
    EXPECT_EQ(app.MouseButtons().down[1], 1);
    EXPECT_EQ(app.MouseButtons().down[2], 0);
    EXPECT_EQ(app.MouseButtons().down[3], 0);
    // Mouse modifiers: 16 left, 32 right, 64 middle.
    const std::vector<std::string> expected = {
        "MouseDown 30,40 3 32",
        "MouseDown 30,40 1 48",
        "MouseUp 3 16",
        "WindowMessage " + std::to_string(WM_MBUTTONDOWN) + " " + std::to_string(MK_LBUTTON | MK_MBUTTON),
    };
    EXPECT_EQ(app.calls, expected);
}

TEST_F(NiAppBaseTest, TheLoopEndsWithTheLastMessagesWParam)
{
    TestApp& app = Start(new TestApp);
    HWND main = app.Window().MainWindow();
    // A quit request: WM_DESTROY, whose handling posts WM_QUIT.
    ASSERT_TRUE(PostMessageA(main, WM_COMMAND, 42, 0));
    ASSERT_TRUE(PostMessageA(main, WM_DESTROY, 7, 0));
    int32_t code = -1;
    ASSERT_TRUE(app.PumpStep(code));
    EXPECT_EQ(code, 42);
    ASSERT_TRUE(app.PumpStep(code));
    EXPECT_EQ(code, 7);
    EXPECT_FALSE(app.PumpStep(code));
    EXPECT_EQ(code, 7) << "WM_QUIT leaves the exit code";
    EXPECT_EQ(app.calls, std::vector<std::string>{"Destroy 0 0"});

    // The close button: WM_CLOSE, the default procedure destroys the window,
    // both windows' WM_DESTROY end the loop.
    app.calls.clear();
    RequestApplicationQuit();
    ASSERT_TRUE(PlatInjectWindowEvent(main, SDL_WINDOWEVENT_CLOSE));
    bool running = true;
    for (int i = 0; i < 100 && running; ++i) {
        running = app.PumpStep(code);
    }
    EXPECT_FALSE(running);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(app.calls, (std::vector<std::string>{"Destroy 0 0", "Destroy 0 0", "Destroy 0 0"}));
}

TEST_F(NiAppBaseTest, AltF4LeftToTheDefaultProcedureClosesTheWindow)
{
    TestApp& app = Start(new TestApp);
    app.m_sysKeysHandled = false;
    ASSERT_TRUE(PlatInjectKeyEvent(kScAlt, true));
    ASSERT_TRUE(PlatInjectKeyEvent(kScF4, true));
    int32_t code = -1;
    bool running = true;
    for (int i = 0; i < 100 && running; ++i) {
        running = app.PumpStep(code);
    }
    EXPECT_FALSE(running);
    EXPECT_FALSE(IsWindow(app.Window().MainWindow()));
}

TEST_F(NiAppBaseTest, UpdateTimingGatesFramesAtAHundredthOfASecond)
{
    PlatUseFakeClock(true, 1000);
    TestApp app;
    // Milliseconds after the first call, and whether a frame is due: a frame
    // needs 0.01 s since the last frame's time.
    const struct {
        uint32_t advanceMs;
        bool due;
    } steps[] = {{0, false}, {9, false}, {2, true}, {9, false}, {2, true}, {30, true}, {5, false}};
    for (const auto& s : steps) {
        PlatAdvanceFakeClock(s.advanceMs);
        EXPECT_EQ(app.UpdateTiming(), s.due) << "after " << s.advanceMs << " ms";
    }
    PlatUseFakeClock(false);
}

TEST_F(NiAppBaseTest, TheFrameRateIsFramesOverTimeSinceTheLastReportEveryPeriod)
{
    TestApp app;
    // No time yet: 0.
    app.UpdateFrameRateText();
    EXPECT_EQ(app.m_fFrameRate, 0.0f);
    EXPECT_EQ(app.m_uiFrameRateCountdown, 30u);
    // 10 frames in 0.5 s: 20 per second, at the countdown's end only.
    app.m_fAccumulatedTime = 0.5f;
    app.m_uiFrameCount = 10;
    for (int i = 0; i < 29; ++i) {
        app.UpdateFrameRateText();
    }
    EXPECT_EQ(app.m_fFrameRate, 0.0f);
    app.UpdateFrameRateText();
    EXPECT_EQ(app.m_fFrameRate, 20.0f);
    // 30 more frames in the next 0.5 s: 60 per second.
    app.m_fAccumulatedTime = 1.0f;
    app.m_uiFrameCount = 40;
    for (int i = 0; i < 30; ++i) {
        app.UpdateFrameRateText();
    }
    EXPECT_EQ(app.m_fFrameRate, 60.0f);
    // No time since the last report: the rate is kept.
    for (int i = 0; i < 30; ++i) {
        app.UpdateFrameRateText();
    }
    EXPECT_EQ(app.m_fFrameRate, 60.0f);
}

TEST_F(NiAppBaseTest, FullScreenWithDirectX7IsAPopupWithoutAStatusBar)
{
    TestApp* app = new TestApp(800, 600, 2, 16);
    m_app = app;
    ASSERT_NE(app->Window().Create(SW_SHOW), nullptr);
    Win32WindowRecord* main = PlatWindowRecord(app->Window().MainWindow());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->style, WS_POPUP);
    EXPECT_FALSE(PlatWindowRecord(app->Window().RenderWindow())->visible);
    EXPECT_FALSE(app->Window().StatusBarCreated());
    EXPECT_EQ(app->Window().PaneCount(), 0u);
}

TEST_F(NiAppBaseTest, OtherRendererTypesGiveTheirTexts)
{
    const struct {
        int32_t type;
        const char* text;
    } cases[] = {
        {1, "_USE_OPENGL must be defined to use an OpenGL renderer"},
        {5, "_USE_DX8 must be defined to use a DX8 renderer"},
        {7, "Invalid renderer m_eType: 0x7"},
    };
    for (const auto& c : cases) {
        TestApp app;
        app.m_iRendererType = c.type;
        EXPECT_FALSE(app.BaseCreateRenderer());
        EXPECT_EQ(app.Renderer(), nullptr);
        EXPECT_STREQ(NiAppBase::RendererErrorText(), c.text);
    }
}

TEST_F(NiAppBaseTest, TheSettingsGiveMakeRenderersArguments)
{
    TestApp app(800, 600);
    HWND main = reinterpret_cast<HWND>(uintptr_t(0x100));
    HWND render = reinterpret_cast<HWND>(uintptr_t(0x200));
    using D = NiAppDX7Device;
    const struct {
        bool hardware, flag4, flag40Off, fullScreen;
        uint32_t depth;
        NiAppDX7Arguments expected;
    } cases[] = {
        // Windowed: 16-bit depth only, size 0 x 0 in the render window.
        {true, false, true, false, 0, {false, 0, 0, 0x1, render, main, D::BestWindowed}},
        {false, true, false, false, 0, {false, 0, 0, 0x1 | 0x4 | 0x40, render, main, D::Software}},
        // Depth 16 / 32: full screen at the window's size with the colour flag.
        {true, false, true, true, 16, {true, 800, 600, 0x1 | 0x8, main, main, D::BestFullscreen}},
        {true, true, false, true, 32, {true, 800, 600, 0x1 | 0x4 | 0x40 | 0x10, main, main, D::BestFullscreen}},
        // Full screen asked for (-full) with no depth: 640 x 480.
        {true, false, true, true, 0, {true, 640, 480, 0x1, main, main, D::BestFullscreen}},
        {false, false, true, true, 0, {true, 640, 480, 0x1, main, main, D::Software}},
    };
    int row = 0;
    for (const auto& c : cases) {
        app.m_bHardware = c.hardware;
        app.m_bRendererFlag4 = c.flag4;
        app.m_bRendererFlag40Off = c.flag40Off;
        app.m_bFullScreen = c.fullScreen;
        app.m_uiFullScreenDepth = c.depth;
        const NiAppDX7Arguments a = app.DX7RendererArguments(main, render);
        EXPECT_EQ(a.fullScreen, c.expected.fullScreen) << "row " << row;
        EXPECT_EQ(a.width, c.expected.width) << "row " << row;
        EXPECT_EQ(a.height, c.expected.height) << "row " << row;
        EXPECT_EQ(a.flags, c.expected.flags) << "row " << row;
        EXPECT_EQ(a.window, c.expected.window) << "row " << row;
        EXPECT_EQ(a.focus, c.expected.focus) << "row " << row;
        EXPECT_EQ(a.device, c.expected.device) << "row " << row;
        ++row;
    }
    // The dialog is used with its flag on and no full-screen depth only.
    app.m_bShowDeviceDialog = true;
    app.m_uiFullScreenDepth = 0;
    EXPECT_TRUE(app.UsesDeviceDialog());
    app.m_uiFullScreenDepth = 16;
    EXPECT_FALSE(app.UsesDeviceDialog());
}

TEST_F(NiAppBaseTest, StatusBarPanesSplitTheClientWidthAndPaneZeroShowsTheFrameRate)
{
    TestApp* app = new TestApp(640, 480, 3, 0);
    m_app = app;
    ASSERT_NE(app->Window().Create(SW_SHOW), nullptr);
    ASSERT_TRUE(app->Window().StatusBarCreated());
    HWND bar = app->Window().StatusBar();
    app->OnSize(640, 480, SIZE_RESTORED, 0);
    int edges[3] = {};
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(edges)), 3);
    // 1 x 640 / 3, 2 x 640 / 3, the full width.
    EXPECT_EQ(edges[0], 213);
    EXPECT_EQ(edges[1], 426);
    EXPECT_EQ(edges[2], 640);
    // The countdown starts at 1: the first call writes, with no time yet a rate of 0.
    app->UpdateFrameRateText();
    char text[32] = {};
    SendMessageA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "fps: 0.0");
}

TEST(AppStatusPaneEdgesTest, PanesSplitTheWidthEquallyAndTheLastEndsAtTheFullWidth)
{
    // (i + 1) * width / panes, rounded down; the last is the width.
    EXPECT_EQ(AppStatusPaneEdges(640, 3), (std::vector<int32_t>{213, 426, 640}));
    EXPECT_EQ(AppStatusPaneEdges(10, 4), (std::vector<int32_t>{2, 5, 7, 10}));
    EXPECT_EQ(AppStatusPaneEdges(101, 1), (std::vector<int32_t>{101}));
    EXPECT_TRUE(AppStatusPaneEdges(640, 0).empty());
}

TEST_F(NiAppBaseTest, OptionsApplyInOrderAndOnlyTheFirstRendererTypeCounts)
{
    const struct {
        const char* line;
        bool fullScreen;
        bool dialog;
        bool refrast;
        int32_t type;
    } cases[] = {
        {nullptr, false, false, false, 0},
        {"-full", true, false, false, 0},
        {"-opengl -dx8", false, false, false, 5},
        {"-opengl\t-refrast", false, false, true, 1},
        {"-dx8 -dx7 -full", true, false, false, 0},
        {"-FULL -Dx7 full", false, false, false, 0},
    };
    for (const auto& c : cases) {
        SetAppCommandLine(nullptr);
        NiAppBase::ParseCommandLine(c.line);
        TestApp app;
        app.m_bShowDeviceDialog = true;
        app.m_iRendererType = 0;
        app.ApplyCommandLineOptions();
        const char* line = c.line != nullptr ? c.line : "(none)";
        EXPECT_EQ(app.FullScreen(), c.fullScreen) << line;
        EXPECT_EQ(app.ShowDeviceDialog(), c.line == nullptr || !c.fullScreen) << line;
        EXPECT_EQ(app.ReferenceRasterizer(), c.refrast) << line;
        EXPECT_EQ(app.RendererType(), c.type) << line;
    }
}

TEST_F(NiAppBaseTest, DeletingTheApplicationPutsBackTheSeamsDefaults)
{
    NiTexture::MipmapByDefault = true;
    auto* app = new TestApp;
    NiKeyboard* keyboard = &app->Keyboard();
    EXPECT_EQ(GetInputKeyboard(), keyboard);
    // The file translator converts layouts, the plain one only copies alike ones.
    EXPECT_NE(dynamic_cast<NiFileImageTranslator*>(NiImageTranslator::Current()), nullptr);
    EXPECT_FALSE(NiTexture::MipmapByDefault);
    NiAppBase::ParseCommandLine("-full");
    delete app;
    EXPECT_EQ(dynamic_cast<NiFileImageTranslator*>(NiImageTranslator::Current()), nullptr);
    EXPECT_NE(NiImageTranslator::Current(), nullptr);
    EXPECT_EQ(NiAppBase::GetApplication(), nullptr);
    // The input library's own keyboard again (it may reuse the freed address).
    EXPECT_NE(GetInputKeyboard(), nullptr);
    EXPECT_EQ(GetAppCommandLine(), nullptr);
    // Without an application every message goes to the default procedure.
    EXPECT_EQ(AppWindowProc(nullptr, WM_CREATE, 0, 0), 0);
}

namespace {

// The default machine's devices: "<device> on <adapter>".
const char* const kTnlDevice = "Direct3D T&L HAL on VorlixWorlds Memory Adapter";
const char* const kSoftwareDevice = "RGB Emulation on VorlixWorlds Memory Adapter";

}  // namespace

TEST_F(NiAppRendererTest, InitializeMakesTheDX7RendererOnTheRenderWindow)
{
    PlatUseFakeClock(true, 1000);
    auto* app = new TestApp;
    app->realRenderer = true;
    // Its first idle call starts the frame clock.
    TestApp& a = Start(app);
    auto* renderer = NiKindCast<NiDX7Renderer>(a.Renderer());
    ASSERT_NE(renderer, nullptr) << NiDX7Renderer::LastErrorText();
    EXPECT_EQ(a.Camera()->Renderer(), renderer);
    EXPECT_EQ(a.Camera()->Scene(), a.SceneRoot());
    // Windowed: a back buffer the size of the render window, on the best windowed device.
    ASSERT_NE(renderer->CurrentFramebuffer(), nullptr);
    EXPECT_EQ(renderer->CurrentFramebuffer()->GetKind(), NiDX7Framebuffer::WINDOWED);
    EXPECT_EQ(renderer->FramebufferWidth(), 640u);
    EXPECT_EQ(renderer->FramebufferHeight(), 480u);
    EXPECT_STREQ(renderer->DeviceName(), kTnlDevice);
    EXPECT_TRUE(a.m_bHardware);
    // The background (0.5, 0.5, 0.5): 127 in each channel.
    EXPECT_EQ(renderer->BackgroundColour(), 0x7F7F7Fu);
    // A frame renders through it once 0.01 s have passed.
    PlatAdvanceFakeClock(20);
    a.OnIdle();
    PlatUseFakeClock(false);
    EXPECT_EQ(a.m_uiFrameCount, 1u);
    a.Terminate();
    EXPECT_EQ(a.Renderer(), nullptr);
}

TEST_F(NiAppRendererTest, TheSettingsReachTheRenderer)
{
    auto* app = new TestApp(800, 600);
    app->realRenderer = true;
    m_app = app;
    ASSERT_NE(app->Window().Create(SW_SHOW), nullptr);
    // The stand-in's desktop before any full-screen mode: 1024 x 768 x 32.
    const struct {
        bool hardware, flag4, fullScreen;
        uint32_t depth;
        const char* device;
        NiDX7Framebuffer::Kind kind;
        uint32_t width, height, desktopBits;
        bool stencil;
    } cases[] = {
        // Windowed: the render window's size, the desktop as it was.
        {true, false, false, 0, kTnlDevice, NiDX7Framebuffer::WINDOWED, 800, 600, 32, false},
        // Flag 4 asks for the stencil z-buffer first; the software device is not hardware.
        {false, true, false, 0, kSoftwareDevice, NiDX7Framebuffer::WINDOWED, 800, 600, 32, true},
        // Depth 16 and 32: the window's size at that depth.
        {true, false, true, 16, kTnlDevice, NiDX7Framebuffer::FLIPPING, 800, 600, 16, false},
        {true, false, true, 32, kTnlDevice, NiDX7Framebuffer::FLIPPING, 800, 600, 32, false},
        // -full without a depth: 640 x 480 at 16 bits.
        {true, false, true, 0, kTnlDevice, NiDX7Framebuffer::FLIPPING, 640, 480, 16, false},
        {false, false, true, 0, kSoftwareDevice, NiDX7Framebuffer::FLIPPING, 640, 480, 16, false},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("row " + std::to_string(row++));
        app->m_bHardware = c.hardware;
        app->m_bRendererFlag4 = c.flag4;
        app->m_bFullScreen = c.fullScreen;
        app->m_uiFullScreenDepth = c.depth;
        ASSERT_TRUE(app->BaseCreateRenderer()) << NiDX7Renderer::LastErrorText();
        auto* renderer = NiKindCast<NiDX7Renderer>(app->Renderer());
        ASSERT_NE(renderer, nullptr);
        EXPECT_STREQ(renderer->DeviceName(), c.device);
        EXPECT_EQ(renderer->CurrentFramebuffer()->GetKind(), c.kind);
        EXPECT_EQ(renderer->FramebufferWidth(), c.width);
        EXPECT_EQ(renderer->FramebufferHeight(), c.height);
        const PlatDisplayModeProfile desktop = PlatDrawDesktopMode();
        EXPECT_EQ(desktop.bitsPerPixel, c.desktopBits);
        if (c.fullScreen) {
            EXPECT_EQ(desktop.width, c.width);
            EXPECT_EQ(desktop.height, c.height);
        }
        EXPECT_EQ((renderer->CapabilityFlags() & NiDX7Renderer::CAPS_STENCIL) != 0, c.stencil);
        EXPECT_EQ(app->m_bHardware, c.hardware) << "taken from the renderer's capabilities";
        EXPECT_EQ(GetTaskWindows().fullScreen, c.fullScreen);
        app->DropRenderer();
    }
}

TEST_F(NiAppBaseTest, TheMoviePlayersSeeTheWindowsWhileTheyLast)
{
    EXPECT_EQ(GetTaskWindows().mainWindow, nullptr);
    TestApp& app = Start(new TestApp);
    HWND main = app.Window().MainWindow();
    BTaskWindows seen = GetTaskWindows();
    EXPECT_EQ(seen.mainWindow, main);
    EXPECT_EQ(seen.renderWindow, app.Window().RenderWindow());
    EXPECT_FALSE(seen.fullScreen);
    // An application that goes full screen before making its renderer tells them.
    app.m_bFullScreen = true;
    app.m_iRendererType = NiAppBase::kOpenGL;
    EXPECT_FALSE(app.BaseCreateRenderer());
    EXPECT_TRUE(GetTaskWindows().fullScreen);
    EXPECT_EQ(GetTaskWindows().mainWindow, main);
    // A window object that never made windows leaves them alone.
    { AppWindow unused("other", 1, 1, 0, 0); }
    EXPECT_EQ(GetTaskWindows().mainWindow, main);
    // The main window's end: no window, windowed.
    DestroyWindow(main);
    seen = GetTaskWindows();
    EXPECT_EQ(seen.mainWindow, nullptr);
    EXPECT_EQ(seen.renderWindow, nullptr);
    EXPECT_FALSE(seen.fullScreen);

    // Full screen from the start, and the application's end clears them.
    delete m_app;
    m_app = nullptr;
    auto* full = new TestApp(640, 480, 0, 16);
    ASSERT_NE(full->Window().Create(SW_SHOW), nullptr);
    HWND fullMain = full->Window().MainWindow();
    EXPECT_EQ(GetTaskWindows().mainWindow, fullMain);
    EXPECT_TRUE(GetTaskWindows().fullScreen);
    delete full;
    EXPECT_EQ(GetTaskWindows().mainWindow, nullptr);
    EXPECT_FALSE(GetTaskWindows().fullScreen);
    DestroyWindow(fullMain);
}

TEST_F(NiAppBaseTest, AStatusBarGrowsTheMainWindowByItsHeight)
{
    auto* app = new TestApp(640, 480, 2, 0);
    ASSERT_NE(app->Window().Create(SW_SHOW), nullptr);
    HWND main = app->Window().MainWindow();
    // The model's bar is 20 pixels high.
    ASSERT_EQ(app->Window().StatusBarHeight(), 20);
    RECT r{};
    GetClientRect(main, &r);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480 + 20);
    // The render window keeps the size asked for, which is the current size.
    GetClientRect(app->Window().RenderWindow(), &r);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    EXPECT_EQ(app->Window().m_uiWidth, 640u);
    EXPECT_EQ(app->Window().m_uiHeight, 480u);
    // A new size: the render window takes the client area above the bar.
    ASSERT_TRUE(MoveWindow(main, 0, 0, 700, 540, TRUE));
    GetClientRect(app->Window().RenderWindow(), &r);
    EXPECT_EQ(r.right, 700);
    EXPECT_EQ(r.bottom, 540 - 20);
    EXPECT_EQ(app->Window().m_uiHeight, 520u);
    RECT bar{};
    ASSERT_TRUE(GetWindowRect(app->Window().StatusBar(), &bar));
    EXPECT_EQ(bar.top, 520);
    // The window object's end takes the bar and its height away again.
    delete app;
    GetClientRect(main, &r);
    EXPECT_EQ(r.right, 700);
    EXPECT_EQ(r.bottom, 520);
    DestroyWindow(main);
}

TEST_F(NiAppBaseTest, TheFrameRateMeterIsBuiltAtInitializeAndShowsOnTheCameraWhenVisible)
{
    PlatUseFakeClock(true, 1000);
    TestApp& app = Start(new TestApp);
    ASSERT_NE(app.m_pkFrameRateMeter, nullptr);
    // Built with its quads in red, but not on the camera until shown.
    EXPECT_NE(app.m_pkFrameRateMeter->DigitQuad(0), nullptr);
    EXPECT_EQ(app.m_pkFrameRateMeter->Colour().r, 1.0f);
    EXPECT_EQ(app.m_pkFrameRateMeter->Colour().g, 0.0f);
    EXPECT_EQ(app.Camera()->ScreenPolygons().EndIndex(), 0u);
    app.SetFrameRateVisible(true);
    EXPECT_EQ(app.Camera()->ScreenPolygons().EndIndex(), 3u);
    // Shown again: nothing added twice.
    app.SetFrameRateVisible(true);
    EXPECT_EQ(app.Camera()->ScreenPolygons().EndIndex(), 3u);
    // Due frames tick the shown meter: the first idle call only starts the
    // frame clock, the meter's first tick only starts its own, the next counts.
    app.OnIdle();
    PlatAdvanceFakeClock(20);
    app.OnIdle();
    PlatAdvanceFakeClock(20);
    app.OnIdle();
    EXPECT_EQ(app.m_pkFrameRateMeter->TickCount(), 1);
    app.SetFrameRateVisible(false);
    // Detached: the camera keeps no quad (removed slots read null).
    for (uint32_t i = 0; i < app.Camera()->ScreenPolygons().EndIndex(); ++i) {
        EXPECT_EQ(app.Camera()->ScreenPolygons().At(i), nullptr);
    }
    app.Terminate();
    PlatUseFakeClock(false);
    EXPECT_EQ(app.m_pkFrameRateMeter, nullptr);
}
