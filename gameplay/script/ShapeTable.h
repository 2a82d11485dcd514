// The shapes of a game definition by name: a hotspot and the cells around it.
// A second Shape block of the same name replaces the hotspot and appends cells.
#pragma once

#include <cstdint>
#include <vector>

#include "gameplay/script/NamedTable.h"

struct ShapeCell {
    int8_t x = 0;
    int8_t y = 0;
};

struct ShapeDefinition {
    uint8_t hotspotX = 0;
    uint8_t hotspotY = 0;
    std::vector<ShapeCell> cells;  // in the order written
};

using ShapeTable = NamedTable<ShapeDefinition>;
