// The classic, learning and switch scripts played headless through the play
// harness: each game shows its rules on a small starting field (line clears
// and their score, T-spins, back to back, ribbons, kicks, drop speeds, hold,
// level ends, wins and top-outs), keeps its statistics, plays the sound of
// each event, and the scripts that serve the arena attack each other through
// their custom events.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gameplay/script/ScriptVariables.h"
#include "gameplay/tests/ShippedScriptsTestSupport.h"

namespace {

using namespace ShippedStat;

enum class Fall { Classic, Learning, Slow };

struct ScriptDesign {
    const char* name;
    uint32_t gameType;  // the slot it serves
    Fall fall;
    float goal;    // lines a level
    bool tspins;   // T-spins and back to back
    bool attacks;  // sends garbage
    bool wins;     // Win at the end of level 15
    bool versus;   // serves the multiplayer arena
};

void PrintTo(const ScriptDesign& design, std::ostream* os) { *os << design.name; }

const ScriptDesign kDesigns[] = {
    {"GRD2001", 0, Fall::Classic, 10, true, false, true, false},
    {"MGRD2001", 0, Fall::Classic, 10, true, true, false, true},
    {"ORIGINAL", 6, Fall::Learning, 5, false, false, true, false},
    {"LEARNING", 6, Fall::Learning, 5, false, true, false, true},
    {"TEST", 0, Fall::Slow, 2, true, true, true, true},
    {"Endure", 0, Fall::Classic, 10, true, true, false, true},
    {"RIBBON", 1, Fall::Classic, 10, true, true, true, true},
};

std::string DesignName(const ::testing::TestParamInfo<ScriptDesign>& info) { return info.param.name; }

// The timeline's head for the design's game type and any further lines.
std::string Timeline(const ScriptDesign& design, const std::string& lines)
{
    return "type " + std::to_string(design.gameType) + "\n" + lines;
}

// The design's fall step at a level, ms a row.
float FallStep(Fall fall, float level)
{
    switch (fall) {
    case Fall::Classic:
        return 1000.0f * float(std::pow(0.8 - 0.007 * (level - 1.0), level - 1.0));
    case Fall::Learning:
        return 1200.0f * float(std::pow(0.95, level));
    case Fall::Slow:
        return 3000.0f;
    }
    return 0.0f;
}

const FieldLegend kGarbage = {{'x', "Garbage"}};

// Rows full but for column 5, which an I turned once right falls into.
FieldPicture Well(int rows) { return FieldPicture(size_t(rows), "xxxxx.xxxx"); }

// A piece enters at about 0.3 s; an I turned right at 0.6 s and dropped at
// 0.7 s falls 17 rows (34 points) into the well of column 5.
const char* const kTurnAndDrop = "600 0 ROTATERIGHT\n640 0 -\n700 0 HARDDROP\n760 0 -\n";

// --- the start of a game ------------------------------------------------------------

class ShippedScriptStart : public ::testing::TestWithParam<ScriptDesign> {};

TEST_P(ShippedScriptStart, StatisticsGoalAndTimes)
{
    const ScriptDesign& design = GetParam();
    ShippedScriptPlay play(design.name, Timeline(design, "end 2100\n"));
    ASSERT_TRUE(play.Started()) << play.Trace();
    std::set<uint32_t> kept = {51, 52, 53, 54, kPiecesUsed, kButtonPresses, kFinalScore,
                               kLevelTime, kTotalGameTime, kLinesCleared, kBestLineClear};
    if (design.tspins) {
        kept.insert({kBackToBackVorlix, kTSpin});
    }
    for (uint32_t n = 51; n <= 80; ++n) {
        EXPECT_EQ(play.Var(n), kept.count(n) ? 0.0f : -1.0f) << "variable " << n;
    }
    EXPECT_EQ(play.Var(ScriptVar::kGoal), design.goal);
    play.Run();
    // Two seconds later: one piece is falling, the times are kept in whole seconds.
    EXPECT_EQ(play.Var(kPiecesUsed), 1.0f);
    EXPECT_NEAR(play.Var(ScriptVar::kLevelTime), 2.1f, 0.01f);
    EXPECT_EQ(play.Var(kLevelTime), 2.0f);
    EXPECT_EQ(play.Var(kTotalGameTime), 2.0f);
    EXPECT_EQ(play.Var(ScriptVar::kGoal), design.goal);
    EXPECT_FALSE(play.Result().over);
}

INSTANTIATE_TEST_SUITE_P(Assets, ShippedScriptStart, ::testing::ValuesIn(kDesigns), DesignName);

// --- one to four lines ------------------------------------------------------------------

struct ClearCase {
    ScriptDesign design;
    int lines;
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.design.name << " " << c.lines << " lines"; }

class ShippedScriptClears : public ::testing::TestWithParam<ClearCase> {};

TEST_P(ShippedScriptClears, ScoreStatisticsGoalAndAttack)
{
    const ScriptDesign& design = GetParam().design;
    const int lines = GetParam().lines;
    const float level = 3.0f;
    ShippedScriptPlay play(design.name, Timeline(design, std::string("level 3\nend 2500\n") + kTurnAndDrop));
    ASSERT_TRUE(play.Started());
    play.ForcePiece("I");
    play.Paint(Well(lines), kGarbage);
    play.Run();

    const float points[] = {0, 100, 300, 500, 800};
    EXPECT_EQ(play.Var(ScriptVar::kScore), points[lines] * level + 34.0f) << play.Trace();
    EXPECT_EQ(play.Var(ScriptVar::kLines), float(lines));
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(play.Var(kSingle + uint32_t(n) - 1), n == lines ? 1.0f : 0.0f) << n << " lines";
    }
    EXPECT_EQ(play.Var(kLinesCleared), float(lines));
    EXPECT_EQ(play.Var(kBestLineClear), float(lines));
    EXPECT_EQ(play.Var(kPiecesUsed), 2.0f);
    EXPECT_EQ(play.Var(kButtonPresses), 2.0f);  // a turn and a drop
    EXPECT_EQ(play.Var(kFinalScore), play.Var(ScriptVar::kScore));
    EXPECT_EQ(play.Traced("Sound Play \"VO_VORLX\""), lines == 4);
    EXPECT_TRUE(play.Traced("Mood " + std::to_string(lines)));

