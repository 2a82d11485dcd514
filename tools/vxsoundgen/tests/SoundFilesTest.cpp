/*
 * Ties the sound list, the generated files and the game's own player together. One group of tests
 * extracts names from script text and looks them up among the names parsed from SOUNDS.LST. The
 * other writes sounds into a temporary folder, then loads or plays them from there. Its fixture
 * makes that folder the current one and clears the shared error reporter around each test, so a
 * check for errors sees only what its own test caused.
 */
#include "tools/vxsoundgen/SoundFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "foundation/BUtlErrorReporter.h"
#include "platform/PlatAudioMixer.h"
#include "platform/PlatProcess.h"
#include "platform/PlatWaveFile.h"
#include "shell/sound/BSndManager.h"
#include "tools/vxsoundgen/SoundList.h"
#include "tools/vxsoundgen/SoundSynth.h"
#include "tools/vxsoundgen/tests/ScriptSoundNames.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    // A file that cannot be opened gives an empty string and no error, so callers check for
    // emptiness. Binary mode keeps the bytes as they are, line ends included.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Parse problems are dropped here, and the set folds repeated names into one. The caller asserts
// that the set is not empty, so an unreadable list stops the test at once instead of failing for
// each name.
std::set<std::string> ListedNames()
{
    std::vector<SoundEntry> entries;
    std::vector<std::string> problems;
    ParseSoundList(ReadFile(fs::path(VX_SOURCE_DIR) / "assets" / "SOUNDS.LST"), entries, problems);
    std::set<std::string> names;
    for (const SoundEntry& entry : entries) {
        names.insert(entry.name);
    }
    return names;
}

std::string UpperExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    // The lambda takes unsigned char because std::toupper is undefined for a negative char value.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return extension;
}

bool SpeechProgramInstalled() { return PlatRunProgram({kSpeechProgram, "--version"}) == 0; }

// A temporary run folder, the current folder while the test runs.
class RunFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/vxsndgenXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // Saved before the change of folder, since TearDown has to find its way back.
        previous = fs::current_path();
        fs::current_path(root);
        GetErrorReporter()->ResetForTests();
    }
    void TearDown() override
    {
        GetErrorReporter()->ResetForTests();
        // The test leaves the folder before the folder is deleted.
        fs::current_path(previous);
        fs::remove_all(root);
    }

    fs::path root;
    fs::path previous;
};

}  // namespace

TEST(ScriptSoundNames, SoundStatementsNameTheirSounds)
{
    // The names after // and after a leading * must not come out. The string in Kill "Sound"
    // follows no sound token, so it is not a name either. AMBIFR01 and VO_GO are expected twice
    // because repeats are kept.
    const std::string script =
        "EventScripts {\n"
        "  LevelStartScript { Sound \"FX_START\" Preload sound \"VO_GO\" }\n"
        "  // Sound \"FX_COMMENTED\"\n"
        "  * Sound \"FX_STARRED\"\n"
        "  LevelEndScript { Looping Sound \"AMBIFR01\" Stop Sound \"AMBIFR01\" Unload Sound \"VO_GO\"\n"
        "    Stop All Sounds Unload All Sounds Kill \"Sound\" Score 2 * 3 }\n"
        "}\n";
    EXPECT_EQ(ScriptSoundNames(script),
              (std::vector<std::string>{"FX_START", "VO_GO", "AMBIFR01", "AMBIFR01", "VO_GO"}));

    // Of the four Sound lines only one survives: the first is outside a key, "-" and the empty
    // value mean none, and FX_HOP loses the blanks around it and the carriage return.
    const std::string animation =
        "[General]\r\nKeyCount=3\r\nSound=FX_NOT_A_KEY\r\n"
        "[Key 0]\r\nSequence=Hop\r\nSound = FX_HOP \r\n"
        "[Key 1]\r\nSequence=Wave\r\nSound=-\r\n"
        "[Key 2]\r\nSound=\r\n";
    EXPECT_EQ(AnimationScriptSoundNames(animation), std::vector<std::string>{"FX_HOP"});
}

// Whatever scripts the project ships: every sound they name is in the sound
// list, so the build writes its file.
TEST(ScriptSoundNames, EverySoundTheShippedScriptsNameIsInTheSoundList)
{
    const std::set<std::string> listed = ListedNames();
    ASSERT_FALSE(listed.empty());
    std::set<std::string> scripts;
    size_t sounds = 0;
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(fs::path(VX_SOURCE_DIR) / "assets")) {
        const std::string extension = UpperExtension(file.path());
        if (extension != ".VXS" && extension != ".INI") {
            continue;
        }
        const std::string text = ReadFile(file.path());
        // Without this, a script that could not be read would name no sounds and pass unnoticed.
        EXPECT_FALSE(text.empty()) << file.path() << " was not read";
        const std::vector<std::string> names =
            extension == ".VXS" ? ScriptSoundNames(text) : AnimationScriptSoundNames(text);
        // Kept by file name without the folder, so two files of the same name in different folders
        // count once.
        scripts.insert(file.path().filename().string());
        sounds += names.size();
        for (const std::string& name : names) {
            EXPECT_EQ(listed.count(name), 1u) << file.path() << " plays " << name << ", which SOUNDS.LST lacks";
        }
    }
    // The scripts the game's store reads: one-player and multiplayer for each of
    // the seven game types, then TEST, Endure and RIBBON; beside them the
    // configuration, the one .INI shipped.
    const std::set<std::string> shipped = {
        "GRD2001.VXS",  "CASCADE.VXS",  "HOTLINE.VXS",  "TNT.VXS",     "SQUARE.VXS",  "CONNECT.VXS",
        "ORIGINAL.VXS", "MGRD2001.VXS", "MCASCADE.VXS", "MHOTLINE.VXS", "MTNT.VXS",   "MSQUARE.VXS",
        "MCONNECT.VXS", "LEARNING.VXS", "TEST.VXS",     "Endure.VXS",   "RIBBON.VXS", "VXConfig.INI"};
    // The size together with the loop below makes the two sets equal. A script added under assets
    // therefore needs both a new entry in the list above and a new count here.
    EXPECT_EQ(scripts.size(), 18u);
    for (const std::string& name : shipped) {
        EXPECT_EQ(scripts.count(name), 1u) << name << " was not checked";
    }
    // The scripts play their sounds, so a scan that finds none is broken.
    EXPECT_GT(sounds, 0u);
    RecordProperty("scripts", int(scripts.size()));
}

