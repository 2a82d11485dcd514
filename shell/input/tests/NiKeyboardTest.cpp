/*
 * Tests the keyboard by itself: the table from virtual keys to key codes, the queue of key events,
 * Caps Lock and the modifier mask. Recording a key changes the current key state and also queues a
 * snapshot of it. The tests therefore compare two views, TestKeyState() for now and
 * TestEventKeyState() for the event chosen with SelectKeyEvent().
 */
#include "shell/input/NiKeyboard.h"

#include <gtest/gtest.h>

#include "platform/PlatKeyboardTest.h"
#include "platform/Win32Keyboard.h"
#include "shell/input/tests/InputTestSupport.h"

namespace {

using NiKeyboardTest = InputTest;

// Without the log prefix, which SoftReports() puts in front.
constexpr char kLost[] = "Keystroke lost: NiKeyboard::m_KeyEvents list full";

}  // namespace

TEST_F(NiKeyboardTest, KeyTableTranslatesVirtualKeys)
{
    struct Case {
        uint8_t vk;
        uint32_t code;
    };
    // Many keys keep their number, but some move: 27 becomes 10, while virtual key 10 itself has
    // no code. The pairs with 0 are the gaps around and between the known ranges.
    const Case cases[] = {
        {8, 8},     {9, 9},     {13, 13},   {16, 16},   {20, 20},   {32, 32},   {40, 40},   {44, 44},
        {46, 46},   {48, 48},   {57, 57},   {65, 65},   {93, 93},   {96, 96},   {107, 107}, {109, 109},
        {123, 123}, {27, 10},   {144, 95},  {145, 124}, {186, 21},  {189, 24},  {192, 27},  {219, 28},
        {222, 31},  {0, 0},     {7, 0},     {10, 0},    {12, 0},    {14, 0},    {15, 0},    {21, 0},
        {31, 0},    {41, 0},    {43, 0},    {47, 0},    {58, 0},    {64, 0},    {94, 0},    {95, 0},
        {108, 0},   {124, 0},   {143, 0},   {146, 0},   {185, 0},   {193, 0},   {218, 0},   {223, 0},
        {255, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_keyboard->TranslateVirtualKey(c.vk), c.code) << "virtual key " << int(c.vk);
    }
}

// A lookup does not rebuild a released table and answers 0; constructing a keyboard does. The
// first check must therefore come before the second keyboard exists, after which the older one
// works again too.
TEST_F(NiKeyboardTest, KeyTableIsSharedAndBuiltAgainAfterRelease)
{
    NiKeyboard::ReleaseKeyTable();
    EXPECT_EQ(m_keyboard->TranslateVirtualKey(27), 0u);
    NiKeyboard another;
    EXPECT_EQ(another.TranslateVirtualKey(27), 10u);
    EXPECT_EQ(m_keyboard->TranslateVirtualKey(27), 10u);
}

TEST_F(NiKeyboardTest, EventsSnapshotTheKeysInOrderWithTheirTimes)
{
    EXPECT_EQ(m_keyboard->GetOldestEventTime(), 0u);
    Advance(7);
    // Recorded at 7 ms; the other two events follow at 12 ms, so the oldest time stays 7.
    EXPECT_TRUE(m_keyboard->RecordKeyDown(37));
    Advance(5);
    EXPECT_TRUE(m_keyboard->RecordKeyDown(38));
    EXPECT_TRUE(m_keyboard->RecordKeyUp(37));
    EXPECT_EQ(m_keyboard->GetEventCount(), 3u);
    EXPECT_EQ(m_keyboard->GetOldestEventTime(), 7u);

    // Now only 38 is down; each event keeps what was down when it happened.
    EXPECT_FALSE(m_keyboard->TestKeyState(37));
    EXPECT_TRUE(m_keyboard->TestKeyState(38));
    const bool down37[] = {true, true, false};
    const bool down38[] = {false, true, true};
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_keyboard->SelectKeyEvent(i));
        EXPECT_EQ(m_keyboard->TestEventKeyState(37), down37[i]) << "event " << i;
        EXPECT_EQ(m_keyboard->TestEventKeyState(38), down38[i]) << "event " << i;
    }
    // Three events have the indices 0 to 2, so 3 is refused.
    EXPECT_FALSE(m_keyboard->SelectKeyEvent(3));

    // Clearing drops the events and the selected snapshot but not the current state: 38 is still
    // held afterwards.
    m_keyboard->ClearKeyEvents();
    EXPECT_EQ(m_keyboard->GetEventCount(), 0u);
    EXPECT_EQ(m_keyboard->GetOldestEventTime(), 0u);
    EXPECT_FALSE(m_keyboard->SelectKeyEvent(0));
    EXPECT_FALSE(m_keyboard->TestEventKeyState(38));
    EXPECT_TRUE(m_keyboard->TestKeyState(38));
}

// Untranslatable keys share code 0. The event is queued and can be selected, yet neither test ever
// shows key 0 as down.
TEST_F(NiKeyboardTest, CodeZeroIsNoKey)
{
    m_keyboard->RecordKeyDown(0);
    ASSERT_TRUE(m_keyboard->SelectKeyEvent(0));
    EXPECT_FALSE(m_keyboard->TestKeyState(0));
    EXPECT_FALSE(m_keyboard->TestEventKeyState(0));
}