    // The goal counts down; a level that reaches it ends and the next begins.
    const bool levelEnds = design.goal - float(lines) < 1.0f;
    EXPECT_EQ(play.Var(ScriptVar::kGoal), levelEnds ? design.goal : design.goal - float(lines));
    EXPECT_EQ(play.Result().levelsEnded, levelEnds ? 1u : 0u);
    EXPECT_EQ(play.Var(ScriptVar::kLevel), level + (levelEnds ? 1.0f : 0.0f));

    const char* const sent[] = {nullptr, nullptr, "Garbage1", "Garbage2", "Garbage4"};
    EXPECT_EQ(play.Traced("CustomEvent"), design.attacks && sent[lines] != nullptr);
    if (design.attacks && sent[lines] != nullptr) {
        EXPECT_TRUE(play.Traced(std::string("CustomEvent \"") + sent[lines] + "\""));
    }
}

std::vector<ClearCase> ClearCases()
{
    std::vector<ClearCase> cases;
    for (const ScriptDesign& design : kDesigns) {
        for (int lines = 1; lines <= 4; ++lines) {
            cases.push_back({design, lines});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Assets, ShippedScriptClears, ::testing::ValuesIn(ClearCases()),
                         [](const ::testing::TestParamInfo<ClearCase>& info) {
                             return std::string(info.param.design.name) + "_" + std::to_string(info.param.lines);
                         });

// --- the rules of a single game ---------------------------------------------------------

class ShippedScriptRules : public ::testing::TestWithParam<ScriptDesign> {};

TEST_P(ShippedScriptRules, DropSpeedsOfTwoLevels)
{
    const ScriptDesign& design = GetParam();
    for (float level : {1.0f, 5.0f}) {
        ShippedScriptPlay play(design.name, Timeline(design, "level " + std::to_string(int(level)) + "\nend 9000\n"));
        ASSERT_TRUE(play.Started());
        play.Run();
        const uint32_t step = uint32_t(FallStep(design.fall, level));
        EXPECT_NEAR(double(play.Engine().GetFallStep()), double(step), 1.0) << "level " << level;
        EXPECT_NEAR(double(play.Engine().GetSoftDropStep()), double(step) / 20.0, 1.0) << "level " << level;
        const std::vector<uint32_t> falls = play.TimesOf("cause fall");
        ASSERT_GE(falls.size(), 2u) << play.Trace();
        EXPECT_NEAR(double(falls[1] - falls[0]), double(step), 20.0) << "level " << level;  // 20 ms frames
    }
}

// An I stood upright against the left wall turns flat again only by a kick
// one column off the wall; without kicks the turn fails.
TEST_P(ShippedScriptRules, KickOffTheWall)
{
    const ScriptDesign& design = GetParam();
    ShippedScriptPlay play(design.name, Timeline(design, "end 1700\n600 0 ROTATELEFT\n640 0 -\n700 0 LEFT\n"
                                                         "1500 0 -\n1600 0 ROTATERIGHT\n1640 0 -\n"));
    ASSERT_TRUE(play.Started());
    play.ForcePiece("I");
    play.Run();
    const PieceRecord& piece = play.Engine().GetPiece();
    const bool kicks = design.fall != Fall::Learning;
    EXPECT_EQ(piece.direction, kicks ? 0u : 3u);
    EXPECT_EQ(piece.x, kicks ? 1 : 0);
    // Only a turn that takes place sounds.
    EXPECT_EQ(play.TimesOf("Sound Play \"FX_ROTATE\"").size(), kicks ? 2u : 1u) << play.Trace();
}

TEST_P(ShippedScriptRules, TopOutLosesTheGame)
{
    const ScriptDesign& design = GetParam();
    ShippedScriptPlay play(design.name, Timeline(design, "end 3000\n"));
    ASSERT_TRUE(play.Started());
    FieldPicture field(19, "..........");
    field.front() = "...xxxx...";  // row 18, under where pieces enter
    play.Paint(field, kGarbage);
    play.Run();
    EXPECT_TRUE(play.Traced("GameOver lost")) << play.Trace();
    EXPECT_TRUE(play.Result().over);
    EXPECT_FALSE(play.Result().won);
    EXPECT_EQ(play.Var(kPiecesUsed), 0.0f);
}

// A game one line short of its goal at that level, whose first piece, an I,
// enters flat and, left to fall, closes the bottom row; it ends that many ms
// after the time of 21 rows of fall.
std::unique_ptr<ShippedScriptPlay> OneLineShortOfTheGoal(const ScriptDesign& design, float level,
                                                         uint32_t after = 3000)
{
    const uint32_t end = 21 * uint32_t(FallStep(design.fall, level)) + after;
    auto play = std::make_unique<ShippedScriptPlay>(
        design.name, Timeline(design, "level " + std::to_string(int(level)) + "\nend " + std::to_string(end) + "\n"));
    if (play->Started()) {
        play->Engine().SetVariable(1.0f, ScriptVar::kGoal);
        play->ForcePiece("I");
        play->Paint({"xxx....xxx"}, kGarbage);
    }
    return play;
}

TEST_P(ShippedScriptRules, LevelEndsAtItsGoal)
{
    const ScriptDesign& design = GetParam();
    const std::unique_ptr<ShippedScriptPlay> play = OneLineShortOfTheGoal(design, 1.0f);
    ASSERT_TRUE(play->Started());
    play->Run();
    EXPECT_EQ(play->TimesOf("NextLevel").size(), 1u) << play->Trace();
    EXPECT_EQ(play->Result().levelsEnded, 1u);
    EXPECT_FALSE(play->Result().over);
    EXPECT_EQ(play->Var(ScriptVar::kLevel), 2.0f);
    EXPECT_EQ(play->Var(ScriptVar::kGoal), design.goal);
    // The level's time starts again; the game's runs on.
    EXPECT_GE(play->Var(kTotalGameTime), 19.0f);
    EXPECT_LT(play->Var(ScriptVar::kLevelTime), play->Var(ScriptVar::kGameTime) - 15.0f);
    EXPECT_EQ(play->Var(kFinalScore), 100.0f);
}

// At the last level the goal wins a one-player game; the others go on (or, in
// the arena, win the match by their level end).
TEST_P(ShippedScriptRules, GoalOfTheLastLevel)
{
    const ScriptDesign& design = GetParam();
    const std::unique_ptr<ShippedScriptPlay> play = OneLineShortOfTheGoal(design, 15.0f);
    ASSERT_TRUE(play->Started());
    play->Run();
    EXPECT_EQ(play->Var(ScriptVar::kLines), 1.0f) << play->Trace();
    EXPECT_EQ(play->Traced("GameOver won"), design.wins);
    EXPECT_EQ(play->Result().won, design.wins);
    EXPECT_EQ(play->Result().levelsEnded, design.wins ? 0u : 1u);
    EXPECT_EQ(play->Var(ScriptVar::kLevel), design.wins ? 15.0f : 16.0f);
    // A won game keeps its goal at 0; a level end sets the next level's goal.
    EXPECT_EQ(play->Var(ScriptVar::kGoal), design.wins ? 0.0f : design.goal);
    EXPECT_EQ(play->Var(kFinalScore), 100.0f * 15.0f);
}

TEST_P(ShippedScriptRules, HoldAndGhost)
{
    const ScriptDesign& design = GetParam();
    ShippedScriptPlay play(design.name, Timeline(design, "end 1000\n600 0 HOLD\n640 0 -\n"));
    ASSERT_TRUE(play.Started());
    play.Run();
    // Hold and ghost follow the profile (on without one); the learning
    // world switches them off itself.
    EXPECT_TRUE(play.Traced("ListPush List Hold")) << play.Trace();
    EXPECT_TRUE(play.Traced("cause ghost"));
    EXPECT_NE(play.Engine().GetHeldPiece().groupId, 0);
}

// The intensity follows the stack's highest mino; reaching the top two rows
// lowers the mood once.
TEST_P(ShippedScriptRules, StackHeightSetsIntensityAndWarns)
{
    const ScriptDesign& design = GetParam();
    struct Case {
        size_t height;  // rows of the stack in column 0
        const char* intensity;
        bool warned;
    };
    for (const Case c : {Case{3, "Intensity 0", false}, Case{10, "Intensity 1", false}, Case{16, "Intensity 2", false},
                         Case{19, "Intensity 2", true}}) {
        ShippedScriptPlay play(design.name, Timeline(design, "end 400\n"));
        ASSERT_TRUE(play.Started());
        play.Paint(FieldPicture(c.height, "x........."), kGarbage);
        play.Run();
        EXPECT_EQ(play.TimesOf("Intensity").size(), 1u) << play.Trace();
        EXPECT_TRUE(play.Traced(c.intensity)) << c.height << " rows";
        EXPECT_EQ(play.Traced("Mood -2"), c.warned) << c.height << " rows";
        EXPECT_EQ(play.Traced("Sound Play \"FX_WARN\""), c.warned) << c.height << " rows";
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, ShippedScriptRules, ::testing::ValuesIn(kDesigns), DesignName);

// --- T-spins and back to back ----------------------------------------------------------

class ShippedScriptTSpin : public ::testing::TestWithParam<ScriptDesign> {};

// A T turned right, soft-dropped into the slot (held for 20 rows' time, at
// level 1), then turned again under the overhang: three corners taken, two
// lines.
std::string TSpinTimeline(const ScriptDesign& design)
{
    const uint32_t release = 700 + 20 * uint32_t(FallStep(design.fall, 1.0f) / 20.0f);
    auto at = [release](uint32_t ms) { return std::to_string(release + ms); };
    return Timeline(design, "end " + at(1300) + "\n600 0 ROTATERIGHT\n640 0 -\n700 0 SOFTDROP\n" + at(0) + " 0 -\n" +
                                at(100) + " 0 ROTATERIGHT\n" + at(140) + " 0 -\n");
}

void SetUpTSpinDouble(ShippedScriptPlay& play)
{
    play.ForcePiece("T");
    play.Paint({"xxxx......",  //
                "xxx...xxxx",  //
                "xxxx.xxxxx"},
               kGarbage);
    // A goal the two lines do not reach (TEST's levels are two lines).
    play.Engine().SetVariable(10.0f, ScriptVar::kGoal);
}

TEST_P(ShippedScriptTSpin, TSpinDouble)
{
    const ScriptDesign& design = GetParam();
    ShippedScriptPlay play(design.name, TSpinTimeline(design));
    ASSERT_TRUE(play.Started());
    SetUpTSpinDouble(play);
    play.Run();
    EXPECT_EQ(play.Var(kTSpin), 1.0f) << play.Trace();
    EXPECT_EQ(play.Var(kSingle + 1), 1.0f);  // "Double"
    EXPECT_EQ(play.Var(ScriptVar::kLines), 2.0f);
    // A T-spin with two lines is 1,200 instead of the lines' 300, at level 1;
    // 18 rows of soft drop.
    EXPECT_EQ(play.Var(ScriptVar::kScore), 1200.0f + 18.0f);
    EXPECT_EQ(play.Traced("CustomEvent \"Garbage4\""), design.attacks);
}

std::vector<ScriptDesign> Designs(bool (*keep)(const ScriptDesign&))
{
    std::vector<ScriptDesign> designs;
    for (const ScriptDesign& design : kDesigns) {
        if (keep(design)) {
            designs.push_back(design);
        }
    }
    return designs;
}

bool HasTSpins(const ScriptDesign& design) { return design.tspins; }

INSTANTIATE_TEST_SUITE_P(Assets, ShippedScriptTSpin, ::testing::ValuesIn(Designs(HasTSpins)), DesignName);

// Two Vorlix clears in a row: the second is worth 1.5 times and counts as
// back to back; it is also the second clear of a run, a combo of 1.
TEST(ShippedScriptBackToBack, SecondVorlixScoresOneAndAHalfTimes)
{
    ShippedScriptPlay play("GRD2001", "end 3500\n600 0 ROTATERIGHT\n640 0 -\n700 0 HARDDROP\n760 0 -\n"
                                      "1800 0 ROTATERIGHT\n1840 0 -\n1900 0 HARDDROP\n1960 0 -\n");
    ASSERT_TRUE(play.Started());
    play.ForcePiece("I", 0);
    play.ForcePiece("I", 1);
    play.Paint(Well(8), kGarbage);
    play.Run();
    ASSERT_EQ(play.Var(kSingle + 3), 2.0f) << play.Trace();
    EXPECT_EQ(play.Var(kBackToBackVorlix), 1.0f);
    // 800 + 1200 at level 1, 50 for the combo; both drops fall 17 rows.
    EXPECT_EQ(play.Var(ScriptVar::kScore), 800.0f + 1200.0f + 50.0f + 2.0f * (17.0f + 17.0f));
}

// --- ribbons -----------------------------------------------------------------------------

// A winding region of cyan from wall to wall, closed by an upright I in column
// 5 (kTurnAndDrop).
void SetUpRibbon(ShippedScriptPlay& play)
{
    play.ForcePiece("I");
    play.Paint({"......cccc",  //
                "ccccc....."},
               {{'c', "Cyan"}});
}

TEST(ShippedScriptRibbon, WallToWallRegionOfOneColourClears)
{
    for (const char* script : {"RIBBON", "GRD2001"}) {
        SCOPED_TRACE(script);
        ShippedScriptPlay play(script, std::string("end 2500\n") + kTurnAndDrop);
        ASSERT_TRUE(play.Started());
        SetUpRibbon(play);
        play.Run();
        const bool ribbons = std::string(script) == "RIBBON";
        // 13 minos at 10 points, then the 17 rows of the drop.
        EXPECT_EQ(play.Var(ScriptVar::kScore), (ribbons ? 130.0f : 0.0f) + 34.0f) << play.Trace();
        EXPECT_EQ(play.Var(kLinesCleared), ribbons ? 1.0f : 0.0f);
        EXPECT_EQ(play.Var(ScriptVar::kGoal), ribbons ? 9.0f : 10.0f);
        const FieldPicture left = ribbons ? FieldPicture(4, "..........")
                                          : FieldPicture{".....c....", ".....c....", ".....ccccc", "cccccc...."};
        EXPECT_EQ(play.Draw(4, {{"Cyan", 'c'}}), left);
    }
}

// --- versus --------------------------------------------------------------------------------

class ShippedScriptVersus : public ::testing::TestWithParam<ScriptDesign> {};

// Two players on one seed: the first clears two lines, which sends one row of
// garbage to the other and, with two lines left to its goal, wins the match.
std::string VersusTimeline(const ScriptDesign& design)
{
    return Timeline(design, std::string("end 3000\n") + kTurnAndDrop);
}

// The variable that holds the rows of garbage waiting to come in.
uint32_t PendingRows(const ScriptDesign& design)
{
    const bool winFlagInD0 = std::string(design.name) == "TEST" || std::string(design.name) == "RIBBON";
    return ScriptVar::kPlayerD0 + (winFlagInD0 ? 7 : 0);
}

void SetUpVersus(ShippedScriptPlay& play)
{
    play.ForcePiece("I", 0, 0);
    play.Paint(Well(2), kGarbage, 0);
    play.Engine(0).SetVariable(2.0f, ScriptVar::kGoal);
}

TEST_P(ShippedScriptVersus, GarbageAndTheFirstToTheGoalWins)
{
    const ScriptDesign& design = GetParam();
    ShippedScriptPlay play(design.name, VersusTimeline(design), 2);
    ASSERT_TRUE(play.Started());
    for (uint32_t index = 0; index < 8; ++index) {
        PieceRecord a;
        PieceRecord b;
        if (play.Engine(0).Queue().Front(index, &a) && play.Engine(1).Queue().Front(index, &b)) {
            EXPECT_EQ(a.tetramino, b.tetramino) << "piece " << index;
        }
    }
    SetUpVersus(play);
    play.Run();

    EXPECT_TRUE(play.Traced("RUN EVENT \"Garbage1\" from p0")) << play.Trace();
    // The row waits for the receiver's next lock, which the match's end
    // never brings: its field is as it was.
    EXPECT_EQ(play.Var(PendingRows(design), 1), 1.0f);
    EXPECT_EQ(play.Draw(2, {{"Garbage", 'x'}}, 1), FieldPicture(2, ".........."));
    EXPECT_FALSE(play.Traced("p1 SetPos group 2 at (4,19) dir 0 cause garbage")) << play.Trace();
    EXPECT_TRUE(play.Result(0).won);
    EXPECT_TRUE(play.Result(1).over);
    EXPECT_FALSE(play.Result(1).won);
    EXPECT_EQ(play.Result(0).levelsEnded, 1u);
    EXPECT_FALSE(play.Traced("GameOver won"));
}

INSTANTIATE_TEST_SUITE_P(Assets, ShippedScriptVersus,
                         ::testing::ValuesIn(Designs([](const ScriptDesign& d) { return d.versus; })), DesignName);

// --- sounds ------------------------------------------------------------------------------

// One event of play in a game of its own, and every sound each player's game
// plays then, in order.
struct SoundEvent {
    const char* name;
    bool (*has)(const ScriptDesign&);
    std::unique_ptr<ShippedScriptPlay> (*play)(const ScriptDesign&);
    std::vector<std::string> sounds[2];
};

bool Always(const ScriptDesign&) { return true; }

// A game of the design on that timeline, given its field and pieces, played.
std::unique_ptr<ShippedScriptPlay> Played(const ScriptDesign& design, const std::string& timeline,
                                          void (*setUp)(ShippedScriptPlay&), uint32_t players = 1)
{
    auto play = std::make_unique<ShippedScriptPlay>(design.name, timeline, players);
    if (play->Started()) {
        setUp(*play);
        play->Run();
    }
    return play;
}

// The I of kTurnAndDrop into a well of that many rows, with a goal too far to
// end the level.
template <int rows>
void SetUpWell(ShippedScriptPlay& play)
{
    play.ForcePiece("I");
    play.Paint(Well(rows), kGarbage);
    play.Engine().SetVariable(10.0f, ScriptVar::kGoal);
}

template <int rows>
std::unique_ptr<ShippedScriptPlay> DropIntoTheWell(const ScriptDesign& design)
{
    return Played(design, Timeline(design, std::string("end 2500\n") + kTurnAndDrop), SetUpWell<rows>);
}

template <int level>
std::unique_ptr<ShippedScriptPlay> LastLineOfTheGoal(const ScriptDesign& design)
{
    // Played until the next level's first piece has come but not yet locked:
    // the clear comes about 0.4 s after the lock, the piece locks at least
    // 0.5 s after it comes.
    std::unique_ptr<ShippedScriptPlay> play = OneLineShortOfTheGoal(design, float(level), 1300);
    if (play->Started()) {
        play->Run();
    }
    return play;
}

const SoundEvent kSoundEvents[] = {
    {"Turn", Always,
     [](const ScriptDesign& design) {
         return Played(design, Timeline(design, "end 1000\n600 0 ROTATERIGHT\n640 0 -\n"),
                       [](ShippedScriptPlay& play) { play.ForcePiece("T"); });
     },
     {{"FX_ROTATE"}, {}}},
    {"Lock", Always, DropIntoTheWell<0>, {{"FX_ROTATE", "FX_LOCK"}, {}}},
    {"OneLine", Always, DropIntoTheWell<1>, {{"FX_ROTATE", "FX_LOCK", "FX_LINE1"}, {}}},
    {"TwoLines", Always, DropIntoTheWell<2>, {{"FX_ROTATE", "FX_LOCK", "FX_LINE2"}, {}}},
    {"ThreeLines", Always, DropIntoTheWell<3>, {{"FX_ROTATE", "FX_LOCK", "FX_LINE3"}, {}}},
    {"Vorlix", Always, DropIntoTheWell<4>, {{"FX_ROTATE", "FX_LOCK", "VO_VORLX"}, {}}},
    // The T-spin sounds, then its lines.
    {"TSpin", HasTSpins,
     [](const ScriptDesign& design) { return Played(design, TSpinTimeline(design), SetUpTSpinDouble); },
     {{"FX_ROTATE", "FX_ROTATE", "FX_LOCK", "FX_TSPIN", "FX_LINE2"}, {}}},
    {"Ribbon", [](const ScriptDesign& design) { return std::string(design.name) == "RIBBON"; },
     [](const ScriptDesign& design) {
         return Played(design, Timeline(design, std::string("end 2500\n") + kTurnAndDrop), SetUpRibbon);
     },
     {{"FX_ROTATE", "FX_LOCK", "FX_RIBBON"}, {}}},
    {"LevelEnd", Always, LastLineOfTheGoal<1>, {{"FX_LOCK", "FX_LINE1", "FX_LEVEL"}, {}}},
    // The last level ends with the same sound, whether it wins the game or not.
    {"LastLevel", Always, LastLineOfTheGoal<15>, {{"FX_LOCK", "FX_LINE1", "FX_LEVEL"}, {}}},
    {"Warning", Always,
     [](const ScriptDesign& design) {
         return Played(design, Timeline(design, "end 400\n"),
                       [](ShippedScriptPlay& play) { play.Paint(FieldPicture(19, "x........."), kGarbage); });
     },
     {{"FX_WARN"}, {}}},
    // The winner's level end, and the attack its two lines send.
    {"GarbageReceived", [](const ScriptDesign& design) { return design.versus; },
     [](const ScriptDesign& design) { return Played(design, VersusTimeline(design), SetUpVersus, 2); },
     {{"FX_ROTATE", "FX_LOCK", "FX_LINE2", "FX_LEVEL"}, {"FX_GARBAGE"}}},
};

struct SoundCase {
    ScriptDesign design;
    const SoundEvent* event;
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.design.name << " " << c.event->name; }

class ShippedScriptSounds : public ::testing::TestWithParam<SoundCase> {};

TEST_P(ShippedScriptSounds, EachEventPlaysItsSound)
{
    const SoundEvent& event = *GetParam().event;
    const std::unique_ptr<ShippedScriptPlay> play = event.play(GetParam().design);
    ASSERT_TRUE(play->Started());
    for (uint32_t player = 0; player < 2; ++player) {
        EXPECT_EQ(play->SoundsPlayed(player), event.sounds[player]) << "player " << player << "\n" << play->Trace();
    }
}

std::vector<SoundCase> SoundCases()
{
    std::vector<SoundCase> cases;
    for (const ScriptDesign& design : kDesigns) {
        for (const SoundEvent& event : kSoundEvents) {
            if (event.has(design)) {
                cases.push_back({design, &event});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Assets, ShippedScriptSounds, ::testing::ValuesIn(SoundCases()),
                         [](const ::testing::TestParamInfo<SoundCase>& info) {
                             return std::string(info.param.design.name) + "_" + info.param.event->name;
                         });

}  // namespace
