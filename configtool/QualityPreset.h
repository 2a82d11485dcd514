// The quality presets: the graphics and effect switches of High (0), Medium (1)
// and Low (2), and the PERFORMANCE level that records the choice.
#pragma once

#include <cstdint>

class GameConfig;

// Sets the fifteen preset keys of the quality index in the record; any other
// index changes nothing. The main dialog's ApplyQualityPreset calls it with its
// quality index and the global record.
void ApplyQualityPreset(int32_t quality, GameConfig& config);
