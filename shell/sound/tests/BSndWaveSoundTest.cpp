/*
 * Exercises the sound manager and wave sounds against real files and the real mixer, comparing the
 * mixed samples with what the files hold. Most tests run the mixer in manual mode, where the test
 * itself pulls frames, so the number of frames mixed, not elapsed time, decides when a sound ends.
 * The usual path is to write a wave file, request it from the manager, call Update, mix, then call
 * Update or ProcessNotifications so that the end of playback reaches the manager. The mixer and
 * the segment table are shared by the whole process, so each test has to leave them empty.
 */
#include "shell/sound/BSndWaveSound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/BUtlErrorReporter.h"
#include "platform/Bink.h"
#include "platform/PlatAudioMixer.h"
#include "platform/PlatWaveFile.h"
#include "shell/messages/BMsgHandler.h"
#include "shell/sound/BSndManager.h"
#include "shell/sound/BSndSystem.h"

namespace fs = std::filesystem;

namespace {

// A run folder with the game's sound folders (written in lower case: the
// lookup ignores case) and a started sound system on the mixer.
class BSndWaveSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetErrorReporter()->ResetForTests();
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
        char pattern[] = "/tmp/vxsndXXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "assets" / "pc" / "any_lang" / "sounds");
        fs::create_directories(root / "assets" / "pc" / "any_lang" / "music");
        previous = fs::current_path();
        // The sound code is never given the root; it finds the assets folder relative to the
        // working directory.
        fs::current_path(root);
    }

    // Shuts the manager down only if the test has not done so itself, then checks that the mixer's
    // device is closed. The device mode outlives the fixture, so it is put back for the next test.
    // The working directory is restored before the run folder is deleted.
    void TearDown() override
    {
        if (started) {
            manager.StopAllSounds();
            manager.UnloadAllSounds();
            manager.ShutdownSoundSystem();
        }
        EXPECT_FALSE(mixer.DeviceOpen());
        mixer.SetDeviceMode(PlatAudioDeviceMode::Sdl);
        fs::current_path(previous);
        fs::remove_all(root);
        GetErrorReporter()->ResetForTests();
    }

    // The assertion here returns only from this helper, not from the calling test. If the start
    // fails, started stays false and the test body still goes on.
    void Start(PlatAudioDeviceMode mode = PlatAudioDeviceMode::Manual)
    {
        mixer.SetDeviceMode(mode);
        ASSERT_TRUE(manager.InitSoundSystem());
        started = true;
    }

    // The files are mono at 44100 Hz, and the tests count on one file sample filling exactly one
    // mixed frame. A length in samples is therefore also a length in frames.
    void Write(const std::string& folder, const std::string& file, const std::vector<int16_t>& mono)
    {
        std::vector<uint8_t> bytes = PlatEncodeWave(1, 44100, 16, mono);
        std::ofstream(root / "assets" / "pc" / "any_lang" / folder / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The output is interleaved stereo: frame n has its left sample at 2n and its right sample at
    // 2n + 1.
    std::vector<int16_t> MixFrames(uint32_t frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        mixer.Mix(out.data(), frames);
        return out;
    }

    // Gives every frame its own value (7, 14, 21 and so on), so a shifted, skipped or repeated
    // frame shows up in a comparison. The values fit in 16 bits up to 4681 frames, as 4681 * 7 =
    // 32767.
    static std::vector<int16_t> Ramp(int frames)
    {
        std::vector<int16_t> ramp;
        for (int i = 1; i <= frames; ++i) {
            ramp.push_back(int16_t(i * 7));
        }
        return ramp;
    }

    fs::path root;
    fs::path previous;
    bool started = false;
    PlatAudioMixer& mixer = PlatAudioMixer::Get();
    BSndManager manager;
};

}  // namespace

