// The base of every controller: a binding table from key codes to button
// masks, and the masks of the last poll and the last post. Bit n of a mask is
// action n of the player's control map (0x1 UP ... 0x800 HARDDROP); higher bits
// are the debug function keys.
#pragma once

#include <cstdint>
#include <map>

class BInputDevice {
public:
    explicit BInputDevice(int32_t player);
    virtual ~BInputDevice();
    BInputDevice(const BInputDevice&) = delete;
    BInputDevice& operator=(const BInputDevice&) = delete;

    // The mask of input event i of this tick.
    virtual uint32_t Poll(uint32_t event) = 0;
    // Input events to poll this tick: one by default.
    virtual uint32_t GetEventCount();
    // Millisecond time stamp of event i, 0 when the device gives none.
    virtual uint32_t GetEventTime(uint32_t event);
    // After every controller has been polled in an update.
    virtual void EndTick();

    // ORs the mask into the key's entry, so a key bound to two actions sets both.
    void SetBinding(uint32_t code, uint32_t mask);
    // 0 for a key without an entry.
    uint32_t GetBinding(uint32_t code) const;
    void ClearBindings();

    // Polls every event of the tick and posts a user-input message for each
    // change of the mask.
    void PollAndPost();

    int32_t GetPlayer() const { return m_player; }
    uint32_t GetPreviousButtons() const { return m_previousButtons; }
    uint32_t GetCurrentButtons() const { return m_currentButtons; }

private:
    std::map<uint32_t, uint32_t> m_bindings;
    uint32_t m_previousButtons = 0;
    uint32_t m_currentButtons = 0;
    int32_t m_player;
};
