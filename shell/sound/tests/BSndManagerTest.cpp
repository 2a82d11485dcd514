/*
 * Checks the sound manager by its visible results. A test queues requests or commands, runs frames
 * on a fake clock, and then reads the manager's tables and the fake world's record of loads, plays
 * and sounds made. Requests start only when a frame runs, so what is checked before and after
 * Frame differs on purpose. The last two tests also set up process-wide objects, the message
 * handler and the frame profiler, and put them away at their end.
 */
#include "shell/sound/BSndManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "foundation/BUtlErrorReporter.h"
#include "foundation/FrameProfiler.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgHandler.h"
#include "shell/messages/BMsgSound.h"
#include "shell/messages/BMsgUserInput.h"
#include "shell/sound/tests/BSndTestSupport.h"

namespace {

class BSndManagerTest : public ::testing::Test {
protected:
    // The error reporter is shared by the whole process, so a soft error left by one test would be
    // seen by the next. It is reset on both sides.
    void SetUp() override { GetErrorReporter()->ResetForTests(); }
    void TearDown() override { GetErrorReporter()->ResetForTests(); }

    // One game frame: the clock moves on by ms, and the manager gets what the clock returns. Tests
    // that depend on track time pass their own length.
    void Frame(uint32_t ms = 16) { manager.Update(clock.Next(ms)); }

    FakeFrameClock clock;
    FakeSoundManager manager;
};

}  // namespace

// The law is a static function and needs no manager. The last two rows show its jump: the tiniest
// volume still gives -3821, while exactly 0 falls to -9600.
TEST(BSndManagerVolume, TheVolumeLawGivesThePartsIntegers)
{
    struct Case {
        float volume;
        int32_t attenuation;
    };
    // -9600 - trunc(-9600 log10(6v + 4)), worked by hand: 1/7 and 6/7 as the
    // single-precision values the profile levels give (level / 7).
    const Case cases[] = {
        {1.0f, 0},
        {0.5f, -1488},
        {0.14285715f, -3011},  // log10(4.857143) = 0.686381 -> -6589.26
        {0.85714287f, -374},   // log10(9.142857) = 0.961082 -> -9226.39
        {0.2857143f, -2334},   // 2/7: log10(5.714286) = 0.756962 -> -7266.83
        {0.42857143f, -1751},  // 3/7: log10(6.571429) = 0.817660 -> -7849.53
        {0.5714286f, -1240},   // 4/7: log10(7.428571) = 0.870905 -> -8360.69
        {0.71428573f, -785},   // 5/7: log10(8.285714) = 0.918330 -> -8815.97
        {1e-30f, -3821},       // log10(4) = 0.602060 -> -5779.78
        {0.0f, -9600},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(BSndManager::VolumeToAttenuation(test.volume), test.attenuation) << test.volume;
    }
}

TEST_F(BSndManagerTest, VolumesAreClampedToZeroToOne)
{
    // Music starts at full volume, so the too-high value after it must leave the same 1.
    EXPECT_EQ(manager.GetMusicVolume(), 1.0f);
    manager.SetMusicVolume(1.5f);
    EXPECT_EQ(manager.GetMusicVolume(), 1.0f);
    manager.SetMusicVolume(-0.2f);
    EXPECT_EQ(manager.GetMusicVolume(), 0.0f);
    // A value inside the range passes through unchanged; 0.25 is exact in binary, so plain
    // equality is enough.
    manager.SetEffectsVolume(0.25f);
    EXPECT_EQ(manager.GetEffectsVolume(), 0.25f);
    manager.SetVoiceVolume(7.0f);
    EXPECT_EQ(manager.GetVoiceVolume(), 1.0f);
}

TEST_F(BSndManagerTest, TwoRequestsInOneFrameStartOnceWithTheLaterFlags)
{
    EXPECT_TRUE(manager.PlaySound("FX_POP01", true, true));
    // The same name is the same key in the pending table, so this request overwrites the first,
    // flags and all.
    EXPECT_TRUE(manager.PlaySound("FX_POP01", false, false));
    ASSERT_EQ(manager.GetPendingTable().size(), 1u);
    EXPECT_TRUE(manager.world.plays.empty());
    Frame();
    ASSERT_EQ(manager.world.plays.size(), 1u);
    // The first request asked for looping, so false here proves that the later flags won.
    EXPECT_FALSE(manager.world.plays[0].looping);
    EXPECT_TRUE(manager.GetPendingTable().empty());
    EXPECT_NE(manager.Playing("FX_POP01"), nullptr);
    // Not kept: the later request said so.
    EXPECT_TRUE(manager.GetLoadedTable().empty());
}

