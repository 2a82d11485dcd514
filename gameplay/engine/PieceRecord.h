// One piece as the engine and its queue hold it: the falling piece, the held
// piece and every queued piece.
#pragma once

#include <cstdint>
#include <vector>

#include "gameplay/script/TetraminoList.h"

struct PieceRecord {
    int32_t groupId = 0;  // the renderer's block group; 0 = none yet
    uint32_t tetramino = 0;
    std::vector<TetraminoMino> minos;  // of the current direction; type = mino value
    uint8_t x = 0;
    uint8_t y = 0;  // grows upward
    uint32_t direction = 0;
};
