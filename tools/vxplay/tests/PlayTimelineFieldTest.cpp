// The timeline's starting field, piece order and switches, the harness's
// configuration and its clock past 32 bits.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "foundation/GameConfig.h"
#include "foundation/tests/BUtlLogTestSupport.h"
#include "gameplay/engine/TEManagerListener.h"
#include "gameplay/engine/Tengine.h"
#include "tools/vxplay/harness/PlayHarness.h"
#include "tools/vxplay/harness/PlayTimeline.h"
#include "tools/vxplay/tests/PlayTestSupport.h"

namespace {

TEST(PlayTimelineField, ReadsRowsPiecesAndSwitches)
{
    PlayTimeline timeline;
    std::string error;
    ASSERT_TRUE(timeline.Parse("players 2\n"
                               "row 0 0 7777..7777\n"
                               "row 1 19 .\n"
                               "pieces I T   # the first two\n"
                               "pieces O\n"
                               "hold 0\n"
                               "ghost 1\n"
                               "100 1 HOLD\n",
                               &error))
        << error;
    ASSERT_EQ(timeline.field.size(), 2u);
    EXPECT_EQ(timeline.field[0].player, 0);
    EXPECT_EQ(timeline.field[0].row, 0);
    EXPECT_EQ(timeline.field[0].cells, "7777..7777");
    EXPECT_EQ(timeline.field[1].player, 1);
    EXPECT_EQ(timeline.field[1].row, 19);
    EXPECT_EQ(timeline.pieces, (std::vector<std::string>{"I", "T", "O"}));
    EXPECT_EQ(timeline.hold, 0);
    EXPECT_EQ(timeline.ghost, 1);
    EXPECT_TRUE(timeline.Check(&error)) << error;

    PlayTimeline plain;
    ASSERT_TRUE(plain.Parse("end 100\n", &error));
    EXPECT_EQ(plain.hold, PlayTimeline::kProfileSwitch);
    EXPECT_EQ(plain.ghost, PlayTimeline::kProfileSwitch);
    EXPECT_TRUE(plain.field.empty());
    EXPECT_TRUE(plain.pieces.empty());
}

TEST(PlayTimelineField, RefusesMalformedLines)
{
    const char* const lines[] = {
        "row 0 0",                // no cells
        "row 0 0 77 7",           // one word too many
        "row 4 0 77",             // player 4 of at most 4
        "row 0 256 77",           // no field has row 256
        "row 0 -1 77",            //
        "row 0 0 7x7",            // neither '.' nor a digit
        "row x 0 77",             //
        "pieces",                 // no names
        "hold 2",                 // a switch is 0 or 1
        "ghost -1",               //
        "end 4294967296",         // past 32 bits
        "4294967296 0 LEFT",      //
        "0 frame 4294967296",     //
    };
    for (const char* line : lines) {
        PlayTimeline timeline;
        std::string error;
        EXPECT_FALSE(timeline.Parse(std::string(line) + "\n", &error)) << line;
        EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << line << ": " << error;
    }
    PlayTimeline wide;
    std::string error;
    EXPECT_FALSE(wide.Parse("row 0 0 " + std::string(256, '.') + "\n", &error));
    // A row for a player the game does not have.
    PlayTimeline alone;
    ASSERT_TRUE(alone.Parse("row 1 0 77\n", &error)) << error;
    EXPECT_FALSE(alone.Check(&error));
    EXPECT_NE(error.find("player 1 of 1"), std::string::npos) << error;
}

class PlayTimelineHarness : public LogRunTest {
protected:
    void TearDown() override
    {
        m_harness.reset();
        DestroyGameConfig();
        LogRunTest::TearDown();
    }

    bool Start(const std::string& lines)
    {
        PlayTimeline timeline;
        std::string error;
        EXPECT_TRUE(timeline.Parse(lines, &error)) << error;
        m_harness.reset();
        m_harness = std::make_unique<PlayHarness>(m_trace);
        return m_harness->Start(timeline, ReadSource("tools/vxplay/tests/fixtures/Feel.VXS"));
    }

    bool Traced(const std::string& text) const { return m_trace.str().find(text) != std::string::npos; }