TEST_F(BSndManagerTest, ALoopingSoundIsNotRestartedButAOneShotIs)
{
    manager.PlaySound("FX_HUM", true, false);
    manager.PlaySound("FX_GATE", false, false);
    Frame();
    ASSERT_EQ(manager.world.plays.size(), 2u);
    // Already playing and looping, so this request starts nothing, even though it asks for a
    // single play.
    manager.PlaySound("FX_HUM", false, false);
    manager.PlaySound("FX_GATE", false, false);
    Frame();
    // Two plays from the first frame and one from the second: only the one-shot started again.
    ASSERT_EQ(manager.world.plays.size(), 3u);
    EXPECT_EQ(manager.world.plays[2].name, "FX_GATE");
    // One sound each, made once.
    EXPECT_EQ(manager.world.created, 2u);
}

TEST_F(BSndManagerTest, TheNameDecidesMusicVoiceOrEffect)
{
    struct Case {
        const char* name;
        bool music;
        bool voice;
    };
    // The first three rows are one of each kind. The last three are near misses: lower case, no
    // underscore after VO, and BG without the M.
    const Case cases[] = {{"BGM03", true, false}, {"VO_HELLO", false, true}, {"FX_POP01", false, false},
                          {"bgm03", false, false}, {"VO", false, false}, {"BG", false, false}};
    for (const Case& test : cases) {
        ASSERT_TRUE(manager.DoCommand(BSndManager::kPlay, test.name, -1));
    }
    // All six requests start in this one frame, since pending requests are not spread over frames.
    Frame();
    ASSERT_EQ(manager.world.plays.size(), std::size(cases));
    for (const Case& test : cases) {
        bool found = false;
        for (const auto& play : manager.world.plays) {
            if (play.name == test.name) {
                found = true;
                EXPECT_EQ(play.music, test.music) << test.name;
                EXPECT_EQ(play.voice, test.voice) << test.name;
            }
        }
        EXPECT_TRUE(found) << test.name;
    }
    // Started in byte order: upper case before lower case.
    EXPECT_EQ(manager.world.loads.front(), "SOUNDS/BG");
    EXPECT_EQ(manager.world.loads[1], "MUSIC/BGM03");
    EXPECT_EQ(manager.world.loads.back(), "SOUNDS/bgm03");
}

TEST_F(BSndManagerTest, KeptSoundsStayLoadedAndPreloadedOnesAreReused)
{
    manager.PlaySound("FX_KEEP", false, true);
    Frame();
    EXPECT_EQ(manager.GetLoadedTable().count("FX_KEEP"), 1u);
    // Preloading a kept name gives back the same object, so the count of sounds made stays at 1.
    BSndSoundRef again = manager.PreloadSound("FX_KEEP", false);
    EXPECT_EQ(again.Get(), manager.GetLoadedTable().at("FX_KEEP").Get());
    EXPECT_EQ(manager.world.created, 1u);

    BSndSoundRef preloaded = manager.PreloadSound("FX_PRE", true);
    ASSERT_TRUE(preloaded);
    EXPECT_TRUE(preloaded->IsLooping());
    // The preload asked for looping and this request does not; the sound is reused but plays once.
    manager.PlaySound("FX_PRE", false, false);
    Frame();
    // Played from the loaded table with the request's flags.
    EXPECT_EQ(manager.Playing("FX_PRE"), preloaded.Get());
    EXPECT_FALSE(manager.world.plays.back().looping);
    EXPECT_EQ(manager.world.created, 2u);

    // Unloading only forgets it: the playing one plays on.
    manager.UnloadSound("FX_PRE");
    EXPECT_EQ(manager.GetLoadedTable().count("FX_PRE"), 0u);
    // The playing table has a handle of its own, so leaving the loaded table does not destroy the
    // sound.
    EXPECT_TRUE(manager.Playing("FX_PRE")->IsPlaying());
    manager.UnloadAllSounds();
    EXPECT_TRUE(manager.GetLoadedTable().empty());
}

