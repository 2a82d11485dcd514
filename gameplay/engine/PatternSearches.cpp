#include "gameplay/engine/PatternSearches.h"

#include <algorithm>
#include <iterator>

#include "gameplay/engine/Grid.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/script/Pattern.h"

namespace {

// The line walks' forward steps, by search type (Horizontal, Vertical,
// DiagNESW, DiagNWSE).
constexpr GridStep kLineSteps[] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
static_assert(uint32_t(PatternSearchType::Horizontal) == 0 && uint32_t(PatternSearchType::DiagNWSE) == 3);

// The eight-neighbour fill's order.
constexpr GridStep kEight[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};

// Wall contributions of a ribbon region's cells.
constexpr uint32_t kLeftWall = 1;
constexpr uint32_t kRightWall = 2;

}  // namespace

// Tells, from the start cell, most of the tests over the whole field that
// are sure to collect nothing and fail, and spares them the rest: a shape
// whose first cell fails, a fill whose start fails, a line whose start and
// the cell before it fail (as the scan goes, that one is marked). It marks
// the start cell as the test would.
struct GridPatternSearch::QuickFail {
    enum Kind : uint8_t { kNone, kShape, kFill, kLine };
    Kind kind;
    // The cell that decides, from the start: the shape's first cell, the
    // cell before a line's start, the start of a fill.
    int32_t column;
    int32_t row;
    GridCellView cells;
    CellTest test;

    bool Fails(uint32_t startColumn, uint32_t startRow) const
    {
        if (kind == kShape) {
            const GridCell* first = cells.At(int32_t(startColumn) + column, int32_t(startRow) + row);
            return first == nullptr || first->mark != 0 || !test.Holds(*first);
        }
        if (kind == kNone) {
            return false;
        }
        GridCell* start = cells.At(int32_t(startColumn), int32_t(startRow));
        if (start != nullptr && start->mark == 0) {
            if (test.Holds(*start)) {
                return false;
            }
            start->mark = 1;
        }
        if (kind == kFill) {
            return true;
        }
        const GridCell* back = cells.At(int32_t(startColumn) + column, int32_t(startRow) + row);
        return back == nullptr || back->mark != 0;
    }
    // Whether every test from the row fails because the cell that decides
    // lies in an empty row above the stack (rows 0 to stack - 1), or, for a
    // shape, below the field. The cell before a line's start that lies in an
    // empty row was marked by its own test, as long as no match's scripts
    // have run since.
    bool FailsRow(uint32_t startRow, uint32_t stack) const
    {
        if (kind == kNone) {
            return false;
        }
        const int32_t decides = int32_t(startRow) + row;
        return decides >= int32_t(stack) || (kind == kShape && decides < 0);
    }
    // Marks the cells of a row that FailsRow spares as their tests would.
    void MarkRow(uint32_t startRow) const
    {
        if (kind == kFill || kind == kLine) {
            for (uint32_t c = 0; c < cells.columns; ++c) {
                cells.Inside(c, startRow)->mark = 1;
            }
        }
    }
};

GridPatternSearch::Search GridPatternSearch::Begin(Pattern& pattern, uint32_t count)
{
    const GridCellView cells = m_cells.Take(m_engine.GetGrid());
    const MinoList& minos = m_engine.GetMinoList();
    // A search that a match's scripts run refills this with the same tags.
    m_typeTags.resize(minos.Count());
    for (uint32_t type = 0; type < minos.Count(); ++type) {
        m_typeTags[type] = minos.Get(type)->tagMask;
    }
    // Scripts define no shapes, so the one lookup serves every test of the search.
    const ShapeDefinition* shape =
        pattern.searchType == PatternSearchType::Shape ? m_engine.Shapes().Find(pattern.shapeName) : nullptr;
    return Search{pattern, count, shape, cells, CellTest{pattern.tagMask, m_typeTags.data(), uint32_t(m_typeTags.size())}};
}

