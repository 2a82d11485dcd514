#include "shell/app/NiAppBase.h"

#include "engine/core/testing/NiRecordingRenderer.h"
#include "platform/PlatKeyboardTest.h"
#include "platform/PlatTest.h"
#include "shell/app/AppCommandLine.h"
#include "shell/input/InputSeams.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// SDL scancodes: A 4, Return 40, left Alt 226, F4 61.
constexpr int kScA = 4;
constexpr int kScReturn = 40;
constexpr int kScAlt = 226;
constexpr int kScF4 = 61;

class TestApp : public NiAppBase {
public:
    TestApp(uint32_t width = 640, uint32_t height = 480, uint32_t panes = 0, uint32_t depth = 0)
        : NiAppBase("Test", width, height, 0, panes, depth)
    {
        m_bShowDeviceDialog = false;
    }

    bool CreateRenderer() override
    {
        if (m_iRendererType != kDX7) {
            return NiAppBase::CreateRenderer();
        }
        m_pkRecorder = new NiRecordingRenderer;
        m_spRenderer = m_pkRecorder;
        m_spRenderer->SetClearColour(m_kBackgroundColour);
        return true;
    }
    bool BaseCreateRenderer() { return NiAppBase::CreateRenderer(); }

    bool OnKeyDown(uint32_t code, uint32_t mods) override { return Log("KeyDown", code, mods); }
    bool OnKeyUp(uint32_t code, uint32_t mods) override { return Log("KeyUp", code, mods); }
    bool OnChar(uint32_t ch, uint32_t mods) override { return Log("Char", ch, mods); }
    bool OnSysKeyDown(uint32_t code, uint32_t mods) override { return Log("SysKeyDown", code, mods) && m_sysKeysHandled; }
    bool OnSysKeyUp(uint32_t code, uint32_t mods) override { return Log("SysKeyUp", code, mods); }
    bool OnMouseDown(int32_t x, int32_t y, uint32_t button, uint32_t mods) override
    {
        calls.push_back("MouseDown " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(button) +
                        " " + std::to_string(mods));
        return true;
    }
    bool OnMouseUp(int32_t, int32_t, uint32_t button, uint32_t mods) override { return Log("MouseUp", button, mods); }
    bool OnWindowMessage(const MSG& m) override
    {
        if (m.message == WM_MBUTTONDOWN || m.message == WM_MBUTTONUP) {
            Log("WindowMessage", m.message, uint32_t(m.wParam));
        }
        return false;
    }
    bool OnDestroy(uintptr_t, uintptr_t) override { return Log("Destroy", 0, 0); }
    void OnIdle() override
    {
        ++idles;
        NiAppBase::OnIdle();
    }

    // Takes every waiting message; stops at the first idle call or WM_QUIT.
    bool PumpUntilIdle(int32_t& exitCode)
    {
        const int start = idles;
        for (int i = 0; i < 200 && idles == start; ++i) {
            if (!PumpStep(exitCode)) {
                return false;
            }
        }
        return true;
    }

    bool Log(const char* what, uint32_t a, uint32_t b)
    {
        calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
        return true;
    }

    using NiAppBase::m_bFullScreen;
    using NiAppBase::m_bHardware;
    using NiAppBase::m_bRendererFlag40Off;
    using NiAppBase::m_bRendererFlag4;
    using NiAppBase::m_bShowDeviceDialog;
    using NiAppBase::m_fMinFrameInterval;
    using NiAppBase::m_iRendererType;
    using NiAppBase::m_kBackgroundColour;
    using NiAppBase::m_fAccumulatedTime;
    using NiAppBase::m_fFrameRate;
    using NiAppBase::m_uiFrameCount;
    using NiAppBase::m_uiFrameRateCountdown;
    using NiAppBase::m_uiFrameRatePeriod;
    using NiAppBase::m_uiFullScreenDepth;

    std::vector<std::string> calls;
    int idles = 0;
    bool m_sysKeysHandled = true;
    NiRecordingRenderer* m_pkRecorder = nullptr;
};

class NiAppBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records only: the GL libraries an SDL window may load are not under test.
        PlatSetHeadlessWindows(true);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = AppWindowProc;
        wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = AppWindow::kClassName;
        ASSERT_NE(RegisterClassA(&wc), 0);
        PlatClearMessageQueue();
    }
    void TearDown() override
    {
        if (m_app != nullptr) {
            DestroyWindow(m_app->Window().MainWindow());
            delete m_app;
        }
        SetAppCommandLine(nullptr);
        PlatClearMessageQueue();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        PlatSetHeadlessWindows(false);
    }
    TestApp& Start(TestApp* app)
    {
        m_app = app;
        EXPECT_NE(app->Window().Create(SW_SHOW), nullptr);
        EXPECT_TRUE(app->Initialize());
        int32_t code = 0;
        app->PumpUntilIdle(code);
        app->calls.clear();
        return *app;
    }
    TestApp* m_app = nullptr;
};

}  // namespace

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
    auto* app = new TestApp;
    NiKeyboard* keyboard = &app->Keyboard();
    EXPECT_EQ(GetInputKeyboard(), keyboard);
    NiAppBase::ParseCommandLine("-full");
    delete app;
    EXPECT_EQ(NiAppBase::GetApplication(), nullptr);
    // The input library's own keyboard again (it may reuse the freed address).
    EXPECT_NE(GetInputKeyboard(), nullptr);
    EXPECT_EQ(GetAppCommandLine(), nullptr);
    // Without an application every message goes to the default procedure.
    EXPECT_EQ(AppWindowProc(nullptr, WM_CREATE, 0, 0), 0);
}
