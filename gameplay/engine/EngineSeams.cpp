/*
 * Keeps the group counters, world id and game type in process-wide variables; setters overwrite
 * the previous value, counters included, rather than adding to it, and getters only read.
 */
#include "gameplay/engine/EngineSeams.h"

namespace {
uint32_t g_groupsCreated = 0;
uint32_t g_groupsDestroyed = 0;
int32_t g_currentWorldId = kNoWorld;
}  // namespace

int32_t CurrentGameType = 0;

void GetGridonGroupCounters(uint32_t* created, uint32_t* destroyed)
{
    *created = g_groupsCreated;
    *destroyed = g_groupsDestroyed;
}

void SetGridonGroupCounters(uint32_t created, uint32_t destroyed)
{
    g_groupsCreated = created;
    g_groupsDestroyed = destroyed;
}

int32_t GetCurrentWorldId() { return g_currentWorldId; }

void SetCurrentWorldId(int32_t worldId) { g_currentWorldId = worldId; }
