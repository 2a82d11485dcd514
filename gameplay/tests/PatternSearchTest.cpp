/*
 * Checks how pattern searches find lines, fills, shapes and ribbons in a playfield and which
 * scripts they run on a match. A test loads a field drawn as text, sets up a pattern and searches
 * directly or through script statements, then draws the cells' flags as text again and compares.
 * Playfield variables count the script runs, so a search that flags the right cells but matches
 * twice still fails. Pictures list the top row first, while grid row 0 is the bottom row and
 * scripts count y from the top. A plain recursive fill is the reference for the order of the found
 * cells.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gameplay/script/ScriptVariables.h"
#include "gameplay/tests/GridAscii.h"
#include "gameplay/tests/ScriptStatementTestSupport.h"

namespace {

using ScriptVar::kPlayfieldD0;
// Tests that store a value of their own use D3 or D5, so these three counters stay intact.
constexpr uint32_t kMatches = kPlayfieldD0;       // end script runs
constexpr uint32_t kBegins = kPlayfieldD0 + 1;    // begin script runs
constexpr uint32_t kMinoRuns = kPlayfieldD0 + 2;  // mino script runs

using Type = PatternSearchType;

// A picture of one flag of every cell, 'x' where it is set.
template <class Flag>
GridPicture DrawFlags(const Grid& grid, Flag flag)
{
    GridPicture picture;
    // Runs from the top row down to row 0. The comparison uses the value before the decrement, so
    // the unsigned row never wraps inside the body.
    for (uint32_t row = grid.Rows(); row-- > 0;) {
        std::string line;
        for (uint32_t column = 0; column < grid.Columns(); ++column) {
            line += flag(*grid.GetCell(column, row)) ? 'x' : '.';
        }
        picture.push_back(line);
    }
    return picture;
}

GridPicture DrawKills(const Grid& grid)
{
    return DrawFlags(grid, [](const GridCell& cell) { return cell.kill != 0; });
}

// Marks belong to the latest search while kill flags outlast it, so leftovers of a refused match
// show up here and not in DrawKills.
GridPicture DrawMarks(const Grid& grid)
{
    return DrawFlags(grid, [](const GridCell& cell) { return cell.mark != 0; });
}

// Instance numbers by letter ('a' is 1), '.' leaves the cell's.
void LoadInstances(Grid& grid, const GridPicture& picture)
{
    for (uint32_t line = 0; line < picture.size(); ++line) {
        for (uint32_t column = 0; column < picture[line].size(); ++column) {
            if (picture[line][column] != '.') {
                grid.GetCell(column, grid.Rows() - 1 - line)->instance = picture[line][column] - 'a' + 1;
            }
        }
    }
}

// A rig with a pattern whose mino script kills the mino and whose scripts
// count their runs; the field is the picture's size.
struct SearchRig {
    // The picture needs at least one line, lines of equal length, and at most 255 cells each way:
    // both sizes go through uint8_t, where 256 would become 0.
    explicit SearchRig(const GridPicture& field)
        : rig(uint8_t(field[0].size()), uint8_t(field.size())), pattern(rig.engine.Patterns().Add("P"))
    {
        LoadGrid(rig.engine.GetGrid(), field);
        pattern.beginScript = Script(Count(kBegins));
        // The kill flag is what makes the found cells visible in DrawKills. A test that replaces
        // this script gives up both the flags and the kMinoRuns count.
        pattern.minoScript = Script(St(ScriptKind::kKillMino), Count(kMinoRuns));
        pattern.endScript = Script(Count(kMatches));
    }

    Grid& grid() { return rig.engine.GetGrid(); }
    GridPatternSearch& search() { return rig.runner.GetPatternSearch(); }

    // Must stay above pattern: members are built in this order, and pattern refers to an entry in
    // this rig's engine.
    ScriptRig rig;
    Pattern& pattern;
};

// One row of a test table: pattern settings, the field, and the kills and matches expected. Left
// at 0, tags and pieceCount do not restrict the match; the first line case takes a row of mixed
// types 1, 2 and 3 that way.
struct SearchCase {
    const char* name;
    Type type;
    float count;
    GridPicture field;
    GridPicture kills;
    int matches;
    std::optional<std::pair<uint8_t, uint8_t>> at = std::nullopt;  // SearchAt (column, row); else SearchAll
    uint32_t tags = 0;
    uint32_t pieceCount = 0;
    GridPicture instances = {};
};

void RunCase(const SearchCase& c)
{
    SCOPED_TRACE(c.name);
    SearchRig s(c.field);
    s.pattern.searchType = c.type;
    s.pattern.searchCount = Shared(Num(c.count));
    s.pattern.tagMask = c.tags;
    s.pattern.pieceCount = c.pieceCount;
    s.pattern.shapeName = "L";
    // The L of four: the hotspot and the two above it, and the one to its right.
    ShapeDefinition& shape = s.rig.engine.Shapes().Define("L");
    // The hotspot is the shape cell that lies on the start cell. With a start at column 1, row 0,
    // shape cell (2, 0) is looked up at column 1 + 2 - 1 = 2, row 0, and shape cell (1, 2) at
    // column 1, row 2.
    shape.hotspotX = 1;
    shape.hotspotY = 0;
    shape.cells = {{1, 0}, {1, 1}, {1, 2}, {2, 0}};
    // Comes after the rig has loaded the field, so these numbers replace the ones its minos got
    // there. The default empty picture changes nothing.
    LoadInstances(s.grid(), c.instances);

    const bool matched =
        c.at ? s.search().SearchAt(s.pattern, c.at->first, c.at->second) : s.search().SearchAll(s.pattern);
    EXPECT_EQ(DrawKills(s.grid()), c.kills);
    EXPECT_EQ(s.rig.Get(kMatches), float(c.matches));
    // Begin and end scripts run in pairs, once for a match. A refused match runs neither, so the
    // count is 0 there too.
    EXPECT_EQ(s.rig.Get(kBegins), float(c.matches));
    EXPECT_EQ(matched, c.matches > 0);
}

// A line match takes the whole unbroken run through the start cell, and the count is only the
// least length. SearchAll tries the cells as starts but reports a run once, although several of
// its cells could start it.
TEST(PatternSearch, LineWalks)
{
    // In the first case the middle row holds runs of 4 and 5, both short of 10. With tag mask 1u
    // << 1 the mino of type 2 breaks the row into two runs of 3, hence two matches. Count 0 gives
    // 4 matches on the 2 by 2 field, one for each start cell, but only the one mino is killed. The
    // instances "aabb" hold two pieces and pass a piece count of 2, while "aabc" holds three and
    // is refused.
    const SearchCase cases[] = {
        {"a full row matches once, a row with a gap never",
         Type::Horizontal,
         10,
         {"..........", "1111.11111", "1231231231"},
         {"..........", "..........", "xxxxxxxxxx"},
         1},
        {"a row longer than the count matches whole", Type::Horizontal, 3, {"....", "1111"}, {"....", "xxxx"}, 1},
        {"the walk goes both ways from the start cell",
         Type::Horizontal,
         5,
         {"11111"},
         {"xxxxx"},
         1,
         std::pair<uint8_t, uint8_t>{2, 0}},
        {"a run of five matches a vertical count of four",
         Type::Vertical,
         4,
         {"1...", "1..2", "1..2", "1..2", "1..."},
         {"x...", "x...", "x...", "x...", "x..."},
         1},
        {"two vertical runs match apart", Type::Vertical, 2, {"1.", "12", ".2"}, {"x.", "xx", ".x"}, 2},
        {"NE-SW diagonal", Type::DiagNESW, 3, {"..1.", ".1.1", "1.1."}, {"..x.", ".x..", "x..."}, 1},
        {"NW-SE diagonal", Type::DiagNWSE, 3, {"1...", ".1..", "..1.", "1..."}, {"x...", ".x..", "..x.", "...."}, 1},
        {"a tag mask that no type shares never matches",
         Type::Horizontal,
         2,
         {"1111"},
         {"...."},
         0,
         std::nullopt,
         1u << 5},
        {"a tag mask keeps to its types", Type::Horizontal, 3, {"1112111."}, {"xxx.xxx."}, 2, std::nullopt, 1u << 1},
        {"a negative count never matches", Type::Horizontal, -1, {"1111"}, {"...."}, 0},
        {"a count of 0 matches at every start cell", Type::Horizontal, 0, {"..", ".1"}, {"..", ".x"}, 4},
        {"PatternPieceCount 2 takes a run of two pieces",
         Type::Horizontal,
         4,
         {"1111"},
         {"xxxx"},
         1,
         std::nullopt,
         0,
         2,
         {"aabb"}},
        {"PatternPieceCount 2 refuses a run of three pieces",
         Type::Horizontal,
         4,
         {"1111"},
         {"...."},
         0,
         std::nullopt,
         0,
         2,
         {"aabc"}},
    };
    for (const SearchCase& c : cases) {
        RunCase(c);
    }
}

// Fills reuse the count as a least size, shapes take their cells from the definition, and ribbons
// read the count as a choice of walls: 1 for left, 2 for right, 3 for both.
TEST(PatternSearch, FillsShapesAndRibbons)
{
    // The upper left group has four cells joined by their sides. The bottom mino touches it only
    // at a corner, and the one in the last column touches that one at a corner, so eight
    // neighbours give 6 cells.
    const GridPicture blob = {"11..", ".1..", ".1.1", "..1."};
    // One group of 8 cells that touches column 0 and column 4. It therefore fails counts 1 and 2,
    // which want one wall and not the other.
    const GridPicture ribbon = {"11...", ".1..1", ".1111"};
    const GridPicture leftBand = {"11...", ".1...", ".11.."};
    // The mino at column 2, row 0 touches the band only diagonally and stays unkilled, which shows
    // that a ribbon joins cells by their sides.
    const GridPicture rightBand = {"....1", "...11", "..1.1"};
    const SearchCase cases[] = {
        {"a four-neighbour fill leaves diagonal neighbours out",
         Type::FloodFill4D,
         4,
         blob,
         {"xx..", ".x..", ".x..", "...."},
         1},
        {"an eight-neighbour fill joins them", Type::FloodFill8D, 6, blob, {"xx..", ".x..", ".x.x", "..x."}, 1},
        {"an eight-neighbour fill joins the neighbour up-left", Type::FloodFill8D, 2, {"1.", ".1"}, {"x.", ".x"}, 1},
        {"a fill smaller than the count", Type::FloodFill4D, 5, blob, {"....", "....", "....", "...."}, 0},
        {"a complete shape marks exactly its cells",
         Type::Shape,
         0,
         {"111.", "111.", "1111"},
         {".x..", ".x..", ".xx."},
         1,
         std::pair<uint8_t, uint8_t>{1, 0}},
        {"a shape with one cell missing",
         Type::Shape,
         0,
         {"....", "111.", "1111"},
         {"....", "....", "...."},
         0,
         std::pair<uint8_t, uint8_t>{1, 0}},
        {"a shape over the edge",
         Type::Shape,
         0,
         {"11", "11", "11"},
         {"..", "..", ".."},
         0,
         std::pair<uint8_t, uint8_t>{1, 0}},
        {"ribbon 3 reaches both walls", Type::Ribbon, 3, ribbon, {"xx...", ".x..x", ".xxxx"}, 1},
        {"ribbon 1 wants the left wall alone", Type::Ribbon, 1, ribbon, {".....", ".....", "....."}, 0},
        {"ribbon 2 wants the right wall alone", Type::Ribbon, 2, ribbon, {".....", ".....", "....."}, 0},
        {"ribbon 1 from the left wall", Type::Ribbon, 1, leftBand, {"xx...", ".x...", ".xx.."}, 1},
        {"ribbon 3 misses the right wall", Type::Ribbon, 3, leftBand, {".....", ".....", "....."}, 0},
        {"ribbon 2 from the right wall", Type::Ribbon, 2, rightBand, {"....x", "...xx", "....x"}, 1},
    };
    for (const SearchCase& c : cases) {
        RunCase(c);
    }
}

// The bar finds its cells in rows 0 and 1 before the one in row 2 turns out empty, so a failure
// comes after part of the shape was already there.
TEST(PatternSearch, AShapeThatFailsLeavesNoMarks)
{
    SearchRig s({"....", "111.", "1111"});
    s.pattern.searchType = Type::Shape;
    s.pattern.shapeName = "Bar";
    ShapeDefinition& shape = s.rig.engine.Shapes().Define("Bar");
    shape.cells = {{0, 0}, {0, 1}, {0, 2}};
    EXPECT_FALSE(s.search().SearchAt(s.pattern, 0, 0));
    EXPECT_EQ(DrawMarks(s.grid()), (GridPicture{"....", "....", "...."}));
    // A shape the script never defined matches nowhere, even with no cells to find.
    s.pattern.shapeName = "Unknown";
    // A name without a definition must count as a failure. Treating it as a shape of no cells
    // would match at once, since none could be missing.
    EXPECT_FALSE(s.search().SearchAll(s.pattern));
    EXPECT_EQ(s.rig.Get(kMatches), 0.0f);
}

// The run of 4 satisfies the count, so the refusal comes from the pieces alone: "abbb" holds two
// where 1 is wanted.
TEST(PatternSearch, RefusedPieceCountClearsTheMarksAgain)
{
    SearchRig s({"1111"});
    s.pattern.searchType = Type::Horizontal;
    s.pattern.searchCount = Shared(Num(4));
    s.pattern.pieceCount = 1;
    LoadInstances(s.grid(), {"abbb"});
    EXPECT_FALSE(s.search().SearchAt(s.pattern, 0, 0));
    EXPECT_EQ(DrawMarks(s.grid()), (GridPicture{"...."}));
}

// The field has 2 * 3 = 6 start cells. The five empty ones each match with no cells, so begin and
// end scripts run but the mino script does not; the single mino accounts for its one run.
TEST(PatternSearch, CountZeroRunsTheScriptsWithAnEmptyListAtEmptyCells)
{
    SearchRig s({"...", ".1."});
    s.pattern.searchType = Type::FloodFill4D;
    s.pattern.searchCount = Shared(Num(0));
    EXPECT_TRUE(s.search().SearchAll(s.pattern));
    EXPECT_EQ(s.rig.Get(kMatches), 6.0f);
    EXPECT_EQ(s.rig.Get(kMinoRuns), 1.0f);
    EXPECT_EQ(DrawKills(s.grid()), (GridPicture{"...", ".x."}));
}

// Killing only flags a mino and leaves it in place until later. If the row's script emptied the
// corner at once, the column would find 3 minos and miss its count of 4.
TEST(PatternSearch, KillFlagsOutliveTheNextSearchsMarks)
{
    // A row and a column share a corner: each pattern's search starts by
    // clearing every mark, and what both matched stays flagged for removal.
    ScriptRig rig(4, 4);
    LoadGrid(rig.engine.GetGrid(), {"1...", "1...", "1...", "1111"});
    Pattern& row = rig.engine.Patterns().Add("Row");
    row.searchType = Type::Horizontal;
    row.searchCount = Shared(Num(4));
    row.minoScript = Script(St(ScriptKind::kKillMino));
    Pattern& column = rig.engine.Patterns().Add("Column");
    column.searchType = Type::Vertical;
    column.searchCount = Shared(Num(4));
    column.minoScript = Script(St(ScriptKind::kKillMino));
    EXPECT_TRUE(rig.runner.GetPatternSearch().SearchAll(row));
    EXPECT_TRUE(rig.runner.GetPatternSearch().SearchAll(column));
    EXPECT_EQ(DrawKills(rig.engine.GetGrid()), (GridPicture{"x...", "x...", "x...", "xxxx"}));
}

// The order in which the recursive fill collects cells: the cell, then each
// neighbour in turn, depth first.
void RecursiveFill(const Grid& grid, std::vector<std::vector<bool>>& seen, int c, int r,
                   const std::vector<std::pair<int, int>>& steps, std::vector<std::pair<int, int>>& order)
{
    // The bounds are tested first because seen[r][c] may only be read inside the grid.
    if (c < 0 || r < 0 || c >= grid.Columns() || r >= grid.Rows() || seen[r][c]) {
        return;
    }
    // Set before going on to the neighbours, or two adjacent cells would call each other without
    // end.
    seen[r][c] = true;
    // Type -1 is an empty cell: it ends the branch and is not collected.
    if (grid.GetCell(uint32_t(c), uint32_t(r))->type == -1) {
        return;
    }
    order.emplace_back(c, r);
    for (const auto& [dc, dr] : steps) {
        RecursiveFill(grid, seen, c + dc, r + dr, steps, order);
    }
}

// Compares the search's found cells with RecursiveFill, element by element. The order matters
// because the mino script runs in it, so a rewritten fill must keep it and not just the set of
// cells.
TEST(PatternSearch, FillsCollectInTheRecursiveOrder)
{
    // Steps are (column, row) and row 0 is the bottom, so this is below, above, left, right. The
    // order within each list is part of what is tested.
    const std::vector<std::pair<int, int>> four = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    const std::vector<std::pair<int, int>> eight = {{1, 0}, {-1, 0}, {0, 1},   {0, -1},
                                                    {1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    // Nine columns by seven rows with gaps, so that the fill has to branch and come back. The full
    // bottom row reaches both walls, as the ribbon case requires.
    const GridPicture field = {"11.111111", "1.11..1.1", "111.11111", "1.1111.11",
                               ".111.1111", "11.11.1.1", "111111111"};
    struct OrderCase {
        Type type;
        const std::vector<std::pair<int, int>>* steps;
    };
    for (const OrderCase& c :
         {OrderCase{Type::FloodFill4D, &four}, OrderCase{Type::FloodFill8D, &eight}, OrderCase{Type::Ribbon, &four}}) {
        for (const auto& [startColumn, startRow] : std::vector<std::pair<uint8_t, uint8_t>>{{0, 0}, {4, 3}, {8, 6}}) {
            SCOPED_TRACE(std::to_string(int(c.type)) + " from " + std::to_string(startColumn) + "," +
                         std::to_string(startRow));
            SearchRig s(field);
            s.pattern.searchType = c.type;
            // Count 0 sets no least size for the fills. For a ribbon it has to be 3, since the
            // group touches both walls.
            s.pattern.searchCount = Shared(Num(c.type == Type::Ribbon ? 3 : 0));
            s.search().SearchAt(s.pattern, startColumn, startRow);
            std::vector<std::pair<int, int>> found;
            for (const GridCell* cell : s.pattern.foundCells) {
                found.emplace_back(cell->Column(), cell->Row());
            }
            std::vector<std::vector<bool>> seen(field.size(), std::vector<bool>(field[0].size(), false));
            std::vector<std::pair<int, int>> expected;
            // Runs on the grid after the search. That works because the kill flags set by the mino
            // script leave the cell types alone.
            RecursiveFill(s.grid(), seen, startColumn, startRow, *c.steps, expected);
            EXPECT_EQ(found, expected);
            // Keeps the comparison from passing on two empty or trivially short lists.
            EXPECT_GT(found.size(), 10u);
        }
    }
}

// Turns the running order into a decimal number: each run shifts the earlier digits left and
// appends the digit of its cell.
TEST(PatternSearch, TheMinoScriptRunsOnEachFoundCellInOrder)
{
    // A plus: the centre, then the cell below, above, left and right of it.
    SearchRig s({".1.", "111", ".1."});
    s.pattern.searchType = Type::FloodFill4D;
    s.pattern.searchCount = Shared(Num(5));
    // PF.D3 := PF.D3 * 10 + (Mino.X + 3 * Mino.Y + 1): the cells as digits in running order.
    const uint32_t trail = kPlayfieldD0 + 3;
    s.pattern.minoScript = Script(SetVar(
        trail, Op(ScriptCode::kAdd, Op(ScriptCode::kMultiply, Var(int32_t(trail)), Num(10)),
                  Op(ScriptCode::kAdd, Var(ScriptCode::kMinoX),
                     Op(ScriptCode::kAdd, Op(ScriptCode::kMultiply, Var(ScriptCode::kMinoY), Num(3)), Num(1))))));
    // Scripts see y from the top: the centre is 5, below 8, above 2, left 4, right 6.
    EXPECT_TRUE(s.search().SearchAt(s.pattern, 1, 1));
    // The centre gives 1 + 3 * 1 + 1 = 5 and the cell below 1 + 3 * 2 + 1 = 8. The variable goes
    // 5, 58, 582, 5824, 58246, which a float still holds exactly.
    EXPECT_EQ(s.rig.Get(trail), 58246.0f);
    // The current mino is set only while the scripts run; left behind, it would point later
    // scripts at a cell of this match.
    EXPECT_EQ(s.rig.engine.GetCurrentMino(), nullptr);
}

// 255 is the largest side the rig's uint8_t sizes allow, giving 65025 joined cells. A fill with
// one call level per cell could exhaust the stack here, which is why RecursiveFill is kept to
// small fields.
TEST(PatternSearch, AFullFieldOf255By255FillsWithoutDeepRecursion)
{
    const GridPicture field(255, std::string(255, '1'));
    SearchRig s(field);
    s.pattern.searchType = Type::FloodFill4D;
    s.pattern.searchCount = Shared(Num(255 * 255));
    EXPECT_TRUE(s.search().SearchAll(s.pattern));
    EXPECT_EQ(s.rig.Get(kMinoRuns), 255.0f * 255.0f);
    EXPECT_EQ(DrawKills(s.grid()), GridPicture(255, std::string(255, 'x')));
    // The first start cell takes the whole field, and the other 65024 must not match it again.
    EXPECT_EQ(s.rig.Get(kMatches), 1.0f);
}

TEST(PatternSearch, IPatternAndShapeStatementsSetResult)
{
    SearchRig s({"....", "11..", "111."});
    s.pattern.searchType = Type::Horizontal;
    s.pattern.searchCount = Shared(Num(3));
    s.pattern.automatic = 0;
    ShapeDefinition& shape = s.rig.engine.Shapes().Define("Pair");
    shape.cells = {{0, 0}, {1, 0}};
    using ScriptVar::kResult;
    const uint32_t copy = kPlayfieldD0 + 5;
    // Runs one statement and copies Result to D5 in the same script, where Get can read it
    // afterwards.
    auto test = [&](int32_t kind, const char* name, float x, float y) {
        s.rig.Run(Script(St(kind, 0, name, Num(x), Num(y)), SetVar(copy, Var(kResult))));
        return s.rig.Get(copy);
    };
    // y counts from the top: the bottom row of three rows is y 2.
    EXPECT_EQ(test(ScriptKind::kIPattern, "p", 0, 1), 0.0f);
    // y 2 is grid row 0, and x 2 is the right end of its run of three. The row above has a run of
    // only two, short of the count.
    EXPECT_EQ(test(ScriptKind::kIPattern, "P", 2, 2), 1.0f);
    EXPECT_EQ(DrawKills(s.grid()), (GridPicture{"....", "....", "xxx."}));
    // A fresh pattern-instance number for the test, cleared afterwards.
    EXPECT_EQ(s.rig.engine.GetPatternGroupId(), 0);
    EXPECT_EQ(test(ScriptKind::kShape, "Pair", 0, 1), 1.0f);
    // From x 1 the second cell of the pair falls on the empty column 2. From x 3 the first cell is
    // empty and the second lies beyond the edge.
    EXPECT_EQ(test(ScriptKind::kShape, "Pair", 1, 1), 0.0f);
    EXPECT_EQ(test(ScriptKind::kShape, "Pair", 3, 2), 0.0f);
    // An unknown name leaves Result as it was.
    s.rig.Run(Script(SetVar(kResult, Num(7)), St(ScriptKind::kIPattern, 0, "Q", Num(0), Num(2)),
                     St(ScriptKind::kShape, 0, "Q", Num(0), Num(2)), SetVar(copy, Var(kResult))));
    // 7 is neither of the results a test gives, so its survival shows that neither statement wrote
    // one.
    EXPECT_EQ(s.rig.Get(copy), 7.0f);
}

// The statement only records a request. The search runs in the next Update of the pattern phase,
// so nothing is killed directly after the script.
TEST(PatternSearch, PatternStatementsRequestTestsForThePatternPhase)
{
    SearchRig s({"...", "1.1", "111"});
    s.pattern.searchType = Type::Horizontal;
    s.pattern.searchCount = Shared(Num(2));
    s.pattern.automatic = 0;  // Triggered
    // Requested at the bottom row's column 1 (y 2) and, in another case, nowhere.
    s.rig.Run(Script(St(ScriptKind::kPattern, 0, "P", Num(1), Num(2))));
    EXPECT_EQ(DrawKills(s.grid()), (GridPicture{"...", "...", "..."}));
    s.rig.engine.SetPhase(Tengine::kPattern);
    s.rig.engine.Update(1);
    EXPECT_EQ(DrawKills(s.grid()), (GridPicture{"...", "...", "xxx"}));
    // Only the requested position is tried, and a pattern with automatic at 0 adds no search of
    // its own.
    EXPECT_EQ(s.rig.Get(kMatches), 1.0f);
}

// Minos set from within a match share the number drawn for that match, which ties them together as
// one instance.
TEST(PatternSearch, SetMinoInAMatchTakesThePatternInstanceNumber)
{
    SearchRig s({"..", "11"});
    s.pattern.searchType = Type::Horizontal;
    s.pattern.searchCount = Shared(Num(2));
    s.pattern.minoScript = Script(St(ScriptKind::kSetMino, 3));
    s.rig.Run(Script(St(ScriptKind::kIPattern, 0, "P", Num(0), Num(1))));
    // Read after the script has run: the match took the latest number, so it is one below the next
    // to be given out.
    const int32_t instance = s.rig.engine.GetNextGroupId() - 1;
    EXPECT_GT(instance, 0);
    for (uint32_t column = 0; column < 2; ++column) {
        const GridCell* cell = s.grid().GetCell(column, 0);
        EXPECT_EQ(cell->type, 3);
        EXPECT_EQ(cell->instance, instance);
        // The new minos belong to no piece group, although they share an instance number.
        EXPECT_EQ(cell->groupId, -1);
    }
    EXPECT_TRUE(s.rig.engine.IsFieldChanged());
}

}  // namespace