TEST_F(RunFolderTest, WrittenSoundsAreWhereTheGameFindsThemAndPlay)
{
    // One entry of each kind, so each kind's counter is expected to be 1.
    const std::vector<SoundEntry> entries = {
        {"FX_POP05", "", SoundKind::Effect}, {"VO_RANKUP", "Rank up!", SoundKind::Voice}, {"BGM05", "", SoundKind::Music}};
    SoundFileCounts counts;
    std::string error;
    // With no speech program given, the voice is still written and counted in voices, but spoken
    // stays 0.
    ASSERT_TRUE(WriteSoundFiles(entries, (root / "Assets").string(), nullptr, counts, error)) << error;
    EXPECT_EQ(counts.effects, 1);
    EXPECT_EQ(counts.voices, 1);
    EXPECT_EQ(counts.spoken, 0);
    EXPECT_EQ(counts.music, 1);
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(root)) {
        EXPECT_EQ(file.path().string().find(".part"), std::string::npos) << file.path();
    }

    // The game's sound manager plays each from its folder.
    PlatAudioMixer& mixer = PlatAudioMixer::Get();
    // In this mode the test pulls the audio itself through Mix below.
    mixer.SetDeviceMode(PlatAudioDeviceMode::Manual);
    {
        // The inner block ends the manager's life before the mixer's mode is changed again.
        BSndManager manager;
        ASSERT_TRUE(manager.InitSoundSystem());
        for (const SoundEntry& entry : entries) {
            EXPECT_TRUE(manager.PlaySound(entry.name.c_str(), false, false));
        }
        manager.Update(16);
        EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen()) << GetErrorReporter()->MessageText();
        EXPECT_EQ(manager.GetPlayingTable().size(), entries.size());
        EXPECT_EQ(mixer.VoiceCount(), entries.size());
        // 4410 frames of two channels, so 8820 samples in all.
        std::vector<int16_t> mixed(2 * 4410);
        mixer.Mix(mixed.data(), 4410);
        EXPECT_GT(*std::max_element(mixed.begin(), mixed.end()), 3000);
        manager.StopAllSounds();
        manager.ShutdownSoundSystem();
    }
    mixer.SetDeviceMode(PlatAudioDeviceMode::Sdl);
}

TEST_F(RunFolderTest, AVoiceIsSpokenWhenTheSpeechProgramIsThereAndAToneOtherwise)
{
    std::vector<int16_t> mono;
    uint32_t rate = 0;
    const std::string scratch = (root / "speech.wav").string();
    // A program that cannot be run must give false and leave no scratch file behind.
    EXPECT_FALSE(SpeakWords("vx-no-such-speech-program", "Rank up!", scratch, mono, rate));
    EXPECT_FALSE(fs::exists(scratch));

    const SoundEntry voice = {"VO_RANKUP", "Rank up!", SoundKind::Voice};
    SoundFileCounts counts;
    std::string error;
    ASSERT_TRUE(WriteSoundFiles({voice}, (root / "Tone").string(), "vx-no-such-speech-program", counts, error));
    EXPECT_EQ(counts.spoken, 0);
    PlatAudioClip tone;
    ASSERT_TRUE(PlatLoadWaveFile(SoundFilePath((root / "Tone").string(), voice), tone, error)) << error;
    // The clip must be as long as the tone once its sample count is converted from kSynthRate to
    // the mixer's rate. Multiplying before dividing rounds only once: were the mixer's rate double
    // the synth's, 1000 samples would give 2000 frames.
    EXPECT_EQ(tone.Frames(), uint32_t(SynthVoiceTone(voice.name).size() * PlatAudioMixer::kRate / kSynthRate));

    // The fallback checks above run on any machine; only the rest needs the real program.
    if (!SpeechProgramInstalled()) {
        GTEST_SKIP() << kSpeechProgram << " is not installed; voices are tones";
    }
    // The words begin with a dash, which a command line could take for an option; the call must
    // succeed all the same.
    ASSERT_TRUE(SpeakWords(kSpeechProgram, "-Rank up!", scratch, mono, rate));
    EXPECT_FALSE(fs::exists(scratch));
    EXPECT_EQ(rate, PlatAudioMixer::kRate);
    // More than a quarter of a second of speech.
    EXPECT_GT(mono.size(), size_t(rate / 4));
    EXPECT_GT(*std::max_element(mono.begin(), mono.end()), 3000);
    // Cleared so that the count below comes from this write alone.
    counts = {};
    ASSERT_TRUE(WriteSoundFiles({voice}, (root / "Spoken").string(), kSpeechProgram, counts, error));
    EXPECT_EQ(counts.spoken, 1);
}
