/*
 * Feeds statements of the script language through the parser and checks what is built and logged.
 * WithEvents and WithGameStart place the lines under test in a small fixture script, and Parse
 * builds a fresh engine from it. Describe then flattens a script of that engine into Built values,
 * which are compared with the expected ones. The tables cover single statements; the separate
 * tests cover where scripts are attached, such as events, phases, levels, patterns and custom
 * events. Two kinds of error are told apart: an invalid value is logged while the parse goes on
 * and returns 0, whereas a syntax error ends it with 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/GameConfig.h"
#include "gameplay/engine/EngineEvents.h"
#include "gameplay/script/ScriptStatement.h"
#include "gameplay/tests/ScriptParseTestSupport.h"
#include "shell/messages/BMsgGameClasses.h"
#include "shell/messages/BMsgHandler.h"

namespace {

namespace K = ScriptKind;

constexpr int32_t kNoTree = -1;

// What a built statement holds: its kind, argument, text and the codes of
// the roots of its two expressions (kNoTree for none).
struct Built {
    // The defaults keep the tables short but are compared as well: {K::kTouch} demands argument 0,
    // empty text and no expressions. The constructor is not explicit, so a braced row converts by
    // itself.
    Built(int32_t k, int32_t a = 0, std::string t = "", int32_t c0 = kNoTree, int32_t c1 = kNoTree)
        : kind(k), argument(a), text(std::move(t)), e0(c0), e1(c1)
    {
    }

    int32_t kind;
    // The meaning depends on the kind: the variable number for kSet, 0 to 3 for the direction of
    // kShift and kRotate, 0 to 2 for the intensity, and the colour as 0xRRGGBB for the line
    // colours.
    int32_t argument;
    std::string text;
    // The root alone is recorded: "Goal - 1" shows as kSubtract whatever its operands are. A test
    // that cares about the tree below the root has to evaluate it, as LineColorRowKeepsItsGrouping
    // does.
    int32_t e0;
    int32_t e1;

    bool operator==(const Built&) const = default;
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same namespace as
// Built.
void PrintTo(const Built& b, std::ostream* os)
{
    *os << "{kind " << b.kind << ", arg " << b.argument << ", \"" << b.text << "\", e0 " << b.e0 << ", e1 " << b.e1
        << "}";
}

std::vector<Built> Describe(const ScriptStatementList* script)
{
    std::vector<Built> built;
    // No script and a script without statements both come out empty; a test that must tell them
    // apart checks the pointer itself.
    if (script == nullptr) {
        return built;
    }
    for (uint32_t i = 0; i < script->Count(); ++i) {
        const ScriptStatement* s = script->Get(i);
        const ScriptExpression* e0 = s->GetExpression(0);
        const ScriptExpression* e1 = s->GetExpression(1);
        built.push_back({s->GetKind(), s->GetArgument(), s->GetText().CStr(), e0 != nullptr ? e0->GetCode() : kNoTree,
                         e1 != nullptr ? e1->GetCode() : kNoTree});
    }
    return built;
}

// The minimal script with these lines in its EventScripts block.
std::string WithEvents(const std::string& lines)
{
    // The fixture must contain this block exactly as spelled: if find failed, replace would throw
    // std::out_of_range.
    std::string text = FixtureScript("Minimal.VXS");
    const std::string block = "EventScripts { }";
    // The line breaks keep a trailing // comment in the given lines from swallowing the closing
    // brace.
    text.replace(text.find(block), block.size(), "EventScripts {\n" + lines + "\n}");
    return text;
}

std::string WithGameStart(const std::string& statements)
{
    // The last statement therefore ends its line before the brace. A statement directly followed
    // by "}" on the same line has to be written out through WithEvents.
    return WithEvents("GameStartScript {\n" + statements + "\n}");
}

struct StatementCase {
    const char* statements;
    // In script order and without nesting: the If, Else and End of a block are statements of the
    // same list as those between them.
    std::vector<Built> built;
    // The messages expected in the log, in order. Even with entries here the parse must return 0.
    std::vector<std::string> errors;
};

// Shows the statements as the parameter's text when a case fails.
void PrintTo(const StatementCase& c, std::ostream* os) { *os << '"' << c.statements << '"'; }

// ScriptParseTest is already a test fixture, so the parameter comes from WithParamInterface rather
// than TestWithParam, which would bring in a second one.
class ParserStatements : public ScriptParseTest, public ::testing::WithParamInterface<StatementCase> {};

TEST_P(ParserStatements, BuildTheirKindsAndOperands)
{
    const StatementCase& c = GetParam();
    // Fatal, because Engine() dereferences the listener's engine, which a failed parse may not
    // have built.
    ASSERT_EQ(Parse(WithGameStart(c.statements)), 0);
    EXPECT_EQ(ErrorMessages(), c.errors);
    EXPECT_EQ(Describe(Engine().Events().Get(EngineEvent::kGameStart).get()), c.built);
}

// The root code of a plain number. A negative number has kNegate as its root instead, as in "Mino
// Mood -7".
const int32_t kNum = ScriptCode::kNumber;

// The argument of kSet is the first number of the group plus the digit: "PF.D 3" is 11 + 3 = 14,
// "D0" is 41, "st2.D9" is 71 + 9 = 80. Words match in either case, and the space before the digit
// is optional. A small number as expression code is a variable, 3 being Score; so "Score Score" is
// one statement that adds a variable, while "Score Reset" is a kind of its own.
INSTANTIATE_TEST_SUITE_P(
    ControlAndVariables, ParserStatements,
    ::testing::Values(
        StatementCase{"If Goal < 1 Next Level End",
                      {{K::kIf, 0, "", ScriptCode::kLess}, {K::kNextLevel}, {K::kEnd}}, {}},
        StatementCase{"if 1 else exit end", {{K::kIf, 0, "", kNum}, {K::kElse}, {K::kExit}, {K::kEnd}}, {}},
        StatementCase{"Set PF.D 3 To 1", {{K::kSet, 14, "", kNum}}, {}},
        StatementCase{"Set Goal To Goal - 1", {{K::kSet, 7, "", ScriptCode::kSubtract}}, {}},
        StatementCase{"Set D0 To 2 set d 9 to 1", {{K::kSet, 41, "", kNum}, {K::kSet, 50, "", kNum}}, {}},
        StatementCase{"Set Player.D 2 To 0 Set Phase.D1 To 0",
                      {{K::kSet, 23, "", kNum}, {K::kSet, 32, "", kNum}}, {}},
        StatementCase{"Set Statistics0.D 0 To 0 set st2.D9 to Score",
                      {{K::kSet, 51, "", kNum}, {K::kSet, 80, "", 3}}, {}},
        StatementCase{"Set Global.D 4 To 1", {{K::kSet, 85, "", kNum}}, {}},
        // A digit beyond 9 builds nothing; the statements around it stand.
        StatementCase{"Touch Set D 10 To 1 Touch", {{K::kTouch}, {K::kTouch}}, {"Invalid property value"}},
        StatementCase{"Set ST1.D 12 To 1", {}, {"Invalid property value"}},
        StatementCase{"Score 10 Score Reset Score Score", {{K::kScore, 0, "", kNum}, {K::kScoreReset},
                                                           {K::kScore, 0, "", 3}}, {}},
        StatementCase{"Game Win Win Game Lose lose", {{K::kWin}, {K::kWin}, {K::kLose}, {K::kLose}}, {}},
        StatementCase{"Set Ghost To 1", {{K::kSetGhost, 0, "", kNum}}, {}},
        StatementCase{"Set Pattern T0 1 Set Pattern T0 0 Set Gravity To 0 Set Gravity To 1",
                      {{K::kPatternOn}, {K::kPatternOff}, {K::kGravityOff}, {K::kGravityOn}}, {}}));

// Garbage takes an optional count from the same line: "Mixed Garbage Level" reads Level, variable
// 1, as its count, while a line end, a comment or "}" leaves it without one. Names match in either
// case: "o" finds the bag of "O", but "Z" is unknown, so its statement is dropped with a message
// and Touch after it still stands. For Pattern, IPattern and Shape the expression before the comma
// is e0 and the one after it e1.
INSTANTIATE_TEST_SUITE_P(
    PiecesAndField, ParserStatements,
    ::testing::Values(
        StatementCase{"Set Bag \"O\" To 3 Reset Bag \"o\"",
                      {{K::kSetBag, 0, "", kNum}, {K::kResetBag, 0, ""}}, {}},
        StatementCase{"Set Bag \"Z\" To 1 Reset Bag \"Z\" Touch", {{K::kTouch}},
                      {"Invalid tetramino type", "Invalid tetramino type"}},
        StatementCase{"Sequence \"Opening\" At 0 Shuffle 2",
                      {{K::kSequence, 0, "Opening", kNum}, {K::kShuffle, 0, "", kNum}}, {}},
        StatementCase{"Mix Garbage Garbage 3 Mixed Garbage Level",
                      {{K::kMixGarbage}, {K::kGarbage, 0, "", kNum}, {K::kMixedGarbage, 0, "", 1}}, {}},
        // Without an expression behind it: ending its line, or before "}".
        StatementCase{"Garbage\nMixed Garbage \r\nGarbage // rows\nGarbage",
                      {{K::kGarbage}, {K::kMixedGarbage}, {K::kGarbage}, {K::kGarbage}}, {}},
        StatementCase{"Trash \"Steps\"", {{K::kTrash, 0, "Steps"}}, {}},
        StatementCase{"Pattern \"Line\" At 3, Piece.Y IPattern \"Line\" At Mino.X, 0 Shape \"Box\" At 1, 2",
                      {{K::kPattern, 0, "Line", kNum, ScriptCode::kPieceY},
                       {K::kIPattern, 0, "Line", ScriptCode::kMinoX, kNum},
                       {K::kShape, 0, "Box", kNum, kNum}},
                      {}},
        StatementCase{"Shift Up Shift Down Shift Left Shift Right",
                      {{K::kShift, 0}, {K::kShift, 1}, {K::kShift, 2}, {K::kShift, 3}}, {}},
        StatementCase{"Rotate Up Rotate Down Rotate Left Rotate Right",
                      {{K::kRotate, 0}, {K::kRotate, 1}, {K::kRotate, 2}, {K::kRotate, 3}}, {}},
        StatementCase{"Touch Solidify Dump Grid", {{K::kTouch}, {K::kSolidify}, {K::kDumpGrid}}, {}},
        StatementCase{"Set Mino To \"Block\" Set Mino Using Sticky To \"block\"",
                      {{K::kSetMino, 0}, {K::kSetMinoUsingSticky, 0}}, {}},
        // Accepted, and nothing built.
        StatementCase{"Set Mino Using \"Block\" To \"Block\" Kill Mino Using \"Block\"", {}, {}},
        StatementCase{"Set Mino To \"Nope\"", {}, {"Invalid tetramino type"}},
        StatementCase{"Kill Mino Kill Mino Using Sticky Mutate Mino",
                      {{K::kKillMino}, {K::kKillMinoUsingSticky}, {K::kMutateMino}}, {}}));

// Line Color has three forms: with a row, without one as the default, and Clear. One value in
// parentheses begins a row expression, whereas three separated by commas are the colour, so "(2) +
// 1 (1, 1, 1)" is row 3 with colour 0x010101. The colour is packed red first: (0, 255, 10) gives
// 0x00FF0A, and (-1, 256, 2.5) becomes 255, 0 and 2, or 0xFF0002. Code 2 behind "Message Lines" is
// the variable Lines.
INSTANTIATE_TEST_SUITE_P(
    MessagesAndSounds, ParserStatements,
    ::testing::Values(
        StatementCase{"Sound \"Hit\" Looping Sound \"BGM1\" Stop Sound \"Hit\" Stop All Sounds",
                      {{K::kSound, 0, "Hit"}, {K::kLoopingSound, 0, "BGM1"}, {K::kStopSound, 0, "Hit"},
                       {K::kStopAllSounds}},
                      {}},
        StatementCase{"Preload Sound \"a\" Unload Sound \"a\" Unload All Sounds",
                      {{K::kPreloadSound, 0, "a"}, {K::kUnloadSound, 0, "a"}, {K::kUnloadAllSounds}}, {}},
        StatementCase{"Send \"Attack\" Event \"Attack\"", {{K::kSend, 0, "Attack"}, {K::kEvent, 0, "Attack"}}, {}},
        StatementCase{"Message \"Go!\" Message Lines \"Lines: \"",
                      {{K::kMessage, 0, "Go!"}, {K::kMessageValue, 0, "Lines: ", 2}}, {}},
        StatementCase{"TRACE \"hi\" trace Score \"s\"", {{K::kTrace, 0, "hi"}, {K::kTraceValue, 0, "s", 3}}, {}},
        StatementCase{"Mino Mood -7 Mino Intensity Low Mino Intensity Medium Mino Intensity High",
                      {{K::kMinoMood, 0, "", ScriptCode::kNegate},
                       {K::kMinoIntensity, 0},
                       {K::kMinoIntensity, 1},
                       {K::kMinoIntensity, 2}},
                      {}},
        StatementCase{"Line Color 0 (255, 0, 0) Line Color (0, 255, 10) Line Color Clear",
                      {{K::kLineColor, 0xFF0000, "", kNum}, {K::kDefaultLineColor, 0x00FF0A}, {K::kLineColorClear}},
                      {}},
        // Each colour value is truncated and taken modulo 256.
        StatementCase{"Line Color (-1, 256, 2.5)", {{K::kDefaultLineColor, 0xFF0002}}, {}},
        // A row expression may begin with a parenthesis of its own.
        StatementCase{"Line Color (Piece.Y) (1, 2, 3) Line Color (2) + 1 (1, 1, 1)",
                      {{K::kLineColor, 0x010203, "", ScriptCode::kPieceY},
                       {K::kLineColor, 0x010101, "", ScriptCode::kAdd}},
                      {}},
        StatementCase{"Line Color (-2) * 3 (0, 0, 0) Line Color -2 (0, 0, 9) Line Color (-Level) (0, 0, 1)",
                      {{K::kLineColor, 0, "", ScriptCode::kMultiply},
                       {K::kLineColor, 9, "", ScriptCode::kNegate},
                       {K::kLineColor, 1, "", ScriptCode::kNegate}},
                      {}}));

// The tables see only the root of a row expression, so this one is evaluated: (-2 * 3) + 1 is -6 +
// 1 = -5. If the parentheses were lost and the minus took in the whole sum, the result would be
// -(2 * 3 + 1) = -7.
TEST_F(ScriptParseTest, LineColorRowKeepsItsGrouping)
{
    // (-2) * 3 is (-(2)) * 3, and -2 * 3 is -(2 * 3): both -6.
    ASSERT_EQ(Parse(WithGameStart("Line Color (-2 * 3) + 1 (0, 0, 0)")), 0);
    const ScriptStatement* s = Engine().Events().Get(EngineEvent::kGameStart)->Get(0);
    // Fatal, since the next line dereferences the statement.
    ASSERT_NE(s, nullptr);
    // The parsed game engine itself serves as the engine that the evaluator reads from.
    EXPECT_FLOAT_EQ(EvaluateScriptExpression(*s->GetExpression(0), Engine()), -5.0f);
}

// The brace stands on the statement's own line here, so no line break marks the end: the parser
// has to see from "}" that no count follows, and still close the script with it.
TEST_F(ScriptParseTest, GarbageBeforeTheClosingBraceTakesNoExpression)
{
    ASSERT_EQ(Parse(WithEvents("GameStartScript { Garbage } LockdownScript { Mixed Garbage }")), 0);
    EXPECT_EQ(Describe(Engine().Events().Get(EngineEvent::kGameStart).get()), (std::vector<Built>{{K::kGarbage}}));
    EXPECT_EQ(Describe(Engine().Events().Get(EngineEvent::kLockdown).get()),
              (std::vector<Built>{{K::kMixedGarbage}}));
}

TEST_F(ScriptParseTest, LaterEventLineReplacesTheEarlier)
{
    // An event holds one script. The repeated line swaps it whole instead of appending, and the
    // Lockdown line in between keeps its own.
    ASSERT_EQ(Parse(WithEvents("GameStartScript { Touch }\nLockdownScript { Solidify }\nGameStartScript { Dump Grid }")),
              0);
    EXPECT_EQ(Describe(Engine().Events().Get(EngineEvent::kGameStart).get()), (std::vector<Built>{{K::kDumpGrid}}));
    EXPECT_EQ(Describe(Engine().Events().Get(EngineEvent::kLockdown).get()), (std::vector<Built>{{K::kSolidify}}));
}

TEST_F(ScriptParseTest, EveryEventLineHasItsNumber)
{
    // The gap from 16 to 20 belongs to phase scripts, as do the numbers above 22;
    // PhaseScriptsHaveTheirNumbers covers those.
    const std::pair<const char*, uint32_t> lines[] = {
        {"GameStartScript", 0},        {"MinosPushedOffTopScript", 1}, {"LevelStartScript", 2},
        {"LevelEndScript", 3},         {"PieceGenerationScript", 4},   {"MoveSuccessfulScript", 5},
        {"MoveFailedScript", 6},       {"RotateSuccessfulScript", 7},  {"RotateFailedScript", 8},
        {"HardDropStartScript", 9},    {"HardDropStepScript", 10},     {"SoftDropStartScript", 11},
        {"SoftDropStepScript", 12},    {"FallStepScript", 13},         {"TouchdownScript", 14},
        {"LockdownScript", 15},        {"GameSecondScript", 21},       {"LevelSecondScript", 22},
    };
    std::string events;
    for (const auto& [word, number] : lines) {
        // The script carries its expected number as a constant, so two event words that were
        // swapped would be noticed, not just one without a script.
        events += std::string(word) + " { Shuffle " + std::to_string(number) + " }\n";
    }
    ASSERT_EQ(Parse(WithEvents(events)), 0);
    for (const auto& [word, number] : lines) {
        const ScriptStatementList* script = Engine().Events().Get(number).get();
        ASSERT_NE(script, nullptr) << word;
        // Both checks are fatal because the line below dereferences the first statement and its
        // expression.
        ASSERT_EQ(script->Count(), 1u) << word;
        EXPECT_FLOAT_EQ(script->Get(0)->GetExpression(0)->GetConstant(), float(number)) << word;
    }
}

TEST_F(ScriptParseTest, PhaseScriptsHaveTheirNumbers)
{
    const std::string text = FixtureScript("Phases.VXS");
    ASSERT_EQ(Parse(text), 0);
    EXPECT_EQ(Errors(), std::vector<ParseErrorBlock>{});
    // Each phase script holds Shuffle with its own number.
    for (uint32_t number = 16; number <= 42; ++number) {
        // GameSecondScript and LevelSecondScript, which are event lines and not phase scripts.
        if (number == 21 || number == 22) {
            continue;
        }
        const ScriptStatementList* script = Engine().Events().Get(number).get();
        ASSERT_NE(script, nullptr) << number;
        ASSERT_EQ(script->Count(), 1u) << number;
        EXPECT_FLOAT_EQ(script->Get(0)->GetExpression(0)->GetConstant(), float(number)) << number;
    }
    // An event that was given no script reads as null.
    EXPECT_EQ(Engine().Events().Get(0), nullptr);
}

TEST_F(ScriptParseTest, LevelScriptsNeedStatements)
{
    std::string text = FixtureScript("Minimal.VXS");
    // In order: an empty start script beside a filled end script, script words without braces, a
    // level with an empty name, and a start script whose one statement is invalid.
    const std::string levels =
        "Level { Name \"A\" LevelStartScript { } LevelEndScript { Touch } }\n"
        "Level { Name \"B\" LevelStartScript LevelEndScript }\n"
        "Level { Name \"\" LevelTrash \"x\" LevelStartScript { Touch } }\n"
        "Level { Name \"C\" LevelStartScript { Set D 10 To 1 } }\n";
    text.insert(text.find("GenerationPhase"), levels);
    ASSERT_EQ(Parse(text), 0);
    LevelList& list = Engine().Levels();
    // Four levels are written and three kept: the one with the empty name is dropped, so "C"
    // becomes level 3. Get counts from 1 here, unlike the statement and pattern lists.
    ASSERT_EQ(list.Count(), 3u);
    // Empty braces leave a level's script null, not a list of length 0.
    EXPECT_FALSE(list.Get(1)->startScript);
    EXPECT_EQ(Describe(list.Get(1)->endScript.get()), (std::vector<Built>{{K::kTouch}}));
    EXPECT_FALSE(list.Get(2)->startScript);
    EXPECT_FALSE(list.Get(2)->endScript);
    // The statement that failed built nothing, so the level has no script.
    EXPECT_FALSE(list.Get(3)->startScript);
    // The single message comes from level "C"; dropping the nameless level and accepting words
    // without braces log nothing.
    EXPECT_EQ(ErrorMessages(), std::vector<std::string>{"Invalid property value"});
}

TEST_F(ScriptParseTest, PatternAndCustomEventScripts)
{
    std::string text = FixtureScript("Minimal.VXS");
    // 15 is the length of "SearchCount 6 }": the closing brace is cut along with it and put back
    // after the three scripts. A change to that text needs a new length.
    text.replace(text.find("SearchCount 6 }"), 15,
                 "SearchCount 6 PatternBeginScript { Touch } PatternMinoScript { Kill Mino } "
                 "PatternEndScript { Score 10 } }");
    text += "CustomEvent { Name \"Attack\" TriggerType Manual Script { Garbage 2 } }\n"
            "CustomEvent { Name \"Tick\" TriggerType GameTime Game Time Script { } }\n";
    ASSERT_EQ(Parse(text), 0);
    // Patterns count from 0, so this is the fixture's first pattern, the one edited above.
    const Pattern* pattern = Engine().Patterns().Get(0);
    EXPECT_EQ(Describe(pattern->beginScript.get()), (std::vector<Built>{{K::kTouch}}));
    EXPECT_EQ(Describe(pattern->minoScript.get()), (std::vector<Built>{{K::kKillMino}}));
    EXPECT_EQ(Describe(pattern->endScript.get()), (std::vector<Built>{{K::kScore, 0, "", kNum}}));
    const CustomEvent* attack = Engine().Events().FindCustomEvent("Attack");
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(Describe(attack->script.get()), (std::vector<Built>{{K::kGarbage, 0, "", kNum}}));
    const CustomEvent* tick = Engine().Events().FindCustomEvent("Tick");
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->trigger, CustomEventTrigger::GameTime);
    // The words "Game Time" after the trigger type are its time expression, a read of variable 4.
    EXPECT_EQ(tick->time->GetCode(), 4);
    // Unlike a level's, a custom event's script exists even when its braces are empty.
    EXPECT_TRUE(tick->script);
}

// Records what reaches the Main Message Handler.
class SoundCollector : public BMsgListener {
public:
    SoundCollector() : BMsgListener("sounds") {}
    bool Process(const BMsgMessageRef& message) override
    {
        // The handle tests false when the message is not a BMsgSound, so other messages on the
        // handler are passed over.
        if (BUtlRefHandle<BMsgSound> sound(message); sound) {
            // The values are copied, so the record does not depend on the message living on.
            sounds.push_back({sound->GetPlayer(), sound->GetCommand(), sound->GetSoundName().CStr()});
        }
        return false;
    }
    struct Sound {
        int player;
        uint32_t command;
        std::string name;
        bool operator==(const Sound&) const = default;
    };
    std::vector<Sound> sounds;
};

class ParserSoundPreload : public ScriptParseTest {
protected:
    void SetUp() override
    {
        ScriptParseTest::SetUp();
        RegisterGameMessageClasses();
        CreateMainMessageHandler();
        m_collector = new SoundCollector;
        // The collector is handed over through a counted reference and is not deleted by the test;
        // m_collector is a plain pointer for reading the result, good only until the handler is
        // destroyed.
        GetMainMessageHandler()->AddChild(BMsgListenerRef(m_collector));
    }
    void TearDown() override
    {
        // The handler goes first, taking the collector with it, and then the configuration that
        // ParsedSounds made; the base class comes last and drops the listener with its engine.
        DestroyMainMessageHandler();
        DestroyGameConfig();
        ScriptParseTest::TearDown();
    }

    // Parses three sound statements for player 3 and returns the sound messages that reached the
    // collector. The player number differs from Parse's default 0, so a message that ignored the
    // listener's player would be noticed.
    std::vector<SoundCollector::Sound> ParsedSounds(bool preload, bool sound)
    {
        GameConfig* config = CreateGameConfig();
        // Both switches are set before Parse, because the preloading they control happens during
        // the parse.
        config->preloadVxsSounds = preload;
        config->sound = sound;
        // Not an ASSERT: those return without a value, which a function with a result does not
        // allow.
        EXPECT_EQ(Parse(WithGameStart("Sound \"Hit\" Looping Sound \"Hum\" Sound \"Pop\""), 3), 0);
        // Gives the main handler its turn to deliver the posted messages; the record must not be
        // read before this.
        GetMainMessageHandler()->Pump();
        // The statements stay as written.
        EXPECT_EQ(Describe(Engine().Events().Get(EngineEvent::kGameStart).get()),
                  (std::vector<Built>{{K::kSound, 0, "Hit"}, {K::kLoopingSound, 0, "Hum"}, {K::kSound, 0, "Pop"}}));
        return m_collector->sounds;
    }

    SoundCollector* m_collector = nullptr;
};

TEST_F(ParserSoundPreload, SoundsArePreloadedWhileParsingWhenBothSwitchesAreOn)
{
    // "Hum" does not appear: a looping sound is not preloaded. The other two come in script order.
    EXPECT_EQ(ParsedSounds(true, true),
              (std::vector<SoundCollector::Sound>{{3, BMsgSound::kPreload, "Hit"}, {3, BMsgSound::kPreload, "Pop"}}));
}

TEST_F(ParserSoundPreload, NothingIsPreloadedOtherwise)
{
    // With sound switched off, the preload switch alone has no effect.
    EXPECT_EQ(ParsedSounds(true, false), std::vector<SoundCollector::Sound>{});
}

TEST_F(ParserSoundPreload, NothingIsPreloadedWithoutThePreloadSwitch)
{
    // Sound is on here, so the statements could play later, but parsing them sends nothing.
    EXPECT_EQ(ParsedSounds(false, true), std::vector<SoundCollector::Sound>{});
}

// --- errors inside scripts ---------------------------------------------------------------

struct ScriptErrorCase {
    const char* statements;
    // Text that marks the line of the expected error. LineOf takes its first occurrence in the
    // whole script, fixture included, so it must not occur further up.
    const char* lineText;
    // The token at which the parser gave up, as the log prints it; in all rows it stands on the
    // marked line.
    const char* token;
};

void PrintTo(const ScriptErrorCase& c, std::ostream* os) { *os << '"' << c.statements << '"'; }

class ParserStatementErrors : public ScriptParseTest, public ::testing::WithParamInterface<ScriptErrorCase> {};

// Exactly one block is expected: nothing after the first syntax error is parsed, so it cannot
// cause further messages.
TEST_P(ParserStatementErrors, StopTheParseAtTheirToken)
{
    const ScriptErrorCase& c = GetParam();
    const std::string text = WithGameStart(c.statements);
    EXPECT_EQ(Parse(text), 1);
    EXPECT_EQ(Errors(), (std::vector<ParseErrorBlock>{{"syntax error", LineOf(text, c.lineText), c.token}}));
}

// The token is the first one that cannot continue the statement, not the start of it. "Message 3
// Touch" accepts the 3 as a value to show and fails at Touch, where the text should follow; "Line
// Color (1, 2)" fails at the parenthesis because a third colour value is due.
INSTANTIATE_TEST_SUITE_P(Table, ParserStatementErrors,
                         ::testing::Values(ScriptErrorCase{"Set Level To 1", "Set Level", "Level"},
                                           ScriptErrorCase{"Set Mino.D 1 To 1", "Set Mino", "."},
                                           ScriptErrorCase{"Touch\nMessage 3 Touch", "Message 3", "Touch"},
                                           ScriptErrorCase{"Pattern \"P\" At 1 2", "Pattern \"P\"", "2"},
                                           ScriptErrorCase{"Mino Intensity 3", "Mino Intensity", "3"},
                                           ScriptErrorCase{"Line Color (1, 2) ", "Line Color", ")"},
                                           ScriptErrorCase{"If (1 Touch", "If (1", "Touch"},
                                           ScriptErrorCase{"Level", "Level", "Level"}));

// Garbage has to look for the end of its line, and an unclosed string stops at its own; both
// handle a line break in a special way, as does "\r\n". A break counted twice or not at all would
// shift the line number reported for "Set D 10".
TEST_F(ScriptParseTest, ReportedLinesStayRightAfterGarbageLinesAndOpenStrings)
{
    const std::string text = WithGameStart(
        "Garbage\n"
        "Mixed Garbage\r\n"
        "TRACE \"unterminated\n"
        "Garbage // one row\n"
        "Set D 10 To 1\n"
        "Touch");
    ASSERT_EQ(Parse(text), 0);
    // LineOf counts "\n" characters, so "\r\n" is one line for the expected number too.
    EXPECT_EQ(Errors(), (std::vector<ParseErrorBlock>{{"Invalid property value", LineOf(text, "Set D 10"), "10"}}));
    // The unclosed string ends with its line, without the break in its text, and the Garbage
    // behind it is a statement again. The invalid Set is left out and Touch still follows.
    EXPECT_EQ(Describe(Engine().Events().Get(EngineEvent::kGameStart).get()),
              (std::vector<Built>{{K::kGarbage}, {K::kMixedGarbage}, {K::kTrace, 0, "unterminated"}, {K::kGarbage},
                                  {K::kTouch}}));
}

}  // namespace
