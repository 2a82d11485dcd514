// GetKeyboardState: the state byte of every virtual key, as the keyboard stands
// now. The top bit is set while the key is down; the low bit of Caps Lock (20)
// is set while Caps Lock is on.
#pragma once

#include <cstdint>

#include "platform/Win32.h"

constexpr int kVirtualKeyCount = 256;

// Fills 256 bytes; TRUE. FALSE (and nothing written) for a null buffer.
BOOL GetKeyboardState(uint8_t* keyState);
