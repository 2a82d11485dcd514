// The graphics layer's frame timer: the frame time of each tick, its frames per
// second, and the frames per second over the last 20 frames (0 until 20 frames
// have passed). Runs on the high-resolution timer, or on a stopwatch where the
// machine has none.
#pragma once

#include <cstdint>
#include <memory>

class BUtlHiResTimer;
class BUtlStopwatch;

class BUtlAnimTimer {
public:
    static constexpr int kRing = 20;

    BUtlAnimTimer();  // resets at once
    ~BUtlAnimTimer();
    BUtlAnimTimer(const BUtlAnimTimer&) = delete;
    BUtlAnimTimer& operator=(const BUtlAnimTimer&) = delete;

    void Reset();
    // Once per frame; returns the frame time in whole milliseconds.
    uint32_t Tick();

    float GetFps() const { return m_fps; }
    float GetAverageFps() const { return m_averageFps; }
    uint32_t GetFrameCount() const { return m_frameCount; }
    uint32_t GetLastFrameMs() const { return m_lastFrameMs; }

private:
    float m_fps = 0.0f;
    float m_averageFps = 0.0f;
    uint32_t m_frameCount = 0;
    uint32_t m_lastReadingMs = 0;
    uint32_t m_lastFrameMs = 0;
    uint32_t m_ring[kRing] = {};
    int m_ringIndex = 0;
    uint32_t m_ringSum = 0;
    std::unique_ptr<BUtlHiResTimer> m_hiRes;
    std::unique_ptr<BUtlStopwatch> m_stopwatch;
};
