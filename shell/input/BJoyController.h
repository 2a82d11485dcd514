// A player's DirectInput gamepad: buttons 0 to 14 and the X and Y axes of the
// standard joystick state, mapped to the button mask by the bindings. One event
// per tick, without a time stamp.
#pragma once

#include <cstdint>

#include "shell/input/BInputDevice.h"

class IDirectInputDevice8A;

class BJoyController : public BInputDevice {
public:
    // Gamepad codes: buttons 0 to 14, then the stick directions.
    static constexpr uint32_t kButtons = 15;
    static constexpr uint32_t kStickUp = 15;
    static constexpr uint32_t kStickDown = 16;
    static constexpr uint32_t kStickRight = 17;
    static constexpr uint32_t kStickLeft = 18;
    // Axes are ranged -100 to 100; -10 to 10 is the dead zone.
    static constexpr int32_t kDeadZone = 10;
    // Acquire attempts in one poll of a pad that reports its input lost; an
    // unplugged pad must not hold up the frame. Its loss is reported once.
    static constexpr int kAcquireAttempts = 3;

    // Takes over the acquired device's reference.
    BJoyController(IDirectInputDevice8A* device, int32_t player);
    // Unacquires and releases the device.
    ~BJoyController() override;

    uint32_t Poll(uint32_t event) override;

private:
    IDirectInputDevice8A* m_device;
    // The loss of the pad has been reported and it has not come back since.
    bool m_lossReported = false;
};
