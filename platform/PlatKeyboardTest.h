// Keyboard hooks for tests and headless runs: a fixed keyboard state and key
// events queued as if the keyboard had sent them. Game code never calls these.
#pragma once

#include <cstdint>

// While set, GetKeyboardState answers a copy of these 256 bytes instead of the
// real keyboard's state; null goes back to the real keyboard.
void PlatSetFakeKeyboardState(const uint8_t* state);

// Queues a key event for the window layer's event reader, which makes it a key
// message of the focus window (a thread message without one; PlatNextKeyEvent
// takes either), by SDL scancode (the USB keyboard usage numbers: A is 4,
// Return 40, Escape 41, the arrows 79 to 82).
// False when the event queue cannot be started.
bool PlatInjectKeyEvent(int sdlScancode, bool down);
