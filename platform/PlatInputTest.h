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
    // Its device type: a gamepad unless a test makes it a joystick.
    DWORD devType = DI8DEVTYPE_GAMEPAD;
};

void PlatInputUseFakePads(bool on);
// Adds a pad or replaces the one with the same instance GUID.
void PlatInputSetFakePad(const PlatFakePad& pad);
// Adds the pad even when one of its GUID is there: a system that lists one
// device twice. Calls by GUID find the first of them.
void PlatInputAddFakePadAgain(const PlatFakePad& pad);
void PlatInputRemoveFakePads();
// The current fake state of a pad, for tests to change between polls; null if none.
PlatFakePad* PlatInputFakePad(const GUID& instance);

// Failures a test makes the stand-in answer, whatever the pad: the call
// answers `result` the next `times` times (-1: until cleared).
enum class PlatInputCall { Create, CreateDevice, SetDataFormat, Acquire, GetDeviceState, kCount };
void PlatInputFailCall(PlatInputCall call, HRESULT result, int times = -1);
void PlatInputClearFailures();