void GridPatternSearch::ClearMarks()
{
    const GridCellView cells = m_cells.View();
    for (size_t i = 0; i < cells.Size(); ++i) {
        cells.cells[i]->mark = 0;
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
    const Search search = Begin(pattern, SearchCount(pattern));
    ClearMarks();
    const QuickFail quick = QuickFailOf(search);
    std::vector<GridCell*>& found = pattern.foundCells;
    bool matched = false;
    uint32_t stack = StackHeight(search.cells);
    for (uint32_t row = 0; row < search.cells.rows; ++row) {
        if (quick.FailsRow(row, stack)) {
            quick.MarkRow(row);
            // The list tells what the last test collected.
            found.clear();
            continue;
        }
        for (uint32_t column = 0; column < search.cells.columns; ++column) {
            if (quick.Fails(column, row)) {
                found.clear();
                continue;
            }
            if (!TestCell(search, uint8_t(column), uint8_t(row))) {
                continue;
            }
            matched = true;
            // The match's scripts may have changed the field anywhere, marks
            // included, which only the tests of a line read from empty cells.
            stack = quick.kind == QuickFail::kLine ? search.cells.rows : StackHeight(search.cells);
        }
    }
    return matched;
}

bool GridPatternSearch::SearchAt(Pattern& pattern, uint8_t column, uint8_t row)
{
    const Search search = Begin(pattern, SearchCount(pattern));
    ClearMarks();
    return TestCell(search, column, row);
}

bool GridPatternSearch::Test(Pattern& pattern, uint8_t column, uint8_t row, uint32_t count)
{
    return TestCell(Begin(pattern, count), column, row);
}

GridPatternSearch::QuickFail GridPatternSearch::QuickFailOf(const Search& search)
{
    QuickFail quick{QuickFail::kNone, 0, 0, search.cells, search.test};
    const PatternSearchType type = search.pattern.searchType;
    if (type == PatternSearchType::Shape) {
        // An unknown shape fails anyway; one without cells matches everywhere.
        if (search.shape != nullptr && !search.shape->cells.empty()) {
            quick.kind = QuickFail::kShape;
            quick.column = int32_t(search.shape->cells[0].x) - search.shape->hotspotX;
            quick.row = int32_t(search.shape->cells[0].y) - search.shape->hotspotY;
        }
        return quick;
    }
    // An empty collection fails the walks and the fills but one of count 0.
    if (search.count == 0) {
        return quick;
    }
    if (uint32_t(type) < std::size(kLineSteps)) {
        quick.kind = QuickFail::kLine;
        quick.column = -kLineSteps[uint32_t(type)].column;
        quick.row = -kLineSteps[uint32_t(type)].row;
    } else if (type == PatternSearchType::FloodFill4D || type == PatternSearchType::FloodFill8D ||
               type == PatternSearchType::Ribbon) {
        quick.kind = QuickFail::kFill;
    }
    return quick;
}

uint32_t GridPatternSearch::StackHeight(const GridCellView& cells)
{
    for (uint32_t row = cells.rows; row > 0; --row) {
        for (uint32_t column = 0; column < cells.columns; ++column) {
            if (cells.Inside(column, row - 1)->type != -1) {
                return row;
            }
        }
    }
    return 0;
}

void GridPatternSearch::CollectLine(const Search& search, uint8_t column, uint8_t row, GridStep step)
{
    const GridCellView cells = search.cells;
    const CellTest test = search.test;
    std::vector<GridCell*>& found = search.pattern.foundCells;
    for (int32_t c = column, r = row; GridCell *cell = test.Visit(cells.At(c, r)); c += step.column, r += step.row) {
        found.push_back(cell);
    }
    for (int32_t c = column - step.column, r = row - step.row; GridCell *cell = test.Visit(cells.At(c, r));
         c -= step.column, r -= step.row) {
        found.push_back(cell);
    }
}

uint32_t GridPatternSearch::CollectFill(const Search& search, uint8_t column, uint8_t row, const GridStep* neighbours,
                                        uint32_t count)
{
    const GridCellView cells = search.cells;
    const CellTest test = search.test;
    std::vector<GridCell*>& found = search.pattern.foundCells;
    const uint32_t lastColumn = cells.columns - 1u;
    uint32_t walls = 0;
    // Each cell is tested when the recursive fill would call on it, so cells
    // join the found list, and the mino script later runs, in its order.
    auto take = [&](GridCell* cell) {
        found.push_back(cell);
        walls |= cell->Column() == lastColumn ? kRightWall : (cell->Column() == 0 ? kLeftWall : 0);
    };
    GridCell* start = test.Visit(cells.At(column, row));
    if (start == nullptr) {
        return 0;
    }
    take(start);
    ContinueFill(cells, start, neighbours, count, m_stack, [&](const GridCell&, GridCell& to) {
        if (test.Visit(&to) == nullptr) {
            return false;
        }
        take(&to);
        return true;
    });
    return walls;
}

void GridPatternSearch::CollectShape(const Search& search, uint8_t column, uint8_t row)
{
    const ShapeDefinition& shape = *search.shape;
    std::vector<GridCell*>& found = search.pattern.foundCells;
    for (const ShapeCell& place : shape.cells) {
        GridCell* cell =
            search.cells.At(int32_t(place.x) - shape.hotspotX + column, int32_t(place.y) - shape.hotspotY + row);
        if (cell == nullptr || cell->mark != 0 || !search.test.Holds(*cell)) {
            break;
        }
        found.push_back(cell);
    }
    if (found.size() == shape.cells.size()) {
        for (GridCell* cell : found) {
            cell->mark = 1;
        }
    }
}

uint32_t GridPatternSearch::CountInstances(const Pattern& pattern)
{
    m_instances.clear();
    for (const GridCell* cell : pattern.foundCells) {
        m_instances.push_back(cell->instance);
    }
    std::sort(m_instances.begin(), m_instances.end());
    return uint32_t(std::unique(m_instances.begin(), m_instances.end()) - m_instances.begin());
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

bool GridPatternSearch::TestCell(const Search& search, uint8_t column, uint8_t row)
{
    Pattern& pattern = search.pattern;
    uint32_t count = search.count;
    pattern.foundCells.clear();
    switch (pattern.searchType) {
    case PatternSearchType::Horizontal:
    case PatternSearchType::Vertical:
    case PatternSearchType::DiagNESW:
    case PatternSearchType::DiagNWSE:
        CollectLine(search, column, row, kLineSteps[uint32_t(pattern.searchType)]);
        break;
    case PatternSearchType::FloodFill4D:
        CollectFill(search, column, row, kGridFourNeighbours, std::size(kGridFourNeighbours));
        break;
    case PatternSearchType::FloodFill8D:
        CollectFill(search, column, row, kEight, std::size(kEight));
        break;
    case PatternSearchType::Shape:
        // A shape that the script never defined matches nowhere.
        if (search.shape == nullptr) {
            return false;
        }
        CollectShape(search, column, row);
        count = uint32_t(search.shape->cells.size());
        break;
    case PatternSearchType::Ribbon:
        // The count names the walls the region must reach: 1 the left, 2 the
        // right, 3 both; any region that reaches them is large enough.
        if (CollectFill(search, column, row, kGridFourNeighbours, std::size(kGridFourNeighbours)) != count) {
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
