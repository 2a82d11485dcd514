// What an expression reads of a player's gameplay engine. The engine implements
// it; evaluation only reads, so every operation is const.
#pragma once

#include <cstdint>

class GridCell;
class MinoList;
class TetraminoList;

class ScriptValueSource {
public:
    virtual ~ScriptValueSource() = default;

    // Variable n (0.0 outside 1 to 90).
    virtual float GetVariable(uint32_t n) const = 0;
    // The playfield's row count: scripts count y from the top row.
    virtual uint8_t GetRowCount() const = 0;
    // The cell of the current mino of an iteration or a pattern match; null when none.
    virtual const GridCell* GetCurrentMino() const = 0;
    virtual const MinoList& GetMinoList() const = 0;
    virtual const TetraminoList& GetTetraminoList() const = 0;

    // The falling piece: column, row (row 0 at the bottom), direction 0-3 and
    // its tetramino index.
    virtual uint8_t GetPieceColumn() const = 0;
    virtual uint8_t GetPieceRow() const = 0;
    virtual uint32_t GetPieceDirection() const = 0;
    virtual uint32_t GetPieceTetramino() const = 0;
};