TEST_F(BSndManagerTest, PreloadingMusicLooksInTheMusicFolder)
{
    // The music flag must be set from the name before the load, or this track would be looked for
    // in SOUNDS.
    manager.PreloadSound("BGM07", false);
    manager.PreloadSound("VO_GO", false);
    ASSERT_EQ(manager.world.loads.size(), 2u);
    EXPECT_EQ(manager.world.loads[0], "MUSIC/BGM07");
    EXPECT_EQ(manager.world.loads[1], "SOUNDS/VO_GO");
}

TEST_F(BSndManagerTest, SoundsThatCannotLoadAreReportedAndDropped)
{
    manager.world.missing = {"FX_NONE", "FX_NOPRE"};
    // Asks for the sound to be kept, so that both tables could have taken it; the failed load must
    // keep it out of both.
    manager.PlaySound("FX_NONE", false, true);
    Frame();
    EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen());
    EXPECT_NE(std::string(GetErrorReporter()->MessageText()).find("BSndManager: Unable to load sound FX_NONE."),
              std::string::npos);
    EXPECT_TRUE(manager.GetPlayingTable().empty());
    EXPECT_TRUE(manager.GetLoadedTable().empty());

    // Clears the report of the first half, so the last check sees only what the preload did.
    GetErrorReporter()->ResetForTests();
    BSndSoundRef sound = manager.PreloadSound("FX_NOPRE", false);
    EXPECT_TRUE(sound);  // the handle comes back anyway, and is not kept
    EXPECT_TRUE(manager.GetLoadedTable().empty());
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());  // only logged
}

TEST_F(BSndManagerTest, NamesThatWouldLeaveTheSoundFoldersAreRefused)
{
    // Exactly at the limit of 64 characters; one more letter tips it over.
    const std::string longest(64, 'A');
    const char* refused[] = {"..\\..\\SAVE\\VXPLINFO", "A/B", "A\\B", "X..Y"};
    for (const char* name : refused) {
        // Reset for each name, so every refusal has to raise its own report.
        GetErrorReporter()->ResetForTests();
        EXPECT_FALSE(manager.PlaySound(name, false, false)) << name;
        EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen()) << name;
        // A refused preload gives a handle that holds nothing, unlike a failed load, which still
        // hands its sound back.
        EXPECT_FALSE(manager.PreloadSound(name, false)) << name;
    }
    GetErrorReporter()->ResetForTests();
    EXPECT_FALSE(manager.PlaySound(longest + "A", false, false));
    EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen());
    GetErrorReporter()->ResetForTests();
    EXPECT_TRUE(manager.PlaySound(longest, false, false));
    // A single dot is allowed; only two in a row are refused.
    EXPECT_TRUE(manager.PlaySound("FX.POP", false, false));
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
    // Just the two accepted names were recorded. No frame has run and the refused preloads stopped
    // at the name, so no sound was made.
    EXPECT_EQ(manager.GetPendingTable().size(), 2u);
    EXPECT_EQ(manager.world.created, 0u);
}

TEST_F(BSndManagerTest, EndedSoundsLeaveThePlayingTableOneAFrameInNameOrder)
{
    manager.PlaySound("FX_B", false, false);
    manager.PlaySound("FX_A", false, false);
    manager.PlaySound("FX_C", false, false);
    Frame();
    // FX_C is marked as ended before FX_A, yet FX_A leaves first: the order is that of the names,
    // not of the endings.
    manager.Playing("FX_C")->playing = false;
    manager.Playing("FX_A")->playing = false;
    Frame();
    EXPECT_EQ(manager.Playing("FX_A"), nullptr);
    EXPECT_NE(manager.Playing("FX_C"), nullptr);
    Frame();
    EXPECT_EQ(manager.Playing("FX_C"), nullptr);
    // Still playing, so it stays however many frames pass.
    EXPECT_NE(manager.Playing("FX_B"), nullptr);
}

