// The eight pattern searches over one engine's playfield: the four line walks
// (horizontal, vertical and the two diagonals), the four- and eight-neighbour
// fills, the shape test and the ribbon (a four-neighbour fill from wall to
// wall). Each search marks the cells it visits with the cells' mark, its own
// visited flag, which it clears when it starts; what a match removes is
// decided by the pattern's scripts (Kill Mino sets the kill flag).
#pragma once

#include <cstdint>
#include <vector>

#include "gameplay/engine/PatternSearch.h"

class GridCell;
class Pattern;
class Tengine;

class GridPatternSearch : public PatternSearch {
public:
    explicit GridPatternSearch(Tengine& engine) : m_engine(engine) {}

    // Clears every mark, then tests every cell, row by row from the bottom
    // and each row from column 0; true when at least one test matched.
    bool SearchAll(Pattern& pattern) override;
    // Clears every mark and tests the one cell.
    bool SearchAt(Pattern& pattern, uint8_t column, uint8_t row) override;

    // One test from the start cell with at least count cells (compared
    // unsigned, so a negative count never matches and 0 always does): collects
    // into the pattern's found-cell list, checks PatternPieceCount, and on a
    // match runs the begin script, the mino script once with each found cell
    // as the current mino, and the end script.
    bool Test(Pattern& pattern, uint8_t column, uint8_t row, uint32_t count);

private:
    struct Step {
        int8_t column;
        int8_t row;
    };
    // A cell of a fill and the next of its neighbours to visit.
    struct FillFrame {
        GridCell* cell;
        uint8_t next;
    };

    void ClearMarks();
    // trunc(SearchCount) as an unsigned number; 0 without an expression.
    uint32_t SearchCount(const Pattern& pattern) const;
    // The cell test without the mark: inside the field, a mino, and of the
    // pattern's tags when it has any.
    bool HoldsPatternMino(const Pattern& pattern, const GridCell& cell) const;
    // The cell at (column, row) when it passes the cell test, else null. The
    // mark is tested first and then set, so a cell that fails for another
    // reason is marked as visited too.
    GridCell* Visit(const Pattern& pattern, int32_t column, int32_t row);
    // Walks forward from the start cell, then backward from the cell before it.
    void CollectLine(Pattern& pattern, uint8_t column, uint8_t row, Step step);
    // A fill in the order the recursive fill visits (neighbours in the order
    // given), on an explicit stack; returns the ribbon's wall mask of the
    // region (2 for the last column, 1 for column 0).
    uint32_t CollectFill(Pattern& pattern, uint8_t column, uint8_t row, const Step* neighbours, uint8_t count);
    // False when the named shape does not exist. Every cell must pass, and
    // only a complete shape is marked.
    bool CollectShape(Pattern& pattern, uint8_t column, uint8_t row, uint32_t* count);
    // The distinct instance numbers among the found cells.
    uint32_t CountInstances(const Pattern& pattern) const;
    void RunMatchScripts(Pattern& pattern);

    Tengine& m_engine;
    std::vector<FillFrame> m_stack;
};
