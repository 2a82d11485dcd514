/*
 * Measures milliseconds since Restart, and holds one shared stopwatch that is null until created
 * and again after destruction.
 */
#include "foundation/BUtlStopwatch.h"

#include "platform/Win32.h"

namespace {
BUtlStopwatch* g_globalStopwatch = nullptr;
}  // namespace

BUtlStopwatch::BUtlStopwatch() { Restart(); }

void BUtlStopwatch::Restart()
{
    m_startMs = timeGetTime();
    m_elapsedMs = 0;
}

uint32_t BUtlStopwatch::GetElapsedMs()
{
    if (m_paused == 0) {
        // Unsigned subtraction stays right across one wrap of the clock; while m_paused is not 0,
        // the last stored reading is returned.
        m_elapsedMs = timeGetTime() - m_startMs;
    }
    return m_elapsedMs;
}

double BUtlStopwatch::GetElapsedSeconds() { return float(GetElapsedMs()) * 0.001f; }

BUtlStopwatch* CreateGlobalStopwatch()
{
    if (g_globalStopwatch == nullptr) {
        g_globalStopwatch = new BUtlStopwatch;
    }
    return g_globalStopwatch;
}

BUtlStopwatch* GetGlobalStopwatch() { return g_globalStopwatch; }

void DestroyGlobalStopwatch()
{
    delete g_globalStopwatch;
    g_globalStopwatch = nullptr;
}
