// The codes a control map holds and their names: the keyboard's rows (codes
// are the game's key codes of their virtual keys, from the keyboard's one
// table), the gamepad's buttons and directions, the order keys are looked for
// in a capture, and the two action sets whose members may not share a code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/GameConfig.h"

// Gamepad codes: buttons 1 to 15 are 0 to 14, then the four directions.
constexpr uint32_t kPadUp = 15;
constexpr uint32_t kPadDown = 16;
constexpr uint32_t kPadRight = 17;
constexpr uint32_t kPadLeft = 18;
constexpr uint32_t kPadNothing = 19;
constexpr uint32_t kKeyNone = 0;

struct ConfigNameRow {
    uint32_t stringId;
    uint32_t code;
};

// 97 keyboard rows, "(none)" first; 19 gamepad rows.
const ConfigNameRow* KeyboardNameTable(size_t* count);
const ConfigNameRow* GamepadNameTable(size_t* count);

struct ConfigScanRow {
    uint32_t code;
    uint8_t virtualKey;
};
// 96 rows in the order a capture looks at the keys.
const ConfigScanRow* KeyboardScanTable(size_t* count);

// The map a player switching to a gamepad starts from (GUID all zero).
extern const uint32_t g_defaultGamepadMap[GameConfig::kControlWords];

// Whether an action (a word of the map) is in the menu set or the game set.
bool InMenuSet(int action);
bool InGameSet(int action);
// The action of the same set as `action` in the map that holds `code`
// already (the menu set looked at first), or -1.
int ConflictingAction(const uint32_t (&map)[GameConfig::kControlWords], int action, uint32_t code, bool menuSet);

// The string id of an action's name ("Up" ... "Hard Drop"), in map order.
uint32_t ActionNameId(int action);
