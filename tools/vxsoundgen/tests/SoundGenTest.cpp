/*
 * Checks the list parser and the synthesiser without playing anything. Sounds are judged by simple
 * measures of their samples, namely the peak for loudness, zero crossings for pitch and the sample
 * count for length, so most synthesis tests hold relations and limits rather than exact waveforms.
 * The shipped SOUNDS.LST is used twice: once to check that it has the expected names, and once to
 * send its entries through the synthesiser, the wave encoder and the decoder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/PlatWaveFile.h"
#include "tools/vxsoundgen/SoundList.h"
#include "tools/vxsoundgen/SoundSynth.h"

namespace {

std::string ShippedList()
{
    std::ifstream file(std::string(VX_SOURCE_DIR) + "/assets/SOUNDS.LST", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int Peak(const std::vector<int16_t>& samples)
{
    // Stays 0 for an empty sound, which then fails the loudness checks.
    int peak = 0;
    for (int16_t s : samples) {
        // Widened to int, because -32768 becomes 32768, which a 16-bit sample cannot hold.
        peak = std::max(peak, std::abs(int(s)));
    }
    return peak;
}

// How often the wave crosses zero: its pitch, roughly.
int ZeroCrossings(const std::vector<int16_t>& samples)
{
    int count = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        // Zero counts as the positive side, so 5, 0, 5 has no crossing while 5, -1, 0 has two. A
        // plain tone crosses twice in each cycle, so 440 Hz gives about 880 a second.
        count += (samples[i - 1] < 0) != (samples[i] < 0);
    }
    return count;
}

// Holds for one channel, where each sample is one step in time.
double Seconds(const std::vector<int16_t>& samples) { return double(samples.size()) / kSynthRate; }

}  // namespace

TEST(SoundList, NamesWordsKindsAndProblems)
{
    const std::string text =
        "# a comment\r\n"
        "\r\n"
        "FX_POP01\r\n"
        "  VO_RANKUP   Rank up!  \r\n"
        "VO_LEVEL_UP\n"
        "BGM07\n"
        "FX_POP01\n"
        "..\\SAVE\\X\n"
        "SOUNDS/FX\n";
    std::vector<SoundEntry> entries;
    std::vector<std::string> problems;
    ASSERT_TRUE(ParseSoundList(text, entries, problems));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "FX_POP01");
    EXPECT_EQ(entries[0].kind, SoundKind::Effect);
    EXPECT_EQ(entries[1].name, "VO_RANKUP");
    EXPECT_EQ(entries[1].words, "Rank up!");
    EXPECT_EQ(entries[1].kind, SoundKind::Voice);
    EXPECT_EQ(VoiceWords(entries[1]), "Rank up!");
    // An entry without words is spoken from its name: VO_ is dropped and the underscore becomes a
    // blank.
    EXPECT_EQ(VoiceWords(entries[2]), "LEVEL UP");
    EXPECT_EQ(entries[3].kind, SoundKind::Music);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("line 7"), std::string::npos);
    EXPECT_NE(problems[0].find("twice"), std::string::npos);
    EXPECT_NE(problems[1].find("refuses"), std::string::npos);

    // Bad lines alone did not make the parse above fail, but a list with no sound in it does.
    entries.clear();
    EXPECT_FALSE(ParseSoundList("# nothing\n\n", entries, problems));
}

TEST(SoundList, TheShippedListNamesTheGamesSounds)
{
    std::vector<SoundEntry> entries;
    std::vector<std::string> problems;
    ASSERT_TRUE(ParseSoundList(ShippedList(), entries, problems));
    // The message is built only when the check fails, so front() is read only when there is a
    // problem to show.
    EXPECT_TRUE(problems.empty()) << problems.front();
    std::set<std::string> names;
    for (const SoundEntry& entry : entries) {
        names.insert(entry.name);
    }
    std::vector<std::string> expected = {"FX_GATE",  "MENU_MVT", "MENU_MHZ",  "MENU_MSL", "MENU_GVT", "MENU_GHZ",
                                         "MENU_GSL", "MENU_MIN", "MENU_MOT",  "VO_RANKUP", "VO_VORLX",
                                         "FX_ROTATE", "FX_LOCK", "FX_LINE1",  "FX_LINE2", "FX_LINE3",
                                         "FX_TSPIN", "FX_RIBBON", "FX_LEVEL", "FX_WARN", "FX_GARBAGE"};
    char name[16];
    for (int i = 1; i <= 10; ++i) {
        std::snprintf(name, sizeof name, "FX_POP%02d", i);
        expected.push_back(name);
    }
    for (int i = 1; i <= 13; ++i) {
        std::snprintf(name, sizeof name, "BGM%02d", i);
        expected.push_back(name);
    }
    // Seven worlds with twelve levels and two sounds each make 168 names. With the 21 above, ten
    // pops and thirteen tracks, 212 are looked for.
    for (const char* world : {"FT", "MT", "WT", "FR", "CD", "IC", "OR"}) {
        for (int level = 0; level <= 11; ++level) {
            std::snprintf(name, sizeof name, "EVOL%s%02d", world, level);
            expected.push_back(name);
            std::snprintf(name, sizeof name, "AMBI%s%02d", world, level);
            expected.push_back(name);
        }
    }
    for (const std::string& want : expected) {
        // Checked in one direction only: further names in the list do not fail the test.
        EXPECT_EQ(names.count(want), 1u) << want;
    }
}

TEST(SoundSynth, EveryShippedSoundIsMadeAudibleAndTheSameEachTime)
{
    std::vector<SoundEntry> entries;
    std::vector<std::string> problems;
    ASSERT_TRUE(ParseSoundList(ShippedList(), entries, problems));
    for (const SoundEntry& entry : entries) {
        std::vector<int16_t> samples;
        if (entry.kind == SoundKind::Music) {
            samples = SynthMusic(entry.name);
            // Longer than the 1.5 s after which an ended track moves the music on.
            EXPECT_GT(samples.size(), size_t(20 * kSynthRate)) << entry.name;
        } else if (entry.kind == SoundKind::Voice) {
            samples = SynthVoiceTone(entry.name);
        } else {
            samples = SynthEffect(entry.name);
            // Made a second time and compared sample by sample, so an effect may not depend on a
            // changing random state or on what was made before it.
            EXPECT_EQ(samples, SynthEffect(entry.name)) << entry.name;
        }
        EXPECT_GT(Peak(samples), 3000) << entry.name;
        // The game's reader takes what the generator writes.
        std::vector<uint8_t> bytes = PlatEncodeWave(1, kSynthRate, 16, samples);
        // Only the success of decoding is checked; the decoded samples are not compared.
        PlatAudioClip clip;
        std::string error;
        EXPECT_TRUE(PlatDecodeWave(bytes.data(), bytes.size(), clip, error)) << entry.name << ": " << error;
    }
}

TEST(SoundSynth, AmbiencesLoopWithoutASeam)
{
    for (const char* name : {"AMBIFT00", "AMBIWT05", "AMBIOR11"}) {
        std::vector<int16_t> samples = SynthEffect(name);
        ASSERT_EQ(samples.size(), size_t(kAmbienceSeconds * kSynthRate)) << name;
        // The largest jump between neighbours sets the limit for the jump at the loop point. For
        // 0, 50, 120, 90 it is 70, and going from 90 back to 0 would be 90, a seam.
        int step = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            step = std::max(step, std::abs(samples[i] - samples[i - 1]));
        }
        // Going from the end back to the start is no bigger a step than any inside.
        EXPECT_LE(std::abs(samples.front() - samples.back()), step) << name;
    }
}

TEST(SoundSynth, PopsRiseWithTheirLevel)
{
    // These are raw counts and not rates, so a change in a pop's length shifts the result just as
    // a change in its pitch does.
    EXPECT_LT(ZeroCrossings(SynthEffect("FX_POP01")), ZeroCrossings(SynthEffect("FX_POP05")));
    EXPECT_LT(ZeroCrossings(SynthEffect("FX_POP05")), ZeroCrossings(SynthEffect("FX_POP10")));
}

// The cues of play sound while the pieces fall: each is short, and no two are
// alike in both length and pitch; none is the plain blip of an unknown name.
TEST(SoundSynth, PlayCuesAreShortAndEachItsOwn)
{
    // FX_UNKNOWN stands for a name the synthesiser has no cue for. The eleven names give 55 pairs,
    // and a new cue added here is compared with all the others.
    const char* const names[] = {"FX_ROTATE", "FX_LOCK",  "FX_LINE1", "FX_LINE2",   "FX_LINE3",  "FX_TSPIN",
                                 "FX_RIBBON", "FX_LEVEL", "FX_WARN",  "FX_GARBAGE", "FX_UNKNOWN"};
    struct Shape {
        double seconds;
        double pitch;  // zero crossings a second
    };
    std::vector<Shape> shapes;
    for (const char* name : names) {
        const std::vector<int16_t> samples = SynthEffect(name);
        shapes.push_back({Seconds(samples), ZeroCrossings(samples) / Seconds(samples)});
        EXPECT_GE(shapes.back().seconds, 0.05) << name;
        EXPECT_LE(shapes.back().seconds, 0.8) << name;
        EXPECT_GT(Peak(samples), 3000) << name;
    }
    for (size_t a = 0; a < shapes.size(); ++a) {
        for (size_t b = a + 1; b < shapes.size(); ++b) {
            const Shape& x = shapes[a];
            const Shape& y = shapes[b];
            const bool length = std::fabs(x.seconds - y.seconds) >= 0.03;
            // The higher over the lower, so the order of the pair does not matter. Cues of 0.10 s
            // and 0.12 s are too close in length, but at 1000 and 1300 crossings a second their
            // ratio of 1.3 sets them apart.
            const bool pitch = std::max(x.pitch, y.pitch) / std::min(x.pitch, y.pitch) >= 1.25;
            EXPECT_TRUE(length || pitch) << names[a] << " and " << names[b] << ": " << x.seconds << " s, " << x.pitch
                                         << " / " << y.seconds << " s, " << y.pitch;
        }
    }
}

// A clear of more lines plays more rising notes: longer, and ending higher.
TEST(SoundSynth, LineCuesGrowWithTheLines)
{
    std::vector<int16_t> fewer = SynthEffect("FX_LINE1");
    // Each cue is compared with the one before it, as fewer moves up at the end of the round.
    // FX_LINE9 lies beyond the three line cues the list test asks for, yet must still outgrow
    // FX_LINE3.
    for (const char* name : {"FX_LINE2", "FX_LINE3", "FX_LINE9"}) {
        const std::vector<int16_t> more = SynthEffect(name);
        EXPECT_GT(Seconds(more), Seconds(fewer) + 0.05) << name;
        // The last 0.15 s: the note that rings on.
        const size_t tail = size_t(0.15 * kSynthRate);
        EXPECT_GT(ZeroCrossings({more.end() - tail, more.end()}), ZeroCrossings({fewer.end() - tail, fewer.end()}))
            << name;
        fewer = more;
    }
}
