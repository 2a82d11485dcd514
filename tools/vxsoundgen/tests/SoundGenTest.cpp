#include <gtest/gtest.h>

#include <algorithm>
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
    int peak = 0;
    for (int16_t s : samples) {
        peak = std::max(peak, std::abs(int(s)));
    }
    return peak;
}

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
    EXPECT_EQ(VoiceWords(entries[2]), "LEVEL UP");
    EXPECT_EQ(entries[3].kind, SoundKind::Music);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("line 7"), std::string::npos);
    EXPECT_NE(problems[0].find("twice"), std::string::npos);
    EXPECT_NE(problems[1].find("refuses"), std::string::npos);

    entries.clear();
    EXPECT_FALSE(ParseSoundList("# nothing\n\n", entries, problems));
}

TEST(SoundList, TheShippedListNamesTheGamesSounds)
{
    std::vector<SoundEntry> entries;
    std::vector<std::string> problems;
    ASSERT_TRUE(ParseSoundList(ShippedList(), entries, problems));
    EXPECT_TRUE(problems.empty()) << problems.front();
    std::set<std::string> names;
    for (const SoundEntry& entry : entries) {
        names.insert(entry.name);
    }
    std::vector<std::string> expected = {"FX_GATE",  "MENU_MVT", "MENU_MHZ",  "MENU_MSL", "MENU_GVT", "MENU_GHZ",
                                         "MENU_GSL", "MENU_MIN", "MENU_MOT",  "VO_RANKUP", "VO_VORLX"};
    char name[16];
    for (int i = 1; i <= 10; ++i) {
        std::snprintf(name, sizeof name, "FX_POP%02d", i);
        expected.push_back(name);
    }
    for (int i = 1; i <= 13; ++i) {
        std::snprintf(name, sizeof name, "BGM%02d", i);
        expected.push_back(name);
    }
    for (const char* world : {"FT", "MT", "WT", "FR", "CD", "IC", "OR"}) {
        for (int level = 0; level <= 11; ++level) {
            std::snprintf(name, sizeof name, "EVOL%s%02d", world, level);
            expected.push_back(name);
            std::snprintf(name, sizeof name, "AMBI%s%02d", world, level);
            expected.push_back(name);
        }
    }
    for (const std::string& want : expected) {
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
            EXPECT_EQ(samples, SynthEffect(entry.name)) << entry.name;
        }
        EXPECT_GT(Peak(samples), 3000) << entry.name;
        // The game's reader takes what the generator writes.
        std::vector<uint8_t> bytes = PlatEncodeWave(1, kSynthRate, 16, samples);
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
    // The pitch shows in how often the wave crosses zero.
    auto crossings = [](const std::vector<int16_t>& s) {
        int count = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            count += (s[i - 1] < 0) != (s[i] < 0);
        }
        return count;
    };
    EXPECT_LT(crossings(SynthEffect("FX_POP01")), crossings(SynthEffect("FX_POP05")));
    EXPECT_LT(crossings(SynthEffect("FX_POP05")), crossings(SynthEffect("FX_POP10")));
}