TEST_F(BSndWaveSoundTest, EachPathPlaysAtTheVolumeLawsLevel)
{
    Start();
    struct Case {
        const char* name;
        const char* folder;
        void (BSndManager::*setter)(float);
        float volume;
        // In hundredths of a decibel, hence the division by 2000 when it is turned into a gain:
        // -1488 gives 10^-0.744, about 0.18, so the ramp's last sample of 2100 comes out near 379.
        int32_t attenuation;
    };
    const Case cases[] = {
        {"FX_TEST", "sounds", &BSndManager::SetEffectsVolume, 0.5f, -1488},
        {"BGM03", "music", &BSndManager::SetMusicVolume, 0.14285715f, -3011},
        {"VO_HELLO", "sounds", &BSndManager::SetVoiceVolume, 0.85714287f, -374},
        {"FX_FULL", "sounds", &BSndManager::SetEffectsVolume, 1.0f, 0},
        {"FX_MUTE", "sounds", &BSndManager::SetEffectsVolume, 0.0f, -9600},
    };
    const std::vector<int16_t> source = Ramp(300);
    for (const Case& test : cases) {
        Write(test.folder, std::string(test.name) + ".wav", source);
        // The other two paths are silent, so only the path under test is heard.
        manager.SetMusicVolume(0.0f);
        manager.SetEffectsVolume(0.0f);
        manager.SetVoiceVolume(0.0f);
        (manager.*test.setter)(test.volume);
        ASSERT_TRUE(manager.PlaySound(test.name, false, false));
        manager.Update(16);
        // Ten frames more than the ramp holds, so the sound ends within this mix and the silence
        // after it can be checked.
        std::vector<int16_t> out = MixFrames(310);
        // The lowest level counts as full silence here, not as the tiny gain the formula would
        // give.
        const double gain = test.attenuation <= -9600 ? 0.0 : std::pow(10.0, test.attenuation / 2000.0);
        for (size_t frame = 0; frame < source.size(); ++frame) {
            ASSERT_NEAR(out[frame * 2], source[frame] * gain, 1.0) << test.name << " frame " << frame;
            ASSERT_EQ(out[frame * 2 + 1], out[frame * 2]) << test.name;
        }
        EXPECT_EQ(out[300 * 2], 0) << test.name;
        manager.Update(16);
        manager.Update(16);
    }
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen()) << GetErrorReporter()->MessageText();
}

// Each name exists in both folders with a different sample, so the mixed value tells which file
// was read. The files are one frame long, so BGM03 has run out before FX_A is mixed and adds
// nothing to the 3000.
TEST_F(BSndWaveSoundTest, MusicComesFromTheMusicFolderAndEffectsFromSounds)
{
    Start();
    Write("music", "BGM03.wav", {1000});
    Write("sounds", "BGM03.wav", {2000});
    Write("sounds", "FX_A.wav", {3000});
    Write("music", "FX_A.wav", {4000});
    manager.PlaySound("BGM03", false, false);
    manager.Update(16);
    EXPECT_EQ(MixFrames(1)[0], 1000);
    manager.PlaySound("FX_A", false, false);
    manager.Update(16);
    EXPECT_EQ(MixFrames(1)[0], 3000);
}

// The two plays overlap by half: the second starts when the first is at frame 50 of 100. Each
// ended play lowers the count by one, and the sound reports itself as playing until the count
// reaches zero. The manager did not create this sound, yet its ProcessNotifications still delivers
// the ends.
TEST_F(BSndWaveSoundTest, AOneShotPlayedTwiceEndsWithItsSecondNotification)
{
    Start();
    Write("sounds", "FX_TWICE.wav", Ramp(100));
    BSndWaveSound sound("FX_TWICE");
    ASSERT_TRUE(sound.Load());
    ASSERT_TRUE(sound.Play());
    MixFrames(50);
    ASSERT_TRUE(sound.Play());
    EXPECT_EQ(sound.GetPlays(), 2u);
    MixFrames(50);  // the first play ends
    manager.ProcessNotifications(0);
    EXPECT_EQ(sound.GetPlays(), 1u);
    EXPECT_TRUE(sound.IsPlaying());
    MixFrames(50);  // and the second
    manager.ProcessNotifications(0);
    EXPECT_EQ(sound.GetPlays(), 0u);
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_TRUE(GetSegmentSoundTable().empty());
}

TEST_F(BSndWaveSoundTest, StoppingASoundThatIsNotPlayingOnlyClearsItsCount)
{
    Start();
    Write("sounds", "FX_IDLE.wav", Ramp(10));
    BSndWaveSound sound("FX_IDLE");
    ASSERT_TRUE(sound.Load());
    sound.Stop();
    EXPECT_EQ(sound.GetPlays(), 0u);
    // The loaded segment survives the stop, which is why the sound can be played again without
    // another Load.
    EXPECT_NE(sound.GetSegment(), nullptr);
    EXPECT_FALSE(sound.IsPlaying());
    // It still plays afterwards.
    EXPECT_TRUE(sound.Play());
    EXPECT_TRUE(sound.IsPlaying());
}

