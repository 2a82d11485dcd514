// The eight pattern searches over one engine's playfield: the four line walks
// (horizontal, vertical and the two diagonals), the four- and eight-neighbour
// fills, the shape test and the ribbon (a four-neighbour fill from wall to
// wall). Each search marks the cells it visits with the cells' mark, its own
// visited flag, which it clears when it starts; what a match removes is
// decided by the pattern's scripts (Kill Mino sets the kill flag).
//
// Also here: the two pieces of grid walking that the searches share with the
// engine's regrouping, a table of the field's cells and the fill in the
// visiting order of a recursive fill.
#pragma once

#include <cstdint>
#include <vector>

#include "gameplay/engine/Grid.h"
#include "gameplay/engine/PatternSearch.h"

class Pattern;
class Tengine;
struct ShapeDefinition;

// The cells of one grid by row * columns + column, as the walks that look
// cells up by the thousand read them. Held by value, so that the walks keep it
// in registers while they write the cells' flags.
struct GridCellView {
    GridCell* const* cells = nullptr;
    uint32_t columns = 0;
    uint32_t rows = 0;

    size_t Size() const { return size_t(columns) * rows; }
    size_t Index(uint32_t column, uint32_t row) const { return size_t(row) * columns + column; }
    size_t Index(const GridCell& cell) const { return Index(cell.Column(), cell.Row()); }
    // A place inside the field.
    GridCell* Inside(uint32_t column, uint32_t row) const { return cells[Index(column, row)]; }
    // Null outside the field (negative coordinates included).
    GridCell* At(int32_t column, int32_t row) const
    {
        return uint32_t(column) < columns && uint32_t(row) < rows ? cells[Index(uint32_t(column), uint32_t(row))]
                                                                  : nullptr;
    }
};

// The table behind a view. A grid's cells keep their places for the grid's
// life, so it is taken once.
class GridCellTable {
public:
    GridCellView Take(Grid& grid)
    {
        if (m_cells.empty() || m_view.columns != grid.Columns() || m_view.rows != grid.Rows() ||
            m_cells[0] != grid.GetCell(0, 0)) {
            m_view.columns = grid.Columns();
            m_view.rows = grid.Rows();
            m_cells.resize(m_view.Size());
            for (uint32_t row = 0; row < m_view.rows; ++row) {
                for (uint32_t column = 0; column < m_view.columns; ++column) {
                    m_cells[m_view.Index(column, row)] = grid.GetCell(column, row);
                }
            }
            m_view.cells = m_cells.data();
        }
        return m_view;
    }
    // As last taken.
    const GridCellView& View() const { return m_view; }

private:
    GridCellView m_view;
    std::vector<GridCell*> m_cells;
};

struct GridStep {
    int8_t column;
    int8_t row;
};

// The four-neighbour fills visit below, above, left, right.
inline constexpr GridStep kGridFourNeighbours[] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

// A cell of a fill and the next of its neighbours to visit.
struct GridFillFrame {
    GridCell* cell;
    uint32_t next;
};

// Goes on from a start cell that has been entered in the order of the
// recursive fill, on an explicit stack (a full field would take recursion too
// deep): for each entered cell, each neighbour inside the field in the order
// given is offered to enter(from, to), which returns whether it entered it,
// before the next neighbour of the same cell is offered. The stack is the
// caller's, kept for reuse.
template <class Enter>
void ContinueFill(const GridCellView view, GridCell* start, const GridStep* steps, uint32_t count,
                  std::vector<GridFillFrame>& stack, Enter&& enter)
{
    // Each cell enters once at most, so the field's size is enough room.
    if (stack.size() <= view.Size()) {
        stack.resize(view.Size() + 1);
    }
    GridFillFrame* frames = stack.data();
    size_t depth = 0;
    frames[depth++] = GridFillFrame{start, 0};
    while (depth > 0) {
        GridFillFrame& top = frames[depth - 1];
        if (top.next == count) {
            --depth;
            continue;
        }
        GridCell* from = top.cell;
        const GridStep step = steps[top.next++];
        GridCell* to = view.At(int32_t(from->Column()) + step.column, int32_t(from->Row()) + step.row);
        if (to == nullptr || !enter(*from, *to)) {
            continue;
        }
        if (depth == stack.size()) {
            // Only an enter that takes a cell twice gets here.
            stack.resize(stack.size() * 2);
            frames = stack.data();
        }
        frames[depth++] = GridFillFrame{to, 0};
    }
}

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
    // The cell test without the mark: a mino, and of the pattern's tags when
    // it has any. By value, like the cell view.
    struct CellTest {
        uint32_t tagMask;
        const uint32_t* typeTags;  // the tag mask of each mino type
        uint32_t typeCount;

        bool Holds(const GridCell& cell) const
        {
            if (cell.type == -1) {
                return false;
            }
            return tagMask == 0 || (uint32_t(cell.type) < typeCount && (typeTags[cell.type] & tagMask) != 0);
        }
        // The cell when it is inside the field and passes the cell test, else
        // null. The mark is tested first and then set, so a cell that fails
        // for another reason is marked as visited too.
        GridCell* Visit(GridCell* cell) const
        {
            if (cell == nullptr || cell->mark != 0) {
                return nullptr;
            }
            cell->mark = 1;
            return Holds(*cell) ? cell : nullptr;
        }
    };
    // What a search looks up once for all of its tests. The scripts of a
    // match may run a search of their own, so each search keeps its own.
    struct Search {
        Pattern& pattern;
        uint32_t count;
        const ShapeDefinition* shape;  // the shape search's shape; null when it does not exist
        GridCellView cells;
        CellTest test;
    };

    // Takes the cell table and the mino types' tags afresh: scripts can add
    // neither cells nor types, but a search may follow a change of script.
    Search Begin(Pattern& pattern, uint32_t count);
    void ClearMarks();
    // trunc(SearchCount) as an unsigned number; 0 without an expression.
    uint32_t SearchCount(const Pattern& pattern) const;
    bool TestCell(const Search& search, uint8_t column, uint8_t row);
    // The whole-field scan's shortcut past the tests that are sure to fail.
    struct QuickFail;
    static QuickFail QuickFailOf(const Search& search);
    // The rows from the bottom up to the highest that holds a mino.
    static uint32_t StackHeight(const GridCellView& cells);
    // Walks forward from the start cell, then backward from the cell before it.
    void CollectLine(const Search& search, uint8_t column, uint8_t row, GridStep step);
    // A fill in the order the recursive fill visits (neighbours in the order
    // given); returns the ribbon's wall mask of the region (2 for the last
    // column, 1 for column 0).
    uint32_t CollectFill(const Search& search, uint8_t column, uint8_t row, const GridStep* neighbours, uint32_t count);
    // Every cell must pass, and only a complete shape is marked.
    void CollectShape(const Search& search, uint8_t column, uint8_t row);
    // The distinct instance numbers among the found cells.
    uint32_t CountInstances(const Pattern& pattern);
    void RunMatchScripts(Pattern& pattern);

    Tengine& m_engine;
    GridCellTable m_cells;
    std::vector<uint32_t> m_typeTags;  // the tag mask of each mino type
    std::vector<GridFillFrame> m_stack;
    std::vector<int32_t> m_instances;
};
