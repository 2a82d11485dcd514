/*
 * Drives a listener that turns player input messages into moves, turns, drops and holds on its
 * game engine, and checks the timing and the resulting engine state. Input takes two steps:
 * Process receives a message, and a later ApplyInput advances time by some milliseconds and
 * carries out buffered moves and turns, while soft drop and hold already take effect inside
 * Process. The fixture installs scripts in a global store, and a listener must go through
 * StartGame, BeginGame and BeginLevel before a piece falls. The remaining tests cover script
 * events, rank, seeding, failed starts, delivery through the main message handler and profiling.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/FrameProfiler.h"
#include "foundation/GameConfig.h"
#include "gameplay/engine/TEManagerListener.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/script/ScriptStore.h"
#include "gameplay/script/ScriptVariables.h"
#include "gameplay/tests/ScriptParseTestSupport.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgGameClasses.h"
#include "shell/messages/BMsgHandler.h"

namespace {

using L = TEManagerListener;

// Builds an input message for one player: pressed holds the buttons that have just gone down,
// buttons all that are down now. A release is therefore Input(player, 0, 0). The message is
// created by class name, so the game message classes must be registered first.
BMsgMessageRef Input(int8_t player, uint32_t pressed, uint32_t buttons)
{
    BMsgMessageRef message;
    GetMessageFactory()->CreateMessageByName(message, "BMsgUserInput");
    // A typed handle on the same message, so the fields set through it are in the message
    // returned.
    BMsgUserInputRef input(message);
    input->SetPlayer(player);
    input->SetPressed(pressed);
    input->SetButtons(buttons);
    return message;
}

// A listener whose game runs on the listener fixture script, stopped with a
// piece waiting at its spawn.
class ListenerTest : public LogRunTest {
protected:
    void SetUp() override
    {
        LogRunTest::SetUp();
        // Input() and the sound message below are created by name, which relies on this
        // registration.
        RegisterGameMessageClasses();
        ScriptStore* store = CreateScriptStore();
        store->SetScript(0, 0, FixtureScript("Listener.VXS"));
        // This text does not parse as a script. StartGameReplacesTheEngineOrLeavesNone uses it to
        // make StartGame fail for type 2, variant 1.
        store->SetScript(2, 1, "GeneralInfo { }");
    }

    void TearDown() override
    {
        // The listener goes first, while the script store, configuration and message handler it
        // may have used still exist.
        m_listener.reset();
        DestroyScriptStore();
        DestroyGameConfig();
        DestroyMainMessageHandler();
        LogRunTest::TearDown();
    }

    // Brings m_listener to a falling piece, ready for input. A test that needs a configuration or
    // a profiler installs it before this call.
    TEManagerListener& StartedListener(uint8_t player = 0, uint32_t seed = 5)
    {
        m_listener = std::make_unique<TEManagerListener>(player);
        // EXPECT rather than ASSERT, because the ASSERT macros only compile in functions returning
        // void.
        EXPECT_TRUE(m_listener->StartGame(0, 0, 1.0f));
        m_listener->BeginGame(seed);
        m_listener->BeginLevel();
        // Through the start of the cycle to the first falling piece.
        for (int i = 0; i < 20 && Engine().GetPhase() != Tengine::kFalling; ++i) {
            m_listener->ApplyInput(10);
        }
        EXPECT_EQ(Engine().GetPhase(), uint32_t(Tengine::kFalling));
        return *m_listener;
    }

    // Needs StartedListener() to have run, since m_listener is null until then.
    Tengine& Engine() { return *m_listener->GetEngine(); }

    // The times (ms from the press) at which frames of frameMs moved or
    // turned the piece while the buttons stayed held.
    std::vector<uint32_t> ActionTimes(uint32_t buttons, uint32_t frameMs, uint32_t until)
    {
        std::vector<uint32_t> times;
        m_listener->Process(Input(0, buttons, buttons));
        for (uint32_t t = 0; t <= until; t += frameMs) {
            const uint8_t x = Engine().GetPiece().x;
            const uint32_t direction = Engine().GetPiece().direction;
            m_listener->ApplyInput(frameMs);
            if (Engine().GetPiece().x != x || Engine().GetPiece().direction != direction) {
                times.push_back(t);
            }
        }
        return times;
    }

    std::unique_ptr<TEManagerListener> m_listener;
};

TEST_F(ListenerTest, HeldMoveRepeatsAfterTheFirstRepeatDelay)
{
    StartedListener();
    // 10 moves a second: 100 ms, the first repeat waiting 1.5 of them.
    EXPECT_EQ(m_listener->GetMoveInterval(), 100u);
    // The press acts in the first frame, the first repeat comes at 1.5 * 100 = 150 ms, and later
    // ones follow 100 ms apart. Those four moves take the piece from its spawn column 10 to 6.
    EXPECT_EQ(ActionTimes(L::kButtonLeft, 10, 360), (std::vector<uint32_t>{0, 150, 250, 350}));
    EXPECT_EQ(Engine().GetPiece().x, 6);
}

TEST_F(ListenerTest, FirstRepeatDelayComesFromTheConfiguration)
{
    CreateGameConfig()->firstRepeatDelay = 2.0f;
    StartedListener();
    // With a factor of 2 the first repeat waits 2 * 100 = 200 ms; the next still comes 100 ms
    // later, so the factor affects the first wait alone.
    EXPECT_EQ(ActionTimes(L::kButtonRight, 10, 320), (std::vector<uint32_t>{0, 200, 300}));
}

TEST_F(ListenerTest, HeldRotationRepeatsEveryInterval)
{
    StartedListener();
    EXPECT_EQ(m_listener->GetRotateInterval(), 200u);
    // Unlike moves, turns have no longer first wait: 200 ms separates the first two as well.
    // Directions wrap around, so three left turns go 0, 3, 2, 1.
    EXPECT_EQ(ActionTimes(L::kButtonRotateLeft, 20, 420), (std::vector<uint32_t>{0, 200, 400}));
    // Three turns to the left from direction 0.
    EXPECT_EQ(Engine().GetPiece().direction, 1u);
}

TEST_F(ListenerTest, ReleasedButtonStopsRepeating)
{
    StartedListener();
    m_listener->Process(Input(0, L::kButtonLeft, L::kButtonLeft));
    m_listener->ApplyInput(10);
    m_listener->Process(Input(0, 0, 0));
    // 300 ms is well past the 150 ms first repeat, so a button still counted as held would have
    // moved the piece beyond column 9.
    for (int i = 0; i < 30; ++i) {
        m_listener->ApplyInput(10);
    }
    EXPECT_EQ(Engine().GetPiece().x, 9);
    EXPECT_EQ(m_listener->GetStoredMask(), 0u);
}

TEST_F(ListenerTest, OnlyItsOwnPlayersInputIsHandled)
{
    StartedListener(1);
    // Another player's input, and another category, change nothing.
    EXPECT_FALSE(m_listener->Process(Input(0, L::kButtonLeft, L::kButtonLeft)));
    BMsgMessageRef sound;
    GetMessageFactory()->CreateMessageByName(sound, "BMsgSound");
    sound->SetPlayer(1);
    EXPECT_FALSE(m_listener->Process(sound));
    m_listener->ApplyInput(10);
    EXPECT_EQ(Engine().GetPiece().x, 10);
    EXPECT_EQ(m_listener->GetStoredMask(), 0u);

    EXPECT_TRUE(m_listener->Process(Input(1, L::kButtonLeft, L::kButtonLeft)));
    m_listener->ApplyInput(10);
    EXPECT_EQ(Engine().GetPiece().x, 9);
}

TEST_F(ListenerTest, BlockedInputIsTakenButIgnored)
{
    StartedListener();
    m_listener->Process(Input(0, L::kButtonLeft, L::kButtonLeft));
    // Blocking also empties the stored mask, so the left press that was waiting for ApplyInput is
    // lost, not postponed.
    m_listener->BlockInput();
    EXPECT_TRUE(m_listener->IsInputBlocked());
    EXPECT_EQ(m_listener->GetStoredMask(), 0u);
    // Blocked input still returns true: the listener takes the message and drops it.
    EXPECT_TRUE(m_listener->Process(Input(0, L::kButtonRight, L::kButtonRight)));
    const uint32_t phaseTime = uint32_t(Engine().GetPhaseTime());
    m_listener->ApplyInput(10);
    // Neither the buffered move nor the engine ran.
    EXPECT_EQ(Engine().GetPiece().x, 10);
    EXPECT_EQ(uint32_t(Engine().GetPhaseTime()), phaseTime);
    // After unblocking, the piece stays in column 10, which shows that neither the earlier left
    // press nor the right press made during the block was kept.
    m_listener->SetInputBlocked(0);
    m_listener->ApplyInput(10);
    EXPECT_EQ(Engine().GetPiece().x, 10);
}

TEST_F(ListenerTest, SoftDropWhileHeldAndHardDropWins)
{
    StartedListener();
    m_listener->Process(Input(0, L::kButtonSoftDrop, L::kButtonSoftDrop));
    // Checked without an ApplyInput in between: Process sets soft drop on the engine directly.
    EXPECT_EQ(Engine().GetFastDrop(), uint32_t(Tengine::kSoftDrop));
    // Another button changes while soft drop stays held.
    m_listener->Process(Input(0, L::kButtonLeft, L::kButtonSoftDrop | L::kButtonLeft));
    EXPECT_EQ(Engine().GetFastDrop(), uint32_t(Tengine::kSoftDrop));
    // Hard drop pressed while soft drop is held: hard drop for this piece.
    m_listener->Process(Input(0, L::kButtonHardDrop, L::kButtonSoftDrop | L::kButtonHardDrop));
    m_listener->ApplyInput(10);
    EXPECT_EQ(Engine().GetFastDrop(), uint32_t(Tengine::kHardDrop));
}

TEST_F(ListenerTest, ReleasingSoftDropEndsIt)
{
    StartedListener();
    m_listener->Process(Input(0, L::kButtonSoftDrop, L::kButtonSoftDrop));
    // The release also works straight from Process, with no time passing.
    m_listener->Process(Input(0, 0, 0));
    EXPECT_EQ(Engine().GetFastDrop(), uint32_t(Tengine::kNoFastDrop));
}

TEST_F(ListenerTest, HoldActsAtOnce)
{
    StartedListener();
    // The group id identifies the piece, so it can be recognised in the hold slot after the swap.
    const int32_t piece = Engine().GetPiece().groupId;
    m_listener->Process(Input(0, L::kButtonHold, L::kButtonHold));
    EXPECT_EQ(Engine().GetHeldPiece().groupId, piece);
    EXPECT_NE(Engine().GetPiece().groupId, piece);
}

TEST_F(ListenerTest, SetRankTakesOneToFifteen)
{
    StartedListener();
    // The cases share one engine and their order matters. A rank out of range leaves the old
    // value: 16 gives 0 at the start, but 15 once 15 has been set.
    const std::pair<int32_t, float> cases[] = {{0, 0.0f}, {16, 0.0f}, {-1, 0.0f}, {1, 1.0f}, {15, 15.0f}, {16, 15.0f}};
    for (const auto& [rank, expected] : cases) {
        m_listener->SetRank(rank);
        EXPECT_FLOAT_EQ(Engine().GetVariable(ScriptVar::kRank), expected) << rank;
    }
}

TEST_F(ListenerTest, RunEventScriptRunsManualEventsByName)
{
    StartedListener();
    m_listener->RunEventScript("Attack");
    m_listener->RunEventScript("Attack");
    // Each of the two runs adds 1, so an event can be run by name repeatedly.
    EXPECT_FLOAT_EQ(Engine().GetVariable(ScriptVar::kPlayfieldD0), 2.0f);
    // Names compare exactly; timed events never run by name.
    m_listener->RunEventScript("attack");
    m_listener->RunEventScript("Tick");
    m_listener->RunEventScript("Nothing");
    EXPECT_FLOAT_EQ(Engine().GetVariable(ScriptVar::kPlayfieldD0), 2.0f);
    EXPECT_FLOAT_EQ(Engine().GetVariable(ScriptVar::kPlayfieldD0 + 1), 0.0f);
}

TEST_F(ListenerTest, WithoutAnEngineEveryCallDoesNothing)
{
    TEManagerListener listener(0);
    listener.BeginGame(1);
    listener.BeginLevel();
    listener.ApplyInput(10);
    listener.RunEventScript("Attack");
    listener.SetRank(3);
    // With no engine there is nothing to hold or move, yet the player's own input still counts as
    // taken.
    EXPECT_TRUE(listener.Process(Input(0, L::kButtonHold | L::kButtonLeft, L::kButtonHold | L::kButtonLeft)));
    EXPECT_EQ(listener.GetEngine(), nullptr);
}

TEST_F(ListenerTest, StartGameReplacesTheEngineOrLeavesNone)
{
    TEManagerListener listener(3);
    // The player number given to the constructor and the level given here both reach the new
    // engine. A level other than 1 makes the check below tell it apart from the usual start value.
    ASSERT_TRUE(listener.StartGame(0, 0, 4.0f));
    Tengine* first = listener.GetEngine();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPlayer(), 3);
    EXPECT_EQ(first->GetGameType(), 0);
    EXPECT_EQ(listener.GetGameType(), 0u);
    EXPECT_FLOAT_EQ(first->GetVariable(ScriptVar::kLevel), 4.0f);
    EXPECT_EQ(TEManagerListener::GetCurrent(), &listener);

    // A script that does not parse leaves no engine, and the game type stands.
    EXPECT_FALSE(listener.StartGame(2, 1, 1.0f));
    EXPECT_EQ(listener.GetEngine(), nullptr);
    EXPECT_EQ(listener.GetGameType(), 0u);
    EXPECT_FALSE(listener.StartGame(7, 0, 1.0f));
    EXPECT_FALSE(listener.StartGame(4, 0, 1.0f));  // no script loaded for it
    // A failed start does not spoil the listener: the next valid one creates an engine again.
    ASSERT_TRUE(listener.StartGame(0, 0, 1.0f));
    EXPECT_NE(listener.GetEngine(), nullptr);
}

TEST_F(ListenerTest, SameSeedSamePieces)
{
    auto pieces = [](uint32_t seed) {
        TEManagerListener listener(0);
        EXPECT_TRUE(listener.StartGame(0, 0, 1.0f));
        listener.BeginGame(seed);
        listener.BeginLevel();
        std::vector<uint32_t> types;
        PieceRecord piece;
        // Reads the queue by index without taking pieces from it, until Front returns false past
        // the last entry.
        for (uint32_t i = 0; listener.GetEngine()->Queue().Front(i, &piece); ++i) {
            types.push_back(piece.tetramino);
        }
        return types;
    };
    const std::vector<uint32_t> first = pieces(77);
    EXPECT_EQ(first.size(), 8u);
    EXPECT_EQ(pieces(77), first);
    bool differs = false;
    // Two seeds could happen to give the same eight pieces, so up to nine are tried and one
    // difference is enough.
    for (uint32_t seed = 1; seed < 10 && !differs; ++seed) {
        differs = pieces(seed) != first;
    }
    EXPECT_TRUE(differs);
}

// Records what reaches the Main Message Handler.
class Collector : public BMsgListener {
public:
    Collector() : BMsgListener("collector") {}
    bool Process(const BMsgMessageRef& message) override
    {
        messages.push_back(message);
        // False leaves the message untaken; the collector only keeps a reference for later
        // inspection.
        return false;
    }
    std::vector<BMsgMessageRef> messages;
};

TEST_F(ListenerTest, ParseSetsUpTheListenersPlayfield)
{
    CreateMainMessageHandler();
    auto* collector = new Collector;
    // The handler tree now holds the listener through a reference, so the raw pointer is good only
    // until TearDown destroys the handler.
    GetMainMessageHandler()->AddChild(BMsgListenerRef(collector));
    TEManagerListener listener(2);
    ASSERT_TRUE(listener.StartGame(0, 0, 1.0f));
    // Messages wait in the handler until Pump delivers them, so the collector must be attached
    // before this.
    GetMainMessageHandler()->Pump();
    ASSERT_FALSE(collector->messages.empty());
    BUtlRefHandle<BMsgGridonSetup> setup(collector->messages.front());
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->GetPlayer(), 2);
    EXPECT_EQ(setup->GetColumns(), 20u);
    EXPECT_EQ(setup->GetRows(), 20u);
    EXPECT_FLOAT_EQ(setup->GetFirstFloat(), 25.0f);
    EXPECT_FLOAT_EQ(setup->GetSecondFloat(), 0.2777778f);
}

TEST_F(ListenerTest, ListenerInTheHandlerTreeTakesItsInput)
{
    CreateMainMessageHandler();
    // Allocated on the heap because the handler tree holds it by reference; m_listener stays empty
    // in this test.
    auto* listener = new TEManagerListener(0);
    GetMainMessageHandler()->AddChild(BMsgListenerRef(listener));
    ASSERT_TRUE(listener->StartGame(0, 0, 1.0f));
    listener->BeginGame(3);
    listener->BeginLevel();
    for (int i = 0; i < 20 && listener->GetEngine()->GetPhase() != Tengine::kFalling; ++i) {
        listener->ApplyInput(10);
    }
    GetMainMessageHandler()->Post(Input(0, L::kButtonRight, L::kButtonRight));
    GetMainMessageHandler()->Pump();
    // Pump only brings the press to Process; the move from column 10 to 11 happens here.
    listener->ApplyInput(10);
    EXPECT_EQ(listener->GetEngine()->GetPiece().x, 11);
}

}  // namespace

TEST_F(ListenerTest, EachMessageIsTimedAsTheTengineSample)
{
    FrameProfiler profiler;
    profiler.Init(1);
    SetFrameProfiler(&profiler);
    TEManagerListener& listener = StartedListener();
    profiler.BeginFrame();
    // Each message's handling takes a fraction of the clock's microsecond, so
    // many are handled: a sample that straddles a tick counts it.
    for (int i = 0; i < 20000; ++i) {
        listener.Process(Input(0, 0, 0));
    }
    EXPECT_GT(profiler.GetBar(0).entries[FrameProfiler::kTengine].frameMs, 0.0f);
    // No sample is left open after the last message, so each start was matched by an end.
    EXPECT_FALSE(profiler.GetBar(0).entries[FrameProfiler::kTengine].inSample);
    EXPECT_EQ(profiler.GetBar(0).entries[FrameProfiler::kSound].frameMs, 0.0f);
    // The profiler is a local variable, so the global pointer must be cleared before it goes out
    // of scope and before TearDown runs.
    SetFrameProfiler(nullptr);
}