TEST_F(BSndManagerTest, StoppingSounds)
{
    manager.PlaySound("FX_A", false, false);
    manager.PlaySound("FX_B", true, false);
    Frame();
    // Handles of the test's own keep both sounds alive once the manager lets them go, so they can
    // still be asked whether they play.
    BSndSoundRef a = manager.GetPlayingTable().at("FX_A");
    BSndSoundRef b = manager.GetPlayingTable().at("FX_B");
    manager.StopSound("FX_A");
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(manager.Playing("FX_A"), nullptr);
    // A name that is not playing is simply passed over, and FX_B stays in the table.
    manager.StopSound("FX_UNKNOWN");
    EXPECT_EQ(manager.GetPlayingTable().size(), 1u);
    manager.StopAllSounds();
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_TRUE(manager.GetPlayingTable().empty());
}

TEST_F(BSndManagerTest, CommandsZeroToNineAreCarriedOutAndHigherOnesRefused)
{
    // The range comes first: an index outside it would be ignored, and 7 lies within 2 to 9.
    manager.SetBGMRange(2, 9);
    EXPECT_TRUE(manager.DoCommand(BSndManager::kPlayLooping, "FX_L", -1));
    EXPECT_TRUE(manager.GetPendingTable().at("FX_L").looping);
    EXPECT_TRUE(manager.DoCommand(BSndManager::kPreload, "FX_P", -1));
    EXPECT_EQ(manager.GetLoadedTable().count("FX_P"), 1u);
    EXPECT_TRUE(manager.DoCommand(BSndManager::kUnload, "FX_P", -1));
    EXPECT_EQ(manager.GetLoadedTable().count("FX_P"), 0u);
    EXPECT_TRUE(manager.DoCommand(BSndManager::kPreload, "FX_Q", -1));
    EXPECT_TRUE(manager.DoCommand(BSndManager::kUnloadAll, "", -1));
    EXPECT_TRUE(manager.GetLoadedTable().empty());
    // Starts FX_L, so that the stop below has a playing sound to remove.
    Frame();
    EXPECT_TRUE(manager.DoCommand(BSndManager::kStop, "FX_L", -1));
    EXPECT_EQ(manager.Playing("FX_L"), nullptr);
    EXPECT_TRUE(manager.DoCommand(BSndManager::kSetBGMIndex, "", 7));
    EXPECT_EQ(manager.GetFixedTrack(), 7);
    EXPECT_TRUE(manager.DoCommand(BSndManager::kPlayBGM, "", -1));
    // The fixed track 7 takes the place of a random pick, and %02d pads it to two digits.
    EXPECT_EQ(manager.GetCurrentTrack(), BUtlString("BGM07"));
    EXPECT_EQ(manager.GetStartCountdown(), BSndManager::kTrackCountdown);
    EXPECT_TRUE(manager.DoCommand(BSndManager::kStopBGM, "", -1));
    EXPECT_TRUE(manager.DoCommand(BSndManager::kStopAll, "", -1));
    // The first number above the last command; 255 checks one far beyond.
    EXPECT_FALSE(manager.DoCommand(10, "FX_A", -1));
    EXPECT_FALSE(manager.DoCommand(255, "FX_A", -1));
    // FX_A was named only by the two refused commands, so its absence shows that they did nothing.
    EXPECT_EQ(manager.GetPendingTable().count("FX_A"), 0u);
}