TEST_F(BSndWaveSoundTest, ALoopingSoundRepeatsAndIsNotStartedAgain)
{
    Start();
    Write("sounds", "FX_LOOP.wav", {500, 600});
    manager.PlaySound("FX_LOOP", true, false);
    manager.Update(16);
    // Five frames of a two-frame loop give 500, 600, 500, 600, 500, each value appearing once per
    // channel.
    EXPECT_EQ(MixFrames(5), (std::vector<int16_t>{500, 500, 600, 600, 500, 500, 600, 600, 500, 500}));
    manager.PlaySound("FX_LOOP", true, false);
    manager.Update(16);
    // A second voice would mean that the repeated request had started the loop again on top of
    // itself.
    EXPECT_EQ(mixer.VoiceCount(), 1u);
    EXPECT_TRUE(manager.GetPlayingTable().at("FX_LOOP")->IsPlaying());
    // The stop takes effect at once: the voice is gone without another Update.
    manager.StopSound("FX_LOOP");
    EXPECT_EQ(mixer.VoiceCount(), 0u);
}

TEST_F(BSndWaveSoundTest, AnEndedSoundLeavesThePlayingTable)
{
    Start();
    Write("sounds", "FX_SHORT.wav", Ramp(20));
    manager.PlaySound("FX_SHORT", false, false);
    manager.Update(16);
    ASSERT_EQ(manager.GetPlayingTable().size(), 1u);
    MixFrames(64);
    manager.Update(16);
    EXPECT_TRUE(manager.GetPlayingTable().empty());
    EXPECT_TRUE(GetSegmentSoundTable().empty());
}

TEST_F(BSndWaveSoundTest, MalformedAndMissingFilesAreReportedAndNotPlayed)
{
    Start();
    // The header claims 0x7fffffff bytes, but the file stops after 16, right behind the format
    // chunk's tag, so a reader that trusted the sizes would run past the end.
    std::ofstream(root / "assets" / "pc" / "any_lang" / "sounds" / "FX_BAD.wav", std::ios::binary)
        << "RIFF\xff\xff\xff\x7fWAVEfmt ";
    const char* names[] = {"FX_BAD", "FX_MISSING"};
    for (const char* name : names) {
        // Cleared for each name, so the second check cannot pass on the first one's message.
        GetErrorReporter()->ResetForTests();
        manager.PlaySound(name, false, false);
        manager.Update(16);
        EXPECT_NE(std::string(GetErrorReporter()->MessageText())
                      .find(std::string("BSndManager: Unable to load sound ") + name + "."),
                  std::string::npos)
            << name;
        EXPECT_TRUE(manager.GetPlayingTable().empty()) << name;
    }
    EXPECT_EQ(mixer.VoiceCount(), 0u);
}

TEST_F(BSndWaveSoundTest, ARefusedNameIsNotLoadedEvenDirectly)
{
    Start();
    // The file the name points to does exist, one folder up from sounds. The failed load therefore
    // comes from refusing the name, not from a missing file.
    fs::create_directories(root / "assets" / "pc" / "any_lang" / "x");
    Write("x", "FX.wav", {1});
    BSndWaveSound sound("..\\X\\FX");
    EXPECT_FALSE(sound.Load());
    EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen());
    EXPECT_EQ(sound.GetSegment(), nullptr);
}

TEST_F(BSndWaveSoundTest, TheHeadlessDeviceCarriesAPlayedSoundAtItsLevel)
{
    // The last argument keeps a driver that the environment has already chosen.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Start(PlatAudioDeviceMode::Sdl);
    const std::vector<int16_t> source = Ramp(3000);
    Write("sounds", "FX_DEVICE.wav", source);
    manager.SetEffectsVolume(0.5f);
    mixer.StartCapture(PlatAudioMixer::kRate);
    manager.PlaySound("FX_DEVICE", false, false);
    manager.Update(16);
    // Here the device pulls the frames in real time, so the test polls until the sound leaves the
    // playing table. The 3000 frames last about 68 ms; the five seconds only keep a failure from
    // hanging the run.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!manager.GetPlayingTable().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        manager.Update(10);
    }
    EXPECT_TRUE(manager.GetPlayingTable().empty());
    std::vector<int16_t> captured = mixer.TakeCapture();
    // The capture may begin with silence from before the sound started. The ramp's first sample is
    // still about 1.26 after the gain, so the first nonzero sample marks frame 0.
    size_t first = 0;
    while (first < captured.size() && captured[first] == 0) {
        ++first;
    }
    ASSERT_LE(first + source.size() * 2, captured.size());
    const double gain = std::pow(10.0, -1488 / 2000.0);
    for (size_t frame = 0; frame < source.size(); ++frame) {
        ASSERT_NEAR(captured[first + frame * 2], source[frame] * gain, 1.0) << frame;
    }
}

