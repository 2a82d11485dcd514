// The whole-field search takes shortcuts past the tests that are sure to fail
// (a shape whose first cell fails, a start cell that fails, rows above the
// stack). These tests hold it to the searches written out plainly, test by
// test with recursive fills, on many random fields: the same matches, the same
// marks, kill flags and changed minos (the matches' scripts change the field
// too), and the same list from the last test.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gameplay/script/ScriptVariables.h"
#include "gameplay/tests/GridAscii.h"
#include "gameplay/tests/ScriptStatementTestSupport.h"

namespace {

using Type = PatternSearchType;

constexpr uint32_t kMatches = ScriptVar::kPlayfieldD0;
constexpr uint8_t kColumns = 7;
constexpr uint8_t kRows = 9;
// The random fields hold types 0 to 3, so kChangedType is one of them. Describe writes a type as a
// single digit, which works for at most ten types.
constexpr uint8_t kTypes = 4;
// The type the changing mino script turns matched minos into.
constexpr int32_t kChangedType = 3;

// What a match's scripts do besides Kill Mino: nothing, Set Mino on each
// matched mino, or Shift or Rotate the field by one at the end.
struct MatchEffect {
    // The test draws a kind as random() % 4, so another kind here needs that number raised as
    // well.
    enum Kind { kNothing, kSetMino, kShift, kRotate } kind = kNothing;
    uint32_t direction = 0;
};

// What one search does to one field, written out plainly.
class PlainSearch {
public:
    // Keeps references only, so all four objects must outlive the search. Of the pattern it reads
    // the search type, the tag mask and the piece count. The effect is passed separately because
    // the pattern's scripts are not run here.
    PlainSearch(Grid& grid, const MinoList& minos, const Pattern& pattern, const ShapeDefinition& shape,
                MatchEffect effect)
        : m_grid(grid), m_minos(minos), m_pattern(pattern), m_shape(shape), m_effect(effect)
    {
    }

    // The number of matches.
    int SearchAll(uint32_t count)
    {
        // Marks are cleared once for the whole search and not before each test, so a cell used by
        // one match is not available to the next.
        for (uint32_t row = 0; row < m_grid.Rows(); ++row) {
            for (uint32_t column = 0; column < m_grid.Columns(); ++column) {
                m_grid.GetCell(column, row)->mark = 0;
            }
        }
        int matches = 0;
        // The order, from the bottom row up and from left to right, is part of the result: a match
        // can change or move the minos that later tests see.
        for (uint32_t row = 0; row < m_grid.Rows(); ++row) {
            for (uint32_t column = 0; column < m_grid.Columns(); ++column) {
                matches += Test(int32_t(column), int32_t(row), count) ? 1 : 0;
            }
        }
        return matches;
    }

