/*
 * Checks the software mixer by playing short clips of known samples and comparing the mixed output
 * number for number. A voice plays a clip on a bus, which sets its level, and carries a tag by
 * which it can be queried or stopped. In Manual mode the test itself calls Mix, so time passes
 * only as frames are asked for; the last test lets SDL's audio device pull the samples and
 * compares a capture instead. All tests share one mixer, so each one releases the device it
 * acquired and returns the mode to Sdl.
 */
#include "platform/PlatAudioMixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

// Samples are interleaved left and right, so a clip lasts half as many frames as it has samples.
PlatAudioClipRef MakeClip(std::vector<int16_t> samples)
{
    auto clip = std::make_shared<PlatAudioClip>();
    clip->samples = std::move(samples);
    return clip;
}

class PlatAudioMixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The mode is chosen before the device is acquired, so no real output is opened.
        mixer.SetDeviceMode(PlatAudioDeviceMode::Manual);
        ASSERT_TRUE(mixer.AcquireDevice());
        bus = mixer.CreateBus();
    }
    void TearDown() override
    {
        mixer.DestroyBus(bus);
        mixer.ReleaseDevice();
        mixer.SetDeviceMode(PlatAudioDeviceMode::Sdl);
    }
    std::vector<int16_t> MixFrames(uint32_t frames)
    {
        // Filled with 12345 beforehand, so a sample that Mix fails to write shows up, even where
        // silence is expected.
        std::vector<int16_t> out(size_t(frames) * 2, 12345);
        mixer.Mix(out.data(), frames);
        return out;
    }
    PlatAudioMixer& mixer = PlatAudioMixer::Get();
    uint32_t bus = 0;
};

}  // namespace

TEST(PlatAudioGain, HundredthsOfADecibel)
{
    struct Case {
        int32_t attenuation;
        float gain;
    };
    // 10^(att / 2000): -2000 is a tenth, -600 about a half (0.501187).
    const Case cases[] = {{0, 1.0f}, {-2000, 0.1f}, {-4000, 0.01f}, {-600, 0.501187f}, {-9600, 0.0f},
                          {-10000, 0.0f}, {100, 1.0f}};
    // The cut at -9600 is a real zero: the formula would give 10^-4.8, about 0.0000158, which is
    // outside the tolerance of 0.00001. A positive value does not amplify; 100 gives a gain of 1.
    for (const Case& test : cases) {
        EXPECT_NEAR(PlatAudioGain(test.attenuation), test.gain, 1e-5f) << test.attenuation;
    }
}

TEST_F(PlatAudioMixerTest, AVoicePlaysAtItsBusLevelThenEndsOnce)
{
    ASSERT_TRUE(mixer.SetBusAttenuation(bus, -2000));
    uint64_t voice = mixer.StartVoice(MakeClip({1000, -1000, 2000, -2000, 3000, 3000}), bus, 0, 77);
    EXPECT_TRUE(mixer.TagPlaying(77));
    std::vector<int16_t> out = MixFrames(2);
    const std::vector<int16_t> first = {100, -100, 200, -200};
    EXPECT_EQ(out, first);
    uint64_t ended = 0;
    // Two of the three frames are played, so the voice is still going and must not be reported
    // yet.
    EXPECT_FALSE(mixer.PopEndedVoice(ended));
    out = MixFrames(3);
    const std::vector<int16_t> rest = {300, 300, 0, 0, 0, 0};
    EXPECT_EQ(out, rest);
    ASSERT_TRUE(mixer.PopEndedVoice(ended));
    EXPECT_EQ(ended, voice);
    EXPECT_FALSE(mixer.PopEndedVoice(ended));
    EXPECT_FALSE(mixer.TagPlaying(77));
}

TEST_F(PlatAudioMixerTest, RepeatsPlayTheClipAgainAndForeverNeverEnds)
{
    // One repeat means two plays, four frames in all, so this voice ends inside the six mixed
    // below.
    mixer.StartVoice(MakeClip({1, 1, 2, 2}), bus, 1, 5);
    uint64_t forever = mixer.StartVoice(MakeClip({10, 10}), bus, PlatAudioMixer::kRepeatForever, 6);
    std::vector<int16_t> out = MixFrames(6);
    // Clip one twice (1, 2, 1, 2) then silence; clip two every frame.
    const std::vector<int16_t> expected = {11, 11, 12, 12, 11, 11, 12, 12, 10, 10, 10, 10};
    EXPECT_EQ(out, expected);
    uint64_t ended = 0;
    ASSERT_TRUE(mixer.PopEndedVoice(ended));
    EXPECT_FALSE(mixer.PopEndedVoice(ended));
    EXPECT_TRUE(mixer.VoicePlaying(forever));
    // Stopping reports nothing.
    EXPECT_EQ(mixer.StopVoices(6), std::vector<uint64_t>{forever});
    EXPECT_FALSE(mixer.PopEndedVoice(ended));
    EXPECT_EQ(mixer.VoiceCount(), 0u);
}

