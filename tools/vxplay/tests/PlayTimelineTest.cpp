/*
 * Checks the text form of a game timeline: parsing it into public fields and timed inputs, reading
 * button masks, and reporting errors. Parse judges each line in turn and names the offending one,
 * while Check afterwards compares the inputs with the player count. ParseButtons is also tested
 * directly, because its masks are what the timed input lines store.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/vxplay/harness/PlayTimeline.h"

namespace {

TEST(PlayTimeline, ReadsEveryItem)
{
    PlayTimeline timeline;
    std::string error;
    // The text mixes both comment styles, a blank line and two forms of frame: without a time it
    // sets the starting length, and after a time it changes the length from then on.
    ASSERT_TRUE(timeline.Parse("# a game\n"
                               "script games/Play.VXS\n"
                               "type 4   // hot-line\n"
                               "players 3\n"
                               "seed 99\n"
                               "level 2\n"
                               "rank 5\n"
                               "end 9000\n"
                               "frame 16\n"
                               "\n"
                               "0 0 LEFT+SOFTDROP\n"
                               "150 2 0x840\n"
                               "150 frame 33\n"
                               "400 1 -\n",
                               &error))
        << error;
    EXPECT_EQ(timeline.scriptPath, "games/Play.VXS");
    EXPECT_EQ(timeline.gameType, 4u);
    EXPECT_EQ(timeline.players, 3u);
    EXPECT_EQ(timeline.seed, 99u);
    EXPECT_FLOAT_EQ(timeline.level, 2.0f);
    EXPECT_EQ(timeline.rank, 5);
    EXPECT_EQ(timeline.endTime, 9000u);
    // Four timed lines give three inputs, since "150 frame 33" is kept apart from them. The assert
    // stops the test before the indexing below could run past the end.
    ASSERT_EQ(timeline.inputs.size(), 3u);
    // LEFT 0x4 and SOFTDROP 0x400 combine to 0x404.
    EXPECT_EQ(timeline.inputs[0].buttons, 0x404u);
    EXPECT_EQ(timeline.inputs[1].player, 2);
    EXPECT_EQ(timeline.inputs[1].buttons, 0x840u);
    EXPECT_EQ(timeline.inputs[2].time, 400u);
    EXPECT_EQ(timeline.inputs[2].buttons, 0u);
    // A change takes effect at its own time: 149 still gives 16, 150 gives 33, and the last length
    // holds even past the end time of 9000.
    EXPECT_EQ(timeline.FrameAt(0), 16u);
    EXPECT_EQ(timeline.FrameAt(149), 16u);
    EXPECT_EQ(timeline.FrameAt(150), 33u);
    EXPECT_EQ(timeline.FrameAt(100000), 33u);
}

TEST(PlayTimeline, ButtonNames)
{
    const std::pair<const char*, uint32_t> names[] = {
        {"UP", 0x1},          {"DOWN", 0x2},       {"LEFT", 0x4},     {"RIGHT", 0x8},
        {"CANCEL", 0x10},     {"SELECT", 0x20},    {"HOLD", 0x40},    {"START", 0x80},
        {"ROTATERIGHT", 0x100}, {"ROTATELEFT", 0x200}, {"SOFTDROP", 0x400}, {"HARDDROP", 0x800},
        {"LEFT+HOLD+HARDDROP", 0x844}, {"-", 0}, {"12", 12},
    };
    for (const auto& [text, mask] : names) {
        // Starts nonzero so that the "-" row passes only if ParseButtons really writes 0.
        uint32_t buttons = 0xDEAD;
        EXPECT_TRUE(ParseButtons(text, &buttons)) << text;
        EXPECT_EQ(buttons, mask) << text;
    }
    uint32_t buttons = 0;
    // Names are case-sensitive, and a plus needs a name on both sides.
    for (const char* bad : {"left", "LEFT+", "+", "", "LEFT++HOLD", "JUMP"}) {
        EXPECT_FALSE(ParseButtons(bad, &buttons)) << bad;
    }
}

struct BadTimeline {
    const char* text;
    const char* error;
};

class PlayTimelineErrors : public ::testing::TestWithParam<BadTimeline> {};

TEST_P(PlayTimelineErrors, NameTheirLine)
{
    PlayTimeline timeline;
    std::string error;
    EXPECT_FALSE(timeline.Parse(GetParam().text, &error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayTimelineErrors,
    ::testing::Values(BadTimeline{"100 0 LEFT\n50 0 -\n", "line 2: times must not go back"},
                      BadTimeline{"type 7\n", "line 1: unknown or out of range: type 7"},
                      BadTimeline{"players 5\n", "line 1: unknown or out of range: players 5"},
                      BadTimeline{"players 0\n", "line 1: unknown or out of range: players 0"},
                      BadTimeline{"speed 3\n", "line 1: unknown or out of range: speed 3"},
                      BadTimeline{"seed -1\n", "line 1: \"-1\" is no number"},
                      BadTimeline{"\n\n0 0 JUMP\n", "line 3: unknown buttons \"JUMP\""},
                      BadTimeline{"0 4 LEFT\n", "line 1: expected: time player buttons"},
                      BadTimeline{"0 0\n", "line 1: expected: time player buttons"},
                      BadTimeline{"0 frame 0\n", "line 1: a frame lasts at least 1 ms"},
                      BadTimeline{"frame 0\n", "line 1: unknown or out of range: frame 0"},
                      BadTimeline{"end\n", "line 1: expected: word value"}));

TEST(PlayTimeline, CheckFindsInputsForPlayersTheGameLacks)
{
    PlayTimeline timeline;
    std::string error;
    // Players count from 0, so with two players the valid ones are 0 and 1. Parse still accepts
    // player 2, leaving Check to refuse it.
    ASSERT_TRUE(timeline.Parse("players 2\n0 1 LEFT\n10 2 LEFT\n", &error)) << error;
    EXPECT_FALSE(timeline.Check(&error));
    EXPECT_EQ(error, "input for player 2 of 2");
    // Check reads the current field, so raising the count is enough without parsing again.
    timeline.players = 3;
    EXPECT_TRUE(timeline.Check(&error));
}

}  // namespace
