/*
 * Feeds script texts to the parser and checks what comes out: the engine that gets built, the
 * repeat intervals kept by the listener, the error blocks and the log text. One group of tests
 * parses a rich fixture once per test and reads its records back. Nearly all the others take a
 * minimal script, swap one piece of its text and look at the effect. Expressions travel as the
 * GenerationTime of that minimal script, so their trees are fetched from the engine's argument
 * slot after the parse. A test has to parse before it asks for the engine or the listener's
 * intervals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gameplay/engine/EngineEvents.h"
#include "gameplay/script/ScriptArgumentList.h"
#include "gameplay/script/ScriptVariables.h"
#include "gameplay/tests/ScriptParseTestSupport.h"

namespace {

// Swaps only the first occurrence. If the text is not found the test is marked failed but the
// input comes back unchanged, because the fatal ASSERT macros cannot be used in a function that
// returns a value. Without that check a reworded fixture would let tests run on an unmodified
// script.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The minimal script with this expression as its GenerationTime (slot 3).
std::string WithGenerationTime(const std::string& expression)
{
    // The fixture has to keep the exact text "GenerationTime 0", and its first occurrence has to
    // be the phase property.
    return Replaced(FixtureScript("Minimal.VXS"), "GenerationTime 0", "GenerationTime " + expression);
}

// --- a script with every kind of record ------------------------------------------

class ParserRecords : public ScriptParseTest {
protected:
    void SetUp() override
    {
        ScriptParseTest::SetUp();
        // A fatal failure here makes googletest skip the test body, so the tests below can use the
        // engine without checking that the parse succeeded. The 2 is the player number that
        // GeneralInfoBuildsTheEngine reads back.
        ASSERT_EQ(Parse(FixtureScript("Records.VXS"), 2), 0);
        EXPECT_EQ(Errors(), std::vector<ParseErrorBlock>{});
    }
};

TEST_F(ParserRecords, GeneralInfoBuildsTheEngine)
{
    EXPECT_NE(LogText().find("Vorlix Game Definition file parses ok!\n"), std::string::npos);
    Tengine& engine = Engine();
    EXPECT_EQ(engine.GetPlayer(), 2);
    EXPECT_EQ(engine.GetGrid().Columns(), 10);
    EXPECT_EQ(engine.GetGrid().Rows(), 20);
    EXPECT_EQ(m_listener->GetMoveInterval(), 33u);
    EXPECT_EQ(m_listener->GetRotateInterval(), 125u);
    EXPECT_TRUE(engine.IsLevelsGame());
    EXPECT_TRUE(engine.Queue().GetRemoveFromBag());
    EXPECT_EQ(engine.Queue().GetQueueSize(), 9u);
}

TEST_F(ParserRecords, MinosAndStickyTags)
{
    const MinoList& minos = Engine().Minos();
    EXPECT_FALSE(Engine().IsStickyBetweenPieces());
    // Sticky masks hold one bit per tag: 0x3 is bits 0 and 1, 0x1 is bit 0 and 0x4 is bit 2.
    EXPECT_EQ(minos.GetStickyMask(0), 0x3u);
    EXPECT_EQ(minos.GetStickyMask(1), 0x1u);
    EXPECT_EQ(minos.GetStickyMask(2), 0x4u);
    // The count is fatal on failure because the lines after it dereference what Get returns.
    ASSERT_EQ(minos.Count(), 3u);
    const MinoDefinition* red = minos.Get(0);
    EXPECT_STREQ(red->name.CStr(), "Red");
    EXPECT_EQ(red->tagMask, 0x3u);  // tag 33 is bit 1
    // Both names stood further down the script.
    EXPECT_EQ(red->altType, 2u);
    EXPECT_EQ(red->altChance, 25u);
    EXPECT_EQ(red->mutationType, 1u);
    EXPECT_FLOAT_EQ(red->values[0], 1.5f);
    EXPECT_FLOAT_EQ(red->values[9], -2.0f);
    EXPECT_EQ(minos.GetAntigravity(0), 0);
    EXPECT_EQ(minos.GetAntigravity(1), 1);
    // 0x20 is bit 5 alone.
    EXPECT_EQ(minos.Get(2)->tagMask, 0x20u);
}

TEST_F(ParserRecords, Tetraminos)
{
    const TetraminoList& tetraminos = Engine().Tetraminos();
    ASSERT_EQ(tetraminos.Count(), 2u);
    const TetraminoDefinition* square = tetraminos.Get(0);
    EXPECT_EQ(square->bagCount, 2);
    EXPECT_EQ(square->identifier, 7);
    ASSERT_EQ(square->minos[0].size(), 4u);
    // Each row is x, y and mino type, where the type is an index into the mino list. The type
    // changes from 0 to 1 together with y, so a cell stored in the wrong order or with the wrong
    // mino shows up.
    const int expected[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(square->minos[0][i].x, expected[i][0]) << i;
        EXPECT_EQ(square->minos[0][i].y, expected[i][1]) << i;
        EXPECT_EQ(square->minos[0][i].type, uint32_t(expected[i][2])) << i;
    }
    ASSERT_EQ(square->offsets[1].size(), 2u);
    EXPECT_EQ(square->offsets[1][1].x, 1);
    EXPECT_EQ(square->offsets[1][1].y, -1);
    EXPECT_EQ(square->offsets[0].size(), 1u);
    // Coordinates with a point are truncated toward zero.
    const TetraminoDefinition* bar = tetraminos.Get(1);
    ASSERT_EQ(bar->minos[0].size(), 4u);
    EXPECT_EQ(bar->minos[0][2].x, 1);
    EXPECT_EQ(bar->minos[0][3].x, 2);
    EXPECT_EQ(bar->minos[0][3].y, 0);
    EXPECT_EQ(bar->minos[0][0].x, -1);
}

TEST_F(ParserRecords, GarbageSequencesShapesTrash)
{
    Grid& grid = Engine().GetGrid();
    // Nine Red minos and, at Level 1, no special one: one hole.
    grid.MixGarbage();
    std::vector<int32_t> cells = grid.GarbageTemplate();
    ASSERT_EQ(cells.size(), 10u);
    // Counting makes the check hold whatever order the cells are in after mixing. A cell holds a
    // mino index, 0 for Red, or -1 for the hole; 9 + 1 fills the ten columns.
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 0), 9);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), -1), 1);

    // Names of tetraminos are found whatever their case; a second block appends.
    const std::vector<uint32_t>* opening = Engine().Sequences().Find("Opening");
    ASSERT_NE(opening, nullptr);
    // The numbers are indices into the tetramino list, in the order in which they are to be dealt.
    EXPECT_EQ(*opening, (std::vector<uint32_t>{1, 0, 1, 0}));

    const ShapeDefinition* box = Engine().Shapes().Find("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->hotspotX, 1);
    EXPECT_EQ(box->hotspotY, 0);
    ASSERT_EQ(box->cells.size(), 4u);
    EXPECT_EQ(box->cells[3].x, 1);
    EXPECT_EQ(box->cells[3].y, 1);

    const TrashDefinition* steps = grid.FindTrash("Steps");
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->height, 2);
    ASSERT_EQ(steps->minos.size(), 2u);
    EXPECT_EQ(steps->minos[1].column, 3);
    EXPECT_EQ(steps->minos[1].row, 1);
    EXPECT_EQ(steps->minos[1].type, 2);
}

TEST_F(ParserRecords, Patterns)
{
    PatternList& patterns = Engine().Patterns();
    ASSERT_EQ(patterns.Count(), 3u);
    const Pattern* line = patterns.Get(0);
    EXPECT_STREQ(line->name.CStr(), "Line");
    EXPECT_EQ(line->automatic, 1);
    // Tags wrap at 32 bits: 34 - 32 = 2, so bits 0 and 2 give 0x5.
    EXPECT_EQ(line->tagMask, 0x5u);  // tags 0 and 34
    EXPECT_EQ(line->searchType, PatternSearchType::Horizontal);
    ASSERT_TRUE(line->searchCount);
    // The count is kept as an expression tree and not as a number, so it has to be evaluated
    // against an engine to be compared.
    EXPECT_FLOAT_EQ(EvaluateScriptExpression(*line->searchCount, Engine()), 10.0f);
    EXPECT_EQ(line->engine, &Engine());
    EXPECT_TRUE(line->minoScript);
    EXPECT_FALSE(line->beginScript);

    const Pattern* boxes = patterns.Get(1);
    EXPECT_EQ(boxes->automatic, 0);
    EXPECT_EQ(boxes->searchType, PatternSearchType::Shape);
    EXPECT_STREQ(boxes->shapeName.CStr(), "Box");
    EXPECT_EQ(boxes->pieceCount, 2u);
    // A pattern searched by shape carries a piece count, and its search count expression stays
    // null.
    EXPECT_FALSE(boxes->searchCount);
    EXPECT_EQ(patterns.Get(2)->searchType, PatternSearchType::Ribbon);
}

TEST_F(ParserRecords, LevelsPhasesAndEvents)
{
    LevelList& levels = Engine().Levels();
    ASSERT_EQ(levels.Count(), 2u);
    // Levels are addressed from 1, unlike minos, tetraminos and patterns, which start at 0. With
    // two levels the valid numbers here are 1 and 2.
    EXPECT_STREQ(levels.Get(1)->trashName.CStr(), "Steps");
    // A level that names no trash gives an empty string.
    EXPECT_STREQ(levels.Get(2)->trashName.CStr(), "");

    ScriptArgumentList& slots = Engine().Arguments();
    const std::pair<uint32_t, float> values[] = {
        {ScriptSlot::kGenerationTime, 100.0f}, {ScriptSlot::kFallSpeed, 950.0f},
        {ScriptSlot::kSoftDropSpeed, 50.0f},   {ScriptSlot::kHardDropSpeed, 0.0f},
        {ScriptSlot::kMoveTolerance, 2.0f},    {ScriptSlot::kLockDuration, 500.0f},
        {ScriptSlot::kEliminateFallSpeed, 100.0f}, {ScriptSlot::kGravityFallSpeed, 80.0f},
        {ScriptSlot::kPrimaryIterator, 0.0f},
    };
    for (const auto& [slot, value] : values) {
        // A slot has to be present as well as have the right value: an expression of 0, such as
        // the primary iterator's, is different from a slot that was never filled, which is null
        // like the secondary iterator's below.
        ASSERT_NE(slots.GetSlot(slot), nullptr) << slot;
        EXPECT_FLOAT_EQ(slots.Evaluate(slot), value) << slot;
    }
    EXPECT_EQ(slots.GetSlot(ScriptSlot::kSecondaryIterator), nullptr);
    EXPECT_TRUE(Engine().IsPiecesFallSmoothly());
    EXPECT_TRUE(Engine().IsMovementRestartsClock());
    EXPECT_FALSE(Engine().IsCollapseEmptyLines());
    EXPECT_TRUE(Engine().IsGravityEnabled());
    // 0x6 is bits 1 and 2.
    EXPECT_EQ(Engine().GetSolidifyIteratorTags(), 0x6u);

    // A script given as nothing registers an empty entry.
    EXPECT_TRUE(Engine().Events().Get(EngineEvent::kPrimaryIterator));
    EXPECT_FALSE(Engine().Events().Get(EngineEvent::kSecondaryIterator));

    const CustomEvent* attack = Engine().Events().FindCustomEvent("Attack");
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->trigger, CustomEventTrigger::Manual);
    // A manually triggered event has no time expression, while the level-time event below has one
    // that evaluates to 30.
    EXPECT_FALSE(attack->time);
    const CustomEvent* timer = Engine().Events().FindCustomEvent("Timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->trigger, CustomEventTrigger::LevelTime);
    ASSERT_TRUE(timer->time);
    EXPECT_FLOAT_EQ(EvaluateScriptExpression(*timer->time, Engine()), 30.0f);
}

TEST_F(ScriptParseTest, StartingLocationCountsRowsFromTheTop)
{
    // The taller field makes the flip of the row visible: script row 0 is the top one, and in the
    // grid it becomes y = 20 - 1 - 0 = 19.
    const std::string text = Replaced(FixtureScript("Minimal.VXS"), "PlayfieldRows 8", "PlayfieldRows 20");
    ASSERT_EQ(Parse(Replaced(text, "(2, 0)", "(4, 0)")), 0);
    Engine().Reset(1);
    // The phase is set after the reset and before the update, so that the update runs generation.
    // The minimal script's GenerationTime is 0, so one update at time 0 is enough to bring the
    // piece out.
    Engine().SetPhase(Tengine::kGeneration);
    Engine().Update(0);
    EXPECT_EQ(Engine().GetPiece().x, 4);
    EXPECT_EQ(Engine().GetPiece().y, 19);
}

TEST_F(ScriptParseTest, OptionalSectionsMayBeLeftOut)
{
    ASSERT_EQ(Parse(FixtureScript("Minimal.VXS")), 0);
    EXPECT_EQ(Errors(), std::vector<ParseErrorBlock>{});
    // These are the values an engine has when the script says nothing about them. Stickiness
    // between pieces is on in that case, whereas the Records script turns it off.
    EXPECT_FALSE(Engine().IsLevelsGame());
    EXPECT_FALSE(Engine().Queue().GetRemoveFromBag());
    EXPECT_TRUE(Engine().IsStickyBetweenPieces());
    EXPECT_EQ(Engine().Levels().Count(), 0u);
    EXPECT_NE(LogText().find("Vorlix Game Definition file parses ok!\n"), std::string::npos);
}

// --- repeat intervals ---------------------------------------------------------------

struct RateCase {
    uint32_t perSecond;
    uint32_t interval;
    bool reported;
};

class ParserRepeatIntervals : public ScriptParseTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(ParserRepeatIntervals, FromTheMovementRates)
{
    const RateCase& c = GetParam();
    std::string text = Replaced(FixtureScript("Minimal.VXS"), "MaxMovementsPerSecond 10",
                                "MaxMovementsPerSecond " + std::to_string(c.perSecond));
    text = Replaced(text, "MaxRotationsPerSecond 10", "MaxRotationsPerSecond " + std::to_string(c.perSecond));
    ASSERT_EQ(Parse(text), 0);
    EXPECT_EQ(m_listener->GetMoveInterval(), c.interval);
    EXPECT_EQ(m_listener->GetRotateInterval(), c.interval);
    // The same rate is written for movements and for rotations, so a bad one is reported twice.
    EXPECT_EQ(Errors().size(), c.reported ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, ParserRepeatIntervals,
                         ::testing::Values(RateCase{40, 25, false}, RateCase{50, 25, false}, RateCase{30, 33, false},
                                           RateCase{100, 25, false}, RateCase{38, 26, false},
                                           RateCase{39, 25, false}, RateCase{1, 1000, false},
                                           // A rate of 0 is reported and taken as 1.
                                           RateCase{0, 1000, true}));

// --- errors ---------------------------------------------------------------------------

struct ExpectedError {
    const char* message;
    // It is looked up in the script after the replacement, so a case may add or remove lines
    // without any line number being kept by hand.
    const char* lineText;  // a text on the line the report names
    // The token the parser held when it reported, which can lie well past the faulty text: an
    // unknown mino name is noticed only at the ")" that closes its coordinates.
    const char* token;
};

// One swap in the minimal script and what has to follow from it. The result is Parse's return
// value: 1 when a syntax error ends the parse, 0 when a bad value is reported and the parse
// carries on to the end.
struct ErrorCase {
    const char* name;
    const char* from;
    const char* to;
    int32_t result;
    std::vector<ExpectedError> errors;
};

// googletest finds this by argument-dependent lookup and prints the case name in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ParserErrors : public ScriptParseTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ParserErrors, AreReportedWithTheirLine)
{
    const ErrorCase& c = GetParam();
    const std::string text = Replaced(FixtureScript("Minimal.VXS"), c.from, c.to);
    // Not fatal, so that the error blocks are still compared and shown when the result is wrong.
    EXPECT_EQ(Parse(text), c.result);
    std::vector<ParseErrorBlock> expected;
    for (const ExpectedError& e : c.errors) {
        expected.push_back({e.message, LineOf(text, e.lineText), e.token});
    }
    // Whole lists are compared, so a missing, extra or reordered report fails.
    EXPECT_EQ(Errors(), expected);
    EXPECT_EQ(LogText().find("parses ok") != std::string::npos, c.result == 0);
    // The engine exists from GeneralInfo on, whatever comes after.
    EXPECT_NE(m_listener->GetEngine(), nullptr);
}

// Has to match the fixture's line character for character, newline included, since tests search
// for it to remove it or to insert a section ahead of it.
const char kPatternLine[] = "Pattern { Name \"Line\" Method Search SearchType Horizontal SearchCount 6 }\n";

// The first five cases break the grammar and return 1; the rest have acceptable syntax with a bad
// value and return 0. The field size and the movement rate are checked only once the rotation rate
// has been read, which is why their reports name the MaxRotationsPerSecond line and its 10. In
// FieldTooWideAndFlat both bad sizes therefore give identical blocks.
INSTANTIATE_TEST_SUITE_P(
    Table, ParserErrors,
    ::testing::Values(
        ErrorCase{"MissingPattern", kPatternLine, "", 1,
                  {{"syntax error", "GenerationPhase {", "GenerationPhase"}}},
        ErrorCase{"NoStickyEntry", "MinoSticky { 0 : 0 }", "MinoSticky { }", 1,
                  {{"syntax error", "MinoSticky", "}"}}},
        ErrorCase{"TextAfterTheLastSection", "EventScripts { }\n", "EventScripts { }\nMino { }\n", 1,
                  {{"syntax error", "Mino { }", "Mino"}}},
        ErrorCase{"WrongGameType", "GameType Marathon", "GameType 5", 1, {{"syntax error", "GameType", "5"}}},
        ErrorCase{"SignedStartingRow", "(2, 0)", "(2, -1)", 1, {{"syntax error", "PieceStartingLocation", "-"}}},
        ErrorCase{"ZeroMovementRate", "MaxMovementsPerSecond 10", "MaxMovementsPerSecond 0", 0,
                  {{"Invalid property value", "MaxRotationsPerSecond", "10"}}},
        ErrorCase{"FieldTooWideAndFlat", "PlayfieldColumns 6\n    PlayfieldRows 8",
                  "PlayfieldColumns 300\n    PlayfieldRows 0", 0,
                  {{"Invalid property value", "MaxRotationsPerSecond", "10"},
                   {"Invalid property value", "MaxRotationsPerSecond", "10"}}},
        ErrorCase{"UnknownMinoOfATetramino", "\"Block\" (1, 1)", "\"Stone\" (1, 1)", 0,
                  {{"Invalid mino name", "\"Stone\"", ")"}}},
        ErrorCase{"MinoValueBeyondD9", "Tags 0 }", "Tags 0 D 10 1 }", 0,
                  {{"Invalid property value", "D 10 1", "1"}}},
        ErrorCase{"StickyTagBeyond31", "MinoSticky { 0 : 0 }", "MinoSticky { 0 : 0, 40 }", 0,
                  {{"Invalid property value", "MinoSticky", "}"}}},
        ErrorCase{"UnknownGarbageMinos", kPatternLine,
                  "GarbageInfo { NormalMino \"Rock\" NormalCount 9 SpecialMino \"Gem\" SpecialCount 1 }\n"
                  "Pattern { Name \"Line\" Method Search SearchType Horizontal SearchCount 6 }\n",
                  0,
                  {{"Invalid mino type in normal garbage!", "GarbageInfo", "SpecialMino"},
                   {"Invalid mino type in special garbage!", "GarbageInfo", "}"}}},
        ErrorCase{"UnknownTrashMino", "GenerationPhase",
                  "Trash { Name \"T\" Height 1 MinoList { \"Rock\" (0, 0) } }\nGenerationPhase", 0,
                  {{"Invalid mino type in trash!", "Trash {", ")"}}},
        // Counts that size storage: the game start would fill a queue of two
        // thousand million pieces.
        ErrorCase{"QueueSizeBeyondTheLimit", "NextPieceQueueSize 6", "NextPieceQueueSize 2147483647", 0,
                  {{"Invalid property value", "NextPieceQueueSize", "2147483647"}}},
        ErrorCase{"BagCountBeyondTheLimit", "NumberInBag 1", "NumberInBag 65536", 0,
                  {{"Invalid property value", "NumberInBag", "65536"}}},
        ErrorCase{"DigitBeyond9InAnExpression", "GenerationTime 0", "GenerationTime PF.D 12", 0,
                  {{"Invalid property value", "GenerationTime", "12"}}}));

TEST_F(ScriptParseTest, CountsAtTheirLimitsAreKeptAndLargerOnesBroughtDown)
{
    // (queue size, bag count) in the script, then as the engine keeps them.
    const std::pair<uint32_t, uint32_t> cases[][2] = {
        {{1000, 65535}, {1000, 65535}},
        {{2147483647, 65536}, {1000, 65535}},
        {{4000000000u, 2147483647}, {1000, 65535}},
    };
    // The first row sits exactly on both limits and has to come through unchanged. 4000000000 lies
    // above 2147483647, the largest signed 32-bit number, so the last row would catch a queue size
    // that turns negative on its way to the limit.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0].first << " " << c[0].second);
        std::string text = Replaced(FixtureScript("Minimal.VXS"), "NextPieceQueueSize 6",
                                    "NextPieceQueueSize " + std::to_string(c[0].first));
        text = Replaced(text, "NumberInBag 1", "NumberInBag " + std::to_string(c[0].second));
        ASSERT_EQ(Parse(text), 0);
        EXPECT_EQ(Engine().Queue().GetQueueSize(), c[1].first);
        EXPECT_EQ(Engine().Tetraminos().GetBagCount(0), int32_t(c[1].second));
    }
}

TEST_F(ScriptParseTest, SyntaxErrorBlockAsLogged)
{
    const std::string text = Replaced(FixtureScript("Minimal.VXS"), "GameType Marathon", "GameType 5");
    EXPECT_EQ(Parse(text), 1);
    const std::string stars(40, '*');
    // Spells out the raw layout, since the other tests compare only the message, line and token of
    // a block. The soft error line has to follow straight after the closing row of stars.
    const std::string block = stars + "\n** VXS PARSING ERROR!\n** The error type was \"syntax error\"\n" +
                              "** It occurred at line " + std::to_string(LineOf(text, "GameType 5")) +
                              " of the script file\n** The current token was 5\n" + stars +
                              "\n### SOFT ERR: Unable to parse VXS file!\n";
    EXPECT_NE(LogText().find(block), std::string::npos) << LogText();
    EXPECT_EQ(LogText().find("parses ok"), std::string::npos);
}

TEST_F(ScriptParseTest, FieldSizesAreBroughtIntoAByte)
{
    // Sizes are held within 1 to 255 and not cut to their low byte: 300 would otherwise become 44,
    // and 256 would become 0. The last row has both bounds, which stay as they are.
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        {"PlayfieldColumns 300\n    PlayfieldRows 0", {255, 1}},
        {"PlayfieldColumns 0\n    PlayfieldRows 256", {1, 255}},
        {"PlayfieldColumns 255\n    PlayfieldRows 1", {255, 1}},
    };
    for (const auto& [lines, size] : cases) {
        const std::string text = Replaced(FixtureScript("Minimal.VXS"), "PlayfieldColumns 6\n    PlayfieldRows 8", lines);
        ASSERT_EQ(Parse(text), 0) << lines;
        EXPECT_EQ(Engine().GetGrid().Columns(), size.first) << lines;
        EXPECT_EQ(Engine().GetGrid().Rows(), size.second) << lines;
    }
}

TEST_F(ScriptParseTest, DigitBeyond9BuildsALiteralZero)
{
    // D 12 becomes the number 0, and the rest of the expression is built as usual: 5 + 0 * 2 = 5.
    const std::string text = WithGenerationTime("5 + D 12 * 2");
    ASSERT_EQ(Parse(text), 0);
    // Not variable 41 + 12.
    Engine().SetVariable(7.0f, 53);
    EXPECT_FLOAT_EQ(Engine().Arguments().Evaluate(ScriptSlot::kGenerationTime), 5.0f);
}

TEST_F(ScriptParseTest, UnknownTetraminoOfASequenceIsOnlyLogged)
{
    const std::string text = Replaced(FixtureScript("Minimal.VXS"), kPatternLine,
                                      std::string("Sequence { Name \"S\" TetraminoList \"O\", \"Z\", \"o\" }\n") +
                                          kPatternLine);
    ASSERT_EQ(Parse(text), 0);
    EXPECT_EQ(Errors(), std::vector<ParseErrorBlock>{});
    EXPECT_NE(LogText().find("Invalid tetramino name Z in sequence S!\n"), std::string::npos);
    // "O" and "o" both find tetramino 0, and "Z" is skipped without leaving a gap.
    EXPECT_EQ(*Engine().Sequences().Find("S"), (std::vector<uint32_t>{0, 0}));
}

TEST_F(ScriptParseTest, ParenthesesNestedPastTheStackOverflowIt)
{
    // Each open parenthesis waits on the parser's stack until its partner arrives, so the nesting
    // depth counts here and not the length of the text.
    const std::string deep = std::string(600, '(') + "1" + std::string(600, ')');
    const std::string text = WithGenerationTime(deep);
    EXPECT_EQ(Parse(text), 1);
    // The overflow has its own message and is the only report; no syntax error block comes with
    // it.
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"yacc stack overflow"});
    EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen());
    EXPECT_NE(LogText().find("Unable to parse VXS file!\n"), std::string::npos);
}

TEST_F(ScriptParseTest, ParenthesesWithinTheStackParse)
{
    // The counterpart of the overflow test: 200 levels have to fit in the stack.
    const std::string nested = std::string(200, '(') + "7" + std::string(200, ')');
    const std::string text = WithGenerationTime(nested);
    ASSERT_EQ(Parse(text), 0);
    EXPECT_FLOAT_EQ(Engine().Arguments().Evaluate(ScriptSlot::kGenerationTime), 7.0f);
}

TEST_F(ScriptParseTest, LongFlatChainsParseAndEvaluateWhateverTheirLength)
{
    // A left-grouped chain never deepens the parser's stack: 501 terms were
    // once refused as an overflow. 100,000 terms nest the tree that deep, and
    // its evaluation and release must not recurse once per term.
    struct Case {
        // The chain is this first term followed by the link terms - 1 times, so 100000 terms means
        // 99999 links.
        const char* first;
        const char* link;
        int terms;
        // Whole numbers up to 16777216 are exact in a float, so adding 1 up to 100000 picks up no
        // rounding error.
        float value;
    };
    const Case cases[] = {
        {"1", " + 1", 501, 501.0f},
        {"1", " + 1", 100000, 100000.0f},
        {"100000", " - 1", 100000, 1.0f},          // 100000 - 99999
        {"1", " & 1", 100000, 1.0f},               // true all along
        {"0", " | 0", 100000, 0.0f},               // false all along
        {"1", " ? 2 : 3", 100000, 2.0f},           // (((1 ? 2 : 3) ? 2 : 3) ...) is 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.link << " x " << c.terms);
        std::string chain = c.first;
        for (int i = 1; i < c.terms; ++i) {
            chain += c.link;
        }
        ASSERT_EQ(Parse(WithGenerationTime(chain)), 0);
        EXPECT_EQ(Errors(), std::vector<ParseErrorBlock>{});
        EXPECT_FLOAT_EQ(Engine().Arguments().Evaluate(ScriptSlot::kGenerationTime), c.value);
    }
}

// --- expressions through the parser --------------------------------------------------

struct ValueCase {
    const char* expression;
    float value;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << '"' << c.expression << '"'; }

// Parses an expression as the GenerationTime of the minimal script.
class ExpressionParseTest : public ScriptParseTest {
protected:
    // Returns the tree held in the engine's slot, or null when there is no engine or the slot is
    // empty. Failures in here are not fatal, so callers have to check for null before using the
    // node.
    const ScriptExpression* ParsedExpression(const std::string& expression)
    {
        EXPECT_EQ(Parse(WithGenerationTime(expression)), 0);
        EXPECT_EQ(Errors(), std::vector<ParseErrorBlock>{});
        return m_listener->GetEngine() != nullptr ? Engine().Arguments().GetSlot(ScriptSlot::kGenerationTime)
                                                  : nullptr;
    }
};

class ParserPrecedence : public ExpressionParseTest, public ::testing::WithParamInterface<ValueCase> {};

// Checks grouping through the result: the expressions are mostly chosen so that another precedence
// or associativity would give a different number.
TEST_P(ParserPrecedence, GivesTheWorkedValue)
{
    const ScriptExpression* node = ParsedExpression(GetParam().expression);
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(EvaluateScriptExpression(*node, Engine()), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParserPrecedence,
    ::testing::Values(ValueCase{"2 - 3 - 4", -5.0f}, ValueCase{"2 ^ 3 * 2", 16.0f}, ValueCase{"-2 ^ 2", -4.0f},
                      ValueCase{"!0 * 5", 5.0f}, ValueCase{"1 ? 2 : 0 ? 3 : 4", 3.0f},
                      ValueCase{"2 ^ 3 ^ 2", 64.0f}, ValueCase{"2 * 3 ^ 2", 36.0f},
                      ValueCase{"-3 * 2 + 10", 4.0f}, ValueCase{"-1 + 3", 2.0f}, ValueCase{"1 + 2 * 3", 7.0f},
                      ValueCase{"(1 + 2) * 3", 9.0f}, ValueCase{"10 - 2 - 3 * 2", 2.0f},
                      ValueCase{"2 * - 3 * 2", -12.0f}, ValueCase{"8 \\ 3 + 7 % -3", 3.0f},
                      ValueCase{"# -2.5", -2.0f}, ValueCase{"@ -2.5 + 1", 3.5f}, ValueCase{"!1 + 1", 1.0f},
                      ValueCase{"1 < 2 = 1", 1.0f}, ValueCase{"2 = 2 & 3 < 2", 0.0f},
                      ValueCase{"0 | 2 > 1", 1.0f}, ValueCase{"1 ? 0 ? 5 : 6 : 7", 6.0f},
                      ValueCase{"1 + 1 ? 4 : 5", 4.0f}, ValueCase{"0 ? 1 : 2 | 0", 1.0f},
                      ValueCase{".5 + 0.25", 0.75f}, ValueCase{"1 - -1", 2.0f}));

struct CodeCase {
    const char* expression;
    int32_t code;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << '"' << c.expression << '"'; }

class ParserOperands : public ExpressionParseTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(ParserOperands, BuildTheirCodes)
{
    const ScriptExpression* node = ParsedExpression(GetParam().expression);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetCode(), GetParam().code);
    // An operand is a leaf; a child here would mean the parser had wrapped it in an operator.
    EXPECT_EQ(node->GetChild(0), nullptr);
}

// Digit variables take ten codes in a row per family, the first code plus the digit: PF starts at
// 11, so digit 9 is 20, and Mino.D starts at 93, so digit 3 is 96. Case does not matter, nor does
// a space before the digit, and long and short family names share codes. Result is another name
// for D9, both being 50. Every plain number has code 108, whatever its value.
INSTANTIATE_TEST_SUITE_P(
    Table, ParserOperands,
    ::testing::Values(CodeCase{"Level", 1}, CodeCase{"lines", 2}, CodeCase{"Score", 3}, CodeCase{"Game Time", 4},
                      CodeCase{"level time", 5}, CodeCase{"Cascades", 6}, CodeCase{"Goal", 7}, CodeCase{"Gain", 8},
                      CodeCase{"Spin", 9}, CodeCase{"Rank", 10}, CodeCase{"PF.D0", 11}, CodeCase{"Playfield.D 9", 20},
                      CodeCase{"pl.d3", 24}, CodeCase{"Player.D1", 22}, CodeCase{"PH.D 2", 33},
                      CodeCase{"phase.D0", 31}, CodeCase{"D 4", 45}, CodeCase{"d9", 50}, CodeCase{"Result", 50},
                      CodeCase{"ST0.D0", 51}, CodeCase{"Statistics1.D 5", 66}, CodeCase{"st2.D9", 80},
                      CodeCase{"Global.D 0", 81}, CodeCase{"global.d9", 90}, CodeCase{"Mino.X", 91},
                      CodeCase{"mino.y", 92}, CodeCase{"Mino.D 3", 96}, CodeCase{"Mino.ID", 103},
                      CodeCase{"Piece.X", 104}, CodeCase{"piece.y", 105}, CodeCase{"Piece.Dir", 106},
                      CodeCase{"Piece.ID", 107}, CodeCase{"X", 109}, CodeCase{"42", 108}));

TEST_F(ExpressionParseTest, OperatorsBuildOneNodeWithTheirOperandsInOrder)
{
    const ScriptExpression* node = ParsedExpression("Lines ? - Score : # Goal");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetCode(), ScriptCode::kConditional);
    // Children stand in the order written: condition, value if true, value if false. The bare
    // numbers 2, 3 and 7 are the codes of Lines, Score and Goal from the operand table, and a
    // unary operator keeps its operand as child 0.
    EXPECT_EQ(node->GetChild(0)->GetCode(), 2);
    EXPECT_EQ(node->GetChild(1)->GetCode(), ScriptCode::kNegate);
    EXPECT_EQ(node->GetChild(1)->GetChild(0)->GetCode(), 3);
    EXPECT_EQ(node->GetChild(2)->GetCode(), ScriptCode::kTruncate);
    EXPECT_EQ(node->GetChild(2)->GetChild(0)->GetCode(), 7);
}

}  // namespace
