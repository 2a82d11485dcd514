// Playfield fixtures as text: one string per row, the top row first; '.' is an
// empty cell and a digit is a mino of that type.
#pragma once

#include <string>
#include <vector>

#include "gameplay/engine/Grid.h"

using GridPicture = std::vector<std::string>;

inline void LoadGrid(Grid& grid, const GridPicture& picture)
{
    for (uint32_t line = 0; line < picture.size(); ++line) {
        const uint32_t row = grid.Rows() - 1 - line;
        for (uint32_t column = 0; column < picture[line].size(); ++column) {
            GridCell* cell = grid.GetCell(column, row);
            if (cell == nullptr) {
                continue;
            }
            const char c = picture[line][column];
            cell->Reset();
            if (c != '.') {
                cell->type = c - '0';
            }
        }
    }
}

inline GridPicture DrawGrid(const Grid& grid)
{
    GridPicture picture;
    for (uint32_t row = grid.Rows(); row-- > 0;) {
        std::string line;
        for (uint32_t column = 0; column < grid.Columns(); ++column) {
            const int32_t type = grid.GetCell(column, row)->type;
            line += type < 0 ? '.' : (type <= 9 ? char('0' + type) : '?');
        }
        picture.push_back(line);
    }
    return picture;
}