    // The cells of the latest test, whether it matched or not. The pointers belong to the grid.
    std::vector<GridCell*> found;

private:
    // An empty cell always fails. With a tag mask of 0 any mino passes; otherwise one tag in
    // common is enough, and a type missing from the list fails.
    bool Passes(const GridCell& cell) const
    {
        if (cell.type == -1) {
            return false;
        }
        const MinoDefinition* mino = m_minos.Get(uint32_t(cell.type));
        return m_pattern.tagMask == 0 || (mino != nullptr && (mino->tagMask & m_pattern.tagMask) != 0);
    }
    GridCell* Visit(int32_t column, int32_t row)
    {
        // Negative coordinates are caught before the cast, and those too large by GetCell, which
        // returns null for them.
        GridCell* cell = column < 0 || row < 0 ? nullptr : m_grid.GetCell(uint32_t(column), uint32_t(row));
        if (cell == nullptr || cell->mark != 0) {
            return nullptr;
        }
        // Marked before the test, so a cell that fails stays marked and is not looked at again.
        // The mark also ends the recursion in Fill, which would otherwise step back and forth
        // between two neighbours.
        cell->mark = 1;
        return Passes(*cell) ? cell : nullptr;
    }
    // Goes forward from the start cell first, then backward from the cell before it. A horizontal
    // run over columns 1 to 4 entered at 3 is listed as 3, 4, 2, 1. The second loop runs even if
    // the start cell itself failed.
    void Walk(int32_t column, int32_t row, int32_t dc, int32_t dr)
    {
        for (int32_t c = column, r = row; GridCell* cell = Visit(c, r); c += dc, r += dr) {
            found.push_back(cell);
        }
        for (int32_t c = column - dc, r = row - dr; GridCell* cell = Visit(c, r); c -= dc, r -= dr) {
            found.push_back(cell);
        }
    }
    // Goes depth first in the order of steps, which fixes the order of found. In walls, bit 1
    // stands for the left wall (column 0) and bit 2 for the right one, so a group that touches
    // both gives 3.
    void Fill(int32_t column, int32_t row, const std::vector<std::pair<int, int>>& steps, uint32_t* walls)
    {
        GridCell* cell = Visit(column, row);
        if (cell == nullptr) {
            return;
        }
        found.push_back(cell);
        *walls |= cell->Column() == m_grid.Columns() - 1u ? 2u : (cell->Column() == 0 ? 1u : 0u);
        for (const auto& [dc, dr] : steps) {
            Fill(column + dc, row + dr, steps, walls);
        }
    }
    bool Test(int32_t column, int32_t row, uint32_t count)
    {
        // The order of the steps matters as well as their number: it decides the order of the
        // found cells, which the test compares one by one.
        static const std::vector<std::pair<int, int>> four = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        static const std::vector<std::pair<int, int>> eight = {{1, 0},  {-1, 0}, {0, 1},   {0, -1},
                                                               {1, 1},  {1, -1}, {-1, -1}, {-1, 1}};
        found.clear();
        uint32_t walls = 0;
        switch (m_pattern.searchType) {
        case Type::Horizontal:
            Walk(column, row, 1, 0);
            break;
        case Type::Vertical:
            Walk(column, row, 0, 1);
            break;
        case Type::DiagNESW:
            Walk(column, row, 1, 1);
            break;
        case Type::DiagNWSE:
            Walk(column, row, -1, 1);
            break;
        case Type::FloodFill4D:
            Fill(column, row, four, &walls);
            break;
        case Type::FloodFill8D:
            Fill(column, row, eight, &walls);
            break;
        case Type::Shape:
            for (const ShapeCell& place : m_shape.cells) {
                // The start cell is where the hotspot lies. With the hotspot at x 1, a place at x
                // 2 and a start in column 3, the cell is in column 4.
                const int32_t c = place.x - m_shape.hotspotX + column;
                const int32_t r = place.y - m_shape.hotspotY + row;
                GridCell* cell = c < 0 || r < 0 ? nullptr : m_grid.GetCell(uint32_t(c), uint32_t(r));
                if (cell == nullptr || cell->mark != 0 || !Passes(*cell)) {
                    // Leaves only the loop over the shape's cells. The check after it still runs
                    // and sees that too few cells were found.
                    break;
                }
                found.push_back(cell);
            }
            // A shape marks its cells only once all of them fit, so a failed try leaves them free
            // for other start cells.
            if (found.size() == m_shape.cells.size()) {
                for (GridCell* cell : found) {
                    cell->mark = 1;
                }
            }
            count = uint32_t(m_shape.cells.size());
            break;
        case Type::Ribbon:
            Fill(column, row, four, &walls);
            // For a ribbon, count is a set of walls and must match exactly: 3 needs both walls,
            // and 1 only the left one. The number of cells does not matter, so count is then set
            // to the size found.
            if (walls != count) {
                return false;
            }
            count = uint32_t(found.size());
            break;
        }
        // A count of 0 never fails here, even with no cell found. Without a piece count, a line or
        // flood fill then matches at each of the 7 x 9 = 63 start cells. A count of -1 arrives as
        // 4294967295 and cannot be reached.
        if (found.size() < count) {
            return false;
        }
        std::vector<int32_t> instances;
        for (const GridCell* cell : found) {
            instances.push_back(cell->instance);
        }
        std::sort(instances.begin(), instances.end());
        // std::unique drops only equal neighbours, hence the sort before it. Instances 2, 0, 2
        // become 0, 2, 2 and give 2 pieces.
        const size_t distinct = size_t(std::unique(instances.begin(), instances.end()) - instances.begin());
        if (m_pattern.pieceCount != 0 && distinct != m_pattern.pieceCount) {
            for (GridCell* cell : found) {
                // Only the found cells become free again for later start cells. Cells that Visit
                // marked but that did not pass keep their marks.
                cell->mark = 0;
            }
            return false;
        }
        for (GridCell* cell : found) {
            cell->kill = 1;
            if (m_effect.kind == MatchEffect::kSetMino) {
                cell->type = kChangedType;
                cell->groupId = -1;
                cell->instance = 0;
            }
        }
        // Has to come after the loop: a move carries the contents, kill flags and marks to other
        // cells, while the pointers in found keep naming the old places.
        if (m_effect.kind == MatchEffect::kShift) {
            m_grid.Shift(m_effect.direction, 1);
        } else if (m_effect.kind == MatchEffect::kRotate) {
            m_grid.Rotate(m_effect.direction, 1);
        }
        return true;
    }

