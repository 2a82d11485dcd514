/*
 * Plays whole stretches of a game on a Tengine and compares the lines of text it leaves behind
 * with literal expected lists. A test brings the engine to a phase with BeginGame and
 * RunUntilPhase, registers the events whose scripts should show up, discards the lines so far with
 * Take, then advances the time with Run and takes again. Messages, scripts and pattern searches
 * share one trace, so their relative order is checked as well. State that leaves no line is read
 * from the engine directly. Field pictures list the top row first, while the grid counts rows from
 * 0 at the bottom.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/BUtlErrorReporter.h"
#include "gameplay/engine/EngineEvents.h"
#include "gameplay/engine/EngineSeams.h"
#include "gameplay/tests/TengineTestSupport.h"

namespace {

// The expected line for a newly created square, with the group number left open. The text must
// match DescribeEngineMessage character by character. 255 is the opacity, and 156 is how the trace
// prints a position byte of -100.
const char* const kO = "Create t7 {%d 255 @156,156: 0,0=0 1,0=0 0,1=0 1,1=0}";

std::string CreateO(int group)
{
    char text[96];
    std::snprintf(text, sizeof text, kO, group);
    return text;
}

// A rig whose bag holds only the square, with three pieces queued.
struct SquareRig : EngineRig {
    // The rig creates its pieces in the order O, I, T, so indices 1 and 2 are the ones taken out
    // of the bag here. With only the square left, the order in which the bag is drawn cannot
    // change a trace, and the expected lists can name exact minos and group numbers.
    SquareRig()
    {
        engine->Tetraminos().SetBagCount(1, 0);
        engine->Tetraminos().SetBagCount(2, 0);
        engine->Queue().SetQueueSize(3);
        engine->SetPieceStartingLocation(2, 6);
    }
};

TEST(Tengine, ConstructedState)
{
    EngineRig rig(10, 20, 2);
    const Tengine& engine = *rig.engine;
    EXPECT_EQ(engine.GetPhase(), Tengine::kIdle);
    EXPECT_EQ(engine.GetPlayer(), 2);
    EXPECT_EQ(engine.GetVariable(ScriptVar::kLevel), 1.0f);
    EXPECT_EQ(engine.GetGameType(), 7);
    EXPECT_EQ(engine.GetNextGroupId(), 1);
    EXPECT_TRUE(engine.IsPatternSearchEnabled());
    EXPECT_TRUE(engine.IsCollapseEmptyLines());
    EXPECT_TRUE(engine.IsStickyBetweenPieces());
    // Without a player list the profile switches are on.
    EXPECT_TRUE(engine.IsGhostOn());
    EXPECT_TRUE(engine.IsHoldOn());
    EXPECT_EQ(engine.GetGhostOpacity(), 63);
    EXPECT_EQ(engine.GetGrid().Columns(), 10);
    EXPECT_EQ(engine.GetGrid().Rows(), 20);
}

// The whole way from the start of a game to the first falling piece: every
// phase with its scripts, the seconds, the first piece with its preview and
// its ghost.
TEST(Tengine, GoldenTraceOfAGenerationFromTheGameStart)
{
    // All events are registered before BeginGame, because GameStart and BeginPattern already run
    // inside that call, ahead of the first update.
    SquareRig rig;
    rig.TraceAllEvents();
    rig.engine->BeginGame(7);
    // Ten updates of 250 ms make 2500 ms, which is the 2.5 checked at the end. Each update handles
    // one numbered step of the list: the fourth reaches 1000 ms and the eighth 2000 ms, so these
    // two open with the second scripts.
    rig.Run(250, 10);
    const Trace expected = {
        "run GameStart", "DestroyAll", "Pop 0", "run BeginPattern",
        // 1: no pattern to test
        "run EndPattern", "run BeginIterate",
        // 2, 3: the primary and the secondary walk over an empty field
        // 4
        "run GameSecond", "run LevelSecond", "run EndIterate", "run BeginEliminate",
        // 5: nothing to eliminate; 6: no line to collapse
        "run EndEliminate", "run BeginSolidify",
        // 7
        "run EndSolidify", "run BeginGravity",
        // 8: gravity is off
        "run GameSecond", "run LevelSecond", "run EndGravity", "run BeginCompletion",
        // 9
        "run EndCompletion", "run BeginGeneration",
        // 10: the piece, the preview of the three queued, the ghost on the floor
        CreateO(1), CreateO(2), "Push 0 2", CreateO(3), "Push 0 3", CreateO(4), "Push 0 4",
        "SetPos 1 @2,6 d0 v1 c2", "Create t7 {5 63 @2,6: 0,0=0 1,0=0 0,1=0 1,1=0}", "SetPos 5 @2,0 d0 v0 c6",
        "run PieceGeneration", "run EndGeneration", "run BeginFalling"};
    EXPECT_EQ(rig.Take(), expected);
    EXPECT_EQ(rig.engine->GetPhase(), Tengine::kFalling);
    EXPECT_EQ(rig.engine->GetPiece().groupId, 1);
    // Group numbers are handed out in order of creation: 1 for the piece, 2 to 4 for the preview
    // and 5 for the ghost. The ghost is created at the piece's position with opacity 63 and then
    // set down to row 0.
    EXPECT_EQ(rig.engine->GetPreview(), (std::deque<int32_t>{2, 3, 4}));
    EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kGameTime), 2.5f);
}

TEST(Tengine, GoldenTraceOfAResetWithThreePreviewEntries)
{
    SquareRig rig;
    rig.engine->BeginGame(7);
    ASSERT_TRUE(rig.RunUntilPhase(Tengine::kFalling));
    // The scripts are registered only once the piece falls, so the way there adds no script lines.
    // The Take that follows drops the messages it posted.
    rig.TraceAllEvents();
    rig.Take();
    rig.engine->Reset(0);
    // One pop for each preview entry and one more; a reset ends no phase.
    const Trace expected = {"DestroyAll", "Pop 0", "Pop 0", "Pop 0", "Pop 0", "run BeginPattern"};
    EXPECT_EQ(rig.Take(), expected);
    EXPECT_TRUE(rig.engine->GetPreview().empty());
    EXPECT_EQ(rig.engine->GetHeldPiece().groupId, 0);
    EXPECT_EQ(rig.engine->GetPhase(), Tengine::kPattern);
    EXPECT_EQ(rig.engine->GetGameTimeMs(), 0u);

    // Without pattern search the cycle starts at Iterate.
    rig.engine->SetPatternSearchEnabled(false);
    // The first reset has emptied the preview, so only the one extra pop remains here.
    rig.engine->Reset(0);
    EXPECT_EQ(rig.Take(), (Trace{"DestroyAll", "Pop 0", "run BeginIterate"}));
}

TEST(Tengine, FallingAndLockTrace)
{
    SquareRig rig;
    // With the start in row 1 a single fall step puts the square on the floor, which keeps the
    // trace down to one step, the landing and the lock.
    rig.engine->SetPieceStartingLocation(2, 1);
    rig.engine->BeginGame(7);
    ASSERT_TRUE(rig.RunUntilPhase(Tengine::kFalling));
    for (uint32_t event : {EngineEvent::kFallStep, EngineEvent::kTouchdown, EngineEvent::kLockdown,
                           EngineEvent::PhaseBegin(Tengine::kLock), EngineEvent::PhaseBegin(Tengine::kPattern)}) {
        rig.OnEvent(event);
    }
    rig.Take();
    // The fall step takes 1000 ms. After 999 ms nothing may have happened, and the next
    // millisecond completes the step. The new position is posted before the FallStep script runs.
    rig.Run(999);
    EXPECT_TRUE(rig.Take().empty());
    rig.Run(1);
    EXPECT_EQ(rig.Take(), (Trace{"SetPos 1 @2,0 d0 v1 c3", "run FallStep"}));
    // Landing shows on the next step.
    rig.Run(1000);
    EXPECT_EQ(rig.Take(), (Trace{"run Touchdown", "run BeginLock"}));
    // Lock waits while the phase time equals the lock time.
    rig.Run(500);
    EXPECT_TRUE(rig.Take().empty());
    EXPECT_EQ(rig.engine->GetPhase(), Tengine::kLock);
    rig.Run(1);
    // Group 5 is the ghost: the piece has group 1 and the three preview entries have 2 to 4. It is
    // cleared before the Lockdown script runs.
    EXPECT_EQ(rig.Take(), (Trace{"Clear f0 0ms 5", "run Lockdown", "run BeginPattern"}));
    EXPECT_EQ(rig.engine->GetGhostGroupId(), 0);

    const Grid& grid = rig.engine->GetGrid();
    // The instance of one cell serves as the reference for all four, since its actual number does
    // not matter. It only has to be positive and shared by the minos of the piece.
    const int32_t instance = grid.GetCell(2, 0)->instance;
    EXPECT_GT(instance, 0);
    for (uint32_t column : {2u, 3u}) {
        for (uint32_t row : {0u, 1u}) {
            const GridCell* cell = grid.GetCell(column, row);
            EXPECT_EQ(cell->groupId, 1);
            EXPECT_EQ(cell->type, 0);
            EXPECT_EQ(cell->instance, instance);
        }
    }
    // The picture has eight lines with the top row first, so index 7 - 2 = 5 is row 2, the row
    // right above the locked square.
    EXPECT_EQ(DrawGrid(grid)[7 - 2], "......");
}

// A lock-out: the minos inside the field stay, the ones above it are not
// dropped silently but lose the game, and no lock script runs.
TEST(Tengine, AMinoAboveTheTopRowAtLockLosesTheGame)
{
    EngineRig rig(4, 3);
    // The I piece stands upright, two of its minos above the top row.
    rig.StartPiece("I", 1, 2);
    ASSERT_TRUE(rig.engine->Rotate(1, true));
    rig.SetTiming(ScriptSlot::kFallSpeed, 0);
    // A step of 0 takes the piece as far as it goes in one update.
    rig.engine->SetPhase(Tengine::kFalling);
    rig.Run(1);
    EXPECT_EQ(rig.engine->GetPhase(), Tengine::kLock);
    rig.Take();
    // The lock time is 500 ms and must be exceeded, hence 501. At that moment the upright piece
    // fills rows 0 to 2 of column 1, and its fourth mino would be in row 3, outside a field of
    // three rows.
    rig.Run(501);
    EXPECT_EQ(DrawGrid(rig.engine->GetGrid()), (GridPicture{".0..", ".0..", ".0.."}));
    EXPECT_EQ(rig.engine->GetPhase(), Tengine::kIdle);
    const Trace trace = rig.Take();
    // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
    // traced.
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "GameOver 0");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "GameOver 0"), 1);
}

TEST(Tengine, SmoothFallShowsTheStepAsAMove)
{
    SquareRig rig;
    rig.engine->SetPiecesFallSmoothly(true);
    rig.engine->BeginGame(7);
    ASSERT_TRUE(rig.RunUntilPhase(Tengine::kFalling));
    rig.Take();
    // One update covers both steps. From row 6 the piece is first set to row 5 at once, then sent
    // towards row 4 with a move that lasts 1000 ms, the length of a fall step.
    rig.Run(2000);
    EXPECT_EQ(rig.Take(), (Trace{"SetPos 1 @2,5 d0 v1 c3", "MoveToPos 1 @2,4 d0 1000ms"}));
}

TEST(Tengine, HardDropWithAStepOf0LocksInOneUpdate)
{
    SquareRig rig;
    rig.engine->BeginGame(7);
    ASSERT_TRUE(rig.RunUntilPhase(Tengine::kFalling));
    // BeginLock is registered to show that it does not run: if the engine entered the Lock phase,
    // its line would appear in the trace below.
    for (uint32_t event : {EngineEvent::kHardDropStart, EngineEvent::kHardDropStep, EngineEvent::kTouchdown,
                           EngineEvent::kLockdown, EngineEvent::PhaseBegin(Tengine::kLock)}) {
        rig.OnEvent(event);
    }
    rig.Take();
    rig.engine->SetFastDrop(Tengine::kHardDrop);
    // A single millisecond is enough, because a step of 0 uses up no time. The six rows from 6
    // down to 0 show as one SetPos, not as one for each row.
    rig.Run(1);
    // No Lock phase: the piece locks as it lands.
    EXPECT_EQ(rig.Take(), (Trace{"run HardDropStart", "run Touchdown", "SetPos 1 @2,0 d0 v1 c3", "run HardDropStep",
                                 "Clear f0 0ms 5", "run Lockdown"}));
    EXPECT_EQ(rig.engine->GetPhase(), Tengine::kPattern);
    EXPECT_EQ(rig.engine->GetFastDrop(), Tengine::kNoFastDrop);
    EXPECT_FALSE(rig.engine->IsHardDropLatched());
}

TEST(Tengine, BlockedSpawnLosesWithoutAGhost)
{
    SquareRig rig;
    rig.engine->BeginGame(7);
    LoadField(*rig.engine, {"......", "......", "..11..", "......", "......", "......", "......", "......"});
    rig.Take();
    ASSERT_TRUE(rig.RunUntilPhase(Tengine::kIdle));
    const Trace trace = rig.Take();
    ASSERT_GE(trace.size(), 2u);
    // The group number comes from the engine, so the test does not depend on how many pieces were
    // generated before the loss. The size check above keeps the index from wrapping around.
    EXPECT_EQ(trace[trace.size() - 2], "SetPos " + std::to_string(rig.engine->GetPiece().groupId) + " @2,6 d0 v1 c2");
    EXPECT_EQ(trace.back(), "GameOver 0");
    for (const std::string& line : trace) {
        // A Create line prints a group's opacity right before the @, so this text would give away
        // a ghost, which is created with opacity 63.
        EXPECT_EQ(line.find(" 63 @"), std::string::npos) << line;
    }
    EXPECT_EQ(rig.engine->GetWon(), 0);
}

TEST(Tengine, AScriptThatEndsTheGameEndsTheCycle)
{
    SquareRig rig;
    // The script calls back into the engine in the middle of its Generation phase. The five
    // further updates below show that the cycle does not carry on from there and that the result
    // stays.
    rig.OnEvent(EngineEvent::kPieceGeneration, [&rig] { rig.engine->GameOver(1); });
    rig.engine->BeginGame(7);
    ASSERT_TRUE(rig.RunUntilPhase(Tengine::kIdle));
    rig.Run(100, 5);
    EXPECT_EQ(rig.engine->GetPhase(), Tengine::kIdle);
    EXPECT_EQ(rig.engine->GetWon(), 1);
}

TEST(Tengine, BeginGameKeepsRankAndTheLevelOfALevelsGame)
{
    for (const bool levels : {false, true}) {
        SCOPED_TRACE(levels ? "Levels" : "Marathon");
        EngineRig rig;
        rig.engine->SetLevelsGame(levels);
        rig.engine->SetVariable(4.0f, ScriptVar::kLevel);
        rig.engine->SetVariable(9.0f, ScriptVar::kRank);
        rig.engine->SetVariable(5.0f, ScriptVar::kScore);
        rig.engine->SetVariable(3.0f, ScriptVar::kGlobalD0 + 2);
        float atStart = 0.0f;
        // The value is read while the GameStart script runs, which shows that the statistics are
        // already reset by then. Because atStart begins at 0, a script that never ran would fail
        // the check for -1.
        rig.OnEvent(EngineEvent::kGameStart, [&] { atStart = rig.engine->GetVariable(ScriptVar::kStatistics2D0 + 9); });
        rig.engine->BeginGame(7);
        EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kLevel), levels ? 4.0f : 1.0f);
        EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kRank), 9.0f);
        EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kScore), 0.0f);
        EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kGlobalD0 + 2), 0.0f);
        EXPECT_EQ(atStart, -1.0f);
        // Walks the variable numbers from the first digit of Statistics0 to the last of
        // Statistics2, which relies on the three blocks following each other without other
        // variables in between.
        for (uint32_t n = ScriptVar::kStatistics0D0; n <= ScriptVar::kStatistics2D0 + 9; ++n) {
            EXPECT_EQ(rig.engine->GetVariable(n), -1.0f) << n;
        }
        EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kResult), 0.0f);
    }
}

TEST(Tengine, EveryWholeSecondCrossedRunsTheSecondScripts)
{
    EngineRig rig;
    rig.OnEvent(EngineEvent::kGameSecond);
    CustomEvent atTwo;
    atTwo.trigger = CustomEventTrigger::GameTime;
    atTwo.time = Shared(Num(2));
    atTwo.script = rig.scripts.Make("at 2 s");
    rig.engine->Events().RegisterCustomEvent(BUtlString("two"), atTwo);
    rig.engine->BeginGame(7);
    rig.Take();
    rig.Run(999);
    EXPECT_TRUE(rig.Take().empty());
    // One long frame across seconds 1 and 2 skips neither.
    rig.Run(1501);
    EXPECT_EQ(rig.Take(), (Trace{"run GameSecond", "run GameSecond", "run at 2 s"}));
    rig.Run(500);
    EXPECT_EQ(rig.Take(), (Trace{"run GameSecond"}));
}

TEST(Tengine, BeginLevel)
{
    struct Case {
        const char* title;
        bool levels;
        float level;
        Trace expected;
        const char* bottomRow;
    };
    // One level is added below and levels count from 1, so 1 is the only number that finds a
    // level. 0 and 2 are the values just outside the range on either side.
    const Case cases[] = {
        {"a Levels game resets and places the level's trash", true, 1.0f,
         {"DestroyAll", "Pop 0", "run LevelStart", "run start of level 1"}, "1.1.1."},
        {"level 0 places nothing", true, 0.0f, {"DestroyAll", "Pop 0", "run LevelStart"}, "......"},
        {"a level above the count places nothing", true, 2.0f, {"DestroyAll", "Pop 0", "run LevelStart"}, "......"},
        {"a Marathon game only starts the level", false, 1.0f, {"run LevelStart"}, "......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EngineRig rig;
        rig.engine->SetLevelsGame(c.levels);
        TrashDefinition& trash = rig.engine->GetGrid().DefineTrash(BUtlString("heap"));
        trash.height = 1;
        // The first number of each mino is its column and the last its type: columns 0, 2 and 4
        // with type 1 give the picture \"1.1.1.\".
        trash.minos = {{0, 0, 1}, {2, 0, 1}, {4, 0, 1}};
        rig.engine->Levels().AddLevel(BUtlString("one"));
        rig.engine->Levels().SetTrashName(BUtlString("one"), BUtlString("heap"));
        rig.engine->Levels().SetStartScript(BUtlString("one"), rig.scripts.Make("start of level 1"));
        rig.OnEvent(EngineEvent::kLevelStart);
        rig.engine->SetVariable(c.level, ScriptVar::kLevel);
        // The level time and the next level mark are set to something other than their start
        // values, so the checks below can tell that BeginLevel has reset them, in a Marathon game
        // as well.
        rig.engine->SetVariable(3.5f, ScriptVar::kLevelTime);
        rig.engine->SetNextLevel();
        rig.engine->BeginLevel(7);
        EXPECT_EQ(rig.Take(), c.expected);
        EXPECT_EQ(DrawGrid(rig.engine->GetGrid()).back(), c.bottomRow);
        EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kLevelTime), 0.0f);
        EXPECT_FALSE(rig.engine->IsNextLevel());
    }
}

TEST(Tengine, CompletionEndsTheLevelWhenNextLevelIsSet)
{
    for (const bool levels : {false, true}) {
        SCOPED_TRACE(levels ? "Levels" : "Marathon");
        EngineRig rig;
        rig.engine->SetLevelsGame(levels);
        rig.engine->Levels().AddLevel(BUtlString("one"));
        rig.engine->Levels().SetEndScript(BUtlString("one"), rig.scripts.Make("end of level 1"));
        rig.OnEvent(EngineEvent::kLevelEnd);
        rig.OnEvent(EngineEvent::PhaseBegin(Tengine::kGeneration));
        rig.engine->BeginGame(7);
        rig.engine->SetVariable(1.0f, ScriptVar::kLevel);
        rig.engine->SetNextLevel();
        // The run stops once the phase is Completion, before an update has handled it. The Take
        // and the single update that follow therefore isolate exactly what this phase does.
        ASSERT_TRUE(rig.RunUntilPhase(Tengine::kCompletion));
        rig.Take();
        rig.Run(1);
        Trace expected = {"run LevelEnd", "NextLevel", "run BeginGeneration"};
        if (levels) {
            // The level's own end script comes before the general LevelEnd script, and only a
            // Levels game runs it.
            expected.insert(expected.begin(), "run end of level 1");
        }
        EXPECT_EQ(rig.Take(), expected);
        EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kLevel), 2.0f);
        // The byte stays until the next level begins: the next completion ends a level again.
        EXPECT_TRUE(rig.engine->IsNextLevel());
    }
}

TEST(Tengine, PatternPhaseTestsOnePatternPerUpdate)
{
    EngineRig rig;
    rig.engine->Patterns().Add(BUtlString("first")).automatic = 1;
    rig.engine->Patterns().Add(BUtlString("Hot"));  // Triggered
    rig.engine->Patterns().Add(BUtlString("third")).automatic = 1;
    rig.OnEvent(EngineEvent::PhaseBegin(Tengine::kIterate));
    rig.engine->BeginGame(7);
    rig.engine->RequestPatternAt(BUtlString("hot"), 3, 4);
    // No pattern has this name, so the request must leave no search line. The request for \"hot\"
    // does find \"Hot\", since names are compared without regard to case.
    rig.engine->RequestPatternAt(BUtlString("other"), 1, 1);
    rig.Take();
    // n patterns keep the engine in Pattern for n + 1 updates.
    rig.Run(1);
    EXPECT_EQ(rig.Take(), (Trace{"search first"}));
    rig.Run(1);
    EXPECT_EQ(rig.Take(), (Trace{"search Hot at 3,4"}));
    rig.Run(1);
    EXPECT_EQ(rig.Take(), (Trace{"search third"}));
    EXPECT_EQ(rig.engine->GetPhase(), Tengine::kPattern);
    rig.Run(1);
    EXPECT_EQ(rig.Take(), (Trace{"run BeginIterate"}));
    // The requests were for this Pattern phase only.
    rig.engine->SetPhase(Tengine::kPattern);
    rig.Run(2);
    EXPECT_EQ(rig.Take(), (Trace{"search first"}));
}

TEST(Tengine, ImmediatePatternAndShapeTests)
{
    EngineRig rig;
    rig.engine->Patterns().Add(BUtlString("Hot"));
    ShapeDefinition& shape = rig.engine->Shapes().Define(BUtlString("corner"));
    shape.hotspotX = 1;
    shape.hotspotY = 0;
    shape.cells = {{0, 0}, {1, 0}, {1, 1}};
    rig.engine->BeginGame(7);
    LoadField(*rig.engine, {"......", "......", "......", "......", "......", "......", "..1...", ".11..."});
    Tengine& engine = *rig.engine;
    rig.Take();

    rig.search->atResult = true;
    engine.TestPatternAt(BUtlString("HOT"), 2, 0);
    EXPECT_EQ(engine.GetVariable(ScriptVar::kResult), 1.0f);
    EXPECT_EQ(rig.Take(), (Trace{"search Hot at 2,0"}));
    EXPECT_EQ(engine.GetPatternGroupId(), 0);
    EXPECT_FALSE(engine.IsCurrentMinoValid());
    rig.search->atResult = false;
    engine.TestPatternAt(BUtlString("Hot"), 2, 0);
    EXPECT_EQ(engine.GetVariable(ScriptVar::kResult), 0.0f);
    // 0.5 is a value that no test of a pattern or shape writes. If it is still there after the
    // call, an unknown name has left the result variable alone, which is different from a result
    // of 0.
    engine.SetVariable(0.5f, ScriptVar::kResult);
    engine.TestPatternAt(BUtlString("cold"), 2, 0);
    EXPECT_EQ(engine.GetVariable(ScriptVar::kResult), 0.5f);

    const struct {
        uint8_t column;
        uint8_t row;
        float result;
    } shapes[] = {{2, 0, 1.0f}, {3, 0, 0.0f}, {0, 0, 0.0f}, {5, 7, 0.0f}};
    for (const auto& s : shapes) {
        engine.SetVariable(0.5f, ScriptVar::kResult);
        engine.TestShapeAt(BUtlString("corner"), s.column, s.row);
        // Without the casts the stream would print the uint8_t values as characters.
        EXPECT_EQ(engine.GetVariable(ScriptVar::kResult), s.result) << int(s.column) << "," << int(s.row);
    }
    engine.SetVariable(0.5f, ScriptVar::kResult);
    engine.TestShapeAt(BUtlString("nothing"), 2, 0);
    EXPECT_EQ(engine.GetVariable(ScriptVar::kResult), 0.5f);
}

TEST(Tengine, IteratorsWalkTheMinosOfTheirTags)
{
    EngineRig rig;
    // The rig gives mino B, type 1, the tag 1, so bit 1 selects it. The secondary iterator keeps
    // its tags and visits all five minos of the field.
    rig.engine->SetPrimaryIteratorTags(1u << 1);  // B only
    std::vector<std::pair<int, int>> primary;
    std::vector<std::pair<int, int>> secondary;
    rig.OnEvent(EngineEvent::kPrimaryIterator, [&] {
        primary.emplace_back(rig.engine->GetCurrentMino()->Column(), rig.engine->GetCurrentMino()->Row());
    });
    rig.OnEvent(EngineEvent::kSecondaryIterator, [&] {
        secondary.emplace_back(rig.engine->GetCurrentMino()->Column(), rig.engine->GetCurrentMino()->Row());
    });
    // With the search off the cycle starts at Iterate, so three updates cover the primary walk,
    // the secondary walk and the end of the phase.
    rig.engine->SetPatternSearchEnabled(false);
    rig.engine->BeginGame(7);
    LoadField(*rig.engine, {"......", "......", "......", "......", "......", "......", "1.0...", ".01..1"});
    rig.Run(1, 3);
    // Row by row from the bottom, each mino once.
    EXPECT_EQ(primary, (std::vector<std::pair<int, int>>{{2, 0}, {5, 0}, {0, 1}}));
    EXPECT_EQ(secondary, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {5, 0}, {0, 1}, {2, 1}}));

    // An iterator expression of 0 skips its walk.
    primary.clear();
    secondary.clear();
    rig.engine->Arguments().SetSlot(ScriptSlot::kSecondaryIterator, Num(0));
    rig.engine->SetPhase(Tengine::kIterate);
    rig.Run(1, 3);
    EXPECT_EQ(primary.size(), 3u);
    EXPECT_TRUE(secondary.empty());
    EXPECT_EQ(rig.engine->GetPhase(), Tengine::kEliminate);
}

TEST(Tengine, PositionMessagesCarryTheStampsAndOneRunningNumber)
{
    SetGfxFrameCounter(4711);
    EngineRig first(6, 8, 0);
    EngineRig second(6, 8, 3);
    first.StartPiece("O", 2, 5);
    second.StartPiece("O", 2, 5);
    // StartPiece empties the trace but not the sink's list of messages. Both lists must start
    // empty for the indices used below to be right.
    first.sink.messages.clear();
    second.sink.messages.clear();
    first.engine->Move(1);
    second.engine->Move(1);
    first.engine->Move(-1);
    for (EngineRig* rig : {&first, &second}) {
        for (const BMsgMessageRef& message : rig->sink.messages) {
            auto* position = dynamic_cast<const BMsgGridonSetPos*>(&*message);
            ASSERT_NE(position, nullptr);
            EXPECT_EQ(position->GetFrameStamp(), 4711u);
            EXPECT_EQ(uint8_t(position->GetPlayer()), rig->engine->GetPlayer());
        }
    }
    auto number = [](EngineRig& rig, size_t i) {
        return dynamic_cast<const BMsgGridonSetPos&>(*rig.sink.messages[i]).GetMessageNumber();
    };
    // Piece and ghost of the first, piece and ghost of the second, then the first again.
    EXPECT_EQ(uint16_t(number(second, 0) - number(first, 0)), 2);
    EXPECT_EQ(uint16_t(number(first, 2) - number(second, 0)), 2);
    EXPECT_EQ(uint16_t(number(first, 1) - number(first, 0)), 1);
    // The frame counter is shared by the whole process, so it is put back for the tests that
    // follow.
    SetGfxFrameCounter(0);
}

TEST(Tengine, SetupMessage)
{
    EngineRig rig(10, 20, 1);
    rig.engine->PostSetup();
    // The floats are printed with %g, so the second one is compared to six significant digits
    // only.
    EXPECT_EQ(rig.Take(), (Trace{"Setup 10x20 25 0.277778"}));
    EXPECT_EQ(rig.sink.messages[0]->GetPlayer(), 1);
}

TEST(Tengine, PreviewShowsWhatTheQueueHoldsUpToSix)
{
    const struct {
        int32_t queueSize;
        size_t preview;
    } cases[] = {{1, 1}, {3, 3}, {6, 6}, {8, 6}, {12, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queueSize);
        EngineRig rig;
        rig.engine->Queue().SetQueueSize(c.queueSize);
        rig.engine->SetPieceStartingLocation(2, 6);
        rig.engine->BeginGame(7);
        ASSERT_TRUE(rig.RunUntilPhase(Tengine::kFalling));
        EXPECT_EQ(rig.engine->GetPreview().size(), c.preview);
        // The next piece is the preview's first entry, which keeps its group.
        const int32_t next = rig.engine->GetPreview().front();
        rig.engine->SetFastDrop(Tengine::kHardDrop);
        // This update makes the piece land and lock, which takes the engine out of Falling.
        // Without it the RunUntilPhase below would return at once, still with the old piece.
        rig.Run(1);
        ASSERT_TRUE(rig.RunUntilPhase(Tengine::kFalling));
        EXPECT_EQ(rig.engine->GetPiece().groupId, next);
        EXPECT_EQ(rig.engine->GetPreview().size(), c.preview);
    }
}

}  // namespace