TEST_F(BSndManagerTest, TheMusicRangeAndTheFixedTrack)
{
    EXPECT_EQ(manager.GetFixedTrack(), -1);
    // Before any range or index the track is "BGM-1".
    manager.PlayBGM(false);
    // The format %02d leaves -1 as it is, since the sign and the digit already fill two places.
    EXPECT_EQ(manager.GetCurrentTrack(), BUtlString("BGM-1"));

    manager.SetBGMRange(0, 5);
    // The low end is above the high end, so the call is ignored and 0 to 5 stays.
    manager.SetBGMRange(6, 5);
    EXPECT_EQ(manager.GetBGMLow(), 0);
    manager.SetBGMRange(3, 5);
    EXPECT_EQ(manager.GetBGMLow(), 3);
    EXPECT_EQ(manager.GetBGMHigh(), 5);
    // Index 0 is taken although it lies outside 3 to 5: it means a pick from the range instead of
    // a fixed track.
    manager.SetBGMIndex(0);
    // A fixed seed makes the random picks the same on every run.
    std::srand(1);
    std::set<std::string> picked;
    // With three tracks, the chance that 200 fair picks miss one of them is about 3 x (2/3)^200,
    // practically none. The exact set also catches a pick outside the range.
    for (int i = 0; i < 200; ++i) {
        manager.PlayBGM(false);
        picked.insert(manager.GetCurrentTrack().Std());
    }
    EXPECT_EQ(picked, (std::set<std::string>{"BGM03", "BGM04", "BGM05"}));

    // One above the range and then one below it: both are ignored, and the index stays 0.
    manager.SetBGMIndex(6);
    EXPECT_EQ(manager.GetFixedTrack(), 0);
    manager.SetBGMIndex(2);
    EXPECT_EQ(manager.GetFixedTrack(), 0);
    manager.SetBGMIndex(4);
    EXPECT_EQ(manager.GetFixedTrack(), 4);
    manager.PlayBGM(true);
    EXPECT_EQ(manager.GetCurrentTrack(), BUtlString("BGM04"));

    // A range of one track needs no random pick.
    manager.SetBGMRange(9, 9);
    // Back to picking from the range, in place of the fixed track 4 set above.
    manager.SetBGMIndex(0);
    manager.PlayBGM(false);
    EXPECT_EQ(manager.GetCurrentTrack(), BUtlString("BGM09"));
}

TEST_F(BSndManagerTest, ATrackIsQueuedOnTheFifteenthUpdateAndStartsOnTheSixteenth)
{
    manager.SetBGMRange(1, 12);
    // The top of the range is itself a valid index: both ends are included.
    manager.SetBGMIndex(12);
    manager.PlayBGM(true);
    // The countdown starts at 15 and loses one per update, so update 1 leaves 14 and update 14
    // leaves 1, with nothing queued yet.
    for (uint32_t update = 1; update <= 14; ++update) {
        Frame();
        EXPECT_EQ(manager.GetStartCountdown(), 15 - update);
        EXPECT_TRUE(manager.GetPendingTable().empty());
        EXPECT_FALSE(manager.IsMusicPlaying());
    }
    // The fifteenth update reaches 0 and queues the track. The music counts as playing and its
    // time starts at 0, but the sound itself waits for the next update.
    Frame();
    EXPECT_EQ(manager.GetStartCountdown(), 0u);
    ASSERT_EQ(manager.GetPendingTable().count("BGM12"), 1u);
    EXPECT_TRUE(manager.GetPendingTable().at("BGM12").looping);
    EXPECT_TRUE(manager.IsMusicPlaying());
    EXPECT_EQ(manager.GetTrackTime(), 0u);
    EXPECT_TRUE(manager.world.plays.empty());
    // An odd frame length, so the track time of 20 can only come from this one update.
    Frame(20);
    ASSERT_EQ(manager.world.plays.size(), 1u);
    EXPECT_EQ(manager.world.plays[0].name, "BGM12");
    EXPECT_TRUE(manager.world.plays[0].music);
    EXPECT_TRUE(manager.world.plays[0].looping);
    EXPECT_EQ(manager.GetTrackTime(), 20u);
}

TEST_F(BSndManagerTest, AnEndedTrackMovesTheMusicOnAfterOneAndAHalfSeconds)
{
    manager.SetBGMRange(1, 1);
    manager.SetBGMIndex(0);
    manager.PlayBGM(false);
    // Fifteen updates to count down and queue the track, and a sixteenth to start it.
    for (int update = 0; update < 16; ++update) {
        Frame(16);
    }
    FakeSound* track = manager.Playing("BGM01");
    ASSERT_NE(track, nullptr);
    // Still playing at 1.5 s: nothing moves.
    while (manager.GetTrackTime() < 1500) {
        Frame(100);
    }
    EXPECT_EQ(manager.GetStartCountdown(), 0u);
    track->playing = false;
    // The track is now past 1500 ms and has ended, so this one update starts a new countdown and
    // also takes the sound out of the playing table.
    Frame(100);
    EXPECT_EQ(manager.GetStartCountdown(), BSndManager::kTrackCountdown);
    EXPECT_FALSE(manager.IsMusicPlaying());
    EXPECT_EQ(manager.Playing("BGM01"), nullptr);
    // The next pick is queued fifteen updates later and played again.
    for (int update = 0; update < 16; ++update) {
        Frame(16);
    }
    // The range holds a single track, so the second play is BGM01 again.
    EXPECT_EQ(manager.world.plays.size(), 2u);
    EXPECT_TRUE(manager.IsMusicPlaying());
}

