/*
 * Drives the input manager through whole frames with recorded key events and fake pads, then
 * compares the user-input messages that come out. A test fills the control maps and the fake pad
 * first, calls Start(), then changes keys or pad state and calls Tick(). Each expected entry holds
 * the player (from 0), the held mask and the newly pressed mask. Bit n of a mask belongs to word n
 * of the control map, so word 2 (LEFT) is 0x4 and word 11 (HARDDROP) is 0x800. Key events post one
 * message per mask change, while a pad is compared once per poll.
 */
#include "shell/input/BUtlInputManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "foundation/BUtlAsset.h"
#include "foundation/GameConfig.h"
#include "foundation/tests/RecordFileTestSupport.h"
#include "platform/PlatInputTest.h"
#include "platform/PlatKeyboardTest.h"
#include "shell/input/BInputDevice.h"
#include "shell/input/InputSeams.h"
#include "shell/input/tests/InputTestSupport.h"

namespace {

using Posts = std::vector<PostedInput>;

// Virtual keys.
constexpr uint8_t kVkLeft = 37, kVkUp = 38, kVkRight = 39, kVkDown = 40, kVkEscape = 27, kVkNumpad8 = 104;

// The configuration program's default gamepad map: UP 15, DOWN 16, LEFT 18,
// RIGHT 17, CANCEL 1, SELECT 0, HOLD 2, START 3, ROTATERIGHT 0, ROTATELEFT 1,
// SOFTDROP 16, HARDDROP 15.
const uint32_t kPadMap[12] = {15, 16, 18, 17, 1, 0, 2, 3, 0, 1, 16, 15};

class BUtlInputManagerTest : public InputTest {
protected:
    // Gives the array in the live configuration, not a copy, so a write through it changes the
    // binding itself.
    static uint32_t (&Map(int player))[GameConfig::kControlWords] { return GetGameConfig()->controlMaps[player]; }

    // Must run before Start(), because InitDevices() opens the devices that the maps name.
    static void UsePad(int player, const GUID& pad)
    {
        // Fills only the twelve button words; the GUID is kept in the same map and has to be set
        // separately.
        std::memcpy(Map(player), kPadMap, sizeof kPadMap);
        GameConfig::SetMapGuid(Map(player), pad);
    }

    // Creates the global manager that Tick() fetches again; TearDown() destroys it. The check is
    // an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    BUtlInputManager* Start()
    {
        BUtlInputManager* manager = CreateInputManager();
        EXPECT_TRUE(manager->InitDevices());
        return manager;
    }

    // One frame's input: an unthrottled update, then the pump.
    Posts Tick()
    {
        // Reason 0 escapes the ten-millisecond limit, so tests need no Advance() between ticks.
        GetInputManager()->Update(0);
        return Pump();
    }
};

}  // namespace

