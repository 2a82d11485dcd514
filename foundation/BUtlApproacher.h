// Three values that move toward their targets at a rate per second. A rate whose
// sign points toward the target glides there; any other rate jumps there at once.
#pragma once

#include <cstdint>

// Moves value toward target by step (see above); true when the value changed.
bool ApproachValue(float& value, float target, float step);

class BUtlApproacher {
public:
    static constexpr int kChannels = 3;

    // Targets, rates and the active flag become 0; the values stay.
    void Reset();
    void SetTarget(float x, float y, float z);
    void SetRates(float x, float y, float z);
    // Moves every value by rate * seconds; returns whether the approacher is still active.
    bool Step(float seconds);

    void SetValues(float x, float y, float z);
    float GetValue(int channel) const { return m_value[channel]; }
    bool IsActive() const { return m_active != 0; }

private:
    float m_value[kChannels] = {};
    float m_target[kChannels] = {};
    float m_rate[kChannels] = {};
    uint8_t m_active = 0;
};
