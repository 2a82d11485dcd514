// A millisecond stopwatch on timeGetTime. Differences are unsigned, so the
// clock's wrap after 49.7 days does no harm. While paused it keeps reporting the
// last reading.
#pragma once

#include <cstdint>

class BUtlStopwatch {
public:
    BUtlStopwatch();  // starts at once

    void Restart();
    uint32_t GetElapsedMs();
    double GetElapsedSeconds();

    void SetPaused(bool paused) { m_paused = paused ? 1 : 0; }
    bool IsPaused() const { return m_paused != 0; }

private:
    uint32_t m_startMs = 0;
    uint32_t m_elapsedMs = 0;
    uint8_t m_paused = 0;
};

// The process-wide stopwatch: created by the start-up, destroyed by Terminate.
// Creating it again while it exists keeps the running one.
BUtlStopwatch* CreateGlobalStopwatch();
BUtlStopwatch* GetGlobalStopwatch();  // null before creation
void DestroyGlobalStopwatch();
