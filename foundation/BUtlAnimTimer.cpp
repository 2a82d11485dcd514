/*
 * Measures the time between ticks and keeps the last 20 in a ring with a running sum, so the
 * average needs no loop.
 */
#include "foundation/BUtlAnimTimer.h"

#include "foundation/BUtlHiResTimer.h"
#include "foundation/BUtlStopwatch.h"

BUtlAnimTimer::BUtlAnimTimer() { Reset(); }

// Defined here because unique_ptr needs the complete timer types to delete them.
BUtlAnimTimer::~BUtlAnimTimer() = default;

void BUtlAnimTimer::Reset()
{
    if (!m_hiRes && !m_stopwatch) {
        m_hiRes = std::make_unique<BUtlHiResTimer>();
        if (m_hiRes->GetFrequency() == 0) {
            m_hiRes.reset();
            m_stopwatch = std::make_unique<BUtlStopwatch>();
        }
    }
    for (uint32_t& entry : m_ring) {
        entry = 0;
    }
    m_frameCount = 0;
    m_ringIndex = 0;
    m_ringSum = 0;
    m_lastReadingMs = 0;
}

uint32_t BUtlAnimTimer::Tick()
{
    uint32_t ms = 0;
    // The high-resolution timer restarts at each tick; the stopwatch runs on, so its previous
    // reading is subtracted.
    if (m_hiRes) {
        ms = uint32_t(m_hiRes->GetElapsedMs());
        m_hiRes->Reset();
    } else {
        const uint32_t reading = m_stopwatch->GetElapsedMs();
        ms = reading - m_lastReadingMs;
        m_lastReadingMs = reading;
    }
    m_lastFrameMs = ms;

    m_fps = 1000.0f / float(ms);
    m_averageFps = 0.0f;

    ++m_frameCount;
    m_ringSum += ms;
    const uint32_t replaced = m_ring[m_ringIndex];
    m_ring[m_ringIndex] = ms;
    // From tick 21 the slot holds the frame leaving the window. Twenty frames of 16 ms sum to 320,
    // giving 20000 / 320 = 62.5.
    if (m_frameCount > uint32_t(kRing)) {
        m_ringSum -= replaced;
        m_averageFps = 20000.0f / float(m_ringSum);
    }
    if (++m_ringIndex == kRing) {
        m_ringIndex = 0;
    }
    return ms;
}
