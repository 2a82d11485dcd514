#include <gtest/gtest.h>

#include <algorithm>

#include "gameplay/engine/EngineEvents.h"
#include "gameplay/tests/TengineTestSupport.h"

namespace {

// Updates of ms until the named script runs (at most limit); the number of updates taken, -1 if never.
int UpdatesUntil(EngineRig& rig, const std::string& line, uint32_t ms, int limit = 100)
{
    for (int n = 1; n <= limit; ++n) {
        rig.Run(ms);
        if (std::find(rig.trace.begin(), rig.trace.end(), line) != rig.trace.end()) {
            return n;
        }
    }
    return -1;
}

// The timings of these tests: updates of 50 ms, the rig's eliminate step, and
// the fade of the clear message, of which the phase time goes back half.
constexpr int kFrameMs = 50;
const int kStepMs = int(RigTimings{}.eliminate);
constexpr int kFadeMs = 500;
// The first collapse comes on the update at which the phase time, rising from
// -kFadeMs / 2 by a frame an update, is above 0 and at least the step:
// (250 + 100) / 50 = 7 updates. Each later one a step after the one before, the
// phase time starting again at 0: 100 / 50 = 2 updates.
const int kUpdatesToFirstCollapse = (kFadeMs / 2 + kStepMs) / kFrameMs;
const int kUpdatesToNextStep = kStepMs / kFrameMs;

int Count(const Trace& trace, const std::string& line) { return int(std::count(trace.begin(), trace.end(), line)); }

int32_t GroupAt(EngineRig& rig, uint32_t column, uint32_t row)
{
    return rig.engine->GetGrid().GetCell(column, row)->groupId;
}

TEST(TengineEliminate, GoldenTraceOfALineClear)
{
    EngineRig rig(4, 6);
    rig.AddLinePattern();
    for (uint32_t event : {EngineEvent::kStartFalling, EngineEvent::kLineCollapsed,
                           EngineEvent::kEliminateGroupLanded, EngineEvent::PhaseBegin(Tengine::kEliminate),
                           EngineEvent::PhaseBegin(Tengine::kSolidify)}) {
        rig.OnEvent(event);
    }
    rig.engine->BeginGame(7);
    LoadField(*rig.engine, {"....", "....", "....", "....", "....", "1111"});
    ASSERT_EQ(GroupAt(rig, 0, 0), 1);
    rig.Take();
    rig.Run(50, 5);
    // The search (its pattern group is 2), the iterators (a pattern group per mino of each walk: 3 to 10).
    EXPECT_EQ(rig.Take(), (Trace{"search Line", "run BeginEliminate"}));
    rig.Run(50);
    // The line's group is rebuilt without its kill-flagged minos: each stands alone, then fades.
    EXPECT_EQ(rig.Take(), (Trace{"Clear f0 0ms 1",
                                 "Create t7 {11 255 @0,0: 0,0=1} {12 255 @1,0: 0,0=1} {13 255 @2,0: 0,0=1} "
                                 "{14 255 @3,0: 0,0=1}",
                                 "Clear f1 500ms 11(1,1,1) 12(1,1,1) 13(1,1,1) 14(1,1,1)", "run StartFalling"}));
    // The clear fades over 500 ms: the phase time goes back half of it.
    EXPECT_EQ(rig.engine->GetPhaseTime(), -kFadeMs / 2);
    EXPECT_TRUE(rig.engine->IsRowCollapsing(0));
    EXPECT_TRUE(rig.engine->Groups().empty());
    // The line comes down when the phase time has passed 0 and reached the step.
    EXPECT_EQ(UpdatesUntil(rig, "run LineCollapsed", kFrameMs), kUpdatesToFirstCollapse);
    EXPECT_EQ(rig.Take(), (Trace{"run LineCollapsed"}));
    EXPECT_TRUE(rig.engine->IsLineLanding());
    // A step later the landing is told and, no row left, Solidify begins.
    EXPECT_EQ(UpdatesUntil(rig, "run BeginSolidify", kFrameMs), kUpdatesToNextStep);
    EXPECT_EQ(rig.Take(), (Trace{"run EliminateLanded", "run BeginSolidify"}));
    EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kLines), 1.0f);
    EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kCascades), 1.0f);
    EXPECT_EQ(DrawGrid(rig.engine->GetGrid()), (GridPicture{"....", "....", "....", "....", "....", "...."}));
}