TEST_F(BSndManagerTest, ATrackThatEndsWithinOneAndAHalfSecondsStopsTheRotation)
{
    manager.SetBGMRange(1, 1);
    manager.SetBGMIndex(1);
    manager.PlayBGM(false);
    for (int update = 0; update < 16; ++update) {
        Frame(16);
    }
    // Ends with only 16 ms of track time, far below the 1500 ms needed to move the music on.
    manager.Playing("BGM01")->playing = false;
    // Forty frames of 100 ms make 4 seconds: enough to pass 1500 ms and run a whole countdown, had
    // one been started.
    for (int update = 0; update < 40; ++update) {
        Frame(100);
    }
    EXPECT_EQ(manager.GetStartCountdown(), 0u);
    EXPECT_EQ(manager.world.plays.size(), 1u);
    // The flag stays set, since no new pick has cleared it.
    EXPECT_TRUE(manager.IsMusicPlaying());
}

TEST_F(BSndManagerTest, StoppingTheMusicDoesNotCancelARunningCountdown)
{
    manager.SetBGMRange(2, 2);
    manager.SetBGMIndex(2);
    manager.PlayBGM(false);
    for (int update = 0; update < 16; ++update) {
        Frame();
    }
    ASSERT_NE(manager.Playing("BGM02"), nullptr);
    // The track is already playing and no countdown runs, so here the stop ends the music for
    // good.
    manager.StopBGM();
    EXPECT_FALSE(manager.IsMusicPlaying());
    EXPECT_EQ(manager.Playing("BGM02"), nullptr);

    manager.PlayBGM(false);
    Frame();
    // One update has taken the new countdown from 15 to 14, and stopping all sounds leaves it
    // there.
    manager.StopAllSounds();
    EXPECT_EQ(manager.GetStartCountdown(), BSndManager::kTrackCountdown - 1);
    // Fourteen updates bring the countdown to 0 and queue the track; the fifteenth starts it.
    for (int update = 0; update < 15; ++update) {
        Frame();
    }
    EXPECT_NE(manager.Playing("BGM02"), nullptr);
}

TEST(BSndManagerMessages, SoundMessagesOfAnyPlayerAreCarriedOutThroughTheHandler)
{
    FakeFrameClock clock;
    GetErrorReporter()->ResetForTests();
    // The factory makes messages by name, so both types must be registered before the first one is
    // asked for.
    BMsgRegister_BMsgSound();
    BMsgRegister_BMsgUserInput();
    CreateMainMessageHandler();
    // Made on the heap and held by a counted handle, because the handler takes its children as
    // handles.
    BUtlRefHandle<FakeSoundManager> manager(new FakeSoundManager());
    GetMainMessageHandler()->AddChild(BMsgListenerRef(manager));
    // Needed before the index command below, which is only taken when 4 lies within the range.
    manager->SetBGMRange(1, 6);
    // Both handles refer to one message: it is filled in through the typed one and returned
    // through the general one.
    const auto message = [](int8_t player, uint32_t command, const char* name, int32_t argument) {
        BMsgMessageRef made;
        GetMessageFactory()->CreateMessageByName(made, "BMsgSound");
        BUtlRefHandle<BMsgSound> sound(made);
        EXPECT_TRUE(sound);
        sound->SetPlayer(player);
        sound->SetCommand(command);
        sound->SetSoundName(name);
        sound->SetArgument(argument);
        return made;
    };

    // The four messages carry different player numbers, -1 among them, to show that the filter
    // does not look at the player.
    GetMainMessageHandler()->Post(message(2, BMsgSound::kPlay, "FX_POP03", -1));
    GetMainMessageHandler()->Post(message(-1, BMsgSound::kPlayLooping, "AMBIFR03", -1));
    GetMainMessageHandler()->Post(message(0, BMsgSound::kSetBGMIndex, "", 4));
    GetMainMessageHandler()->Post(message(1, 12, "FX_NEVER", -1));
    EXPECT_TRUE(manager->GetPendingTable().empty());
    // Post only queues; the commands are carried out here, which is why the pending table was
    // still empty above.
    GetMainMessageHandler()->Pump();
    const BSndManager::RequestTable& pending = manager->GetPendingTable();
    // Only the two play commands leave requests: the index command sets the fixed track, and
    // number 12 is refused.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending.at("FX_POP03").looping, 0);
    EXPECT_EQ(pending.at("AMBIFR03").looping, 1);
    EXPECT_EQ(manager->GetFixedTrack(), 4);
    manager->Update(clock.Next(16));
    EXPECT_EQ(manager->world.plays.size(), 2u);

    // Commands 0 to 9 are answered as done, any other is not; other messages
    // do not get through the filter.
    EXPECT_TRUE(manager->Perceive(message(3, BMsgSound::kStopAll, "", -1)));
    EXPECT_TRUE(manager->GetPlayingTable().empty());
    EXPECT_FALSE(manager->Perceive(message(3, 10, "FX_NEVER", -1)));
    BMsgMessageRef input;
    GetMessageFactory()->CreateMessageByName(input, "BMsgUserInput");
    // A user input message is of another type, so the filter turns it away before any command is
    // read.
    EXPECT_FALSE(manager->Perceive(input));
    // The handler is shared by the process and must not stay behind for other tests.
    DestroyMainMessageHandler();
}