    Grid& m_grid;
    const MinoList& m_minos;
    const Pattern& m_pattern;
    const ShapeDefinition& m_shape;
    MatchEffect m_effect;
};

// A field with a stack of random height, random minos and holes in it, and
// instance numbers from a few pieces.
void FillRandomly(Grid& grid, std::mt19937& random)
{
    // From 0 to 9 for nine rows, so both empty fields and stacks up to the top occur. The density
    // is 40 to 99 percent, which leaves holes inside the stack.
    const uint32_t height = random() % (grid.Rows() + 1);
    const uint32_t density = 40 + random() % 60;
    for (uint32_t row = 0; row < grid.Rows(); ++row) {
        for (uint32_t column = 0; column < grid.Columns(); ++column) {
            GridCell* cell = grid.GetCell(column, row);
            cell->Reset();
            if (row < height && random() % 100 < density) {
                cell->type = int32_t(random() % kTypes);
                cell->instance = int32_t(random() % 3);
            }
        }
    }
}

// Writes four characters per cell, with the top row first: type, mark, kill flag and a letter for
// the instance. A marked and killed mino of type 2 with instance 0 is "2mkb", and an instance of
// -1 gives 'a'. The groupId is not included, so comparing two of these texts does not cover it.
std::string Describe(const Grid& grid)
{
    std::string text;
    for (uint32_t row = grid.Rows(); row-- > 0;) {
        for (uint32_t column = 0; column < grid.Columns(); ++column) {
            const GridCell* cell = grid.GetCell(column, row);
            text += cell->type < 0 ? '.' : char('0' + cell->type);
            text += cell->mark != 0 ? 'm' : ' ';
            text += cell->kill != 0 ? 'k' : ' ';
            text += char('a' + (cell->instance + 1) % 26);
        }
        text += '\n';
    }
    return text;
}

// Runs 100 rounds over the 8 search types, 800 cases in all. Each case gives the same random field
// to two rigs, one searched by the script runner and one by PlainSearch, and then compares the
// match count, every cell as described and the final list.
TEST(PatternSearchDifferential, TheWholeFieldSearchDoesWhatEveryTestWouldDo)
{
    const Type types[] = {Type::Horizontal,  Type::Vertical,    Type::DiagNESW, Type::DiagNWSE,
                          Type::FloodFill4D, Type::FloodFill8D, Type::Shape,    Type::Ribbon};
    // The seed is fixed, and the standard defines the sequence of std::mt19937, so a failing round
    // comes back on the next run. Any draw added or removed below changes all cases after it.
    std::mt19937 random(20);
    int matchedCases = 0;
    for (int round = 0; round < 100; ++round) {
        for (const Type type : types) {
            const float counts[] = {0, 1, 2, 3, 5, -1};
            const float count = counts[random() % std::size(counts)];
            const uint32_t tagMask = random() % 3 == 0 ? 1u << (random() % kTypes) : 0;
            const uint32_t pieceCount = random() % 4 == 0 ? 1 + random() % 2 : 0;
            // Braces evaluate their values from left to right, so the kind is always drawn before
            // the direction. The order of arguments in parentheses would be up to the compiler.
            const MatchEffect effect{MatchEffect::Kind(random() % 4), uint32_t(random() % 4)};
            // A shape of two to four cells in a 3 x 3 box, its hotspot anywhere in the box.
            ShapeDefinition shape;
            shape.hotspotX = uint8_t(random() % 3);
            shape.hotspotY = uint8_t(random() % 3);
            // n is 2 to 4, and a place drawn twice is dropped and drawn again. The box has 9
            // places, so there are always enough.
            for (uint32_t n = 2 + random() % 3; shape.cells.size() < n;) {
                const ShapeCell place{int8_t(random() % 3), int8_t(random() % 3)};
                if (std::none_of(shape.cells.begin(), shape.cells.end(),
                                 [&](const ShapeCell& c) { return c.x == place.x && c.y == place.y; })) {
                    shape.cells.push_back(place);
                }
            }

            ScriptRig rig(kColumns, kRows, kTypes);
            Pattern& pattern = rig.engine.Patterns().Add("P");
            pattern.searchType = type;
            pattern.searchCount = Shared(Num(count));
            pattern.tagMask = tagMask;
            pattern.pieceCount = pieceCount;
            pattern.shapeName = "S";
            rig.engine.Shapes().Define("S") = shape;
            pattern.minoScript = effect.kind == MatchEffect::kSetMino
                                     ? Script(St(ScriptKind::kKillMino), St(ScriptKind::kSetMino, kChangedType))
                                     : Script(St(ScriptKind::kKillMino));
            const int32_t move = effect.kind == MatchEffect::kShift ? ScriptKind::kShift : ScriptKind::kRotate;
            // The count comes before the move, and both run once per match. PlainSearch likewise
            // moves the field only after it has handled all cells of the match.
            pattern.endScript = effect.kind == MatchEffect::kShift || effect.kind == MatchEffect::kRotate
                                    ? Script(Count(kMatches), St(move, int32_t(effect.direction)))
                                    : Script(Count(kMatches));
            // The field gets its own generator, seeded with one draw. FillRandomly makes a varying
            // number of draws, which therefore cannot disturb the choices of later rounds.
            std::mt19937 fieldRandom(random());
            FillRandomly(rig.engine.GetGrid(), fieldRandom);

            ScriptRig plainRig(kColumns, kRows, kTypes);
            Grid& plainGrid = plainRig.engine.GetGrid();
            for (uint32_t row = 0; row < kRows; ++row) {
                for (uint32_t column = 0; column < kColumns; ++column) {
                    // The filled field is copied before either search runs. Each search needs its
                    // own grid, since both change marks, kill flags and minos.
                    plainGrid.GetCell(column, row)->CopyContents(*rig.engine.GetGrid().GetCell(column, row));
                }
            }
            // Taken before the searches, so a failure message shows the field they started from.
            SCOPED_TRACE("round " + std::to_string(round) + " type " + std::to_string(int(type)) + " count " +
                         std::to_string(count) + "\n" + Describe(plainGrid));
            PlainSearch plain(plainGrid, plainRig.engine.GetMinoList(), pattern, shape, effect);
            // Goes through int32_t because converting a negative float straight to an unsigned
            // type is undefined. -1 becomes 4294967295.
            const int expected = plain.SearchAll(uint32_t(int32_t(count)));

            const bool matched = rig.runner.GetPatternSearch().SearchAll(pattern);
            EXPECT_EQ(matched, expected > 0);
            // The end script adds one per match. There is at most one match per start cell, so 63
            // at most, which a float holds exactly.
            EXPECT_EQ(rig.Get(kMatches), float(expected));
            EXPECT_EQ(Describe(rig.engine.GetGrid()), Describe(plainGrid));
            std::vector<std::pair<int, int>> found;
            std::vector<std::pair<int, int>> plainFound;
            // The two lists point into different grids, so the cells are compared by position. The
            // order in the lists must agree too.
            for (const GridCell* cell : pattern.foundCells) {
                found.emplace_back(cell->Column(), cell->Row());
            }
            for (const GridCell* cell : plain.found) {
                plainFound.emplace_back(cell->Column(), cell->Row());
            }
            EXPECT_EQ(found, plainFound);
            matchedCases += expected > 0 ? 1 : 0;
        }
    }
    // The fields are such that many searches match and many do not.
    EXPECT_GT(matchedCases, 100);
    EXPECT_LT(matchedCases, 420);
}

}  // namespace
