// What the framework's tests share: a test application that logs its
// handlers' calls and makes a recording renderer unless asked for the real one,
// and fixtures over headless windows, one with the DirectDraw stand-in made
// fresh for each test and a GL context for Direct3D devices.
#pragma once

#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/render/NiDX7DrawDevice.h"
#include "platform/PlatDrawTest.h"
#include "platform/PlatKeyboardTest.h"
#include "platform/PlatTest.h"
#include "platform/testing/PlatD3DTestSupport.h"
#include "shell/app/AppCommandLine.h"
#include "shell/app/NiAppBase.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        if (m_iRendererType != kDX7 || realRenderer) {
            return NiAppBase::CreateRenderer();
        }
        m_pkRecorder = new NiRecordingRenderer;
        m_spRenderer = m_pkRecorder;
        m_spRenderer->SetClearColour(m_kBackgroundColour);
        return true;
    }
    bool BaseCreateRenderer() { return NiAppBase::CreateRenderer(); }
    void DropRenderer() { m_spRenderer = nullptr; }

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

    using NiAppBase::m_pkFrameRateMeter;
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
    // The framework's own DirectX 7 creation instead of a recording renderer.
    bool realRenderer = false;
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
        // A fresh DirectDraw machine: its device list is read again.
        PlatDrawReset();
        NiDX7DrawDevice::ResetForTests();
    }
    void TearDown() override
    {
        if (m_app != nullptr) {
            DestroyWindow(m_app->Window().MainWindow());
            delete m_app;
        }
        SetAppCommandLine(nullptr);
        PlatClearMessageQueue();
        NiDX7DrawDevice::ResetForTests();
        // Every renderer made went with its application.
        EXPECT_EQ(NiDX7DrawDevice::LiveDeviceCount(), 0u);
        EXPECT_EQ(PlatDrawLiveObjects(), 0u);
        PlatDrawReset();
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


// Tests that make Direct3D devices, which need a GL context: skipped without
// one, except under CI.
class NiAppRendererTest : public NiAppBaseTest {
protected:
    void SetUp() override
    {
        NiAppBaseTest::SetUp();
        PLAT_REQUIRE_D3D_CONTEXT();
    }
};
