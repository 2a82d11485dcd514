/*
 * Drains the platform's event queue in order, recording key-downs and key-ups until the queue is
 * empty or reports the close.
 */
#include "shell/input/InputKeyEvents.h"

#include "platform/PlatKeyEvents.h"
#include "shell/input/NiKeyboard.h"

void RecordVirtualKey(NiKeyboard& keyboard, uint8_t virtualKey, bool down)
{
    // A virtual key without an engine code gives 0, which still takes a place in the event ring.
    const uint32_t code = keyboard.TranslateVirtualKey(virtualKey);
    if (down) {
        keyboard.RecordKeyDown(code);
    } else {
        keyboard.RecordKeyUp(code);
    }
}

bool DeliverPlatformKeyEvents(NiKeyboard& keyboard)
{
    PlatKeyEvent e;
    for (PlatKeyEventResult r = PlatNextKeyEvent(e); r != PlatKeyEventResult::None; r = PlatNextKeyEvent(e)) {
        if (r == PlatKeyEventResult::Quit) {
            return false;
        }
        RecordVirtualKey(keyboard, uint8_t(e.virtualKey), e.down);
    }
    return true;
}
