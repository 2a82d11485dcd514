// A player's keyboard controller: each queued key event of the tick becomes
// the mask of the bound keys held at that moment. Every keyboard controller
// reads the application's one keyboard.
#pragma once

#include <cstdint>

#include "shell/input/BInputDevice.h"

class NiKeyboard;

class BKbdController : public BInputDevice {
public:
    explicit BKbdController(int32_t player);
    ~BKbdController() override;

    uint32_t Poll(uint32_t event) override;
    uint32_t GetEventCount() override;
    // The oldest queued event's time, whatever the index.
    uint32_t GetEventTime(uint32_t event) override;
    // Empties the keyboard's event ring.
    void EndTick() override;

    // The twelve action codes of a control map (words 0 to 11).
    void SetBindingsFromControlMap(const uint32_t* actionCodes);
    // The fixed menu keys: arrows and W A S D, F1, Enter, Escape, Space, Alt,
    // Ctrl, Shift and Tab.
    void SetMenuBindings();
    // The menu keys without the letters and Tab, so that letters can be typed.
    void SetArrowBindings();

    // The first of A to Z that is down, else 8 when Backspace is down, else 0.
    uint32_t GetCharacterKeyDown() const;

private:
    void BindMenuKeys(bool withLetters);

    NiKeyboard* m_keyboard;
};
