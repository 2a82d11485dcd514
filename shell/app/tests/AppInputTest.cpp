// A key from the device to the game's input messages: the event reader, the
// framework's window procedure and keyboard, the input manager's masks.
#include "foundation/BUtlStopwatch.h"
#include "foundation/GameConfig.h"
#include "platform/PlatInputTest.h"
#include "platform/PlatKeyboardTest.h"
#include "platform/PlatTest.h"
#include "shell/app/NiAppBase.h"
#include "shell/input/BUtlInputManager.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgHandler.h"
#include "shell/messages/BMsgListener.h"
#include "shell/messages/BMsgUserInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// One user-input message cut down to the fields compared here. The defaulted equality lets a
// single vector comparison check the values, order and number of messages.
struct Posted {
    int32_t player;
    uint32_t buttons;
    uint32_t pressed;
    bool operator==(const Posted&) const = default;
};

class Recorder : public BMsgListener {
public:
    // The vector is borrowed, so it must outlive every message this listener can still receive.
    explicit Recorder(std::vector<Posted>* posted) : BMsgListener("app input recorder"), m_posted(posted) {}
    bool Process(const BMsgMessageRef& message) override
    {
        // The typed reference tests false for a message of another kind, which is then skipped.
        BMsgUserInputRef input(message);
        if (input) {
            m_posted->push_back({input->GetPlayer(), input->GetButtons(), input->GetPressed()});
        }
        return true;
    }

private:
    std::vector<Posted>* m_posted;
};

class QuietApp : public NiAppBase {
public:
    QuietApp() : NiAppBase("input", 64, 64, 0, 0, 0) {}
    // Replaces the base's idle work, so no frame is run; the count tells the test that the pump
    // has gone idle.
    void OnIdle() override { ++idles; }
    int idles = 0;
};

}  // namespace

TEST(AppInputTest, AnInjectedKeyReachesTheInputManagersMasks)
{
    PlatSetHeadlessWindows(true);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    PlatClearMessageQueue();
    PlatUseFakeClock(true, 5000);
    // Recreated once the fake clock is on, so no stopwatch from an earlier test carries over.
    DestroyGlobalStopwatch();
    CreateGlobalStopwatch();
    PlatInputUseFakePads(true);
    CreateMessageFactory();
    BMsgRegister_BMsgUserInput();
    CreateMainMessageHandler();
    std::vector<Posted> posted;
    GetMainMessageHandler()->AddChild(BMsgListenerRef(new Recorder(&posted)));
    CreateGameConfig();
    GetGameConfig()->SetDefaults();
    WNDCLASSA wc{};
    wc.lpfnWndProc = AppWindowProc;
    wc.lpszClassName = AppWindow::kClassName;
    ASSERT_NE(RegisterClassA(&wc), 0);
    {
        QuietApp app;
        ASSERT_NE(app.Window().Create(SW_SHOW), nullptr);
        BUtlInputManager* manager = CreateInputManager();
        EXPECT_TRUE(manager->InitDevices());
        // SDL scancodes: Left 80, Escape 41. Player 1's defaults: Left is 0x4, Escape 0x10.
        ASSERT_TRUE(PlatInjectKeyEvent(80, true));
        ASSERT_TRUE(PlatInjectKeyEvent(41, true));
        ASSERT_TRUE(PlatInjectKeyEvent(80, false));
        int32_t code = 0;
        // Stops at the first idle call; the limit of 50 steps keeps a pump that never goes idle
        // from hanging the test.
        for (int i = 0; i < 50 && app.idles == 0; ++i) {
            ASSERT_TRUE(app.PumpStep(code));
        }
        manager->Update(0);
        GetMainMessageHandler()->Pump();
        // Each key event gives its own message, even within one update. Left down holds 0x4;
        // Escape down makes 0x4 | 0x10 = 0x14 with only 0x10 newly pressed; Left up leaves 0x10
        // and presses nothing.
        EXPECT_EQ(posted, (std::vector<Posted>{{0, 0x4, 0x4}, {0, 0x14, 0x10}, {0, 0x10, 0}}));
        // Goes first, while the application and its keyboard still exist.
        DestroyInputManager();
        DestroyWindow(app.Window().MainWindow());
    }
    DestroyMainMessageHandler();
    DestroyGameConfig();
    DestroyMessageFactory();
    DestroyGlobalStopwatch();
    PlatInputRemoveFakePads();
    PlatInputUseFakePads(false);
    PlatUseFakeClock(false);
    // Drops messages left over from destroying the window, so a later test's pump does not meet
    // them.
    PlatClearMessageQueue();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    PlatSetHeadlessWindows(false);
}
