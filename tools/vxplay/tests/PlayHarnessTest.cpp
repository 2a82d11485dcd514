#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tests/BUtlLogTestSupport.h"
#include "gameplay/engine/TEManagerListener.h"
#include "gameplay/engine/Tengine.h"
#include "tools/vxplay/harness/PlayHarness.h"
#include "tools/vxplay/harness/PlayTimeline.h"
#include "tools/vxplay/tests/PlayTestSupport.h"

namespace {

std::string PlayScript() { return ReadSource("gameplay/tests/fixtures/Play.VXS"); }

// Where each of the texts first stands in the trace, in the order given; npos
// for the first text that does not follow the one before it.
size_t FirstOutOfOrder(const std::string& trace, const std::vector<std::string>& texts)
{
    size_t at = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        at = trace.find(texts[i], at);
        if (at == std::string::npos) {
            return i;
        }
        at += texts[i].size();
    }
    return std::string::npos;
}

class PlayHarnessTest : public LogRunTest {
protected:
    void TearDown() override
    {
        m_harness.reset();
        LogRunTest::TearDown();
    }

    // Plays the timeline text on the script and returns the trace.
    std::string Play(const std::string& timelineText, const std::string& script)
    {
        PlayTimeline timeline;
        std::string error;
        EXPECT_TRUE(timeline.Parse(timelineText, &error)) << error;
        m_harness = std::make_unique<PlayHarness>(m_trace);
        m_started = m_harness->Start(timeline, script);
        if (m_started) {
            m_harness->Run();
        }
        return m_trace.str();
    }

    std::ostringstream m_trace;
    std::unique_ptr<PlayHarness> m_harness;
    bool m_started = false;
};

TEST_F(PlayHarnessTest, OnePlayerClearsALineEndsALevelAndTopsOut)
{
    const std::string trace = Play(ReadSource("tools/vxplay/tests/fixtures/ClearAndTopOut.txt"), PlayScript());
    ASSERT_TRUE(m_started) << trace;
    const std::vector<std::string> story = {
        "p0 START type 0 seed 1",
        "p0 Setup 4x6",
        // The first piece spawns at the top left and is dropped to the floor.
        "p0 SetPos group 2 at (0,5) dir 0 cause generation",
        "p0 SetPos group 2 at (0,0) dir 0 cause fall",
        "p0 Clear [",  // its ghost
        "p0 Create group",  // locked, it joins the field
        // The second moves right twice, turns and turns back, and drops.
        "p0 SetPos group 3 at (0,5) dir 0 cause generation",
        "p0 SetPos group 3 at (1,5) dir 0 cause move",
        "p0 SetPos group 3 at (2,5) dir 0 cause move",
        "p0 SetPos group 3 at (2,5) dir 1 cause rotate",
        "p0 SetPos group 3 at (2,5) dir 0 cause rotate",
        // The drop locks, and the full row is found and scored in the same
        // frame: the score is written at the frame's end, before the frame's
        // last messages are delivered.
        "p0 SCORE 100 LINES 0 LEVEL 1",
        "p0 SetPos group 3 at (2,0) dir 0 cause fall",
        // The row is cleared.
        "p0 CustomEvent \"Attack\"",
        "flag 1 in 500 ms",
        "p0 SCORE 100 LINES 1 LEVEL 1",
        // The goal of one line ends the level; the next one begins.
        "p0 SCORE 100 LINES 1 LEVEL 2",
        "p0 NextLevel",
        "p0 LEVEL END: next level begins",
        // Five pieces stacked at the wall; the sixth has no room.
        "p0 SetPos group 4 at (0,0) dir 0 cause fall",
        "p0 SetPos group 5 at (0,1) dir 0 cause fall",
        "p0 SetPos group 6 at (0,2) dir 0 cause fall",
        "p0 SetPos group 7 at (0,3) dir 0 cause fall",
        "p0 SetPos group 8 at (0,4) dir 0 cause fall",
        "cause generation\n",
        "p0 GameOver lost",
        "p0 LOSE (game over)",
        "p0 RESULT lost score 100 lines 1 level 2 levels ended 1",
    };
    EXPECT_EQ(FirstOutOfOrder(trace, story), std::string::npos) << trace;
    const PlayHarness::PlayerResult& result = m_harness->GetResult(0);
    EXPECT_TRUE(result.over);
    EXPECT_FALSE(result.won);
    EXPECT_EQ(result.levelsEnded, 1u);
    EXPECT_FLOAT_EQ(result.score, 100.0f);
    EXPECT_FLOAT_EQ(result.lines, 1.0f);
    // The play stopped when the game was over, long before the timeline's end.
    EXPECT_LT(m_harness->GetTime(), 6000u);
    // Nothing but the attack of a one-player game is relayed.
    EXPECT_EQ(trace.find("RUN EVENT"), std::string::npos);
}

