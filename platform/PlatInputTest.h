// Fake gamepads for tests and headless runs. While fakes are in use, the
// DirectInput stand-in enumerates and opens only these, never a real device.
#pragma once

#include <cstdint>
#include <string>

#include "platform/DxInput.h"

struct PlatFakePad {
    GUID instance{};
    std::string productName = "Fake Pad";
    bool hasXAxis = true;
    bool hasYAxis = true;
    // Polls answer DIERR_INPUTLOST this many times (an unplugged pad: a large number).
    int inputLostPolls = 0;
    // Acquire answers DIERR_INPUTLOST this many times before it succeeds.
    int inputLostAcquires = 0;
    DIJOYSTATE state{};
};

void PlatInputUseFakePads(bool on);
// Adds a pad or replaces the one with the same instance GUID.
void PlatInputSetFakePad(const PlatFakePad& pad);
void PlatInputRemoveFakePads();
// The current fake state of a pad, for tests to change between polls; null if none.
PlatFakePad* PlatInputFakePad(const GUID& instance);
