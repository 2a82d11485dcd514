/*
 * Holds one frame number for the whole process.
 */
#include "shell/messages/BMsgFrameCounter.h"

namespace {
uint32_t g_frameCounter = 0;
}  // namespace

uint32_t GetGfxFrameCounter() { return g_frameCounter; }

void SetGfxFrameCounter(uint32_t frame) { g_frameCounter = frame; }
