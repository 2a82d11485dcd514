/*
 * Times against the performance counter from the last Reset; a frequency of 0 marks the counter
 * unusable, and both readers test it before anything else.
 */
#include "foundation/BUtlHiResTimer.h"

#include "platform/Win32.h"

BUtlHiResTimer::BUtlHiResTimer() { Reset(); }

void BUtlHiResTimer::Reset()
{
    m_frequency = 0;
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.u.HighPart == 0 && frequency.u.LowPart != 0) {
        m_frequency = frequency.u.LowPart;
        LARGE_INTEGER count;
        QueryPerformanceCounter(&count);
        m_startCount = count.QuadPart;
    }
    if (m_frequency != 0) {
        m_msPerCount = 1000.0 / double(m_frequency);
    }
}

uint32_t BUtlHiResTimer::GetTicks() const
{
    if (m_frequency == 0) {
        return 0;
    }
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    const uint32_t now = count.u.LowPart;
    const uint32_t start = uint32_t(uint64_t(m_startCount));
    if (now >= start) {
        return now - start;
    }
    // Reached once the low word has wrapped. Start 0xFFFFFFFE and now 4 give (2 - 0x7FFFFFFF) * 2
    // = 6 modulo 2^32; halving drops the lowest bit, so results here are even.
    return ((now >> 1) - (start >> 1)) * 2u;
}

double BUtlHiResTimer::GetElapsedMs() const
{
    if (m_frequency == 0) {
        return 0.0;
    }
    return double(GetTicks()) * m_msPerCount;
}
