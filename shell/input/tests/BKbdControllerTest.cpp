/*
 * Checks how a keyboard controller turns queued key events into button masks. The tests record
 * keys straight into the fixture's keyboard, which the controller reads, and then compare Poll
 * with the bindings. They cover the binding tables, the set of keys Poll looks at, several events
 * in one tick, time stamps and the query for a held letter.
 */
#include "shell/input/BKbdController.h"

#include <gtest/gtest.h>

#include "foundation/GameConfig.h"
#include "shell/input/NiKeyboard.h"
#include "shell/input/tests/InputTestSupport.h"

namespace {

using BKbdControllerTest = InputTest;

// The mask of a single key event with only this key down.
uint32_t MaskOfKey(BKbdController& c, NiKeyboard& k, uint32_t code)
{
    // With the ring emptied first, the key-down is event 0. The key is released after the poll so
    // that it does not show in the next call's snapshot, and the second clear drops the release
    // event.
    k.ClearKeyEvents();
    k.RecordKeyDown(code);
    const uint32_t mask = c.Poll(0);
    k.RecordKeyUp(code);
    k.ClearKeyEvents();
    return mask;
}

}  // namespace

TEST_F(BKbdControllerTest, BindingsAddUp)
{
    BKbdController c(0);
    c.SetBinding(38, 0x1);
    c.SetBinding(38, 0x100);
    EXPECT_EQ(c.GetBinding(38), 0x101u);
    EXPECT_EQ(c.GetBinding(40), 0u);
    EXPECT_EQ(MaskOfKey(c, *m_keyboard, 38), 0x101u);
    EXPECT_EQ(MaskOfKey(c, *m_keyboard, 40), 0u);
    c.ClearBindings();
    EXPECT_EQ(c.GetBinding(38), 0u);
}

TEST_F(BKbdControllerTest, DefaultPlayerOneMap)
{
    BKbdController c(0);
    c.SetBindingsFromControlMap(g_defaultControlMaps[0]);
    // Map 38, 40, 37, 39, 10, 13, 16, 112, 38, 17, 40, 32.
    struct Case {
        uint32_t code;
        uint32_t mask;
    };
    // Key 38 stands in words 0 and 8, so it gives 0x1 + 0x100 = 0x101; 40 stands in words 1 and 10
    // and gives 0x402. Key 65 is not in the map.
    const Case cases[] = {{38, 0x101}, {40, 0x402}, {37, 0x4}, {39, 0x8}, {10, 0x10}, {13, 0x20},
                          {16, 0x40},  {112, 0x80}, {17, 0x200}, {32, 0x800}, {65, 0}};
    for (const Case& k : cases) {
        EXPECT_EQ(c.GetBinding(k.code), k.mask) << "key " << k.code;
        EXPECT_EQ(MaskOfKey(c, *m_keyboard, k.code), k.mask) << "key " << k.code;
    }
}

TEST_F(BKbdControllerTest, MenuAndArrowBindings)
{
    struct Case {
        uint32_t code;
        uint32_t mask;
        bool inArrowSet;
    };
    const Case cases[] = {
        {38, 0x101, true}, {87, 0x101, false}, {40, 0x402, true}, {83, 0x402, false}, {37, 0x4, true},
        {65, 0x4, false},  {39, 0x8, true},    {68, 0x8, false},  {112, 0x80, true},  {13, 0x20, true},
        {10, 0x10, true},  {32, 0x800, true},  {18, 0x800, true}, {17, 0x200, true},  {16, 0x40, true},
        {9, 0x40, false},
    };
    BKbdController c(0);
    c.SetBinding(50, 0x1);  // both sets start from an empty table
    c.SetMenuBindings();
    for (const Case& k : cases) {
        EXPECT_EQ(c.GetBinding(k.code), k.mask) << "menu key " << k.code;
    }
    EXPECT_EQ(c.GetBinding(50), 0u);
    // Runs on the table the menu set has filled, so the zeros expected for letters and Tab show
    // that it was emptied.
    c.SetArrowBindings();
    for (const Case& k : cases) {
        EXPECT_EQ(c.GetBinding(k.code), k.inArrowSet ? k.mask : 0u) << "arrow key " << k.code;
    }
}