// Runs player 0 on the first keyboard, player 1 on a pad and player 2 on the second keyboard. Both
// keyboard players read the same recorded events, each through its own bindings.
TEST_F(BUtlInputManagerTest, ScriptedKeysAndButtonsGiveTheExpectedMessages)
{
    PlatInputSetFakePad(MakePad(1));
    UsePad(1, MakePad(1).instance);
    std::memcpy(Map(2), g_defaultControlMaps[1], 12 * sizeof(uint32_t));  // the keypad keys
    GameConfig::SetMapGuid(Map(2), g_guidKeyboard2);
    Start();
    // Refers to the platform's own pad, so a write to its state is what the next poll sees.
    // MakePad(1) yields the same GUID each time, which is how the pad is found again.
    PlatFakePad& pad = *PlatInputFakePad(MakePad(1).instance);

    KeyDown(kVkLeft);
    pad.state.rgbButtons[0] = 0x80;  // SELECT and ROTATERIGHT
    // LEFT is word 2, so 1 << 2 = 0x4. Button 0 stands in words 5 and 8 of the pad map, so 0x20 +
    // 0x100 = 0x120.
    EXPECT_EQ(Tick(), (Posts{{0, 0x4, 0x4}, {1, 0x120, 0x120}}));

    KeyDown(kVkRight);
    pad.state.lY = -50;  // stick up: UP and HARDDROP
    // The held mask keeps the older bits and the pressed mask has just the new ones: 0x4 + 0x8 =
    // 0xC with 0x8 new, and 0x120 + 0x801 = 0x921 with 0x801 new.
    EXPECT_EQ(Tick(), (Posts{{0, 0xC, 0x8}, {1, 0x921, 0x801}}));

    KeyUp(kVkLeft);
    KeyUp(kVkRight);
    KeyDown(kVkNumpad8);  // player 3's UP and ROTATERIGHT, nothing of player 1's
    // Each release is its own message with an empty pressed mask. The pad has not changed and
    // posts nothing.
    EXPECT_EQ(Tick(), (Posts{{0, 0x8, 0}, {0, 0, 0}, {2, 0x101, 0x101}}));

    EXPECT_EQ(Tick(), Posts{});

    pad.state.rgbButtons[0] = 0;
    pad.state.lY = 0;
    KeyUp(kVkNumpad8);
    // The pad's button and stick are let go between two polls, so both changes share one message.
    EXPECT_EQ(Tick(), (Posts{{1, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(Tick(), Posts{});
}

TEST_F(BUtlInputManagerTest, TheBindingsOfAConfigurationFileDriveTheMessages)
{
    // Player 1 on the keyboard (X and Z rotate), player 2 on the second
    // keyboard (W A S D, Tab drops, Backspace cancels), player 3 on a pad,
    // player 4 on a pad that is not attached; the debug keys are on.
    std::filesystem::create_directories(m_folder / "Assets" / "PC" / "ANY_LANG" / "MISC");
    std::filesystem::copy_file(std::string(VX_SOURCE_DIR) + "/shell/input/tests/data/VXConfig.INI",
                               m_folder / "Assets" / "PC" / "ANY_LANG" / "MISC" / "VXConfig.INI");
    BUtlErrorCode code;
    GetGameConfig()->Read(code, g_assetVXConfig_INI);
    // The steps below rely on the bindings in the file, so a failed read ends the test here.
    ASSERT_EQ(code, VxErr::NoError);
    PlatInputSetFakePad(MakePad(1));
    BUtlInputManager* manager = Start();
    // Three opened players and the device for the debug keys make four. The comment above counts
    // players from 1, so its player 4 is the player 3 of the report below.
    EXPECT_EQ(manager->GetDeviceCount(), 4u);
    EXPECT_EQ(manager->GetKeyboardPlayer(), 0);
    EXPECT_EQ(manager->GetKeyboard2Player(), 1);
    EXPECT_EQ(SoftReports("Failed to create player 3 input device from GUID"), 1u);
    PlatFakePad& pad = *PlatInputFakePad(MakePad(1).instance);

    struct Key {
        uint8_t vk;
        bool down;
    };
    // One frame: the keys are recorded in list order, then the pad is set. The pad fields are
    // states, not changes, so a button held over two steps is given as 0x80 twice.
    struct Step {
        std::vector<Key> keys;
        uint8_t padButton0;
        LONG padX;
        Posts expected;
    };
    // In the first step player 0 goes to 0x4, to 0x104 when X joins Left, and to 0x100 when Left
    // is let go. Messages come device by device, not in event order: in the second step F5 is
    // tapped before Tab goes down, yet player 1's message precedes the two for the debug bit. In
    // the last step everything is held as before, so nothing is posted.
    const Step script[] = {
        // Left, X, Left up, A; the pad's button 0 (SELECT).
        {{{kVkLeft, true}, {'X', true}, {kVkLeft, false}, {'A', true}},
         0x80,
         0,
         {{0, 0x4, 0x4}, {0, 0x104, 0x100}, {0, 0x100, 0}, {1, 0x4, 0x4}, {2, 0x20, 0x20}}},
        // F5 taps the debug bit; Backspace is bound but never read; Tab drops.
        {{{116, true}, {116, false}, {8, true}, {9, true}},
         0x80,
         0,
         {{1, 0x804, 0x800}, {0, 0x20000, 0x20000}, {0, 0, 0}}},
        // Every key up; the pad lets go of its button and pushes left.
        {{{'X', false}, {'A', false}, {8, false}, {9, false}},
         0,
         -50,
         {{0, 0, 0}, {1, 0x800, 0}, {1, 0, 0}, {2, 0x4, 0x4}}},
        {{}, 0, -50, Posts{}},
    };
    int step = 0;
    for (const Step& s : script) {
        for (const Key& k : s.keys) {
            if (k.down) {
                KeyDown(k.vk);
            } else {
                KeyUp(k.vk);
            }
        }
        pad.state.rgbButtons[0] = s.padButton0;
        pad.state.lX = s.padX;
        EXPECT_EQ(Tick(), s.expected) << "step " << step;
        ++step;
    }
}

TEST_F(BUtlInputManagerTest, KeyboardEventsFromThePlatformReachTheMessages)
{
    Start();
    // SDL scancodes: Left 80, Right 79, Escape 41, Space 44.
    const struct {
        int scancode;
        bool down;
    } script[] = {{80, true}, {44, true}, {80, false}, {41, true}, {41, false}, {44, false}, {79, true}};
    for (const auto& k : script) {
        ASSERT_TRUE(PlatInjectKeyEvent(k.scancode, k.down));
    }
    // Must precede Tick(), which sees only what the keyboard has recorded, not the platform's
    // queue. Space is HARDDROP here, so Escape pressed while it is held gives 0x800 + 0x10 =
    // 0x810.
    DeliverKeyEvents();
    EXPECT_EQ(Tick(), (Posts{{0, 0x4, 0x4},
                             {0, 0x804, 0x800},
                             {0, 0x800, 0},
                             {0, 0x810, 0x10},
                             {0, 0x800, 0},
                             {0, 0, 0},
                             {0, 0x8, 0x8}}));
}

// A tap shorter than a frame must not vanish. Escape is up again at the poll, so only the recorded
// events still show the press.
TEST_F(BUtlInputManagerTest, PressAndReleaseWithinOneTickGiveBothMasks)
{
    Start();
    KeyDown(kVkEscape);
    KeyUp(kVkEscape);
    EXPECT_EQ(Tick(), (Posts{{0, 0x10, 0x10}, {0, 0, 0}}));
}

TEST_F(BUtlInputManagerTest, HeldKeyPostsOnlyItsPressAndItsRelease)
{
    Start();
    KeyDown(kVkDown);
    // The Down arrow is bound to both DOWN and SOFTDROP: 0x2 + 0x400 = 0x402.
    EXPECT_EQ(Tick(), (Posts{{0, 0x402, 0x402}}));
    // Windows repeats the down message of a held key.
    for (int frame = 0; frame < 5; ++frame) {
        KeyDown(kVkDown);
        // A repeat leaves the mask at 0x402, and an unchanged mask posts nothing.
        EXPECT_EQ(Tick(), Posts{});
    }
    KeyUp(kVkDown);
    EXPECT_EQ(Tick(), (Posts{{0, 0, 0}}));
}

TEST_F(BUtlInputManagerTest, MessagesCarryTheEventTimeAndTheFrame)
{
    PlatInputSetFakePad(MakePad(1));
    UsePad(1, MakePad(1).instance);
    Start();
    SetGfxFrameCounter(77);
    // The stopwatch reads 40 at the press, 42 at the release and 45 at the poll.
    Advance(40);
    KeyDown(kVkUp);
    Advance(2);
    KeyUp(kVkUp);
    Advance(3);
    PlatInputFakePad(MakePad(1).instance)->state.rgbButtons[3] = 0x80;
    EXPECT_EQ(Tick(), (Posts{{0, 0x101, 0x101}, {0, 0, 0}, {1, 0x80, 0x80}}));
    // Tick() hands over and empties only the masks; the stamps wait until they are taken here.
    const std::vector<PostedStamp> stamps = TakeStamps();
    ASSERT_EQ(stamps.size(), 3u);
    // Keyboard events all carry the oldest event's time; the pad has none, so
    // the time of the poll.
    EXPECT_EQ(stamps[0].time, 40u);
    EXPECT_EQ(stamps[1].time, 40u);
    EXPECT_EQ(stamps[2].time, 45u);
    for (const PostedStamp& s : stamps) {
        EXPECT_EQ(s.frame, 77u);
    }
}

TEST_F(BUtlInputManagerTest, FullRingLosesTheKeystrokeAndTheNextEventShowsTheTruth)
{
    Start();
    // Ten presses and ten releases fill the ring's 20 places exactly.
    for (int i = 0; i < 10; ++i) {
        KeyDown(kVkLeft);
        KeyUp(kVkLeft);
    }
    KeyDown(kVkRight);  // the 21st: lost
    EXPECT_EQ(SoftReports("Keystroke lost: NiKeyboard::m_KeyEvents list full"), 1u);
    Posts expected;
    for (int i = 0; i < 10; ++i) {
        expected.push_back({0, 0x4, 0x4});
        expected.push_back({0, 0, 0});
    }
    EXPECT_EQ(Tick(), expected);
    KeyDown(kVkLeft);
    // The snapshot of this event also shows Right, whose own press was lost. The mask goes from 0
    // to 0x4 + 0x8 = 0xC, so both bits count as newly pressed.
    EXPECT_EQ(Tick(), (Posts{{0, 0xC, 0xC}}));
}

TEST_F(BUtlInputManagerTest, UpdatesForAReasonPollAtMostEveryTenMilliseconds)
{
    BUtlInputManager* manager = Start();
    // A baseline, so that the count at the end covers only the updates made in this test.
    const uint32_t updates = manager->UpdateCount();
    // The last poll time starts at 0, so at 0 ms a reason waits as well.
    KeyDown(kVkLeft);
    manager->Update(1);
    EXPECT_EQ(Pump(), Posts{});
    Advance(10);
    manager->Update(1);
    EXPECT_EQ(Pump(), (Posts{{0, 0x4, 0x4}}));

    // Two updates 5 ms apart poll once; the events wait for the next poll.
    KeyUp(kVkLeft);
    // The last poll was at 10 ms. The updates at 15 and 19 ms are held back, and the one at 20 ms
    // is the first to be a full 10 ms later.
    Advance(5);
    manager->Update(2);
    EXPECT_EQ(Pump(), Posts{});
    Advance(4);
    manager->Update(9);
    EXPECT_EQ(Pump(), Posts{});
    Advance(1);
    manager->Update(1);
    EXPECT_EQ(Pump(), (Posts{{0, 0, 0}}));

    // Reason 0 polls every time.
    KeyDown(kVkLeft);
    manager->Update(0);
    EXPECT_EQ(Pump(), (Posts{{0, 0x4, 0x4}}));
    KeyUp(kVkLeft);
    Advance(5);
    manager->Update(0);
    EXPECT_EQ(Pump(), (Posts{{0, 0, 0}}));
    // ... and counts as the last poll.
    KeyDown(kVkLeft);
    // Now 34 ms, 9 ms after the unthrottled poll at 25, so the update waits. Measured from the
    // poll at 20 ms it would be 14 ms late and would go through.
    Advance(9);
    manager->Update(1);
    EXPECT_EQ(Pump(), Posts{});
    // Every update counts, throttled or not: eight above.
    EXPECT_EQ(manager->UpdateCount(), updates + 8);
    // A test raises the flag as the timer does.
    manager->RaiseTickFlag();
    EXPECT_TRUE(manager->IsTickFlagSet());
}

// The fake clock stands still here; the timer runs on real time, which is why the test really
// sleeps.
TEST_F(BUtlInputManagerTest, TickFlagStartsSetEveryUpdateClearsItAndTheTimerRaisesIt)
{
    BUtlInputManager* manager = Start();
    EXPECT_TRUE(manager->IsTickFlagSet());
    // The timer may tick between the two calls; it is due only every 20 ms.
    bool cleared = false;
    // A tick that lands between the update and the query sets the flag again, hence up to five
    // tries.
    for (int attempt = 0; attempt < 5 && !cleared; ++attempt) {
        manager->Update(1);  // throttled, and it still clears the flag
        cleared = !manager->IsTickFlagSet();
    }
    EXPECT_TRUE(cleared);
    bool raised = false;
    // Gives the timer at least a second, 200 waits of 5 ms, so that a slow machine does not fail
    // the test.
    for (int wait = 0; wait < 200 && !raised; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        raised = manager->IsTickFlagSet();
    }
    EXPECT_TRUE(raised);
}

TEST_F(BUtlInputManagerTest, SecondKeyboardPlayerHasItsOwnBindings)
{
    // Player 2's Up arrow is RIGHT; players 3 and 4 name pads that are not there.
    std::memcpy(Map(1), g_defaultControlMaps[1], 12 * sizeof(uint32_t));
    Map(1)[GameConfig::kRight] = kVkUp;
    GameConfig::SetMapGuid(Map(1), g_guidKeyboard2);
    UsePad(2, MakePad(7).instance);
    UsePad(3, MakePad(8).instance);
    BUtlInputManager* manager = Start();
    EXPECT_EQ(manager->GetKeyboardPlayer(), 0);
    EXPECT_EQ(manager->GetKeyboard2Player(), 1);
    // A player whose pad is missing gets a report and no device, which leaves the two keyboard
    // players.
    EXPECT_EQ(manager->GetDeviceCount(), 2u);
    EXPECT_EQ(SoftReports("Failed to create player 2 input device from GUID"), 1u);
    EXPECT_EQ(SoftReports("Failed to create player 3 input device from GUID"), 1u);

    KeyDown(kVkUp);
    // One key event serves both players: UP and ROTATERIGHT (0x1 + 0x100) for player 0, RIGHT
    // (0x8) for player 1.
    EXPECT_EQ(Tick(), (Posts{{0, 0x101, 0x101}, {1, 0x8, 0x8}}));
}

TEST_F(BUtlInputManagerTest, DebugKeysPostForPlayerZeroEvenWithAPad)
{
    PlatInputSetFakePad(MakePad(1));
    UsePad(0, MakePad(1).instance);
    GetGameConfig()->debugKeys = true;
    BUtlInputManager* manager = Start();
    ASSERT_EQ(manager->GetDeviceCount(), 5u);
    // The keyboard belongs to player 3 here, yet the debug messages below carry player 0.
    EXPECT_EQ(manager->GetKeyboardPlayer(), 3);

    struct Case {
        uint8_t vk;
        uint32_t bit;
    };
    // The bits do not rise with the key codes, so each pair is listed.
    const Case cases[] = {{116, 0x20000}, {117, 0x8000}, {118, 0x40000}, {119, 0x80000},
                          {120, 0x10000}, {121, 0x1000}, {122, 0x2000}};
    for (const Case& c : cases) {
        KeyDown(c.vk);
        KeyUp(c.vk);
        // Each key is let go within its tick, so the next case starts from an empty mask.
        EXPECT_EQ(Tick(), (Posts{{0, c.bit, c.bit}, {0, 0, 0}})) << "key " << int(c.vk);
    }
}

TEST_F(BUtlInputManagerTest, WithoutDebugKeysTheFunctionKeysDoNothing)
{
    Start();
    KeyDown(116);
    EXPECT_EQ(Tick(), Posts{});
}

// A missing y axis is reported but does not stop the set-up, unlike the missing x axis in the next
// test.
TEST_F(BUtlInputManagerTest, PadWithoutAYAxisIsStillOpened)
{
    PlatFakePad pad = MakePad(3);
    pad.hasYAxis = false;
    pad.productName = "One Stick";
    PlatInputSetFakePad(pad);
    UsePad(0, pad.instance);
    BUtlInputManager* manager = Start();
    EXPECT_EQ(SoftReports("Failed to get player 0 y axis on input device"), 1u);
    EXPECT_NE(LogText().find("Added a new controller, type = One Stick for player 0\n"), std::string::npos);
    ASSERT_EQ(manager->GetDeviceCount(), 4u);
    EXPECT_EQ(manager->GetDevice(0)->GetPlayer(), 0);

    // The local pad only served as a template; input has to be written to the platform's pad.
    PlatFakePad& live = *PlatInputFakePad(pad.instance);
    live.state.rgbButtons[1] = 0x80;  // CANCEL and ROTATELEFT
    live.state.lX = 60;               // RIGHT
    EXPECT_EQ(Tick(), (Posts{{0, 0x218, 0x218}}));
    live.state.lX = -60;  // LEFT
    // The stick crosses over between two polls, so one message both drops RIGHT and adds LEFT:
    // 0x218 - 0x8 + 0x4 = 0x214.
    EXPECT_EQ(Tick(), (Posts{{0, 0x214, 0x4}}));
}

TEST_F(BUtlInputManagerTest, PadSetUpFailuresLeaveThePlayerWithoutAController)
{
    struct Case {
        const char* what;
        bool hasXAxis;
        int lostAcquires;
        const char* report;
    };
    const Case cases[] = {
        {"no x axis", false, 0, "Failed to get player 0 x axis on input device"},
        {"never acquired", true, 1000, "Failed to aquire player 0 input device"},
    };
    for (const Case& c : cases) {
        PlatFakePad pad = MakePad(4);
        pad.hasXAxis = c.hasXAxis;
        pad.inputLostAcquires = c.lostAcquires;
        PlatInputSetFakePad(pad);
        UsePad(0, pad.instance);
        BUtlInputManager* manager = Start();
        // The log runs on through both cases; the count stays at 1 because their report texts
        // differ.
        EXPECT_EQ(SoftReports(c.report), 1u) << c.what;
        EXPECT_EQ(manager->GetDeviceCount(), 3u) << c.what;
        for (uint32_t i = 0; i < manager->GetDeviceCount(); ++i) {
            EXPECT_NE(manager->GetDevice(i)->GetPlayer(), 0) << c.what;
        }
        EXPECT_EQ(LogText().find("Added a new controller"), std::string::npos) << c.what;
        // The next pass creates its own manager. After the last pass TearDown() makes this call
        // again with no manager left.
        DestroyInputManager();
    }
}

// Losing a pad counts as letting go of its buttons; otherwise HOLD would stay down for good.
TEST_F(BUtlInputManagerTest, UnpluggedPadReleasesItsButtonsOnceAndTheGameGoesOn)
{
    PlatInputSetFakePad(MakePad(1));
    UsePad(1, MakePad(1).instance);
    Start();
    PlatInputFakePad(MakePad(1).instance)->state.rgbButtons[2] = 0x80;  // HOLD
    EXPECT_EQ(Tick(), (Posts{{1, 0x40, 0x40}}));
    PlatInputRemoveFakePads();
    EXPECT_EQ(Tick(), (Posts{{1, 0, 0}}));
    // Further polls of the missing pad add neither messages nor a second loss report.
    for (int frame = 0; frame < 20; ++frame) {
        EXPECT_EQ(Tick(), Posts{});
    }
    EXPECT_EQ(SoftReports("Lost player 1 input device"), 1u);
    KeyDown(kVkLeft);
    EXPECT_EQ(Tick(), (Posts{{0, 0x4, 0x4}}));
}

TEST_F(BUtlInputManagerTest, ReleaseDevicesEmptiesTheList)
{
    PlatInputSetFakePad(MakePad(1));
    UsePad(1, MakePad(1).instance);
    BUtlInputManager* manager = Start();
    EXPECT_EQ(manager->GetDeviceCount(), 4u);
    manager->ReleaseDevices();
    EXPECT_EQ(manager->GetDeviceCount(), 0u);
    // With the list empty, index 0 is out of range and gives null.
    EXPECT_EQ(manager->GetDevice(0), nullptr);
    KeyDown(kVkLeft);
    EXPECT_EQ(Tick(), Posts{});
}
