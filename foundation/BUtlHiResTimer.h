// A timer on the performance counter. Only the counter's low 32 bits take part
// in differences. A frequency of 0 means the machine has no usable counter (none,
// or one faster than 32 bits can count per second); the timer then reads 0.
#pragma once

#include <cstdint>

class BUtlHiResTimer {
public:
    BUtlHiResTimer();  // resets at once

    void Reset();
    uint32_t GetTicks() const;  // counts since the last reset
    double GetElapsedMs() const;
    uint32_t GetFrequency() const { return m_frequency; }

private:
    int64_t m_startCount = 0;
    uint32_t m_frequency = 0;
    double m_msPerCount = 0.0;
};
