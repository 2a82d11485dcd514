// Key events from the platform into the application's keyboard, as the window
// procedure takes its key messages: each virtual key is translated to its
// engine key code and recorded as a key-down or key-up, so a key pressed and
// released between two input updates is still seen twice.
#pragma once

#include <cstdint>

class NiKeyboard;

// One key message.
void RecordVirtualKey(NiKeyboard& keyboard, uint8_t virtualKey, bool down);

// Takes every waiting platform key event into the keyboard. False once the
// window has been closed (the events before the close are taken).
bool DeliverPlatformKeyEvents(NiKeyboard& keyboard);