TEST_F(PlatAudioMixerTest, VoicesAddUpAndClipAtTheSampleRange)
{
    // The sums, 60000 and -60000, do not fit in 16 bits; they have to stop at the limits instead
    // of wrapping round to the opposite sign.
    mixer.StartVoice(MakeClip({30000, -30000}), bus, 0, 1);
    mixer.StartVoice(MakeClip({30000, -30000}), bus, 0, 1);
    std::vector<int16_t> out = MixFrames(1);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
}

TEST_F(PlatAudioMixerTest, AnEmptyLoopingClipEndsAtOnce)
{
    // Repeating a clip with no frames would never move the mix forward, so such a voice has to end
    // despite asking to loop forever.
    mixer.StartVoice(MakeClip({}), bus, PlatAudioMixer::kRepeatForever, 3);
    MixFrames(4);
    uint64_t ended = 0;
    EXPECT_TRUE(mixer.PopEndedVoice(ended));
    EXPECT_EQ(mixer.VoiceCount(), 0u);
}

TEST_F(PlatAudioMixerTest, SilenceAndUnknownBuses)
{
    // The lowest level is accepted and mutes the bus, whereas an id that names no bus is refused.
    EXPECT_TRUE(mixer.SetBusAttenuation(bus, -9600));
    EXPECT_FALSE(mixer.SetBusAttenuation(bus + 1000, 0));
    mixer.StartVoice(MakeClip({20000, 20000}), bus, 0, 1);
    EXPECT_EQ(MixFrames(1), (std::vector<int16_t>{0, 0}));
}

TEST(PlatAudioDevice, UnavailableDeviceDoesNotOpen)
{
    PlatAudioMixer& mixer = PlatAudioMixer::Get();
    mixer.SetDeviceMode(PlatAudioDeviceMode::Unavailable);
    EXPECT_FALSE(mixer.AcquireDevice());
    EXPECT_FALSE(mixer.DeviceOpen());
    EXPECT_FALSE(mixer.LastError().empty());
    mixer.SetDeviceMode(PlatAudioDeviceMode::Sdl);
}

// The driver variable is set without overwriting, so a choice made in the environment still wins.
TEST(PlatAudioDevice, TheDummyDeviceMixesAPlayedClipAtItsLevel)
{
    // SDL's dummy driver pulls samples at the device's pace; the capture keeps them.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    PlatAudioMixer& mixer = PlatAudioMixer::Get();
    mixer.SetDeviceMode(PlatAudioDeviceMode::Sdl);
    ASSERT_TRUE(mixer.AcquireDevice()) << mixer.LastError();
    uint32_t bus = mixer.CreateBus();
    mixer.SetBusAttenuation(bus, -600);
    // Starts at 10, not 0, so that even at half level the first sample, about 5, stands out from
    // the silence before it. The right channel is the negated left, which would reveal swapped
    // channels.
    std::vector<int16_t> ramp;
    for (int i = 1; i <= 2000; ++i) {
        ramp.push_back(int16_t(i * 10));
        ramp.push_back(int16_t(-i * 10));
    }
    // Started before the voice, so the beginning of the clip cannot be missed.
    mixer.StartCapture(PlatAudioMixer::kRate);
    mixer.StartVoice(MakeClip(ramp), bus, 0, 9);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The device mixes on its own, so the test waits for the voice to finish, for at most five
    // seconds so that a stalled device fails the test instead of hanging it.
    while (mixer.TagPlaying(9) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<int16_t> captured = mixer.TakeCapture();
    mixer.DestroyBus(bus);
    mixer.ReleaseDevice();

    // Frames mixed before the voice started are silent; from the first sound on
    // the capture holds the ramp at 10^(-600/2000) of its level.
    size_t first = 0;
    while (first < captured.size() && captured[first] == 0) {
        ++first;
    }
    // Guards the loop below, which reads this far into the capture.
    ASSERT_LE(first + ramp.size(), captured.size());
    const double gain = std::pow(10.0, -0.3);
    for (size_t k = 0; k < ramp.size(); ++k) {
        // The tolerance of 1 allows for turning the scaled value back into a whole sample.
        ASSERT_NEAR(captured[first + k], ramp[k] * gain, 1.0) << k;
    }
}
