#include "gameplay/engine/PatternSearches.h"

#include <algorithm>

#include "gameplay/engine/Grid.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/script/Pattern.h"

namespace {

constexpr uint8_t kFourNeighbours = 4;
constexpr uint8_t kEightNeighbours = 8;

// Wall contributions of a ribbon region's cells.
constexpr uint32_t kLeftWall = 1;
constexpr uint32_t kRightWall = 2;

}  // namespace

void GridPatternSearch::ClearMarks()
{
    Grid& grid = m_engine.GetGrid();
    for (uint32_t row = 0; row < grid.Rows(); ++row) {
        for (uint32_t column = 0; column < grid.Columns(); ++column) {
            grid.GetCell(column, row)->mark = 0;
        }
    }
}

uint32_t GridPatternSearch::SearchCount(const Pattern& pattern) const
{
    if (pattern.searchType == PatternSearchType::Shape || !pattern.searchCount) {
        return 0;
    }
    return uint32_t(ScriptTruncate(EvaluateScriptExpression(*pattern.searchCount, m_engine)));
}

bool GridPatternSearch::SearchAll(Pattern& pattern)
{
    ClearMarks();
    const uint32_t count = SearchCount(pattern);
    const Grid& grid = m_engine.GetGrid();
    bool matched = false;
    for (uint32_t row = 0; row < grid.Rows(); ++row) {
        for (uint32_t column = 0; column < grid.Columns(); ++column) {
            matched = Test(pattern, uint8_t(column), uint8_t(row), count) || matched;
        }
    }
    return matched;
}

bool GridPatternSearch::SearchAt(Pattern& pattern, uint8_t column, uint8_t row)
{
    ClearMarks();
    return Test(pattern, column, row, SearchCount(pattern));
}

bool GridPatternSearch::HoldsPatternMino(const Pattern& pattern, const GridCell& cell) const
{
    if (cell.type == -1) {
        return false;
    }
    if (pattern.tagMask == 0) {
        return true;
    }
    const MinoDefinition* mino = m_engine.GetMinoList().Get(uint32_t(cell.type));
    return mino != nullptr && (mino->tagMask & pattern.tagMask) != 0;
}

GridCell* GridPatternSearch::Visit(const Pattern& pattern, int32_t column, int32_t row)
{
    if (column < 0 || row < 0) {
        return nullptr;
    }
    GridCell* cell = m_engine.GetGrid().GetCell(uint32_t(column), uint32_t(row));
    if (cell == nullptr || cell->mark != 0) {
        return nullptr;
    }
    cell->mark = 1;
    return HoldsPatternMino(pattern, *cell) ? cell : nullptr;
}

void GridPatternSearch::CollectLine(Pattern& pattern, uint8_t column, uint8_t row, Step step)
{
    for (int32_t c = column, r = row; GridCell *cell = Visit(pattern, c, r); c += step.column, r += step.row) {
        pattern.foundCells.push_back(cell);
    }
    for (int32_t c = column - step.column, r = row - step.row; GridCell *cell = Visit(pattern, c, r);
         c -= step.column, r -= step.row) {
        pattern.foundCells.push_back(cell);
    }
}

uint32_t GridPatternSearch::CollectFill(Pattern& pattern, uint8_t column, uint8_t row, const Step* neighbours,
                                        uint8_t count)
{
    const uint32_t lastColumn = m_engine.GetGrid().Columns() - 1u;
    uint32_t walls = 0;
    // Each cell is tested when the recursive fill would call on it, so cells
    // join the found list, and the mino script later runs, in its order.
    auto enter = [&](int32_t c, int32_t r) {
        GridCell* cell = Visit(pattern, c, r);
        if (cell == nullptr) {
            return;
        }
        pattern.foundCells.push_back(cell);
        walls |= cell->Column() == lastColumn ? kRightWall : (cell->Column() == 0 ? kLeftWall : 0);
        m_stack.push_back(FillFrame{cell, 0});
    };
    m_stack.clear();
    enter(column, row);
    while (!m_stack.empty()) {
        FillFrame& top = m_stack.back();
        if (top.next == count) {
            m_stack.pop_back();
            continue;
        }
        // Entering a neighbour may grow the stack, so nothing of top is kept past it.
        const GridCell* cell = top.cell;
        const Step step = neighbours[top.next++];
        enter(int32_t(cell->Column()) + step.column, int32_t(cell->Row()) + step.row);
    }
    return walls;
}