TEST(TengineEliminate, TwoSeparatedRowsCollapseOneStepApart)
{
    EngineRig rig;
    rig.AddLinePattern();
    rig.OnEvent(EngineEvent::kLineCollapsed);
    rig.OnEvent(EngineEvent::kEliminateGroupLanded);
    rig.OnEvent(EngineEvent::PhaseBegin(Tengine::kSolidify));
    // The upright I in the last column completes rows 0 and 2.
    rig.StartPiece("I", 3, 5,
                   {"......", "......", "......", "......", "1.....", "11111.", "1111..", "11111."});
    ASSERT_TRUE(rig.engine->Rotate(1, true));
    ASSERT_TRUE(rig.engine->Move(1));
    ASSERT_TRUE(rig.engine->Move(1));
    rig.engine->SetFastDrop(Tengine::kHardDrop);
    ASSERT_EQ(UpdatesUntil(rig, "search Line", 50), 2);
    ASSERT_TRUE(rig.RunUntilPhase(Tengine::kEliminate, 50));
    rig.Take();
    rig.Run(50);
    const Trace clear = rig.Take();
    ASSERT_EQ(clear.size(), 4u);
    EXPECT_EQ(clear[0], "Clear f0 0ms " + std::to_string(rig.engine->GetPiece().groupId));
    EXPECT_EQ(std::count(clear[3].begin(), clear[3].end(), '('), 12) << clear[3];
    EXPECT_TRUE(rig.engine->IsRowCollapsing(0));
    EXPECT_FALSE(rig.engine->IsRowCollapsing(1));
    EXPECT_TRUE(rig.engine->IsRowCollapsing(2));

    const int32_t top = GroupAt(rig, 0, 3);
    const int32_t iTop = GroupAt(rig, 5, 3);
    const int32_t middle = GroupAt(rig, 0, 1);
    const int32_t iMiddle = GroupAt(rig, 5, 1);
    // The lower row first, 350 ms after the clear (250 ms at the least) ...
    EXPECT_EQ(UpdatesUntil(rig, "run LineCollapsed", kFrameMs), kUpdatesToFirstCollapse);
    EXPECT_EQ(rig.Take(), (Trace{"MoveGroups +0,-1 [" + std::to_string(top) + " " + std::to_string(iTop) + " " +
                                     std::to_string(middle) + " " + std::to_string(iMiddle) + "] 100ms",
                                 "run LineCollapsed"}));
    EXPECT_EQ(DrawGrid(rig.engine->GetGrid()),
              (GridPicture{"......", "......", "......", "......", "......", "1....0", "......", "1111.0"}));
    EXPECT_TRUE(rig.engine->IsRowCollapsing(1));
    // ... the upper one an eliminate step later.
    EXPECT_EQ(UpdatesUntil(rig, "run LineCollapsed", kFrameMs), kUpdatesToNextStep);
    EXPECT_EQ(rig.Take(), (Trace{"MoveGroups +0,-1 [" + std::to_string(top) + " " + std::to_string(iTop) + "] 100ms",
                                 "run LineCollapsed"}));
    EXPECT_EQ(DrawGrid(rig.engine->GetGrid()),
              (GridPicture{"......", "......", "......", "......", "......", "......", "1....0", "1111.0"}));
    EXPECT_EQ(UpdatesUntil(rig, "run BeginSolidify", kFrameMs), kUpdatesToNextStep);
    EXPECT_EQ(rig.Take(), (Trace{"run EliminateLanded", "run BeginSolidify"}));
    EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kLines), 2.0f);
    EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kCascades), 1.0f);
    // The groups followed their minos down.
    EXPECT_EQ(GroupAt(rig, 0, 1), top);
    EXPECT_EQ(GroupAt(rig, 5, 1), iTop);
    EXPECT_EQ(GroupAt(rig, 0, 0), middle);
    EXPECT_EQ(GroupAt(rig, 5, 0), iMiddle);
}