TEST_F(NiKeyboardTest, TwentyFirstEventIsLostWithTheReportButTheKeyStaysRight)
{
    // Ten keys pressed and released: twenty events.
    for (uint32_t code = 65; code < 75; ++code) {
        EXPECT_TRUE(m_keyboard->RecordKeyDown(code));
        EXPECT_TRUE(m_keyboard->RecordKeyUp(code));
    }
    EXPECT_EQ(SoftReports(kLost), 0u);
    // The queue is full at 20, so the snapshot is dropped and the call returns false, but the
    // current state is still updated.
    EXPECT_FALSE(m_keyboard->RecordKeyDown(90));
    EXPECT_EQ(m_keyboard->GetEventCount(), 20u);
    EXPECT_EQ(SoftReports(kLost), 1u);
    EXPECT_TRUE(m_keyboard->TestKeyState(90));

    // The twenty queued events are the ones recorded, in order.
    for (uint32_t i = 0; i < 20; ++i) {
        ASSERT_TRUE(m_keyboard->SelectKeyEvent(i));
        // Events come in pairs, the even index being the press: events 0 and 1 belong to code 65,
        // events 18 and 19 to code 74.
        const uint32_t code = 65 + i / 2;
        EXPECT_EQ(m_keyboard->TestEventKeyState(code), i % 2 == 0) << "event " << i;
        EXPECT_FALSE(m_keyboard->TestEventKeyState(90)) << "event " << i;
    }
}

// Key 20 answers two questions: while held it tests as down, and once up it gives the toggle
// state. The toggle flips on release, so a press alone leaves IsCapsLockOn() unchanged.
TEST_F(NiKeyboardTest, CapsLockTogglesOnItsKeyUp)
{
    EXPECT_FALSE(m_keyboard->IsCapsLockOn());
    m_keyboard->RecordKeyDown(20);
    EXPECT_FALSE(m_keyboard->IsCapsLockOn());
    EXPECT_TRUE(m_keyboard->TestKeyState(20));  // held
    m_keyboard->RecordKeyUp(20);
    EXPECT_TRUE(m_keyboard->IsCapsLockOn());
    // The key is up, so its test answers the Caps Lock state, also in the
    // snapshots (the state as it is now).
    EXPECT_TRUE(m_keyboard->TestKeyState(20));
    // Event 1 is the first release. The test of key 20 follows the present toggle rather than the
    // snapshot, which is why event 3 answers false after the second release.
    ASSERT_TRUE(m_keyboard->SelectKeyEvent(1));
    EXPECT_TRUE(m_keyboard->TestEventKeyState(20));
    m_keyboard->RecordKeyDown(20);
    m_keyboard->RecordKeyUp(20);
    EXPECT_FALSE(m_keyboard->IsCapsLockOn());
    EXPECT_FALSE(m_keyboard->TestKeyState(20));
    ASSERT_TRUE(m_keyboard->SelectKeyEvent(3));
    EXPECT_FALSE(m_keyboard->TestEventKeyState(20));
}

TEST_F(NiKeyboardTest, ConstructorTakesCapsLockFromTheSystemKeyboard)
{
    uint8_t state[kVirtualKeyCount] = {};
    // In a Windows key state array the low bit of a key's byte is its toggle state; 20 is Caps
    // Lock.
    state[20] = 0x01;
    PlatSetFakeKeyboardState(state);
    NiKeyboard on;
    state[20] = 0;
    // The first keyboard was built before this change and stays on, so the state is read at
    // construction only.
    PlatSetFakeKeyboardState(state);
    NiKeyboard off;
    PlatSetFakeKeyboardState(nullptr);
    EXPECT_TRUE(on.IsCapsLockOn());
    EXPECT_TRUE(on.TestKeyState(20));
    EXPECT_EQ(on.GetModifiers(), 16u);
    EXPECT_FALSE(off.IsCapsLockOn());
}

TEST_F(NiKeyboardTest, Modifiers)
{
    struct Case {
        uint32_t code;
        uint32_t bit;
    };
    // Keys 91 and 92 share bit 4. A new keyboard for each case keeps earlier keys out of the mask.
    const Case cases[] = {{17, 1}, {18, 2}, {91, 4}, {92, 4}, {16, 8}};
    for (const Case& c : cases) {
        NiKeyboard k;
        k.RecordKeyDown(c.code);
        EXPECT_EQ(k.GetModifiers(), c.bit) << "key " << c.code;
    }
    for (uint32_t code : {17u, 18u, 91u, 92u, 16u}) {
        m_keyboard->RecordKeyDown(code);
    }
    // Caps Lock needs both press and release to switch on. Its 16 completes the sum 1 + 2 + 4 + 8
    // + 16 = 31.
    m_keyboard->RecordKeyDown(20);
    m_keyboard->RecordKeyUp(20);
    EXPECT_EQ(m_keyboard->GetModifiers(), 31u);
}
