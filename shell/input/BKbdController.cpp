#include "shell/input/BKbdController.h"

#include "shell/input/InputSeams.h"
#include "shell/input/NiKeyboard.h"

namespace {

struct CodeRange {
    uint32_t first, last;
};

// The keys a poll looks at, in scan order. Backspace, Caps Lock, Print
// Screen, the Windows and menu keys, Num Lock and Scroll Lock are not among
// them, so they never move anything even when bound.
const CodeRange kScannedKeys[] = {
    {112, 123},  // F1-F12
    {17, 17},    // Ctrl
    {16, 16},    // Shift
    {13, 13},    // Enter
    {10, 10},    // Escape
    {21, 40},    // punctuation, Space, Page Up/Down, End, Home, arrows
    {45, 46},    // Insert, Delete
    {18, 18},    // Alt
    {48, 57},    // 0-9
    {65, 90},    // A-Z
    {96, 107},   // keypad 0-9, * and +
    {109, 111},  // keypad - . /
    {19, 19},    // Pause
    {9, 9},      // Tab
};

struct MenuKey {
    uint32_t code;
    uint32_t mask;
    bool letter;  // left out of the arrow set
};

const MenuKey kMenuKeys[] = {
    {38, 0x101, false},  // Up arrow: UP and ROTATERIGHT
    {87, 0x101, true},   // W
    {40, 0x402, false},  // Down arrow: DOWN and SOFTDROP
    {83, 0x402, true},   // S
    {37, 0x4, false},    // Left arrow
    {65, 0x4, true},     // A
    {39, 0x8, false},    // Right arrow
    {68, 0x8, true},     // D
    {112, 0x80, false},  // F1: START
    {13, 0x20, false},   // Enter: SELECT
    {10, 0x10, false},   // Escape: CANCEL
    {32, 0x800, false},  // Space: HARDDROP
    {18, 0x800, false},  // Alt: HARDDROP
    {17, 0x200, false},  // Ctrl: ROTATELEFT
    {16, 0x40, false},   // Shift: HOLD
    {9, 0x40, true},     // Tab: HOLD
};

constexpr uint32_t kBackspace = 8;

}  // namespace

BKbdController::BKbdController(int32_t player) : BInputDevice(player), m_keyboard(GetInputKeyboard()) {}

BKbdController::~BKbdController() = default;

uint32_t BKbdController::GetEventCount() { return m_keyboard->GetEventCount(); }

uint32_t BKbdController::GetEventTime(uint32_t) { return m_keyboard->GetOldestEventTime(); }

void BKbdController::EndTick() { m_keyboard->ClearKeyEvents(); }

uint32_t BKbdController::Poll(uint32_t event)
{
    if (m_keyboard->GetEventCount() == 0 || !m_keyboard->SelectKeyEvent(event)) {
        return 0;
    }
    uint32_t mask = 0;
    for (const CodeRange& r : kScannedKeys) {
        for (uint32_t code = r.first; code <= r.last; ++code) {
            if (m_keyboard->TestEventKeyState(code)) {
                mask |= GetBinding(code);
            }
        }
    }
    return mask;
}

void BKbdController::SetBindingsFromControlMap(const uint32_t* actionCodes)
{
    ClearBindings();
    // Word n of the map is the action of bit n.
    for (uint32_t n = 0; n < 12; ++n) {
        SetBinding(actionCodes[n], 1u << n);
    }
}

void BKbdController::BindMenuKeys(bool withLetters)
{
    ClearBindings();
    for (const MenuKey& k : kMenuKeys) {
        if (withLetters || !k.letter) {
            SetBinding(k.code, k.mask);
        }
    }
}

void BKbdController::SetMenuBindings() { BindMenuKeys(true); }

void BKbdController::SetArrowBindings() { BindMenuKeys(false); }

uint32_t BKbdController::GetCharacterKeyDown() const
{
    for (uint32_t code = 'A'; code <= 'Z'; ++code) {
        if (m_keyboard->TestKeyState(code)) {
            return code;
        }
    }
    return m_keyboard->TestKeyState(kBackspace) ? kBackspace : 0;
}
