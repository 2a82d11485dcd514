// The variant scripts (Square, Cascade, Sticky, Hot-Line, Fusion and their
// multiplayer twins) played headless through the play harness: each shows its
// own mechanic on a small starting field, keeps the classic clears where its
// rules are classic, plays the sound of each event, and the twins attack each
// other.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "gameplay/script/ScriptVariables.h"
#include "gameplay/tests/ShippedScriptsTestSupport.h"

namespace {

using namespace ShippedStat;

// Where the fusion block stands above the bottom row (PL.D7 of the Fusion scripts).
constexpr uint32_t kFusionHeight = ScriptVar::kPlayerD0 + 7;

// The first piece enters within half a second in every variant; at 0.7 s,
// before it has fallen a row, it is dropped where it entered (an O over
// columns 4 and 5, an I flat over columns 3 to 6).
const char* const kDrop = "700 0 HARDDROP\n760 0 -\n";

// The timeline of a game of that type that starts at the level, presses the
// buttons and ends at the time.
std::string GameTimeline(uint32_t gameType, uint32_t end, const std::string& buttons, int level = 1)
{
    return "type " + std::to_string(gameType) + "\nlevel " + std::to_string(level) + "\nend " + std::to_string(end) +
           "\n" + buttons;
}

// One that drops its first piece.
std::string DropTimeline(uint32_t gameType, uint32_t end, int level = 1)
{
    return GameTimeline(gameType, end, kDrop, level);
}

// A game of the script: started, given its first piece, its field and, when
// there is one, what is left of the goal, then played.
std::unique_ptr<ShippedScriptPlay> PlayDrop(const std::string& script, const std::string& timeline, const char* piece,
                                            const FieldPicture& field, const FieldLegend& legend,
                                            std::optional<float> goal = std::nullopt)
{
    auto play = std::make_unique<ShippedScriptPlay>(script, timeline);
    if (play->Started()) {
        if (goal) {
            play->Engine().SetVariable(*goal, ScriptVar::kGoal);
        }
        play->ForcePiece(piece);
        play->Paint(field, legend);
        play->Run();
    }
    return play;
}

// --- Square ------------------------------------------------------------------------

struct SquareCase {
    const char* name;
    FieldPicture field;  // an O dropped onto it closes rows 2 and 3 and the block of columns 2 to 5
    FieldLegend legend;
    const char* look;     // what the block's lower half is after the clear
    float pure;
    float combo;
    float score;
};

void PrintTo(const SquareCase& c, std::ostream* os) { *os << c.name; }

class SquareForming : public ::testing::TestWithParam<std::tuple<const char*, SquareCase>> {};

std::unique_ptr<ShippedScriptPlay> PlaySquare(const char* script, const SquareCase& c)
{
    return PlayDrop(script, DropTimeline(1, 2500), "O", c.field, c.legend);
}

TEST_P(SquareForming, FourWholePiecesMakeASquareThatLinesScore)
{
    const auto& [script, c] = GetParam();
    const auto play = PlaySquare(script, c);
    ASSERT_TRUE(play->Started());

    EXPECT_EQ(play->Var(kPureSquares), c.pure) << play->Trace();
    EXPECT_EQ(play->Var(kComboSquares), c.combo);
    EXPECT_EQ(play->Var(ScriptVar::kLines), 2.0f);
    // The O falls 17 rows (34); a double is 300, and each square row cleared
    // adds 10 (gold) or 5 (silver) single lines.
    EXPECT_EQ(play->Var(ScriptVar::kScore), c.score);
    EXPECT_EQ(play->Draw(3, {{"Gold", 'G'}, {"Silver", 'S'}, {"Yellow", 'Y'}, {"Cyan", 'C'}}),
              (FieldPicture{"..........", c.look, c.look}));
    EXPECT_EQ(play->Traced("Sound Play \"FX_POP08\""), c.pure > 0);
    EXPECT_EQ(play->Traced("Sound Play \"FX_POP05\""), c.combo > 0);
}

const SquareCase kSquareCases[] = {
    // Four O: a pure square.
    {"Pure", {"xxcc..xxxx", "xxcc..xxxx", "..aabb....", "..aabb...."},
     {{'x', "Garbage"}, {'a', "Yellow"}, {'b', "Yellow"}, {'c', "Yellow"}}, "..GGGG....", 1, 0, 34 + 300 + 2000},
    // Two I and two O: a combo square.
    {"Combo", {"xxcc..xxxx", "xxcc..xxxx", "..aaaa....", "..bbbb...."},
     {{'x', "Garbage"}, {'a', "Cyan"}, {'b', "Cyan"}, {'c', "Yellow"}}, "..SSSS....", 0, 1, 34 + 300 + 1000},
    // The upper left O was cut in two: five placements fill the block.
    {"CutPiece", {"xxcd..xxxx", "xxcd..xxxx", "..aabb....", "..aabb...."},
     {{'x', "Garbage"}, {'a', "Yellow"}, {'b', "Yellow"}, {'c', "Yellow"}, {'d', "Yellow"}}, "..YYYY....", 0, 0,
     34 + 300},
    // Garbage inside the block.
    {"Garbage", {"xxgg..xxxx", "xxgg..xxxx", "..aabb....", "..aabb...."},
     {{'x', "Garbage"}, {'g', "Garbage"}, {'a', "Yellow"}, {'b', "Yellow"}}, "..YYYY....", 0, 0, 34 + 300},
};

INSTANTIATE_TEST_SUITE_P(Scripts, SquareForming,
                         ::testing::Combine(::testing::Values("SQUARE", "MSQUARE"), ::testing::ValuesIn(kSquareCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

// --- Cascade -------------------------------------------------------------------------

class CascadeChain : public ::testing::TestWithParam<const char*> {};

// The I closes row 3. The mino left above it falls down the left well and
// closes row 1 (the first cascade); that clear frees the mino on the right,
// which falls into the hole of row 0 (the second cascade).
std::unique_ptr<ShippedScriptPlay> PlayCascadeChain(const char* script)
{
    return PlayDrop(script, DropTimeline(2, 4000), "I",
                    {"x.........", "xxx....xxx", ".xxxxxxx.x", ".xxxxxxxxx", "xxxxxxxxx."}, {{'x', "Garbage"}});
}

TEST_P(CascadeChain, AClearSetsOffTwoCascades)
{
    const auto play = PlayCascadeChain(GetParam());
    ASSERT_TRUE(play->Started());

    EXPECT_EQ(play->Var(ScriptVar::kLines), 3.0f) << play->Trace();
    EXPECT_EQ(play->Var(kSingle), 3.0f);
    EXPECT_EQ(play->Var(kCascadesCleared), 2.0f);
    EXPECT_EQ(play->Var(kBestCascade), 2.0f);
    // 16 rows of drop, then 100, 200 and 400.
    EXPECT_EQ(play->Var(ScriptVar::kScore), 32.0f + 100.0f + 200.0f + 400.0f);
    EXPECT_EQ(play->Var(ScriptVar::kGoal), 7.0f);
    EXPECT_EQ(play->Draw(2, {{"Garbage", 'x'}}), (FieldPicture{"..........", ".xxxxxxx.."}));
    EXPECT_TRUE(play->Traced("Sound Play \"FX_POP02\""));
    EXPECT_TRUE(play->Traced("Sound Play \"FX_POP03\""));
}

INSTANTIATE_TEST_SUITE_P(Scripts, CascadeChain, ::testing::Values("CASCADE", "MCASCADE"));

// --- Sticky ---------------------------------------------------------------------------

class StickyGroups : public ::testing::TestWithParam<const char*> {};

// An O dropped onto the field of a Sticky game.
std::unique_ptr<ShippedScriptPlay> PlayStickyDrop(const char* script, const FieldPicture& field,
                                                  const FieldLegend& legend)
{
    return PlayDrop(script, DropTimeline(3, 3000), "O", field, legend);
}

// The O closes row 1. The red group above it keeps its shape while it falls,
// after the lone trash mino under its leg has fallen first.
TEST_P(StickyGroups, GroupsFallAsOneBody)
{
    const auto play = PlayStickyDrop(GetParam(),
                                     {"......RRR.", "........R.", "........x.", "xxxx..xxxx", "xxxxx....x"},
                                     {{'x', "Blue Trash"}, {'R', "Red"}});
    ASSERT_TRUE(play->Started());

    EXPECT_EQ(play->Draw(4, {{"Blue Trash", 'x'}, {"Red", 'R'}, {"Yellow", 'Y'}}),
              (FieldPicture{"..........", "......RRR.", "....YY..R.", "xxxxx...xx"}))
        << play->Trace();
    EXPECT_EQ(play->Var(ScriptVar::kScore), 36.0f + 100.0f);
    EXPECT_EQ(play->Var(ScriptVar::kGoal), 1.0f);  // the trash left stands in one row
    EXPECT_EQ(play->Var(kCriticalMasses), 0.0f);
}

const FieldLegend kYellowMass = {{'Y', "Yellow Trash"}, {'r', "Red Trash"}};
// 21 yellow trash minos in two groups, which the O joins into 25.
const FieldPicture kCriticalMass = {"r.........", "YYYY..YYY.", "YYYY..YYY.", "YYYY..YYY."};

// The 25 are a critical mass. The red trash mino on top comes down to the
// floor.
TEST_P(StickyGroups, CriticalMassIsEliminated)
{
    const auto play = PlayStickyDrop(GetParam(), kCriticalMass, kYellowMass);
    ASSERT_TRUE(play->Started());

    EXPECT_EQ(play->Var(kCriticalMasses), 1.0f) << play->Trace();
    EXPECT_EQ(play->Var(kLinesCleared), 0.0f);
    // The O falls 19 rows; the mass scores 40 a mino.
    EXPECT_EQ(play->Var(ScriptVar::kScore), 38.0f + 40.0f * 25.0f);
    EXPECT_EQ(play->Draw(4, {{"Red Trash", 'r'}}),
              (FieldPicture{"..........", "..........", "..........", "r........."}));
    EXPECT_EQ(play->Var(ScriptVar::kGoal), 1.0f);
    EXPECT_TRUE(play->Traced("Sound Play \"FX_GATE\""));
}

// Fewer than 25 stay.
TEST_P(StickyGroups, TwentyFourAreNoCriticalMass)
{
    const auto play = PlayStickyDrop(GetParam(), {"r.........", "YYY...YYY.", "YYYY..YYY.", "YYYY..YYY."}, kYellowMass);
    ASSERT_TRUE(play->Started());

    EXPECT_EQ(play->Var(kCriticalMasses), 0.0f) << play->Trace();
    EXPECT_EQ(play->Var(ScriptVar::kScore), 38.0f);
    EXPECT_EQ(play->Var(ScriptVar::kGoal), 4.0f);
}

INSTANTIATE_TEST_SUITE_P(Scripts, StickyGroups, ::testing::Values("TNT", "MTNT"));

// --- Hot-Line ---------------------------------------------------------------------------

struct HotLineCase {
    uint32_t row;      // the lowest row the O closes (0 at the bottom)
    uint32_t rows;     // 1 or 2
    uint32_t hotLine;  // the hot line among them, 0 for none
};

class HotLines : public ::testing::TestWithParam<std::tuple<const char*, HotLineCase>> {};

// Rows below the cleared ones have a gap at the right; the cleared ones are
// closed by an O over columns 4 and 5.
std::unique_ptr<ShippedScriptPlay> PlayHotLine(const char* script, const HotLineCase& c)
{
    FieldPicture field(c.rows, "xxxx..xxxx");
    field.insert(field.end(), c.row, "xxxxxxxxx.");
    return PlayDrop(script, DropTimeline(4, 2500), "O", field, {{'x', "Garbage"}});
}

TEST_P(HotLines, OnlyHotLinesCount)
{
    const auto& [script, c] = GetParam();
    const auto play = PlayHotLine(script, c);
    ASSERT_TRUE(play->Started());

    const float clear = c.rows == 1 ? 100.0f : 300.0f;
    const float drop = 2.0f * float(19 - c.row);
    EXPECT_EQ(play->Var(ScriptVar::kScore), drop + clear + 100.0f * float(c.hotLine)) << play->Trace();
    EXPECT_EQ(play->Var(kLinesCleared), float(c.rows));
    EXPECT_EQ(play->Var(ScriptVar::kGoal), c.hotLine != 0 ? 4.0f : 5.0f);
    for (uint32_t n = 1; n <= 6; ++n) {
        EXPECT_EQ(play->Var(kHotline1 + n - 1), n == c.hotLine ? 1.0f : 0.0f) << "Hotline " << n;
    }
    EXPECT_EQ(play->Traced("Sound Play \"FX_POP0" + std::to_string(c.hotLine) + "\""), c.hotLine != 0);

    // Hot line n stands in row 2 n - 1 (counted from 0), each in its colour.
    const std::map<uint8_t, LineColour>& colours = play->Engine().LineColours();
    ASSERT_EQ(colours.size(), 6u);
    const float expected[6][3] = {{0, 160, 255}, {0, 220, 120}, {255, 230, 0},
                                  {255, 150, 0}, {255, 60, 60}, {230, 60, 255}};
    for (uint8_t n = 1; n <= 6; ++n) {
        const auto colour = colours.find(uint8_t(2 * n - 1));
        ASSERT_NE(colour, colours.end()) << "hot line " << int(n);
        EXPECT_FLOAT_EQ(colour->second.red, expected[n - 1][0] / 255.0f);
        EXPECT_FLOAT_EQ(colour->second.green, expected[n - 1][1] / 255.0f);
        EXPECT_FLOAT_EQ(colour->second.blue, expected[n - 1][2] / 255.0f);
    }
}

const HotLineCase kHotLineCases[] = {
    {0, 1, 0}, {1, 1, 1}, {11, 1, 6}, {12, 1, 0}, {2, 2, 2}, {5, 2, 3}, {7, 1, 4},
};

INSTANTIATE_TEST_SUITE_P(Scripts, HotLines,
                         ::testing::Combine(::testing::Values("HOTLINE", "MHOTLINE"),
                                            ::testing::ValuesIn(kHotLineCases)),
                         [](const auto& info) {
                             const HotLineCase& c = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param)) + "_row" + std::to_string(c.row) + "_" +
                                    std::to_string(c.rows);
                         });

// --- Fusion ---------------------------------------------------------------------------

struct FusionCase {
    const char* name;
    float level;
    const char* bottom;  // row 0; the flat I closes columns 3 to 6
    bool fused;
};

void PrintTo(const FusionCase& c, std::ostream* os) { *os << c.name; }

class FusionPaths : public ::testing::TestWithParam<std::tuple<const char*, FusionCase>> {};

// A second atom stands alone higher up, so the level goes on.
std::unique_ptr<ShippedScriptPlay> PlayFusion(const char* script, const FusionCase& c)
{
    return PlayDrop(script, DropTimeline(5, 2500, int(c.level)), "I",
                    {"A.........", "..........", "..........", "..........", "..........", c.bottom},
                    {{'A', "Atom"}, {'F', "Fusion"}, {'b', "Blue"}, {'#', "Garbage"}});
}

TEST_P(FusionPaths, AtomsFuseThroughMinosFromTheSideOfTheLevel)
{
    const auto& [script, c] = GetParam();
    const auto play = PlayFusion(script, c);
    ASSERT_TRUE(play->Started());

    EXPECT_EQ(play->Var(kFusions), c.fused ? 1.0f : 0.0f) << play->Trace();
    EXPECT_EQ(play->Var(kAtomBlocksUnfused), c.fused ? 1.0f : 2.0f);
    EXPECT_EQ(play->Var(ScriptVar::kGoal), c.fused ? 1.0f : 2.0f);
    // The I falls 19 rows; a fused atom scores 500 x level.
    EXPECT_EQ(play->Var(ScriptVar::kScore), 38.0f + (c.fused ? 500.0f * c.level : 0.0f));
    std::string expected = c.bottom;
    for (int column = 3; column <= 6; ++column) {
        expected[size_t(column)] = 'I';
    }
    if (c.fused) {
        expected[expected.find('A')] = '.';
    }
    EXPECT_EQ(play->Draw(1, {{"Atom", 'A'}, {"Fusion", 'F'}, {"Blue", 'b'}, {"Cyan", 'I'}, {"Garbage", '#'}}),
              FieldPicture{expected});
    EXPECT_EQ(play->Traced("Sound Play \"FX_GATE\""), c.fused);
}

const FusionCase kFusionCases[] = {
    {"OddLevelRightSide", 1, "..A....bbF", true},
    {"EvenLevelLeftSide", 2, "Fbb....A..", true},
    {"EvenLevelRightSideIsNotTheFusionBlock", 2, "..A....bbF", false},
    {"OddLevelLeftSideIsNotTheFusionBlock", 3, "Fbb....A..", false},
    {"TrashCarriesNoFusion", 1, "..A....##F", false},
    {"AtomNotReached", 1, "A......bbF", false},
};

INSTANTIATE_TEST_SUITE_P(Scripts, FusionPaths,
                         ::testing::Combine(::testing::Values("CONNECT", "MCONNECT"),
                                            ::testing::ValuesIn(kFusionCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

class FusionLines : public ::testing::TestWithParam<const char*> {};

// A full row loses its other minos only; it keeps the atom and the fusion
// block, so it does not collapse, and the row above stays where it is.
TEST_P(FusionLines, AFullRowKeepsItsAtomsAndStays)
{
    const auto play = PlayDrop(GetParam(), DropTimeline(5, 2500), "I", {"#.........", "##A....##F"},
                               {{'A', "Atom"}, {'F', "Fusion"}, {'#', "Garbage"}});
    ASSERT_TRUE(play->Started());

    EXPECT_EQ(play->Draw(2, {{"Atom", 'A'}, {"Fusion", 'F'}, {"Garbage", '#'}}),
              (FieldPicture{"#.........", "..A......F"}))
        << play->Trace();
    EXPECT_EQ(play->Var(kLinesCleared), 1.0f);
    EXPECT_EQ(play->Var(ScriptVar::kLines), 0.0f);  // nothing collapsed
    EXPECT_EQ(play->Var(ScriptVar::kScore), 38.0f + 100.0f);
    EXPECT_EQ(play->Var(kFusions), 0.0f);
    EXPECT_EQ(play->Var(ScriptVar::kGoal), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Scripts, FusionLines, ::testing::Values("CONNECT", "MCONNECT"));

// --- the end of a level in the trash games ------------------------------------------------

struct LevelEndCase {
    const char* script;
    uint32_t gameType;
    float level;
    FieldPicture field;  // the last of its trash, or its last atom, goes with the dropped piece
    FieldLegend legend;
    const char* piece;
    bool wins;
};

void PrintTo(const LevelEndCase& c, std::ostream* os) { *os << c.script << " level " << c.level; }

class TrashLevelEnd : public ::testing::TestWithParam<LevelEndCase> {};

std::unique_ptr<ShippedScriptPlay> PlayLevelEnd(const LevelEndCase& c)
{
    return PlayDrop(c.script, DropTimeline(c.gameType, 3000, int(c.level)), c.piece, c.field, c.legend);
}

TEST_P(TrashLevelEnd, TheLevelEndsWithItsGoal)
{
    const LevelEndCase& c = GetParam();
    const auto play = PlayLevelEnd(c);
    ASSERT_TRUE(play->Started());

    EXPECT_EQ(play->Traced("GameOver won"), c.wins) << play->Trace();
    EXPECT_EQ(play->Result().won, c.wins);
    EXPECT_EQ(play->Result().levelsEnded, c.wins ? 0u : 1u);
    EXPECT_EQ(play->Var(ScriptVar::kLevel), c.level + (c.wins ? 0.0f : 1.0f));
    if (!c.wins && c.level < 15.0f) {
        // The next level begins on its own trash: two rows, and two atoms.
        EXPECT_EQ(play->Var(ScriptVar::kGoal), 2.0f);
        int minos = 0;
        for (uint32_t column = 0; column < 10; ++column) {
            minos += play->Engine().GetGrid().GetCell(column, 0)->type != -1 ? 1 : 0;
            EXPECT_EQ(play->Engine().GetGrid().GetCell(column, 2)->type, -1);
        }
        EXPECT_GT(minos, 5);
    }
}

const FieldPicture kLastTrashRow = {"xxxx..xxxx"};
const FieldPicture kLastAtom = {"..A....bbF"};
const FieldLegend kStickyLegend = {{'x', "Green Trash"}};
const FieldLegend kFusionLegend = {{'A', "Atom"}, {'F', "Fusion"}, {'b', "Blue"}};

const LevelEndCase kLevelEndCases[] = {
    {"TNT", 3, 1, kLastTrashRow, kStickyLegend, "O", false},
    {"TNT", 3, 15, kLastTrashRow, kStickyLegend, "O", true},
    {"MTNT", 3, 1, kLastTrashRow, kStickyLegend, "O", false},
    {"CONNECT", 5, 1, kLastAtom, kFusionLegend, "I", false},
    {"CONNECT", 5, 15, kLastAtom, kFusionLegend, "I", true},
    {"MCONNECT", 5, 1, kLastAtom, kFusionLegend, "I", false},
};

INSTANTIATE_TEST_SUITE_P(Scripts, TrashLevelEnd, ::testing::ValuesIn(kLevelEndCases), [](const auto& info) {
    return std::string(info.param.script) + "_level" + std::to_string(int(info.param.level));
});

// --- the last goal of the line games ---------------------------------------------------------

struct LastGoalCase {
    const char* script;
    uint32_t gameType;
    bool wins;
};

void PrintTo(const LastGoalCase& c, std::ostream* os) { *os << c.script; }

class LineGameLastGoal : public ::testing::TestWithParam<LastGoalCase> {};

// At the level with one line of the goal left, an O closes row 1 (hot line 1).
std::unique_ptr<ShippedScriptPlay> PlayLastGoal(const char* script, uint32_t gameType, int level)
{
    return PlayDrop(script, DropTimeline(gameType, 2500, level), "O", {"xxxx..xxxx", "xxxxxxxxx."}, {{'x', "Garbage"}},
                    1.0f);
}

// At level 15 the one-player game is won, the arena's ends its level.
TEST_P(LineGameLastGoal, WinsOrEndsTheLevel)
{
    const LastGoalCase& c = GetParam();
    const auto play = PlayLastGoal(c.script, c.gameType, 15);
    ASSERT_TRUE(play->Started());

    EXPECT_EQ(play->Var(ScriptVar::kLines), 1.0f) << play->Trace();
    EXPECT_EQ(play->Traced("GameOver won"), c.wins);
    EXPECT_EQ(play->Result().won, c.wins);
    EXPECT_EQ(play->Result().levelsEnded, c.wins ? 0u : 1u);
    EXPECT_EQ(play->Var(ScriptVar::kLevel), c.wins ? 15.0f : 16.0f);
}

const LastGoalCase kLastGoalCases[] = {
    {"SQUARE", 1, true},   {"MSQUARE", 1, false},  {"CASCADE", 2, true},
    {"MCASCADE", 2, false}, {"HOTLINE", 4, true},   {"MHOTLINE", 4, false},
};

INSTANTIATE_TEST_SUITE_P(Scripts, LineGameLastGoal, ::testing::ValuesIn(kLastGoalCases),
                         [](const auto& info) { return std::string(info.param.script); });

// --- the levels of the trash games ---------------------------------------------------------

struct TrashLevel {
    const char* script;
    uint32_t gameType;
    int level;
};

void PrintTo(const TrashLevel& t, std::ostream* os) { *os << t.script << " level " << t.level; }

class TrashLevels : public ::testing::TestWithParam<TrashLevel> {};

// Each level starts on its own trash: rows from the bottom, none of them full,
// the goal counting them (Sticky) or their atoms (Fusion), and nothing in it
// falls, clears or fuses while the first piece comes (it has not locked by
// 0.5 s: it enters after a pause and rests 0.5 s before it locks, even at
// level 15).
TEST_P(TrashLevels, StartOnTheirTrash)
{
    const TrashLevel& t = GetParam();
    ShippedScriptPlay play(t.script, "type " + std::to_string(t.gameType) + "\nlevel " + std::to_string(t.level) +
                                         "\nend 500\n");
    ASSERT_TRUE(play.Started());
    const TrashDefinition* trash =
        play.Engine().GetGrid().FindTrash(BUtlString(("Trash " + std::to_string(t.level)).c_str()));
    ASSERT_NE(trash, nullptr);
    const bool fusion = t.gameType == 5;
    const std::map<std::string, char> looks =
        fusion ? std::map<std::string, char>{{"Atom", 'A'}, {"Fusion", 'F'}, {"Garbage", '#'}}
               : std::map<std::string, char>{};
    const FieldPicture start = play.Draw(trash->height + 1, looks);
    EXPECT_EQ(start.front(), "..........");
    int atoms = 0;
    for (size_t line = 1; line < start.size(); ++line) {
        EXPECT_NE(start[line].find('.'), std::string::npos) << "row " << start.size() - 1 - line << " is full";
        EXPECT_NE(start[line], "..........") << "row " << start.size() - 1 - line << " is empty";
        atoms += int(std::count(start[line].begin(), start[line].end(), 'A'));
    }
    EXPECT_EQ(play.Var(ScriptVar::kGoal), fusion ? float(atoms) : float(trash->height));
    if (fusion) {
        // The fusion block at the bottom of the level's side, alone in its
        // column and with no atom beside it.
        const size_t side = t.level % 2 == 1 ? 9 : 0;
        const size_t beside = t.level % 2 == 1 ? 8 : 1;
        EXPECT_EQ(start.back()[side], 'F');
        EXPECT_NE(start.back()[beside], 'A');
        EXPECT_NE(start[start.size() - 2][side], 'A');
        for (size_t line = 0; line + 1 < start.size(); ++line) {
            EXPECT_EQ(start[line][side], '.') << "line " << line;
        }
        EXPECT_GT(atoms, 0);
    }
    play.Run();
    EXPECT_EQ(play.Draw(trash->height + 1, looks), start);
    EXPECT_FALSE(play.Traced("flag 1")) << play.Trace();  // nothing was eliminated
    EXPECT_FALSE(play.Traced("MoveGroups"));              // nothing fell
    EXPECT_EQ(play.Var(ScriptVar::kGoal), fusion ? float(atoms) : float(trash->height));
}

std::vector<TrashLevel> TrashLevelCases()
{
    std::vector<TrashLevel> cases;
    for (const auto& [script, type] : {std::pair{"TNT", 3u}, {"MTNT", 3u}, {"CONNECT", 5u}, {"MCONNECT", 5u}}) {
        for (int level = 1; level <= 15; ++level) {
            cases.push_back({script, type, level});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scripts, TrashLevels, ::testing::ValuesIn(TrashLevelCases()), [](const auto& info) {
    return std::string(info.param.script) + "_level" + std::to_string(info.param.level);
});

// --- the classic clears ---------------------------------------------------------------------

struct VariantDesign {
    const char* name;
    uint32_t gameType;
    bool attacks;
    std::vector<uint32_t> ownStatistics;  // kept besides the classic ones
    float startGoal;                      // level 1
    // What a clear of the classic rows below leaves to keep the level going:
    // a mino at the left of the row above them.
    const char* keeper;
};

void PrintTo(const VariantDesign& d, std::ostream* os) { *os << d.name; }

const std::vector<uint32_t> kSquareStats = {kComboSquares, kPureSquares};
const std::vector<uint32_t> kCascadeStats = {kCascadesCleared, kBestCascade};
const std::vector<uint32_t> kStickyStats = {kCriticalMasses};
const std::vector<uint32_t> kHotStats = {69, 70, 71, 72, 73, 74};
const std::vector<uint32_t> kFusionStats = {kFusions, kAtomBlocksUnfused};

const VariantDesign kVariants[] = {
    {"SQUARE", 1, false, kSquareStats, 10, nullptr},      {"MSQUARE", 1, true, kSquareStats, 10, nullptr},
    {"CASCADE", 2, false, kCascadeStats, 10, nullptr},    {"MCASCADE", 2, true, kCascadeStats, 10, nullptr},
    {"TNT", 3, false, kStickyStats, 2, "Red Trash"},      {"MTNT", 3, true, kStickyStats, 2, "Red Trash"},
    {"HOTLINE", 4, false, kHotStats, 5, nullptr},         {"MHOTLINE", 4, true, kHotStats, 5, nullptr},
    {"CONNECT", 5, false, kFusionStats, 2, "Atom"},       {"MCONNECT", 5, true, kFusionStats, 2, "Atom"},
};

std::string VariantName(const ::testing::TestParamInfo<VariantDesign>& info) { return info.param.name; }

std::string KeeperMino(const VariantDesign& design) { return design.keeper != nullptr ? design.keeper : "Garbage"; }

// The rows of garbage ('x'), under the design's keeper ('k') when it has one.
FieldPicture UnderTheKeeper(const VariantDesign& design, FieldPicture rows)
{
    if (design.keeper != nullptr) {
        rows.insert(rows.begin(), "k.........");
    }
    return rows;
}

FieldLegend KeeperLegend(const VariantDesign& design) { return {{'x', "Garbage"}, {'k', KeeperMino(design)}}; }

class VariantStart : public ::testing::TestWithParam<VariantDesign> {};

TEST_P(VariantStart, StatisticsAndGoal)
{
    const VariantDesign& design = GetParam();
    ShippedScriptPlay play(design.name, "type " + std::to_string(design.gameType) + "\nend 1500\n");
    ASSERT_TRUE(play.Started());
    std::vector<uint32_t> kept = {51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, kLinesCleared, kBestLineClear};
    kept.insert(kept.end(), design.ownStatistics.begin(), design.ownStatistics.end());
    play.Run();
    for (uint32_t n = 51; n <= 80; ++n) {
        const bool keeps = std::find(kept.begin(), kept.end(), n) != kept.end();
        if (n == kAtomBlocksUnfused && keeps) {
            EXPECT_EQ(play.Var(n), design.startGoal);  // the atoms of the field
        } else if (n == kPiecesUsed || n == 58 || n == 59) {
            EXPECT_EQ(play.Var(n), 1.0f) << "variable " << n;  // one piece, one second
        } else {
            EXPECT_EQ(play.Var(n), keeps ? 0.0f : -1.0f) << "variable " << n;
        }
    }
    EXPECT_EQ(play.Var(ScriptVar::kGoal), design.startGoal);
    EXPECT_FALSE(play.Result().over);
}

INSTANTIATE_TEST_SUITE_P(Scripts, VariantStart, ::testing::ValuesIn(kVariants), VariantName);

struct ClearCase {
    VariantDesign design;
    int lines;
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.design.name << " " << c.lines << " lines"; }

class VariantClears : public ::testing::TestWithParam<ClearCase> {};

// Rows 0 .. n - 1 full but for column 5, where an I stood up falls 17 rows;
// level 3. On the hot-line field row 1 is hot line 1 and row 3 hot line 2.
std::unique_ptr<ShippedScriptPlay> PlayClear(const VariantDesign& design, int lines)
{
    const std::string turnAndDrop = std::string("600 0 ROTATERIGHT\n640 0 -\n") + kDrop;
    return PlayDrop(design.name, GameTimeline(design.gameType, 2500, turnAndDrop, 3), "I",
                    UnderTheKeeper(design, FieldPicture(size_t(lines), "xxxxx.xxxx")), KeeperLegend(design));
}

TEST_P(VariantClears, ClassicScoreStatisticsAndAttack)
{
    const VariantDesign& design = GetParam().design;
    const int lines = GetParam().lines;
    const auto play = PlayClear(design, lines);
    ASSERT_TRUE(play->Started());

    const float points[] = {0, 100, 300, 500, 800};
    // Rows 1 and 3 are hot lines 1 and 2 (100 and 200 points).
    const bool hot = design.gameType == 4;
    const int hotLines = hot ? int(lines >= 2) + int(lines >= 4) : 0;
    const float hotPoints = hot ? 100.0f * float(int(lines >= 2) + 2 * int(lines >= 4)) : 0.0f;
    EXPECT_EQ(play->Var(ScriptVar::kScore), (points[lines] + hotPoints) * 3.0f + 34.0f) << play->Trace();
    EXPECT_EQ(play->Var(ScriptVar::kLines), float(lines));
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(play->Var(kSingle + uint32_t(n) - 1), n == lines ? 1.0f : 0.0f) << n << " lines";
    }
    EXPECT_EQ(play->Var(kLinesCleared), float(lines));
    EXPECT_EQ(play->Var(kBestLineClear), float(lines));
    EXPECT_EQ(play->Var(kPiecesUsed), 2.0f);
    EXPECT_EQ(play->Traced("Sound Play \"VO_VORLX\""), lines == 4);
    if (design.keeper != nullptr) {
        EXPECT_EQ(play->Var(ScriptVar::kGoal), 1.0f);  // the keeper's row, or atom
    } else {
        EXPECT_EQ(play->Var(ScriptVar::kGoal), design.startGoal - float(hot ? hotLines : lines));
    }
    const char* const sent[] = {nullptr, nullptr, "Garbage1", "Garbage2", "Garbage4"};
    EXPECT_EQ(play->Traced("CustomEvent"), design.attacks && sent[lines] != nullptr);
    if (design.attacks && sent[lines] != nullptr) {
        EXPECT_TRUE(play->Traced(std::string("CustomEvent \"") + sent[lines] + "\""));
    }
}

std::vector<ClearCase> ClearCases()
{
    std::vector<ClearCase> cases;
    for (const VariantDesign& design : kVariants) {
        for (int lines = 1; lines <= 4; ++lines) {
            cases.push_back({design, lines});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scripts, VariantClears, ::testing::ValuesIn(ClearCases()), [](const auto& info) {
    return std::string(info.param.design.name) + "_" + std::to_string(info.param.lines);
});

// --- versus ------------------------------------------------------------------------------

class VariantVersus : public ::testing::TestWithParam<VariantDesign> {};

// Player 0 closes two rows with an O, which sends one row of garbage to
// player 1; a mino of its kind stays on player 0's field, so its level goes
// on. The row waits until player 1's own drop, which clears nothing, has
// locked; then player 1's three keepers rise with its field, wherever the
// gap is.
std::unique_ptr<ShippedScriptPlay> PlayVersus(const VariantDesign& design)
{
    auto play = std::make_unique<ShippedScriptPlay>(
        design.name, DropTimeline(design.gameType, 2000) + "1200 1 HARDDROP\n1260 1 -\n", 2);
    if (play->Started()) {
        play->ForcePiece("O", 0, 0);
        play->Paint(UnderTheKeeper(design, {"xxxx..xxxx", "xxxx..xxxx"}), KeeperLegend(design), 0);
        play->Paint({"kkk......."}, KeeperLegend(design), 1);
        play->Run();
    }
    return play;
}

TEST_P(VariantVersus, ADoubleSendsARowOfGarbage)
{
    const VariantDesign& design = GetParam();
    const auto play = PlayVersus(design);
    ASSERT_TRUE(play->Started());

    EXPECT_TRUE(play->Traced("RUN EVENT \"Garbage1\" from p0")) << play->Trace();
    const int32_t garbage = play->Type("Garbage", 1);
    int garbageMinos = 0;
    for (uint32_t column = 0; column < 10; ++column) {
        garbageMinos += play->Engine(1).GetGrid().GetCell(column, 0)->type == garbage ? 1 : 0;
    }
    EXPECT_EQ(garbageMinos, 9);
    for (uint32_t column = 0; column < 3; ++column) {
        EXPECT_NE(play->Engine(1).GetGrid().GetCell(column, 1)->type, -1) << column;  // its field rose
    }
    EXPECT_FALSE(play->Result(0).over);
    EXPECT_FALSE(play->Result(1).over);
}

std::vector<VariantDesign> Twins()
{
    std::vector<VariantDesign> twins;
    for (const VariantDesign& design : kVariants) {
        if (design.attacks) {
            twins.push_back(design);
        }
    }
    return twins;
}

INSTANTIATE_TEST_SUITE_P(Scripts, VariantVersus, ::testing::ValuesIn(Twins()), VariantName);

// The fusion block rises with the garbage under it, and the fusion is still
// looked for where it stands: player 1's I, dropped after the attack, joins
// the atom to it one row up.
TEST(FusionVersus, TheFusionBlockRisesWithGarbage)
{
    ShippedScriptPlay play("MCONNECT", "type 5\nend 3500\n700 0 HARDDROP\n760 0 -\n2500 1 HARDDROP\n2560 1 -\n", 2);
    ASSERT_TRUE(play.Started());
    play.ForcePiece("O", 0, 0);
    play.Paint({"A.........", "####..####", "####..####"}, {{'#', "Garbage"}, {'A', "Atom"}}, 0);
    play.ForcePiece("I", 0, 1);
    play.Paint({"A.........", "..........", "..A....bbF"}, {{'A', "Atom"}, {'F', "Fusion"}, {'b', "Blue"}}, 1);
    play.Run();

    ASSERT_TRUE(play.Traced("RUN EVENT \"Garbage1\" from p0")) << play.Trace();
    EXPECT_EQ(play.Var(kFusionHeight, 1), 1.0f);
    EXPECT_EQ(play.Var(kFusions, 1), 1.0f);
    EXPECT_EQ(play.Draw(2, {{"Atom", 'A'}, {"Fusion", 'F'}, {"Blue", 'b'}, {"Cyan", 'I'}, {"Garbage", '#'}}, 1)[0],
              "...IIIIbbF");
}

// --- sounds ------------------------------------------------------------------------------

// The games of the variants, one bit for each game type.
constexpr unsigned kSquareGame = 1u << 1;
constexpr unsigned kCascadeGame = 1u << 2;
constexpr unsigned kStickyGame = 1u << 3;
constexpr unsigned kHotLineGame = 1u << 4;
constexpr unsigned kFusionGame = 1u << 5;
constexpr unsigned kEveryGame = kSquareGame | kCascadeGame | kStickyGame | kHotLineGame | kFusionGame;

// Which of the two scripts of those games have the event.
enum class Scripts { kBoth, kOnePlayer, kTwin };

// One event of play in a game of its own, in the games it is set up for, and
// every sound each player's game plays then, in order.
struct VariantSoundEvent {
    const char* name;
    unsigned games;
    std::unique_ptr<ShippedScriptPlay> (*play)(const VariantDesign&);
    std::vector<std::string> sounds[2];
    Scripts scripts = Scripts::kBoth;
};

// A field of nothing but the design's keeper, if it has one.
std::unique_ptr<ShippedScriptPlay> PlayOnTheKeeper(const VariantDesign& design, const char* piece,
                                                   const std::string& buttons, uint32_t end)
{
    return PlayDrop(design.name, GameTimeline(design.gameType, end, buttons), piece, UnderTheKeeper(design, {}),
                    KeeperLegend(design));
}

template <int lines>
std::unique_ptr<ShippedScriptPlay> ClearOf(const VariantDesign& design)
{
    return PlayClear(design, lines);
}

// A T turned right, soft-dropped into the slot, then turned again under the
// overhang: three corners taken, two lines.
std::unique_ptr<ShippedScriptPlay> PlayTSpinDouble(const VariantDesign& design)
{
    const char* const buttons = "600 0 ROTATERIGHT\n640 0 -\n700 0 SOFTDROP\n1700 0 -\n1800 0 ROTATERIGHT\n1840 0 -\n";
    return PlayDrop(design.name, GameTimeline(design.gameType, 3000, buttons), "T",
                    UnderTheKeeper(design, {"xxxx......", "xxx...xxxx", "xxxx.xxxxx"}), KeeperLegend(design));
}

// The last line of the goal (line games), the last row of trash (Sticky) or
// the last atom (Fusion) goes at that level.
template <int level>
std::unique_ptr<ShippedScriptPlay> LastOfTheGoal(const VariantDesign& design)
{
    if (design.gameType == 3) {
        return PlayLevelEnd({design.name, 3, float(level), kLastTrashRow, kStickyLegend, "O", false});
    }
    if (design.gameType == 5) {
        return PlayLevelEnd({design.name, 5, float(level), kLastAtom, kFusionLegend, "I", false});
    }
    return PlayLastGoal(design.name, design.gameType, level);
}

constexpr unsigned kNoHotLines = kEveryGame & ~kHotLineGame;
constexpr unsigned kLevelEndsWithALine = kSquareGame | kCascadeGame | kStickyGame;

const VariantSoundEvent kVariantSoundEvents[] = {
    {"Turn", kEveryGame,
     [](const VariantDesign& design) { return PlayOnTheKeeper(design, "T", "600 0 ROTATERIGHT\n640 0 -\n", 1000); },
     {{"FX_ROTATE"}, {}}},
    {"Lock", kEveryGame, [](const VariantDesign& design) { return PlayOnTheKeeper(design, "O", kDrop, 2500); },
     {{"FX_LOCK"}, {}}},
    // Rows 1 and 3 are hot lines 1 and 2: their sounds come as the rows are
    // found, from the bottom up, before the sound of the clear.
    {"OneLine", kEveryGame, ClearOf<1>, {{"FX_ROTATE", "FX_LOCK", "FX_LINE1"}, {}}},
    {"TwoLines", kNoHotLines, ClearOf<2>, {{"FX_ROTATE", "FX_LOCK", "FX_LINE2"}, {}}},
    {"TwoLines", kHotLineGame, ClearOf<2>, {{"FX_ROTATE", "FX_LOCK", "FX_POP01", "FX_LINE2"}, {}}},
    {"ThreeLines", kNoHotLines, ClearOf<3>, {{"FX_ROTATE", "FX_LOCK", "FX_LINE3"}, {}}},
    {"ThreeLines", kHotLineGame, ClearOf<3>, {{"FX_ROTATE", "FX_LOCK", "FX_POP01", "FX_LINE3"}, {}}},
    {"Vorlix", kNoHotLines, ClearOf<4>, {{"FX_ROTATE", "FX_LOCK", "VO_VORLX"}, {}}},
    {"Vorlix", kHotLineGame, ClearOf<4>, {{"FX_ROTATE", "FX_LOCK", "FX_POP01", "FX_POP02", "VO_VORLX"}, {}}},
    // The T-spin sounds, then its lines.
    {"TSpin", kNoHotLines, PlayTSpinDouble, {{"FX_ROTATE", "FX_ROTATE", "FX_LOCK", "FX_TSPIN", "FX_LINE2"}, {}}},
    {"TSpin", kHotLineGame, PlayTSpinDouble,
     {{"FX_ROTATE", "FX_ROTATE", "FX_LOCK", "FX_POP01", "FX_TSPIN", "FX_LINE2"}, {}}},
    {"LevelEnd", kLevelEndsWithALine, LastOfTheGoal<1>, {{"FX_LOCK", "FX_LINE1", "FX_LEVEL"}, {}}},
    {"LevelEnd", kHotLineGame, LastOfTheGoal<1>, {{"FX_LOCK", "FX_POP01", "FX_LINE1", "FX_LEVEL"}, {}}},
    {"LevelEnd", kFusionGame, LastOfTheGoal<1>, {{"FX_LOCK", "FX_GATE", "FX_LEVEL"}, {}}},
    // The one-player game won at the end of its last level sounds as any
    // level end.
    {"LastLevelWon", kLevelEndsWithALine, LastOfTheGoal<15>, {{"FX_LOCK", "FX_LINE1", "FX_LEVEL"}, {}},
     Scripts::kOnePlayer},
    {"LastLevelWon", kHotLineGame, LastOfTheGoal<15>, {{"FX_LOCK", "FX_POP01", "FX_LINE1", "FX_LEVEL"}, {}},
     Scripts::kOnePlayer},
    {"LastLevelWon", kFusionGame, LastOfTheGoal<15>, {{"FX_LOCK", "FX_GATE", "FX_LEVEL"}, {}}, Scripts::kOnePlayer},
    // A column of 19 keepers.
    {"Warning", kEveryGame,
     [](const VariantDesign& design) {
         return PlayDrop(design.name, GameTimeline(design.gameType, 400, ""), "O", FieldPicture(19, "k........."),
                         KeeperLegend(design));
     },
     {{"FX_WARN"}, {}}},
    // The double of player 0, and the attack it sends to player 1.
    // The receiver hears the attack when it comes, then its own lock.
    {"GarbageReceived", kNoHotLines, PlayVersus, {{"FX_LOCK", "FX_LINE2"}, {"FX_GARBAGE", "FX_LOCK"}},
     Scripts::kTwin},
    {"GarbageReceived", kHotLineGame, PlayVersus, {{"FX_LOCK", "FX_POP01", "FX_LINE2"}, {"FX_GARBAGE", "FX_LOCK"}},
     Scripts::kTwin},
    // The variants' own events, with the sounds of the clears they come with.
    {"PureSquare", kSquareGame, [](const VariantDesign& design) { return PlaySquare(design.name, kSquareCases[0]); },
     {{"FX_LOCK", "FX_POP08", "FX_LINE2"}, {}}},
    {"ComboSquare", kSquareGame, [](const VariantDesign& design) { return PlaySquare(design.name, kSquareCases[1]); },
     {{"FX_LOCK", "FX_POP05", "FX_LINE2"}, {}}},
    {"TwoCascades", kCascadeGame, [](const VariantDesign& design) { return PlayCascadeChain(design.name); },
     {{"FX_LOCK", "FX_LINE1", "FX_POP02", "FX_LINE1", "FX_POP03", "FX_LINE1"}, {}}},
    {"CriticalMass", kStickyGame,
     [](const VariantDesign& design) { return PlayStickyDrop(design.name, kCriticalMass, kYellowMass); },
     {{"FX_LOCK", "FX_GATE"}, {}}},
    {"HotLine6", kHotLineGame, [](const VariantDesign& design) { return PlayHotLine(design.name, {11, 1, 6}); },
     {{"FX_LOCK", "FX_POP06", "FX_LINE1"}, {}}},
    {"Fusion", kFusionGame, [](const VariantDesign& design) { return PlayFusion(design.name, kFusionCases[0]); },
     {{"FX_LOCK", "FX_GATE"}, {}}},
};

struct VariantSoundCase {
    VariantDesign design;
    const VariantSoundEvent* event;
};

void PrintTo(const VariantSoundCase& c, std::ostream* os) { *os << c.design.name << " " << c.event->name; }

class VariantScriptSounds : public ::testing::TestWithParam<VariantSoundCase> {};

TEST_P(VariantScriptSounds, EachEventPlaysItsSound)
{
    const VariantSoundEvent& event = *GetParam().event;
    const std::unique_ptr<ShippedScriptPlay> play = event.play(GetParam().design);
    ASSERT_TRUE(play->Started());
    for (uint32_t player = 0; player < 2; ++player) {
        EXPECT_EQ(play->SoundsPlayed(player), event.sounds[player]) << "player " << player << "\n" << play->Trace();
    }
}

std::vector<VariantSoundCase> VariantSoundCases()
{
    std::vector<VariantSoundCase> cases;
    for (const VariantDesign& design : kVariants) {
        for (const VariantSoundEvent& event : kVariantSoundEvents) {
            const bool scripts = event.scripts == Scripts::kBoth ||
                                 design.attacks == (event.scripts == Scripts::kTwin);
            if ((event.games & (1u << design.gameType)) != 0 && scripts) {
                cases.push_back({design, &event});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scripts, VariantScriptSounds, ::testing::ValuesIn(VariantSoundCases()),
                         [](const ::testing::TestParamInfo<VariantSoundCase>& info) {
                             return std::string(info.param.design.name) + "_" + info.param.event->name;
                         });

}  // namespace
