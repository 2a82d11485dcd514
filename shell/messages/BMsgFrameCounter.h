// The graphics layer's frame counter, raised once per rendered frame. Every
// message that carries a frame stamp (user input, playfield positions) reads
// it here; the graphics layer writes it, and tests set it directly. 0 until then.
#pragma once

#include <cstdint>

uint32_t GetGfxFrameCounter();
void SetGfxFrameCounter(uint32_t frame);
