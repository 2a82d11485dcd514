/*
 * Runs a table of messages against the hood filter and checks which of them reach a listener below
 * it. Each message is tried twice, once on Matches directly and once through a root listener, so
 * the decision and the actual delivery have to agree. The choice depends on category and id and,
 * for position messages, on a flag inside the message itself.
 */
#include "shell/messages/BMsgHoodFilter.h"

#include <gtest/gtest.h>

#include "foundation/BUtlErrorReporter.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgGameClasses.h"
#include "shell/messages/tests/MsgTestSupport.h"

namespace {

class BMsgHoodFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Game creates its messages by name, which needs these classes registered.
        RegisterGameMessageClasses();
        GetErrorReporter()->ResetForTests();
    }
    void TearDown() override { GetErrorReporter()->ResetForTests(); }
};

// A game message of the named class for the player; a position message gets
// the hood flag.
BMsgMessageRef Game(const char* name, int8_t player, uint8_t hoodFlag = 0)
{
    BMsgMessageRef message = MakeMessage(name);
    message->SetPlayer(player);
    // The cast gives null for other classes, so their hoodFlag argument is ignored.
    if (auto* position = dynamic_cast<BMsgGridonSetPos*>(message.Get())) {
        position->SetHoodFlag(hoodFlag);
    }
    return message;
}

}  // namespace

TEST_F(BMsgHoodFilterTest, PassesMoodScriptInputAndFlaggedPositionsOnly)
{
    std::vector<Delivery> log;
    BUtlRefHandle<BMsgHoodFilter> filter(new BMsgHoodFilter("Hood Filter"));
    filter->AddChild(BMsgListenerRef(new RecordingListener("Hood Controller", &log)));
    BMsgListener root("Main Message Handler");
    root.AddChild(filter);

    EXPECT_STREQ(filter->GetName().CStr(), "Hood Filter");
    // Player, category and id are all wildcards, so a test of the header alone would let
    // everything through; the selection has to come from Matches.
    EXPECT_EQ(filter->GetPlayer(), -1);
    EXPECT_EQ(filter->GetCategory(), 0xFF);
    EXPECT_EQ(filter->GetId(), 0xFF);

    struct Case {
        const char* what;
        BMsgMessageRef message;
        bool passes;
    };
    // Category 6 passes with any id, even 9, but category 4 is stopped with id 2. A position
    // message needs a non-zero flag, so 0x80 counts as well as 1. A plain message under key 2, 3
    // carries no flag and is stopped.
    const Case cases[] = {
        {"mood", Game("BMsgMoodMessage", -1), true},
        {"intensity of player 3", Game("BMsgIntensityMessage", 3), true},
        {"script play", Game("BMsgScriptPlayMessage", 0), true},
        {"script request", Game("BMsgScriptRequestMessage", 1), true},
        {"any other id of category 6", MakeHeader(2, 6, 9), true},
        {"user input of player 2", Game("BMsgUserInput", 2), true},
        {"user input of no player", Game("BMsgUserInput", -1), true},
        {"another id of category 4", MakeHeader(0, 4, 2), false},
        {"position without the hood flag", Game("BMsgGridonSetPos", 0, 0), false},
        {"position with the hood flag", Game("BMsgGridonSetPos", 0, 1), true},
        {"position with another non-zero flag", Game("BMsgGridonSetPos", 1, 0x80), true},
        {"plain message under the position's key", MakeHeader(0, 2, 3), false},
        {"move to position", Game("BMsgGridonMoveToPos", 0), false},
        {"playfield setup", Game("BMsgGridonSetup", 0), false},
        {"world game over", Game("BMsgWorldGameOver", 0), false},
        {"sound", Game("BMsgSound", 0), false},
        {"debug", Game("BMsgDebug", 0), false},
        {"goal", Game("BMsgGoal", 0), false},
        {"unregistered class", MakeHeader(-1, 0xFF, 0xFF), false},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the size afterwards is 1 or 0 for this message alone.
        log.clear();
        EXPECT_EQ(filter->Matches(c.message), c.passes) << c.what;
        root.Perceive(c.message);
        EXPECT_EQ(log.size(), c.passes ? 1u : 0u) << c.what;
    }
    // A misspelt or unregistered class name in the table would have raised a soft error and tested
    // a plain message instead.
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}