TEST_F(BKbdControllerTest, KeysOutsideTheScannedSetNeverSetBits)
{
    BKbdController c(0);
    // These codes accept a binding, but Poll does not look at them.
    const uint32_t ignored[] = {8, 20, 44, 91, 92, 93, 95, 124};
    for (uint32_t code : ignored) {
        c.SetBinding(code, 0x1);
    }
    for (uint32_t code : ignored) {
        EXPECT_EQ(MaskOfKey(c, *m_keyboard, code), 0u) << "key " << code;
    }
    // Every key of the scanned set does.
    const uint32_t scanned[] = {112, 123, 17, 16, 13, 10, 21, 31, 32, 40, 45, 46, 18, 48, 57,
                                65,  90,  96, 107, 109, 111, 19, 9};
    for (uint32_t code : scanned) {
        c.SetBinding(code, 0x2);
        EXPECT_EQ(MaskOfKey(c, *m_keyboard, code), 0x2u) << "key " << code;
    }
}

TEST_F(BKbdControllerTest, EachEventGivesTheMaskOfAllKeysHeldThen)
{
    BKbdController c(0);
    c.SetBindingsFromControlMap(g_defaultControlMaps[0]);
    m_keyboard->RecordKeyDown(39);  // RIGHT
    m_keyboard->RecordKeyDown(37);  // LEFT
    m_keyboard->RecordKeyUp(39);
    ASSERT_EQ(c.GetEventCount(), 3u);
    // The snapshots hold RIGHT, then both (0x8 + 0x4 = 0xC), then LEFT; index 3 is past the end
    // and gives 0.
    EXPECT_EQ(c.Poll(0), 0x8u);
    EXPECT_EQ(c.Poll(1), 0xCu);
    EXPECT_EQ(c.Poll(2), 0x4u);
    EXPECT_EQ(c.Poll(3), 0u);
    c.EndTick();
    EXPECT_EQ(c.GetEventCount(), 0u);
    // LEFT is still down, yet without a queued event there is nothing to report.
    EXPECT_EQ(c.Poll(0), 0u);
}

TEST_F(BKbdControllerTest, EventTimeIsTheOldestWhateverTheIndex)
{
    BKbdController c(0);
    EXPECT_EQ(c.GetEventTime(0), 0u);
    Advance(30);
    m_keyboard->RecordKeyDown(37);
    Advance(4);
    m_keyboard->RecordKeyUp(37);
    // The two events are stamped 30 and 34.
    EXPECT_EQ(c.GetEventTime(0), 30u);
    EXPECT_EQ(c.GetEventTime(1), 30u);
}

TEST_F(BKbdControllerTest, CharacterKeyDown)
{
    BKbdController c(0);
    EXPECT_EQ(c.GetCharacterKeyDown(), 0u);
    m_keyboard->RecordKeyDown(8);
    EXPECT_EQ(c.GetCharacterKeyDown(), 8u);
    m_keyboard->RecordKeyDown('Q');
    // A letter wins over Backspace, which is still held.
    EXPECT_EQ(c.GetCharacterKeyDown(), uint32_t('Q'));
    m_keyboard->RecordKeyDown('C');
    EXPECT_EQ(c.GetCharacterKeyDown(), uint32_t('C'));  // the first from A
    m_keyboard->RecordKeyDown('5');
    m_keyboard->RecordKeyUp('C');
    m_keyboard->RecordKeyUp('Q');
    m_keyboard->RecordKeyUp(8);
    // The 5 is still down but is not a letter.
    EXPECT_EQ(c.GetCharacterKeyDown(), 0u);
}
