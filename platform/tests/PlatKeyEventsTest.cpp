/*
 * Injects scancodes and reads them back as virtual keys from a queue that outlives a single test,
 * which is why it is drained first. GetKeyboardState is then checked against a fake state and,
 * once that is removed, against a keyboard with no key down.
 */
#include "platform/PlatKeyEvents.h"
#include "platform/PlatKeyboardTest.h"
#include "platform/Win32Keyboard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void DrainKeyEvents()
{
    PlatKeyEvent e;
    while (PlatNextKeyEvent(e) == PlatKeyEventResult::Key) {
    }
}

}  // namespace

TEST(PlatKeyEventsTest, InjectedKeysArriveAsVirtualKeysInOrder)
{
    DrainKeyEvents();
    // SDL scancodes: A 4, Escape 41, Up 82, keypad 8 96, Scroll Lock 71; 104 is F13.
    struct Case {
        int scancode;
        bool down;
        int vk;
    };
    // F13 has no virtual key here, yet its event still arrives, with 0.
    const Case cases[] = {{4, true, 65}, {41, true, 27}, {4, false, 65}, {82, true, 38},
                          {96, true, 104}, {71, false, 145}, {104, true, 0}};
    // All are injected before the first is read, so the order is tested too.
    for (const Case& c : cases) {
        ASSERT_TRUE(PlatInjectKeyEvent(c.scancode, c.down));
    }
    for (const Case& c : cases) {
        PlatKeyEvent e;
        ASSERT_EQ(PlatNextKeyEvent(e), PlatKeyEventResult::Key) << "scancode " << c.scancode;
        EXPECT_EQ(e.virtualKey, c.vk) << "scancode " << c.scancode;
        EXPECT_EQ(e.down, c.down) << "scancode " << c.scancode;
    }
    PlatKeyEvent e;
    EXPECT_EQ(PlatNextKeyEvent(e), PlatKeyEventResult::None);
}

TEST(PlatKeyEventsTest, KeyboardStateIsTheFakeWhileOneIsSet)
{
    EXPECT_EQ(GetKeyboardState(nullptr), FALSE);
    uint8_t fake[kVirtualKeyCount] = {};
    fake[20] = 0x01;
    fake[65] = 0x80;
    PlatSetFakeKeyboardState(fake);
    uint8_t state[kVirtualKeyCount];
    // Filled with another value so that bytes left unwritten show up in the comparison.
    std::memset(state, 0xEE, sizeof state);
    ASSERT_EQ(GetKeyboardState(state), TRUE);
    EXPECT_EQ(std::memcmp(state, fake, sizeof state), 0);

    // Without a window nothing is down and Caps Lock reads off.
    PlatSetFakeKeyboardState(nullptr);
    // The buffer still holds the fake's 0x01 and 0x80, so zeros prove it was written again.
    ASSERT_EQ(GetKeyboardState(state), TRUE);
    for (int vk = 0; vk < kVirtualKeyCount; ++vk) {
        EXPECT_EQ(state[vk], 0) << "virtual key " << vk;
    }
}