TEST_F(BSndWaveSoundTest, TheMoviesGetTheSoundSystemWhileItRuns)
{
    EXPECT_FALSE(BinkHasSoundSystem());
    Start();
    EXPECT_TRUE(BinkHasSoundSystem());
    manager.ShutdownSoundSystem();
    // Keeps TearDown from shutting the system down a second time.
    started = false;
    EXPECT_FALSE(BinkHasSoundSystem());
}

TEST_F(BSndWaveSoundTest, WithoutAnAudioDeviceTheGameGoesOnSilent)
{
    mixer.SetDeviceMode(PlatAudioDeviceMode::Unavailable);
    Write("sounds", "FX_A.wav", {1000});
    EXPECT_FALSE(manager.InitSoundSystem());
    started = true;
    EXPECT_FALSE(BinkHasSoundSystem());
    EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen());
    EXPECT_NE(std::string(GetErrorReporter()->MessageText()).find("No audio device"), std::string::npos);

    // One report only: everything after it answers false without a word.
    GetErrorReporter()->ResetForTests();
    EXPECT_FALSE(manager.PlaySound("FX_A", false, true));
    EXPECT_FALSE(manager.PreloadSound("FX_A", false));
    EXPECT_FALSE(manager.PlayBGM(false));
    BSndWaveSound sound("FX_A");
    EXPECT_FALSE(sound.Load());
    EXPECT_FALSE(sound.Play());
    manager.SetMusicVolume(0.5f);
    // Repeated updates show that the refused requests neither pile up in a table nor cause a
    // report later on.
    for (int update = 0; update < 20; ++update) {
        manager.Update(16);
    }
    EXPECT_TRUE(manager.GetPendingTable().empty());
    EXPECT_TRUE(manager.GetPlayingTable().empty());
    EXPECT_TRUE(manager.GetLoadedTable().empty());
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen()) << GetErrorReporter()->MessageText();

    // After the shutdown a new start may find a device.
    manager.ShutdownSoundSystem();
    started = false;
    // Start also switches the mixer from the unavailable mode to the manual one, so this second
    // attempt finds a device.
    Start();
    EXPECT_TRUE(manager.PlaySound("FX_A", false, false));
}

TEST_F(BSndWaveSoundTest, ASoundOutlivingTheSystemLeavesNothingBehind)
{
    Start();
    Write("sounds", "FX_LATE.wav", Ramp(1000));
    // Allocated on the heap so that it can be deleted after the shutdown, while its play was still
    // under way when the system went down. Play is called without a Load before it.
    auto* sound = new BSndWaveSound("FX_LATE");
    ASSERT_TRUE(sound->Play());
    EXPECT_EQ(GetSegmentSoundTable().size(), 1u);
    manager.ShutdownSoundSystem();
    started = false;
    EXPECT_EQ(GetSoundSystem().performance, nullptr);
    EXPECT_FALSE(sound->IsPlaying());
    delete sound;
    EXPECT_TRUE(GetSegmentSoundTable().empty());
}

// Uses the global manager instead of the fixture's, so started stays false and the test does its
// own cleanup. The handler is created before InitSoundSystem, which adds the manager to it as a
// child; the count of two is the global's reference plus one more.
TEST_F(BSndWaveSoundTest, TheGameManagerJoinsTheMainMessageHandler)
{
    CreateMainMessageHandler();
    g_sndManager = BSndManagerRef(new BSndManager());
    mixer.SetDeviceMode(PlatAudioDeviceMode::Manual);
    EXPECT_TRUE(g_sndManager->InitSoundSystem());
    EXPECT_EQ(GetMainMessageHandler()->GetChildCount(), 1u);
    EXPECT_EQ(g_sndManager.GetCount(), 2u);
    g_sndManager->ShutdownSoundSystem();
    g_sndManager.Release();
    DestroyMainMessageHandler();
}
