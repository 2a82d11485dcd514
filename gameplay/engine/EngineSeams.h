// What the gameplay engine reads of the layers above it: values that the
// graphics layer and the worlds write and the engine only reads. Until those
// layers exist (and in tests) the values keep harmless defaults, which tests
// set directly.
#pragma once

#include <cstdint>

#include "shell/messages/BMsgFrameCounter.h"

// Every position message carries the graphics layer's frame counter
// (GetGfxFrameCounter) as its frame stamp.

// The playfield registry's two counters (groups created, groups destroyed)
// that every position message carries beside the frame stamp. 0 and 0 by default.
void GetGridonGroupCounters(uint32_t* created, uint32_t* destroyed);
void SetGridonGroupCounters(uint32_t created, uint32_t destroyed);

// The World Manager's current world id; kNoWorld until a world is entered.
constexpr int32_t kNoWorld = 8;
int32_t GetCurrentWorldId();
void SetCurrentWorldId(int32_t worldId);

// The game type being played, kept by the worlds and the start-up.
extern int32_t CurrentGameType;
