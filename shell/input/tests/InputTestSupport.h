// A fresh input run for tests: the platform's fake clock and the global
// stopwatch from 0, a message factory and main handler with a recorder of the
// user-input messages, a keyboard of the test's own, fake pads only, and the
// default configuration.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/tests/BUtlLogTestSupport.h"
#include "platform/PlatInputTest.h"
#include "shell/input/NiKeyboard.h"


struct PostedInput {
    int player;
    uint32_t buttons;
    uint32_t pressed;
    bool operator==(const PostedInput& o) const
    {
        return player == o.player && buttons == o.buttons && pressed == o.pressed;
    }
};
std::ostream& operator<<(std::ostream& out, const PostedInput& p);

struct PostedStamp {
    uint32_t time;
    uint32_t frame;
};

class InputTest : public LogRunTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Moves the fake clock (and the stopwatch) on.
    static void Advance(uint32_t ms);
    static uint32_t Now();

    // Key events as the window procedure records them, by virtual key.
    void KeyDown(uint8_t virtualKey);
    void KeyUp(uint8_t virtualKey);

    // Takes every waiting platform key event into the keyboard, as the window
    // procedure does with key messages.
    void DeliverKeyEvents();

    // Pumps the main handler and hands over what reached the recorder since.
    std::vector<PostedInput> Pump();
    std::vector<PostedStamp> TakeStamps();

    // Counts the soft reports of this text (without the prefix) made without a
    // source location.
    size_t SoftReports(const std::string& text) const;

    std::unique_ptr<NiKeyboard> m_keyboard;
    std::vector<PostedInput> m_posted;
    std::vector<PostedStamp> m_stamps;
};

// A fake pad with both axes, centred and no button down.
PlatFakePad MakePad(uint8_t lastByte);