const char kVersusClear[] =
    "players 2\n"
    "end 6000\n"
    "400  0 HARDDROP\n"
    "420  0 -\n"
    "800  0 RIGHT\n"
    "820  0 -\n"
    "900  0 RIGHT\n"
    "920  0 -\n"
    "1200 0 HARDDROP\n"
    "1220 0 -\n";

TEST_F(PlayHarnessTest, VersusAttackIsRelayedAndTheFirstLevelEndWins)
{
    const std::string trace = Play(kVersusClear, PlayScript());
    ASSERT_TRUE(m_started) << trace;
    const std::vector<std::string> story = {
        "p0 START type 0 versus seed 1",
        "p1 START type 0 versus seed 1",
        "p0 CustomEvent \"Attack\"",
        "p1 RUN EVENT \"Attack\" from p0",
        // Player 1's field rises by a garbage row of three minos.
        "p1 Create group",
        "p1 SetPos group 2 at (0,6) dir 0 cause garbage",
        "p0 NextLevel",
        "p0 WIN (first level end of the match)",
        "p1 LOSE (another player ended a level first)",
        "p0 RESULT won",
        "p1 RESULT lost",
    };
    EXPECT_EQ(FirstOutOfOrder(trace, story), std::string::npos) << trace;
    EXPECT_EQ(trace.find("p0 RUN EVENT"), std::string::npos);
    EXPECT_EQ(trace.find("p0 LEVEL END"), std::string::npos);
    EXPECT_TRUE(m_harness->GetResult(0).won);
    EXPECT_TRUE(m_harness->GetResult(1).over);
    EXPECT_FALSE(m_harness->GetResult(1).won);
}

TEST_F(PlayHarnessTest, VersusPlayersDrawTheSamePieces)
{
    // A second piece type in the bag, behind the first, so that queues drawn
    // from unlike seeds differ.
    std::string script = PlayScript();
    const std::string bar = "Name \"Bar\"";
    ASSERT_NE(script.find(bar), std::string::npos);
    const size_t after = script.find("\n}\n", script.find(bar)) + 3;
    script.insert(after, "Tetramino {\n"
                         "    Name \"Dot\" NumberInBag 1 ID 1\n"
                         "    MinoList { \"Block\" (0, 0) }\n"
                         "    Rot0CWOffsetList (0, 0) Rot90CWOffsetList (0, 0) Rot180CWOffsetList (0, 0) "
                         "Rot270CWOffsetList (0, 0)\n"
                         "}\n");
    const std::string trace = Play("players 3\nend 400\n", script);
    ASSERT_TRUE(m_started) << trace << LogText();
    const PieceQueue& lead = m_harness->GetListener(0)->GetEngine()->Queue();
    // The script's NextPieceQueueSize: the loop below compares six pieces.
    ASSERT_EQ(lead.Count(), 6u);
    std::set<uint32_t> types;
    PieceRecord first;
    for (uint32_t i = 0; lead.Front(i, &first); ++i) {
        types.insert(first.tetramino);
    }
    EXPECT_EQ(types, (std::set<uint32_t>{0, 1})) << "the seed draws one type only: equal queues prove nothing";
    PieceRecord other;
    for (uint32_t p = 1; p < 3; ++p) {
        const Tengine* engine = m_harness->GetListener(p)->GetEngine();
        EXPECT_EQ(engine->Queue().Count(), lead.Count()) << p;
        for (uint32_t i = 0; lead.Front(i, &first); ++i) {
            ASSERT_TRUE(engine->Queue().Front(i, &other));
            EXPECT_EQ(other.tetramino, first.tetramino) << p << " " << i;
            EXPECT_EQ(other.minos.size(), first.minos.size()) << p << " " << i;
        }
    }
}