    std::ostringstream m_trace;
    std::unique_ptr<PlayHarness> m_harness;
};

TEST_F(PlayTimelineHarness, TheClockRunsOnPastThirtyTwoBits)
{
    // Frames of 1.5e9 ms: 0, 1.5e9, 3e9, then 4.5e9 is past the end; a 32-bit
    // clock would wrap there to 205032704 and run backwards.
    ASSERT_TRUE(Start("frame 1500000000\nend 4294967295\n3000000000 0 LEFT\n"));
    m_harness->Run();
    EXPECT_EQ(m_harness->GetTime(), 4500000000u);
    EXPECT_TRUE(Traced("3000000000 p0 INPUT buttons 0x004")) << m_trace.str();
    // The move is traced at the frame's next slice.
    EXPECT_TRUE(Traced("3000000000 p0 SetPos group 2 at (29,"));
    EXPECT_TRUE(Traced("4500000000 p0 RESULT playing"));
}

TEST_F(PlayTimelineHarness, AFieldOrOrderTheGameCannotTakeDoesNotStart)
{
    const struct {
        std::string lines;
        const char* why;
    } cases[] = {
        {"row 0 6 0\n", "row 6 lies outside the 60x6 field"},
        {"row 0 0 " + std::string(61, '0') + "\n", "row 0 lies outside the 60x6 field"},
        {"row 0 0 ..1\n", "the script has no mino type 1"},
        {"pieces Bar T\n", "the script has no tetramino \"T\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        m_trace.str("");
        EXPECT_FALSE(Start(c.lines));
        EXPECT_TRUE(Traced(std::string("p0 START FAILED: ") + c.why)) << m_trace.str();
        EXPECT_FALSE(m_harness->GetResult(0).started);
    }
}

TEST_F(PlayTimelineHarness, TheFieldAndTheOrderAreThereBeforeTheFirstPiece)
{
    ASSERT_TRUE(Start("row 0 0 0.0\nrow 0 2 ..0\npieces Bar Bar\nend 100\n"));
    const Tengine& engine = *m_harness->GetListener(0)->GetEngine();
    EXPECT_EQ(engine.GetGrid().GetCell(0, 0)->type, 0);
    EXPECT_EQ(engine.GetGrid().GetCell(1, 0)->type, -1);
    EXPECT_EQ(engine.GetGrid().GetCell(2, 0)->type, 0);
    EXPECT_EQ(engine.GetGrid().GetCell(2, 2)->type, 0);
    // The order stands ahead of the queue the game drew.
    EXPECT_EQ(engine.Queue().Count(), 2u + 2u);
    m_harness->Run();
    EXPECT_TRUE(Traced("cause generation")) << m_trace.str();
}

TEST_F(PlayTimelineHarness, HoldAndGhostAreSwitchedByTheTimeline)
{
    for (const int on : {0, 1}) {
        SCOPED_TRACE(on);
        m_trace.str("");
        const std::string flag = std::to_string(on);
        ASSERT_TRUE(Start("hold " + flag + "\nghost " + flag + "\nend 600\n400 0 HOLD\n420 0 -\n"));
        const Tengine& engine = *m_harness->GetListener(0)->GetEngine();
        EXPECT_EQ(engine.IsHoldOn(), on == 1);
        EXPECT_EQ(engine.IsGhostOn(), on == 1);
        m_harness->Run();
        EXPECT_EQ(Traced("cause hold"), on == 1) << m_trace.str();
        EXPECT_EQ(Traced("cause ghost"), on == 1);
    }
}

TEST_F(PlayTimelineHarness, ReadsTheConfigurationAsTheGameDoes)
{
    m_harness = std::make_unique<PlayHarness>(m_trace);
    std::string error;
    // The shipped file: the first repeat of a held move waits 5 intervals.
    ASSERT_TRUE(m_harness->ReadConfiguration(std::string(VX_SOURCE_DIR) + "/assets/VXConfig.INI", &error)) << error;
    ASSERT_NE(GetGameConfig(), nullptr);
    EXPECT_FLOAT_EQ(GetGameConfig()->firstRepeatDelay, 5.0f);
    // A named file that is not there: refused, and the defaults stand.
    EXPECT_FALSE(m_harness->ReadConfiguration("no/such/VXConfig.INI", &error));
    EXPECT_NE(error.find("no/such/VXConfig.INI"), std::string::npos) << error;
    EXPECT_FLOAT_EQ(GetGameConfig()->firstRepeatDelay, 1.5f);
    // No name and no run folder here: the game would play on the defaults.
    EXPECT_TRUE(m_harness->ReadConfiguration("", &error));
    EXPECT_FLOAT_EQ(GetGameConfig()->firstRepeatDelay, 1.5f);
}

}  // namespace