namespace {

// Sounds that take time on the fake clock: 3 ms to start, 2 ms to stop.
class SlowSound : public BSndSound {
public:
    explicit SlowSound(const BUtlString& name) : BSndSound(name) {}
    bool Load() override { return true; }
    bool Play() override
    {
        // Moves the fake clock instead of waiting, so the measured times come out exact.
        PlatAdvanceFakeClock(3);
        m_playing = true;
        return true;
    }
    void Stop() override
    {
        PlatAdvanceFakeClock(2);
        m_playing = false;
    }
    bool IsPlaying() override { return m_playing; }

private:
    bool m_playing = false;
};

// Replaces only the making of sounds; requests, tables and timing are those of the real manager.
class SlowSoundManager : public BSndManager {
public:
    BSndSoundRef CreateSound(const BUtlString& name) override { return BSndSoundRef(new SlowSound(name)); }
};

}  // namespace

TEST(BSndManagerProfiler, UpdatesAndMessagesAreTimedAsTheSoundSample)
{
    FakeFrameClock clock;
    GetErrorReporter()->ResetForTests();
    BMsgRegister_BMsgSound();
    FrameProfiler profiler;
    profiler.Init(1);
    SetFrameProfiler(&profiler);
    // A reference into the profiler, so each later read sees the time added up so far.
    const FrameProfiler::Entry& sound = profiler.GetBar(0).entries[FrameProfiler::kSound];

    SlowSoundManager manager;
    profiler.BeginFrame();
    manager.PlaySound("FX_POP03", false, false);
    // The frame itself takes 0 ms, so the 3 ms measured can only come from the sound's Play.
    manager.Update(clock.Next(0));  // starts the sound: 3 ms
    EXPECT_FLOAT_EQ(sound.frameMs, 3.0f);

    BMsgMessageRef made;
    GetMessageFactory()->CreateMessageByName(made, "BMsgSound");
    BUtlRefHandle<BMsgSound> stopAll(made);
    ASSERT_TRUE(stopAll);
    stopAll->SetCommand(BMsgSound::kStopAll);
    EXPECT_TRUE(manager.Process(made));  // stops it: 2 ms
    // Both calls fall within one profiler frame, so their times add up: 3 ms for the start and 2
    // ms for the stop.
    EXPECT_FLOAT_EQ(sound.frameMs, 5.0f);
    // The time is booked under the sound entry alone and not a second time here.
    EXPECT_FLOAT_EQ(profiler.GetBar(0).entries[FrameProfiler::kTengine].frameMs, 0.0f);
    // The profiler is a local object, so the process-wide pointer to it is cleared before it is
    // destroyed.
    SetFrameProfiler(nullptr);
}
