/*
 * Checks how the playing field shifts, rotates, takes garbage rows and places named trash, mostly
 * by comparing whole fields drawn as text. A typical test builds a small grid on a fake script
 * engine, loads a picture, runs one operation and compares DrawGrid's picture or single cells with
 * the expected result. In a picture the first string is the top row, while GetCell counts rows
 * from the bottom, so GetCell(0, 0) is the first character of the last string. Garbage tests set
 * the counts first, then call Reset, which seeds the generator, empties the field and draws a
 * template, and only then load minos and add rows.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "gameplay/tests/FakeScriptEngine.h"
#include "gameplay/tests/GridAscii.h"

namespace {

// No two minos share a type, and the rows and columns differ in length and filling, so a move in
// the wrong direction or by the wrong distance gives a different picture. With 4 columns and 3
// rows, the row and column limits of a move differ as well.
const GridPicture kField = {
    "12..",
    ".3..",
    "4..5",
};

struct MoveCase {
    const char* title;
    bool rotate;
    // Unsigned and not limited to the four directions: the table also passes 4 and 7, which must
    // leave the field alone.
    uint32_t direction;
    // The distance before reduction. With 3 rows, 257 becomes 1 (257 mod 256 = 1, 1 mod 4 = 1),
    // while 3 stays 3 because the second modulus is rows + 1, so a shift by the full row count can
    // still empty the field.
    uint32_t n;
    GridPicture expected;
};

TEST(Grid, ShiftAndRotate)
{
    // Shifting drops what crosses the edge and rotating brings it back on the other side. Rotating
    // left by 3 in 4 columns therefore gives the same picture as rotating right by 1.
    const MoveCase cases[] = {
        {"shift up loses the top row", false, Grid::kUp, 1, {".3..", "4..5", "...."}},
        {"shift down", false, Grid::kDown, 1, {"....", "12..", ".3.."}},
        {"shift left", false, Grid::kLeft, 1, {"2...", "3...", "..5."}},
        {"shift right", false, Grid::kRight, 1, {".12.", "..3.", ".4.."}},
        {"shift up 2", false, Grid::kUp, 2, {"4..5", "....", "...."}},
        {"shift up by the row count empties the field", false, Grid::kUp, 3, {"....", "....", "...."}},
        {"shift right by the column count", false, Grid::kRight, 4, {"....", "....", "...."}},
        {"rotate up brings the top row back as row 0", true, Grid::kUp, 1, {".3..", "4..5", "12.."}},
        {"rotate down", true, Grid::kDown, 1, {"4..5", "12..", ".3.."}},
        {"rotate left", true, Grid::kLeft, 1, {"2..1", "3...", "..54"}},
        {"rotate right", true, Grid::kRight, 1, {".12.", "..3.", "54.."}},
        {"rotate up 2 keeps the rows' order", true, Grid::kUp, 2, {"4..5", "12..", ".3.."}},
        {"rotate left 3", true, Grid::kLeft, 3, {".12.", "..3.", "54.."}},
        {"rotate up by the row count", true, Grid::kUp, 3, kField},
        // n is taken modulo rows + 1 (columns + 1) after modulo 256.
        {"shift up by rows + 1 does nothing", false, Grid::kUp, 4, kField},
        {"rotate down by rows + 1 does nothing", true, Grid::kDown, 4, kField},
        {"shift left by columns + 1 does nothing", false, Grid::kLeft, 5, kField},
        {"rotate right by columns + 1 does nothing", true, Grid::kRight, 5, kField},
        {"shift up by 0 does nothing", false, Grid::kUp, 0, kField},
        {"shift up by 256 does nothing", false, Grid::kUp, 256, kField},
        {"shift up by 257 is 1", false, Grid::kUp, 257, {".3..", "4..5", "...."}},
        {"shift up by 5 is 1 (mod rows + 1)", false, Grid::kUp, 5, {".3..", "4..5", "...."}},
        {"unknown direction", false, 4, 1, kField},
        {"unknown direction, rotating", true, 7, 1, kField},
    };
    FakeScriptEngine engine;
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.title);
        // A new grid for each case, since a move changes the field and the next case must start
        // from kField again. The engine is shared.
        Grid grid(4, 3, engine);
        LoadGrid(grid, kField);
        if (c.rotate) {
            grid.Rotate(c.direction, c.n);
        } else {
            grid.Shift(c.direction, c.n);
        }
        EXPECT_EQ(DrawGrid(grid), c.expected);
    }
}

TEST(Grid, MovesCarryEveryFieldButThePosition)
{
    FakeScriptEngine engine;
    Grid grid(3, 3, engine);
    // Cell (0, 0) is at the bottom left. Each field gets a value that differs from the one an
    // emptied cell holds, so a field left out of the move shows up below.
    GridCell* cell = grid.GetCell(0, 0);
    cell->groupId = 7;
    cell->instance = 9;
    cell->type = 2;
    cell->kill = 1;
    cell->mark = 1;
    grid.Shift(Grid::kUp, 1);
    const GridCell* moved = grid.GetCell(0, 1);
    // Column and Row belong to the place and not to the mino: the contents arrive at (0, 1), and
    // the cell there must still report its own position.
    EXPECT_EQ(moved->Column(), 0);
    EXPECT_EQ(moved->Row(), 1);
    EXPECT_EQ(moved->groupId, 7);
    EXPECT_EQ(moved->instance, 9);
    EXPECT_EQ(moved->type, 2);
    EXPECT_EQ(moved->kill, 1);
    EXPECT_EQ(moved->mark, 1);
    const GridCell* emptied = grid.GetCell(0, 0);
    // An emptied cell holds -1 in groupId, instance and type but 0 in kill and mark, so clearing
    // every field to 0 would turn it into a mino of type 0.
    EXPECT_EQ(emptied->groupId, -1);
    EXPECT_EQ(emptied->instance, -1);
    EXPECT_EQ(emptied->type, -1);
    EXPECT_EQ(emptied->kill, 0);
    EXPECT_EQ(emptied->mark, 0);

    // The mino is at (0, 1) after the shift, so rotating right by one takes it to (1, 1).
    grid.Rotate(Grid::kRight, 1);
    EXPECT_EQ(grid.GetCell(1, 1)->groupId, 7);
    EXPECT_EQ(grid.GetCell(1, 1)->Column(), 1);
}

TEST(Grid, CellsKnowTheirPlaceAndNothingOutsideTheField)
{
    FakeScriptEngine engine;
    Grid grid(10, 20, engine);
    EXPECT_EQ(grid.Columns(), 10);
    EXPECT_EQ(grid.Rows(), 20);
    EXPECT_EQ(grid.GetCell(9, 19)->Column(), 9);
    EXPECT_EQ(grid.GetCell(9, 19)->Row(), 19);
    EXPECT_EQ(grid.GetCell(10, 0), nullptr);
    EXPECT_EQ(grid.GetCell(0, 20), nullptr);
    // The coordinates are unsigned, so -1 arrives as 4294967295 and fails the same upper bound as
    // 10 does in the 10 columns.
    EXPECT_EQ(grid.GetCell(uint32_t(-1), 0), nullptr);
    // The template has one entry per column, and -1 means that the column stays empty. Before any
    // garbage is defined or Reset is called, all ten are -1.
    EXPECT_EQ(grid.GarbageTemplate(), std::vector<int32_t>(10, -1));
}

// Garbage of type 7 (normal) and 8 (special).
class GridGarbage : public ::testing::Test {
protected:
    // The default of special, -999, stands for "no special garbage": SetSpecialGarbage is then not
    // called at all, which differs from setting a count of 0. Call this before Reset or
    // MixGarbage, because the counts are read when a template is drawn.
    void Define(Grid& grid, float normal, float special = -999.0f)
    {
        grid.SetNormalGarbage(7, Shared(Num(normal)));
        if (special != -999.0f) {
            grid.SetSpecialGarbage(8, Shared(Num(special)));
        }
    }

    FakeScriptEngine engine;
};

TEST_F(GridGarbage, NineNormalAndOneSpecialLeaveNoHole)
{
    Grid grid(10, 6, engine);
    // 9 normal and 1 special make exactly the 10 columns, so a column drawn twice would leave a
    // hole or lose the special mino.
    Define(grid, 9, 1);
    grid.Reset(99);
    grid.AddGarbage(5, true);
    for (uint32_t row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        int specials = 0;
        for (uint32_t column = 0; column < 10; ++column) {
            const int32_t type = grid.GetCell(column, row)->type;
            EXPECT_TRUE(type == 7 || type == 8);
            specials += type == 8 ? 1 : 0;
        }
        EXPECT_EQ(specials, 1);
    }
    // Five rows were added to a field of six, so the top row must still be empty.
    EXPECT_EQ(DrawGrid(grid)[0], "..........");
}

TEST_F(GridGarbage, SpecialMinosTakePrecedence)
{
    Grid grid(4, 2, engine);
    // 4 normal and 3 special ask for 7 of the 4 columns. The special minos keep their 3, and the
    // normal ones get the single column left.
    Define(grid, 4, 3);
    grid.MixGarbage();
    int specials = 0;
    for (int32_t type : grid.GarbageTemplate()) {
        specials += type == 8 ? 1 : 0;
        EXPECT_NE(type, -1);
    }
    EXPECT_EQ(specials, 3);
}

TEST_F(GridGarbage, MixedAndUnmixedRowsFromAKnownSeed)
{
    // Seed 12345 on four columns with two normal minos per row. The generator's
    // values, worked out by hand from its step, pick the columns: the template
    // that Reset draws is ".77.", and three mixed rows then get "7.7.",
    // "77.." and "..77".
    Grid mixed(4, 4, engine);
    Define(mixed, 2);
    mixed.Reset(12345);
    EXPECT_EQ(mixed.GarbageTemplate(), (std::vector<int32_t>{-1, 7, 7, -1}));
    // Mixing draws a new template before each row is written, so the ".77." drawn by Reset appears
    // in none of the rows. The first mixed row, "7.7.", ends up at the bottom.
    mixed.AddGarbage(3, true);
    EXPECT_EQ(DrawGrid(mixed), (GridPicture{"....", "..77", "77..", "7.7."}));

    Grid plain(4, 4, engine);
    Define(plain, 2);
    plain.Reset(12345);
    // Loaded after Reset, which would empty the field again. The three unmixed rows push "1..2"
    // from the bottom row to the top one.
    LoadGrid(plain, {"....", "....", "....", "1..2"});
    plain.AddGarbage(3, false);
    EXPECT_EQ(DrawGrid(plain), (GridPicture{"1..2", ".77.", ".77.", ".77."}));
}

TEST_F(GridGarbage, OneFillSharesANewInstanceNumber)
{
    Grid grid(3, 4, engine);
    Define(grid, 3);
    grid.Reset(5);
    grid.AddGarbage(2, false);
    const int32_t first = grid.GetCell(0, 0)->instance;
    EXPECT_EQ(grid.GetCell(2, 1)->instance, first);
    EXPECT_EQ(grid.GetCell(0, 0)->groupId, -1);
    // The second fill lifts the first by one row, so (1, 1) now holds a mino of the first fill and
    // (1, 0) one of the second. InstanceNumber gives the number used last, not the next free one.
    grid.AddGarbage(1, false);
    EXPECT_EQ(grid.GetCell(1, 0)->instance, first + 1);
    EXPECT_EQ(grid.GetCell(1, 1)->instance, first);
    EXPECT_EQ(grid.InstanceNumber(), first + 1);
}

TEST_F(GridGarbage, CountsAtTheirEdges)
{
    {
        SCOPED_TRACE("a negative count leaves no hole");
        Grid grid(5, 2, engine);
        Define(grid, -1);
        grid.Reset(3);
        grid.AddGarbage(1, false);
        EXPECT_EQ(DrawGrid(grid), (GridPicture{".....", "77777"}));
    }
    {
        SCOPED_TRACE("a count of 0 gives an empty row");
        Grid grid(5, 2, engine);
        Define(grid, 0);
        grid.Reset(3);
        LoadGrid(grid, {".....", "12345"});
        // A row without minos is still a row: it pushes "12345" up.
        grid.AddGarbage(1, false);
        EXPECT_EQ(DrawGrid(grid), (GridPicture{"12345", "....."}));
    }
    {
        SCOPED_TRACE("a count of NaN has no integer and takes every column");
        Grid grid(3, 1, engine);
        grid.SetNormalGarbage(7, Shared(Op(ScriptCode::kDivide, Num(0), Num(0))));
        grid.Reset(3);
        grid.AddGarbage(1, false);
        EXPECT_EQ(DrawGrid(grid), (GridPicture{"777"}));
    }
    {
        SCOPED_TRACE("counts read the engine's variables");
        Grid grid(4, 1, engine);
        grid.SetNormalGarbage(7, Shared(Var(ScriptVar::kPlayfieldD0)));
        // Set after the count expression was handed over but before Reset. The count of 3 is still
        // found, because the expression is evaluated when the template is drawn.
        engine.variables.Set(3.0f, ScriptVar::kPlayfieldD0);
        grid.Reset(3);
        int filled = 0;
        for (int32_t type : grid.GarbageTemplate()) {
            filled += type == 7 ? 1 : 0;
        }
        EXPECT_EQ(filled, 3);
    }
    {
        SCOPED_TRACE("without a normal count the template stays as it was");
        Grid grid(3, 2, engine);
        // A special count alone draws nothing, although 3 would fill the whole row. Adding a row
        // then copies the empty template and only pushes the stack up.
        grid.SetSpecialGarbage(8, Shared(Num(3)));
        grid.Reset(3);
        EXPECT_EQ(grid.GarbageTemplate(), std::vector<int32_t>(3, -1));
        LoadGrid(grid, {"...", "123"});
        grid.AddGarbage(1, true);
        EXPECT_EQ(DrawGrid(grid), (GridPicture{"123", "..."}));
    }
}

TEST_F(GridGarbage, RowCountsAtTheirEdges)
{
    const GridPicture before = {"1...", ".2..", "..3."};
    {
        SCOPED_TRACE("more rows than the field has fill every row, and the old minos leave");
        Grid grid(4, 3, engine);
        Define(grid, 3);
        grid.Reset(8);
        LoadGrid(grid, before);
        // 44 is also a multiple of 4, which is rows + 1, so a single Shift by it would move
        // nothing. The old minos must go all the same.
        grid.AddGarbage(300, false);  // 300 mod 256 = 44 rows
        const GridPicture after = DrawGrid(grid);
        for (const std::string& row : after) {
            EXPECT_EQ(row, after[0]);
            EXPECT_EQ(std::count(row.begin(), row.end(), '7'), 3);
            EXPECT_EQ(std::count(row.begin(), row.end(), '.'), 1);
        }
    }
    {
        SCOPED_TRACE("256 rows add nothing");
        Grid grid(4, 3, engine);
        // Four minos in four columns make full rows, so even one row added by mistake would show.
        Define(grid, 4);
        grid.Reset(8);
        LoadGrid(grid, before);
        grid.AddGarbage(256, false);
        EXPECT_EQ(DrawGrid(grid), before);
    }
}

TEST_F(GridGarbage, TheSameSeedGivesTheSameTemplates)
{
    Grid a(10, 2, engine);
    Grid b(10, 2, engine);
    Define(a, 6);
    Define(b, 6);
    a.Reset(4242);
    b.Reset(4242);
    for (int i = 0; i < 5; ++i) {
        // The first pass compares the templates drawn by Reset, the later ones those drawn by
        // MixGarbage, so the two generators must stay in step over several draws.
        EXPECT_EQ(a.GarbageTemplate(), b.GarbageTemplate());
        a.MixGarbage();
        b.MixGarbage();
    }
    // Seed 0 keeps the generator running rather than reseeding it.
    Grid c(10, 2, engine);
    Define(c, 6);
    c.Reset(4242);
    const std::vector<int32_t> first = c.GarbageTemplate();
    a.Reset(4242);
    // Reset draws one template and MixGarbage the next, so a holds the second template of seed
    // 4242. That is what c must get from Reset(0) if its generator simply runs on.
    a.MixGarbage();
    c.Reset(0);
    EXPECT_EQ(c.GarbageTemplate(), a.GarbageTemplate());
    // Without this check, a Reset(0) that left the template alone or started the sequence again
    // could go unnoticed if both draws happened to be equal.
    EXPECT_NE(c.GarbageTemplate(), first);
}

class GridTrash : public ::testing::Test {
protected:
    FakeScriptEngine engine;
};

TEST_F(GridTrash, PlacingShiftsUpAndWritesTheEntries)
{
    Grid grid(4, 4, engine);
    TrashDefinition& trash = grid.DefineTrash("Heap");
    trash.height = 2;
    // Each entry is column, row and type, with row 0 at the bottom: {3, 1, 2} puts type 2 in the
    // last column of the second row from below.
    trash.minos = {{0, 0, 1}, {3, 1, 2}, {1, 0, 3}};
    LoadGrid(grid, {"....", "....", "....", "5..6"});
    EXPECT_EQ(grid.PlaceTrash("Heap"), 2);
    EXPECT_EQ(DrawGrid(grid), (GridPicture{"....", "5..6", "...2", "13.."}));
    const int32_t instance = grid.GetCell(0, 0)->instance;
    EXPECT_EQ(grid.GetCell(3, 1)->instance, instance);
    EXPECT_EQ(grid.InstanceNumber(), instance);
}

TEST_F(GridTrash, EntriesOutsideTheFieldAreSkipped)
{
    Grid grid(4, 3, engine);
    TrashDefinition& trash = grid.DefineTrash("Wide");
    trash.height = 1;
    // The first two entries lie just one past the last column (3) and the last row (2). They are
    // skipped one by one, and the valid entry after them is still written.
    trash.minos = {{4, 0, 1}, {0, 3, 1}, {255, 255, 1}, {2, 0, 4}};
    EXPECT_EQ(grid.PlaceTrash("Wide"), 1);
    EXPECT_EQ(DrawGrid(grid), (GridPicture{"....", "....", "..4."}));
}

TEST_F(GridTrash, AnUnknownNameChangesNothing)
{
    Grid grid(4, 3, engine);
    grid.DefineTrash("Heap").height = 1;
    LoadGrid(grid, kField);
    const int32_t instance = grid.InstanceNumber();
    EXPECT_EQ(grid.PlaceTrash("heap"), 0);  // names compare byte for byte
    EXPECT_EQ(grid.PlaceTrash("Other"), 0);
    EXPECT_EQ(DrawGrid(grid), kField);
    // A failed lookup must not use up an instance number either.
    EXPECT_EQ(grid.InstanceNumber(), instance);
}

TEST_F(GridTrash, ASecondBlockOfTheSameNameReplacesTheHeightAndAppends)
{
    Grid grid(4, 5, engine);
    TrashDefinition& first = grid.DefineTrash("Heap");
    first.height = 1;
    first.minos.push_back({0, 0, 1});
    // Defining the same name again gives the existing definition back, so the height is
    // overwritten while the new mino joins the one already listed.
    TrashDefinition& second = grid.DefineTrash("Heap");
    second.height = 3;
    second.minos.push_back({1, 2, 2});
    const TrashDefinition* heap = grid.FindTrash("Heap");
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->height, 3);
    ASSERT_EQ(heap->minos.size(), 2u);
    EXPECT_EQ(grid.PlaceTrash("Heap"), 3);
    EXPECT_EQ(DrawGrid(grid), (GridPicture{"....", "....", ".2..", "....", "1..."}));
}

TEST_F(GridTrash, ATrashTallerThanTheFieldPushesEverythingOut)
{
    Grid grid(3, 2, engine);
    TrashDefinition& trash = grid.DefineTrash("Tower");
    // 9 is a multiple of 3, which is rows + 1, so one Shift by the height would leave "123" and
    // "456" where they are. The field has to be emptied anyway, and the full height of 9 is still
    // returned.
    trash.height = 9;
    trash.minos = {{1, 0, 5}};
    LoadGrid(grid, {"123", "456"});
    EXPECT_EQ(grid.PlaceTrash("Tower"), 9);
    EXPECT_EQ(DrawGrid(grid), (GridPicture{"...", ".5."}));
}

}  // namespace
