/*
 * Keeps one bit per engine key and copies the whole set into a ring slot when a key change is
 * recorded. A reader picks a slot with SelectKeyEvent and then asks TestEventKeyState, while
 * TestKeyState and GetModifiers look at the live bits. Clearing the ring leaves those bits alone,
 * so a key held across updates still shows in the next snapshot. The translation table is shared
 * by all keyboards and outlives them until ReleaseKeyTable.
 */
#include "shell/input/NiKeyboard.h"

#include <cstring>

#include "foundation/BUtlErrorReporter.h"
#include "platform/Win32Keyboard.h"
#include "shell/input/InputSeams.h"

namespace {

constexpr uint32_t kCtrl = 17;
constexpr uint32_t kAlt = 18;
constexpr uint32_t kShift = 16;
constexpr uint32_t kLeftWindows = 91;
constexpr uint32_t kRightWindows = 92;

// One table for every keyboard: virtual key -> engine key code.
uint32_t* g_keyTable = nullptr;

void BuildKeyTable()
{
    // Zero-filled, so a virtual key not listed below translates to 0, no key.
    g_keyTable = new uint32_t[kVirtualKeyCount]();
    struct Range {
        uint32_t first, last;
    };
    // Keys whose engine code is their virtual key.
    static const Range kSame[] = {{8, 9},   {13, 13}, {16, 20}, {32, 40},  {44, 46},
                                  {48, 57}, {65, 93}, {96, 107}, {109, 123}};
    for (const Range& r : kSame) {
        for (uint32_t vk = r.first; vk <= r.last; ++vk) {
            g_keyTable[vk] = vk;
        }
    }
    g_keyTable[27] = 10;    // Escape
    g_keyTable[144] = 95;   // Num Lock
    g_keyTable[145] = 124;  // Scroll Lock
    // Punctuation fills 21 to 31: 186 to 192 become 21 to 27, and 219 to 222 become 28 to 31. That
    // uses 27, so Escape cannot keep its own virtual key as its code.
    for (uint32_t vk = 186; vk <= 192; ++vk) {
        g_keyTable[vk] = vk - 186 + 21;
    }
    for (uint32_t vk = 219; vk <= 222; ++vk) {
        g_keyTable[vk] = vk - 219 + 28;
    }
}

void SetBit(uint8_t* keys, uint32_t code, bool on)
{
    if (code >= NiKeyboard::kKeyCodes) {
        return;
    }
    // Code 38 is bit 6 of byte 4, mask 0x40.
    const uint8_t bit = uint8_t(1u << (code % 8));
    if (on) {
        keys[code / 8] = uint8_t(keys[code / 8] | bit);
    } else {
        keys[code / 8] = uint8_t(keys[code / 8] & ~bit);
    }
}

}  // namespace

NiKeyboard::NiKeyboard()
{
    uint8_t state[kVirtualKeyCount];
    if (GetKeyboardState(state) && state[kCapsLock] != 0) {
        m_capsLock = 1;
    }
    if (g_keyTable == nullptr) {
        BuildKeyTable();
    }
}

NiKeyboard::~NiKeyboard() = default;

void NiKeyboard::ReleaseKeyTable()
{
    delete[] g_keyTable;
    g_keyTable = nullptr;
}

uint32_t NiKeyboard::TranslateVirtualKey(uint8_t virtualKey) const
{
    return g_keyTable != nullptr ? g_keyTable[virtualKey] : 0;
}

bool NiKeyboard::BitSet(const uint8_t (&keys)[kKeyBytes], uint32_t code)
{
    return code < kKeyCodes && (keys[code / 8] & (1u << (code % 8))) != 0;
}

bool NiKeyboard::RecordKeyDown(uint32_t code)
{
    SetBit(m_keys, code, true);
    return PushKeyEvent();
}

bool NiKeyboard::RecordKeyUp(uint32_t code)
{
    SetBit(m_keys, code, false);
    const bool queued = PushKeyEvent();
    if (code == kCapsLock) {
        m_capsLock = m_capsLock != 0 ? 0 : 1;
    }
    return queued;
}

bool NiKeyboard::PushKeyEvent()
{
    // A full ring drops the new event and keeps the older ones; the changed bit still appears in
    // the next snapshot that is stored.
    if (m_eventCount == kRingSize) {
        GetErrorReporter()->ReportSoftError(nullptr, 0, "Keystroke lost: NiKeyboard::m_KeyEvents list full");
        return false;
    }
    KeyEvent& e = m_events[m_writeIndex];
    std::memcpy(e.keys, m_keys, kKeyBytes);
    e.timeMs = InputStopwatchMs();
    ++m_eventCount;
    if (m_eventCount == 1) {
        m_oldestIndex = m_writeIndex;
    }
    m_writeIndex = (m_writeIndex + 1) % kRingSize;
    return true;
}

bool NiKeyboard::TestKeyState(uint32_t code) const
{
    if (code == 0) {
        return false;
    }
    if (BitSet(m_keys, code)) {
        return true;
    }
    return code == kCapsLock && m_capsLock != 0;
}

bool NiKeyboard::TestEventKeyState(uint32_t code) const
{
    if (code == 0 || m_eventCount == 0) {
        return false;
    }
    if (BitSet(m_events[m_selectedIndex].keys, code)) {
        return true;
    }
    // The snapshot stores held keys but not the Caps Lock state, so the present state answers for
    // older events too.
    return code == kCapsLock && m_capsLock != 0;
}

bool NiKeyboard::SelectKeyEvent(uint32_t i)
{
    if (i >= m_eventCount) {
        return false;
    }
    // The selection is a slot, not an event: clearing the ring does not reset it, so select again
    // before testing keys in new events.
    m_selectedIndex = (m_oldestIndex + i) % kRingSize;
    return true;
}

uint32_t NiKeyboard::GetModifiers() const
{
    uint32_t mods = 0;
    if (TestKeyState(kCtrl)) {
        mods |= 1;
    }
    if (TestKeyState(kAlt)) {
        mods |= 2;
    }
    if (TestKeyState(kLeftWindows) || TestKeyState(kRightWindows)) {
        mods |= 4;
    }
    if (TestKeyState(kShift)) {
        mods |= 8;
    }
    if (m_capsLock != 0) {
        mods |= 16;
    }
    return mods;
}

void NiKeyboard::ClearKeyEvents()
{
    m_writeIndex = 0;
    m_oldestIndex = 0;
    m_eventCount = 0;
}

uint32_t NiKeyboard::GetOldestEventTime() const
{
    return m_eventCount != 0 ? m_events[m_oldestIndex].timeMs : 0;
}