TEST(TengineEliminate, OnlyLinesThatLostMinosCollapse)
{
    EngineRig rig;
    rig.engine->BeginGame(7);
    LoadField(*rig.engine, {"......", "......", "......", "......", "......", "..1...", "......", "111111"});
    // Kill flags on the empty row 1 eliminate nothing.
    LoadKills(*rig.engine, {"......", "......", "......", "......", "......", "......", "xxxxxx", "xxxxxx"});
    rig.engine->SetPhase(Tengine::kEliminate);
    rig.Run(1);
    EXPECT_TRUE(rig.engine->IsRowCollapsing(0));
    EXPECT_FALSE(rig.engine->IsRowCollapsing(1));
    ASSERT_TRUE(rig.RunUntilPhase(Tengine::kSolidify, 50));
    EXPECT_EQ(DrawGrid(rig.engine->GetGrid()),
              (GridPicture{"......", "......", "......", "......", "......", "......", "..1...", "......"}));
    EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kLines), 1.0f);
}

TEST(TengineEliminate, ExactlyTheKillFlaggedMinosGo)
{
    EngineRig rig;
    rig.engine->BeginGame(7);
    LoadField(*rig.engine, {"......", "......", "......", "......", "..2...", ".1102.", "01110.", "111111"});
    LoadKills(*rig.engine, {"......", "......", "......", "......", "..x...", "...x..", "x.x...", "......"});
    // The search's marks are no kill.
    rig.engine->GetGrid().GetCell(1, 1)->mark = 1;
    rig.engine->GetGrid().GetCell(4, 2)->mark = 1;
    rig.engine->LineColours()[1] = LineColour{1.0f, 0.0f, 0.0f};
    rig.engine->DefaultLineColour() = LineColour{0.5f, 0.5f, 0.5f};
    rig.engine->SetPhase(Tengine::kEliminate);
    rig.Take();
    rig.Run(1);
    EXPECT_EQ(DrawGrid(rig.engine->GetGrid()),
              (GridPicture{"......", "......", "......", "......", "......", ".11.2.", ".1.10.", "111111"}));
    const Trace trace = rig.Take();
    ASSERT_FALSE(trace.empty());
    const std::string& fading = trace.back();
    EXPECT_EQ(fading.rfind("Clear f1 500ms", 0), 0u) << fading;
    // Each eliminated mino in its own group; the two of row 1 in that line's colour.
    EXPECT_EQ(std::count(fading.begin(), fading.end(), '('), 4) << fading;
    size_t red = 0;
    for (size_t at = fading.find("(1,0,0)"); at != std::string::npos; at = fading.find("(1,0,0)", at + 1)) {
        ++red;
    }
    EXPECT_EQ(red, 2u) << fading;
    size_t grey = 0;
    for (size_t at = fading.find("(0.5,0.5,0.5)"); at != std::string::npos; at = fading.find("(0.5,0.5,0.5)", at + 1)) {
        ++grey;
    }
    EXPECT_EQ(grey, 2u) << fading;
    EXPECT_TRUE(rig.engine->IsFieldChanged());
    // Only row 3 lost all it had.
    for (uint32_t row = 0; row < 8; ++row) {
        EXPECT_EQ(rig.engine->IsRowCollapsing(row), row == 3) << row;
    }
}

TEST(TengineEliminate, WithoutCollapseTheLinesStay)
{
    EngineRig rig;
    rig.engine->SetCollapseEmptyLines(false);
    rig.OnEvent(EngineEvent::kStartFalling);
    rig.OnEvent(EngineEvent::PhaseBegin(Tengine::kSolidify));
    rig.engine->BeginGame(7);
    LoadField(*rig.engine, {"......", "......", "......", "......", "......", "..1...", "......", "111111"});
    LoadKills(*rig.engine, {"......", "......", "......", "......", "......", "......", "......", "xxxxxx"});
    rig.engine->SetPhase(Tengine::kEliminate);
    rig.Take();
    rig.Run(1);
    EXPECT_EQ(Count(rig.Take(), "run StartFalling"), 0);
    rig.Run(1);
    EXPECT_EQ(rig.Take(), (Trace{"run BeginSolidify"}));
    EXPECT_FALSE(rig.engine->IsRowCollapsing(0));
    EXPECT_EQ(DrawGrid(rig.engine->GetGrid()),
              (GridPicture{"......", "......", "......", "......", "......", "..1...", "......", "......"}));
    EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kCascades), 0.0f);
}

