// The playfield of one player's engine: its cells with the mino in each, the
// garbage template from which garbage rows are built, the trash definitions
// and a random generator of its own. Row 0 is the bottom row.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/BUtlRandom.h"
#include "foundation/BUtlString.h"
#include "gameplay/script/NamedTable.h"
#include "gameplay/script/ScriptExpression.h"

class GridCell {
public:
    GridCell(uint8_t column, uint8_t row) : m_column(column), m_row(row) {}

    // A cell's position is its own for good: moves copy only the contents.
    uint8_t Column() const { return m_column; }
    uint8_t Row() const { return m_row; }

    void Reset();
    void CopyContents(const GridCell& other);

    int32_t groupId = -1;   // the renderer's block group that shows this mino
    int32_t instance = -1;  // the piece, garbage fill or trash placement that put it here
    int32_t type = -1;      // mino type index; -1 = empty
    uint8_t kill = 0;       // set by Kill Mino
    uint8_t mark = 0;       // the pattern search's visited mark

private:
    uint8_t m_column;
    uint8_t m_row;
};

struct TrashMino {
    uint8_t column = 0;
    uint8_t row = 0;
    int32_t type = -1;
};

struct TrashDefinition {
    uint8_t height = 0;
    std::vector<TrashMino> minos;  // in the order written
};

class Grid {
public:
    enum Direction : uint32_t { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };
    static constexpr uint32_t kRandomRange = 4294967295u;

    // The garbage counts are evaluated against the owning engine.
    Grid(uint8_t columns, uint8_t rows, const ScriptValueSource& engine);
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    uint8_t Columns() const { return m_columns; }
    uint8_t Rows() const { return m_rows; }
    // Null outside the field.
    GridCell* GetCell(uint32_t column, uint32_t row);
    const GridCell* GetCell(uint32_t column, uint32_t row) const;

    // Resets every cell, reseeds the generator when seed is not 0, then draws a
    // new garbage template.
    void Reset(uint32_t seed);
    // n is taken modulo 256 (0 does nothing), then modulo rows + 1 (up, down)
    // or columns + 1 (left, right). Shift loses what leaves the field; Rotate
    // brings it back in at the opposite edge.
    void Shift(uint32_t direction, uint32_t n);
    void Rotate(uint32_t direction, uint32_t n);

    void SetNormalGarbage(int32_t type, ScriptExpressionRef count);
    void SetSpecialGarbage(int32_t type, ScriptExpressionRef count);
    void MixGarbage();
    // n is taken modulo 256.
    void AddGarbage(uint32_t n, bool mixed);
    const std::vector<int32_t>& GarbageTemplate() const { return m_garbageTemplate; }

    // The record of that name, made empty when new; a second block of the same
    // name replaces the height and appends entries.
    TrashDefinition& DefineTrash(const BUtlString& name);
    const TrashDefinition* FindTrash(const BUtlString& name) const;
    // Returns the trash's height (0 when the name is unknown, and nothing changes).
    uint8_t PlaceTrash(const BUtlString& name);

    // Raises the next instance number and returns it.
    int32_t NewInstanceNumber();
    int32_t InstanceNumber() const { return int32_t(m_instance); }

private:
    // n already taken within 1 .. rows (up, down) or 1 .. columns (left, right).
    void ShiftBy(uint32_t direction, uint32_t n);
    // 0 when the direction is unknown.
    uint32_t Normalise(uint32_t direction, uint32_t n) const;
    // Shift up by n rows for a fill of n; everything leaves when n reaches the top.
    void RaiseBy(uint32_t n);
    void DrawColumns(const ScriptExpressionRef& count, int32_t type, std::vector<uint8_t>& candidates);

    uint8_t m_columns;
    uint8_t m_rows;
    std::vector<std::vector<GridCell>> m_cells;  // [row][column]
    uint32_t m_instance = 0;
    const ScriptValueSource& m_engine;
    NamedTable<TrashDefinition> m_trash;
    int32_t m_normalType = -1;
    int32_t m_specialType = -1;
    ScriptExpressionRef m_normalCount;
    ScriptExpressionRef m_specialCount;
    std::vector<int32_t> m_garbageTemplate;
    BUtlRandom m_random;
    std::vector<GridCell> m_scratch;
};