TEST_F(PlayHarnessTest, VersusPlayerLeftAloneWins)
{
    std::string timeline = "players 2\nend 8000\n";
    for (int i = 0; i < 6; ++i) {
        const int t = 400 + 600 * i;
        timeline += std::to_string(t) + " 1 HARDDROP\n" + std::to_string(t + 20) + " 1 -\n";
    }
    const std::string trace = Play(timeline, PlayScript());
    const std::vector<std::string> story = {"p1 GameOver lost", "p1 LOSE (game over)",
                                            "p0 WIN (last player in play)", "p0 RESULT won", "p1 RESULT lost"};
    EXPECT_EQ(FirstOutOfOrder(trace, story), std::string::npos) << trace;
}

TEST_F(PlayHarnessTest, ScriptThatDoesNotParseStartsNoGame)
{
    const std::string trace = Play("end 100\n", "GeneralInfo { PlayfieldColumns 4 }");
    EXPECT_FALSE(m_started);
    EXPECT_NE(trace.find("p0 START FAILED"), std::string::npos) << trace;
    EXPECT_EQ(m_harness->GetListener(0)->GetEngine(), nullptr);
    EXPECT_NE(LogText().find("VXS PARSING ERROR"), std::string::npos);
}

TEST_F(PlayHarnessTest, FrameLengthChangesOnTheTimeline)
{
    const std::string trace = Play("frame 10\n100 frame 50\nend 300\n", PlayScript());
    ASSERT_TRUE(m_started);
    // Frames of 10 ms to 100, then of 50: 10 + 4 frames, ending at 300.
    EXPECT_EQ(m_harness->GetTime(), 300u);
    EXPECT_NE(trace.find("    300 p0 RESULT playing"), std::string::npos) << trace;
}

TEST_F(PlayHarnessTest, InputForAPlayerTheGameLacksIsSkipped)
{
    const std::string trace = Play("end 100\n0 0 LEFT\n0 3 LEFT\n", PlayScript());
    ASSERT_TRUE(m_started);
    EXPECT_NE(trace.find("p0 INPUT buttons 0x004"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("p3"), std::string::npos) << trace;
}

// A trace stream that takes nothing (as the benchmark's) skips the writing, not
// the play: the worlds' part (level ends, game over, relayed events) still runs.
TEST_F(PlayHarnessTest, DiscardedTracePlaysTheSameGames)
{
    const std::string timelines[] = {ReadSource("tools/vxplay/tests/fixtures/ClearAndTopOut.txt"), kVersusClear};
    for (const std::string& text : timelines) {
        m_trace.str("");
        Play(text, PlayScript());
        ASSERT_TRUE(m_started);
        PlayTimeline timeline;
        std::string error;
        ASSERT_TRUE(timeline.Parse(text, &error)) << error;
        std::vector<PlayHarness::PlayerResult> traced;
        for (uint32_t p = 0; p < timeline.players; ++p) {
            traced.push_back(m_harness->GetResult(p));
        }
        const uint32_t tracedTime = m_harness->GetTime();
        m_harness.reset();

        std::ostream discard(nullptr);
        PlayHarness quiet(discard);
        ASSERT_TRUE(quiet.Start(timeline, PlayScript()));
        quiet.Run();
        EXPECT_EQ(quiet.GetTime(), tracedTime);
        for (uint32_t p = 0; p < timeline.players; ++p) {
            const PlayHarness::PlayerResult& r = quiet.GetResult(p);
            EXPECT_EQ(r.over, traced[p].over) << p;
            EXPECT_EQ(r.won, traced[p].won) << p;
            EXPECT_EQ(r.levelsEnded, traced[p].levelsEnded) << p;
            EXPECT_EQ(r.score, traced[p].score) << p;
            EXPECT_EQ(r.lines, traced[p].lines) << p;
            EXPECT_EQ(r.level, traced[p].level) << p;
        }
    }
}

TEST_F(PlayHarnessTest, RunFolderScriptsWhenNoneIsGiven)
{
    // Without the run folder's scripts the store cannot load.
    const std::string trace = Play("end 100\n", "");
    EXPECT_FALSE(m_started);
    EXPECT_NE(trace.find("cannot be read"), std::string::npos) << trace;
}

}  // namespace