bool GridPatternSearch::CollectShape(Pattern& pattern, uint8_t column, uint8_t row, uint32_t* count)
{
    const ShapeDefinition* shape = m_engine.Shapes().Find(pattern.shapeName);
    if (shape == nullptr) {
        return false;
    }
    *count = uint32_t(shape->cells.size());
    Grid& grid = m_engine.GetGrid();
    for (const ShapeCell& place : shape->cells) {
        const int32_t c = int32_t(place.x) - shape->hotspotX + column;
        const int32_t r = int32_t(place.y) - shape->hotspotY + row;
        GridCell* cell = c < 0 || r < 0 ? nullptr : grid.GetCell(uint32_t(c), uint32_t(r));
        if (cell == nullptr || cell->mark != 0 || !HoldsPatternMino(pattern, *cell)) {
            break;
        }
        pattern.foundCells.push_back(cell);
    }
    if (pattern.foundCells.size() == shape->cells.size()) {
        for (GridCell* cell : pattern.foundCells) {
            cell->mark = 1;
        }
    }
    return true;
}

uint32_t GridPatternSearch::CountInstances(const Pattern& pattern) const
{
    std::vector<int32_t> instances;
    for (const GridCell* cell : pattern.foundCells) {
        instances.push_back(cell->instance);
    }
    std::sort(instances.begin(), instances.end());
    return uint32_t(std::unique(instances.begin(), instances.end()) - instances.begin());
}

void GridPatternSearch::RunMatchScripts(Pattern& pattern)
{
    // The scripts may test patterns themselves, which refills found lists.
    const std::vector<GridCell*> cells = pattern.foundCells;
    const ScriptRef begin = pattern.beginScript;
    const ScriptRef mino = pattern.minoScript;
    const ScriptRef end = pattern.endScript;
    m_engine.SetCurrentMino(nullptr);
    m_engine.RunScript(begin);
    for (GridCell* cell : cells) {
        m_engine.SetCurrentMino(cell);
        m_engine.RunScript(mino);
    }
    m_engine.SetCurrentMino(nullptr);
    m_engine.RunScript(end);
}

bool GridPatternSearch::Test(Pattern& pattern, uint8_t column, uint8_t row, uint32_t count)
{
    static constexpr Step kFour[kFourNeighbours] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    static constexpr Step kEight[kEightNeighbours] = {{1, 0}, {-1, 0}, {0, 1},   {0, -1},
                                                      {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    pattern.foundCells.clear();
    switch (pattern.searchType) {
    case PatternSearchType::Horizontal:
        CollectLine(pattern, column, row, Step{1, 0});
        break;
    case PatternSearchType::Vertical:
        CollectLine(pattern, column, row, Step{0, 1});
        break;
    case PatternSearchType::DiagNESW:
        CollectLine(pattern, column, row, Step{1, 1});
        break;
    case PatternSearchType::DiagNWSE:
        CollectLine(pattern, column, row, Step{-1, 1});
        break;
    case PatternSearchType::FloodFill4D:
        CollectFill(pattern, column, row, kFour, kFourNeighbours);
        break;
    case PatternSearchType::FloodFill8D:
        CollectFill(pattern, column, row, kEight, kEightNeighbours);
        break;
    case PatternSearchType::Shape:
        // A shape that the script never defined matches nowhere.
        if (!CollectShape(pattern, column, row, &count)) {
            return false;
        }
        break;
    case PatternSearchType::Ribbon:
        // The count names the walls the region must reach: 1 the left, 2 the
        // right, 3 both; any region that reaches them is large enough.
        if (CollectFill(pattern, column, row, kFour, kFourNeighbours) != count) {
            return false;
        }
        count = uint32_t(pattern.foundCells.size());
        break;
    default:
        return false;
    }
    if (pattern.foundCells.size() < count) {
        return false;
    }
    if (pattern.pieceCount != 0 && CountInstances(pattern) != pattern.pieceCount) {
        for (GridCell* cell : pattern.foundCells) {
            cell->mark = 0;
        }
        return false;
    }
    RunMatchScripts(pattern);
    return true;
}
