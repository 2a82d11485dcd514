// The application's keyboard: which engine keys are down now, and a ring of the
// key events since the last input update, each with a snapshot of every key at
// that moment. The window procedure records each key message here; the
// keyboard controllers read the ring, so a key pressed and released between two
// updates is still seen twice.
#pragma once

#include <cstdint>

class NiKeyboard {
public:
    static constexpr uint32_t kKeyCodes = 128;
    static constexpr uint32_t kKeyBytes = kKeyCodes / 8;
    static constexpr uint32_t kRingSize = 20;
    static constexpr uint32_t kCapsLock = 20;

    // Takes the Caps Lock state from the system keyboard; builds the shared key
    // table when there is none.
    NiKeyboard();
    virtual ~NiKeyboard();
    NiKeyboard(const NiKeyboard&) = delete;
    NiKeyboard& operator=(const NiKeyboard&) = delete;

    // The engine key code of a Windows virtual key; 0 is no key.
    uint32_t TranslateVirtualKey(uint8_t virtualKey) const;
    // Frees the shared key table, at application shutdown; the next keyboard
    // built makes it again.
    static void ReleaseKeyTable();

    // Set or clear the key's bit, then queue an event; false when the ring was
    // full and the event was lost (the key's bit has changed all the same).
    bool RecordKeyDown(uint32_t code);
    // A key-up of Caps Lock also toggles the Caps Lock state.
    bool RecordKeyUp(uint32_t code);

    // Down now; Caps Lock answers its on/off state when its key is not held.
    bool TestKeyState(uint32_t code) const;
    // The same in the snapshot of the selected event.
    bool TestEventKeyState(uint32_t code) const;
    // Selects the i-th queued event (0 the oldest); false when there is none.
    bool SelectKeyEvent(uint32_t i);

    // 1 Ctrl, 2 Alt, 4 a Windows key, 8 Shift, 16 Caps Lock on.
    uint32_t GetModifiers() const;

    void ClearKeyEvents();
    uint32_t GetEventCount() const { return m_eventCount; }
    // Time stamp of the oldest queued event, 0 when none is queued.
    uint32_t GetOldestEventTime() const;
    bool IsCapsLockOn() const { return m_capsLock != 0; }

private:
    struct KeyEvent {
        uint8_t keys[kKeyBytes];
        uint32_t timeMs;
    };

    bool PushKeyEvent();
    static bool BitSet(const uint8_t (&keys)[kKeyBytes], uint32_t code);

    uint8_t m_capsLock = 0;
    uint8_t m_keys[kKeyBytes] = {};
    KeyEvent m_events[kRingSize] = {};
    uint32_t m_writeIndex = 0;
    uint32_t m_oldestIndex = 0;
    uint32_t m_eventCount = 0;
    uint32_t m_selectedIndex = 0;
};