TEST(TengineRegroup, GroupsOnAsciiFixtures)
{
    const struct {
        const char* title;
        GridPicture types;
        GridPicture pieces;
        bool stickyBetweenPieces;
        GridPicture kills;
        GridPicture groups;
    } cases[] = {
        {"like minos that stick join", {"11.0", "1..0", "1100"}, {}, true, {}, {"aa.b", "a..b", "aabb"}},
        {"A and B do not stick", {"0101", "1010"}, {}, true, {}, {"abcd", "efgh"}},
        {"C sticks to nothing", {"22.0", "2200"}, {}, true, {}, {"ab.c", "decc"}},
        {"diagonals do not join", {"1.1", ".1.", "1.1"}, {}, true, {}, {"a.b", ".c.", "d.e"}},
        {"two pieces join while sticky between pieces", {"1111"}, {"ppqq"}, true, {}, {"aaaa"}},
        {"and stay apart without", {"1111", "1..."}, {"ppqq", "q..."}, false, {}, {"aabb", "c..."}},
        {"kill-flagged minos stand alone", {"111", "111"}, {}, true, {".x.", "..."}, {"aba", "aaa"}},
        {"antigravity minos stick like their tags", {"03", "30"}, {}, true, {}, {"aa", "aa"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EngineRig rig(uint8_t(c.types[0].size()), uint8_t(c.types.size()));
        rig.engine->SetStickyBetweenPieces(c.stickyBetweenPieces);
        LoadField(*rig.engine, c.types, c.pieces);
        // The pattern search's marks do not keep minos apart; kill flags do.
        rig.engine->GetGrid().GetCell(0, 0)->mark = 1;
        LoadKills(*rig.engine, c.kills);
        rig.engine->Regroup();
        EXPECT_EQ(DrawGroups(*rig.engine), c.groups);
    }
}

TEST(TengineRegroup, OnlyChangedGroupsAreRebuilt)
{
    EngineRig rig(4, 3);
    LoadField(*rig.engine, {"....", "1...", "1.22"});
    rig.Take();
    // Still the same: nothing to tell.
    rig.engine->Regroup();
    EXPECT_TRUE(rig.Take().empty());

    // A new mino beside the group: the group is rebuilt with it, the Cs stay.
    const int32_t old = GroupAt(rig, 0, 0);
    GridCell* added = rig.engine->GetGrid().GetCell(1, 1);
    added->type = 1;
    rig.engine->Regroup();
    const int32_t merged = rig.engine->GetNextGroupId() - 1;
    EXPECT_EQ(rig.Take(), (Trace{"Clear f0 0ms " + std::to_string(old),
                                 "Create t7 {" + std::to_string(merged) + " 255 @0,1: 0,0=1 0,-1=1 1,0=1}"}));
    EXPECT_EQ(DrawGroups(*rig.engine), (GridPicture{"....", "aa..", "a.bc"}));
    EXPECT_EQ(rig.engine->Groups().size(), 3u);

    // A mino of a locked piece carries the piece's group, which is none of the map's.
    GridCell* locked = rig.engine->GetGrid().GetCell(3, 2);
    locked->type = 0;
    locked->groupId = 999;
    rig.engine->Regroup();
    EXPECT_EQ(DrawGroups(*rig.engine), (GridPicture{"...a", "bb..", "b.cd"}));
}

TEST(TengineRegroup, AFieldFullOfOneGroupNeedsNoDeepRecursion)
{
    EngineRig rig(255, 255);
    Grid& grid = rig.engine->GetGrid();
    for (uint32_t row = 0; row < grid.Rows(); ++row) {
        for (uint32_t column = 0; column < grid.Columns(); ++column) {
            grid.GetCell(column, row)->type = 0;
        }
    }
    rig.engine->Regroup();
    ASSERT_EQ(rig.engine->Groups().size(), 1u);
    EXPECT_EQ(rig.engine->Groups().begin()->second.cells.size(), 255u * 255u);
    rig.Take();
    rig.engine->Regroup();
    EXPECT_TRUE(rig.Take().empty());
}

TEST(TengineGravity, GroupsFallAStepAtATimeAndLand)
{
    EngineRig rig;
    rig.engine->SetGravityEnabled(true);
    rig.OnEvent(EngineEvent::kGravityGroupLanded);
    rig.OnEvent(EngineEvent::PhaseBegin(Tengine::kPattern));
    rig.engine->BeginGame(7);
    LoadField(*rig.engine, {"......", "......", "......", ".11...", "......", "...0..", "......", "1....."});
    const int32_t x = GroupAt(rig, 1, 4);
    const int32_t y = GroupAt(rig, 3, 2);
    const int32_t z = GroupAt(rig, 0, 0);
    rig.engine->SetPhase(Tengine::kGravity);
    rig.Take();
    auto moved = [](std::vector<int32_t> ids) {
        std::string text;
        for (int32_t id : ids) {
            text += (text.empty() ? "" : " ") + std::to_string(id);
        }
        return "MoveGroups +0,-1 [" + text + "] 100ms";
    };
    const Trace expected[] = {
        {},                                      // 60: the step has not passed
        {moved({x, y})},                         // 120
        {},                                      // 80
        {moved({x, y})},                         // 140: y lands
        {},                                      // 100: not beyond the step
        {"run GravityLanded", moved({x})},       // 160
        {moved({x})},                            // 120: x lands
        {},                                      // 80
        {"run GravityLanded", "Clear f0 0ms " + std::to_string(x) + " " + std::to_string(z),
         "Create t7 {" + std::to_string(rig.engine->GetNextGroupId()) + " 255 @0,0: 0,0=1 1,0=1 2,0=1}",
         "run BeginPattern"},                    // 140: nothing falls; the field changed
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        rig.Run(60);
        EXPECT_EQ(rig.Take(), expected[i]) << "update " << i + 1;
    }
    EXPECT_EQ(DrawGroups(*rig.engine),
              (GridPicture{"......", "......", "......", "......", "......", "......", "......", "aaab.."}));
    EXPECT_FALSE(rig.engine->IsFieldChanged());
}

TEST(TengineGravity, OffOrNothingToMove)
{
    const struct {
        bool gravity;
        bool changed;
        uint32_t next;
    } cases[] = {{false, false, Tengine::kCompletion}, {false, true, Tengine::kPattern},
                 {true, false, Tengine::kCompletion}, {true, true, Tengine::kPattern}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gravity << c.changed);
        EngineRig rig;
        rig.engine->SetGravityEnabled(c.gravity);
        rig.engine->BeginGame(7);
        LoadField(*rig.engine, {"......", "......", "......", "......", "......", "......", "..1...", "......"});
        rig.engine->SetPhase(Tengine::kGravity);
        if (c.changed) {
            rig.engine->SetFieldChanged();
        }
        // Switched off it ends at once; on, a group falls before the end.
        rig.Run(101, c.gravity ? 2 : 1);
        EXPECT_EQ(rig.engine->GetPhase(), c.gravity && !c.changed ? Tengine::kPattern : c.next);
        EXPECT_EQ(DrawGrid(rig.engine->GetGrid())[7], c.gravity ? "..1..." : "......");
    }
    EngineRig off;
    off.engine->SetPatternSearchEnabled(false);
    off.engine->BeginGame(7);
    off.engine->SetPhase(Tengine::kGravity);
    off.engine->SetFieldChanged();
    off.Run(1);
    EXPECT_EQ(off.engine->GetPhase(), Tengine::kIterate);
}

TEST(TengineGravity, MoveGroupDown)
{
    EngineRig rig;
    rig.engine->BeginGame(7);
    LoadField(*rig.engine, {"......", "......", ".3...3", ".2..2.", "....0.", "1..0..", "1..0..", "1....."});
    Tengine& engine = *rig.engine;
    // A mino of no group blocks a fall as much as a group: nothing falls into it.
    GridCell* loose = engine.GetGrid().GetCell(4, 3);
    engine.Groups().erase(loose->groupId);
    loose->groupId = -1;
    const struct {
        const char* title;
        uint32_t column;
        uint32_t row;
        bool canFall;
    } cases[] = {
        {"on the floor", 0, 0, false},
        {"above an empty cell", 3, 1, true},
        {"on another group", 1, 5, false},
        {"free below", 1, 4, true},
        {"an antigravity mino outside Gravity", 5, 5, true},
        {"on a mino of no group", 4, 4, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine.MoveGroupDown(GroupAt(rig, c.column, c.row), false), c.canFall) << c.title;
    }
    EXPECT_FALSE(engine.MoveGroupDown(12345, false));
    engine.SetPhase(Tengine::kGravity);
    EXPECT_FALSE(engine.MoveGroupDown(GroupAt(rig, 5, 5), false));

    // Applied, the group's minos come down with their values and piece.
    const int32_t group = GroupAt(rig, 3, 1);
    engine.GetGrid().GetCell(3, 1)->instance = 77;
    ASSERT_TRUE(engine.MoveGroupDown(group, true));
    EXPECT_EQ(GroupAt(rig, 3, 0), group);
    EXPECT_EQ(engine.GetGrid().GetCell(3, 0)->instance, 77);
    EXPECT_EQ(engine.GetGrid().GetCell(3, 0)->type, 0);
    EXPECT_EQ(engine.GetGrid().GetCell(3, 2)->type, -1);
    EXPECT_TRUE(engine.IsFieldChanged());
    EXPECT_EQ(engine.Groups().at(group).cells[0]->Row() + engine.Groups().at(group).cells[1]->Row(), 0u + 1u);
}

TEST(TengineGravity, AntigravityHoldsInGravityButNotInACollapse)
{
    EngineRig rig;
    rig.AddLinePattern();
    rig.engine->SetGravityEnabled(true);
    rig.engine->BeginGame(7);
    LoadField(*rig.engine, {"......", "......", "......", "..3...", "..0...", "......", "......", "111111"});
    ASSERT_TRUE(rig.RunUntilPhase(Tengine::kCompletion, 50, 200));
    EXPECT_EQ(DrawGrid(rig.engine->GetGrid()),
              (GridPicture{"......", "......", "......", "......", "..3...", "..0...", "......", "......"}));
}

TEST(TengineChain, GravityMakesALineThatThePatternSearchFindsAgain)
{
    EngineRig rig(4, 6);
    rig.AddLinePattern();
    rig.engine->SetGravityEnabled(true);
    rig.OnEvent(EngineEvent::kLineCollapsed);
    rig.OnEvent(EngineEvent::PhaseBegin(Tengine::kCompletion));
    rig.engine->BeginGame(7);
    // The Cs stick to nothing: each falls on its own once the bottom line is gone.
    LoadField(*rig.engine, {"....", "....", "....", "..2.", "22.2", "1111"});
    rig.Take();
    ASSERT_TRUE(rig.RunUntilPhase(Tengine::kCompletion, 50, 400));
    const Trace trace = rig.Take();
    EXPECT_EQ(Count(trace, "search Line"), 3);
    EXPECT_EQ(Count(trace, "run LineCollapsed"), 2);
    // search, collapse, search, collapse, search: the chain runs back to the search.
    std::vector<std::string> order;
    for (const std::string& line : trace) {
        if (line == "search Line" || line == "run LineCollapsed") {
            order.push_back(line);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"search Line", "run LineCollapsed", "search Line", "run LineCollapsed",
                                                 "search Line"}));
    EXPECT_EQ(DrawGrid(rig.engine->GetGrid()), (GridPicture{"....", "....", "....", "....", "....", "...."}));
    EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kCascades), 2.0f);
    EXPECT_EQ(rig.engine->GetVariable(ScriptVar::kLines), 2.0f);
}

}  // namespace
