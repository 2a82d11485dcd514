// vxsoundgen: writes every sound of the game's sound list as a wave file into an
// assets folder, where the game looks for it: effects and voices in
// PC\ANY_LANG\SOUNDS, music in PC\ANY_LANG\MUSIC.
//
//   vxsoundgen <sound list> <assets folder> [--no-speech]
//
// Voices are spoken by espeak-ng when it is installed (and --no-speech is not
// given), a tone otherwise. Every file is written beside its place and then
// moved there, so a stopped run leaves no half-written sound.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/PlatPath.h"
#include "platform/PlatProcess.h"
#include "platform/PlatWaveFile.h"
#include "tools/vxsoundgen/SoundList.h"
#include "tools/vxsoundgen/SoundSynth.h"

namespace {

struct Output {
    std::vector<int16_t> samples;
    uint32_t rate = kSynthRate;
};

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream file(PlatNativePath(path), std::ios::binary);
    if (!file) {
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

bool WriteAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = path + ".part";
    FILE* file = PlatFopen(temporary, "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok || !PlatRenameFile(temporary, path)) {
        PlatRemoveFile(temporary);
        return false;
    }
    return true;
}

// The words through espeak-ng, read back through the game's own wave reader so
// that only a file the game can play is kept. False when espeak-ng is missing
// or fails.
bool Speak(const std::string& words, const std::string& scratch, Output& out)
{
    if (PlatRunProgram({"espeak-ng", "-q", "-w", scratch, "-v", "en", "--", words}) != 0) {
        PlatRemoveFile(scratch);
        return false;
    }
    PlatAudioClip clip;
    std::string error;
    const bool read = PlatLoadWaveFile(scratch, clip, error);
    PlatRemoveFile(scratch);
    if (!read || clip.Frames() == 0) {
        return false;
    }
    out.rate = PlatAudioMixer::kRate;
    out.samples.clear();
    for (uint32_t frame = 0; frame < clip.Frames(); ++frame) {
        out.samples.push_back(clip.samples[size_t(frame) * 2]);
    }
    return true;
}

bool MakeFolders(const std::string& assets, const std::string& folder)
{
    std::string path = assets;
    for (const char* part : {"PC", "ANY_LANG", folder.c_str()}) {
        path += "/";
        path += part;
        if (!PlatCreateDirectory(path)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    bool speech = true;
    std::vector<std::string> paths;
    for (const std::string& argument : arguments) {
        if (argument == "--no-speech") {
            speech = false;
        } else {
            paths.push_back(argument);
        }
    }
    if (paths.size() != 2) {
        std::fprintf(stderr, "usage: vxsoundgen <sound list> <assets folder> [--no-speech]\n");
        return 2;
    }
    const std::string& listPath = paths[0];
    const std::string& assets = paths[1];

    std::string text;
    if (!ReadText(listPath, text)) {
        std::fprintf(stderr, "vxsoundgen: cannot read %s\n", listPath.c_str());
        return 1;
    }
    std::vector<SoundEntry> entries;
    std::vector<std::string> problems;
    const bool any = ParseSoundList(text, entries, problems);
    for (const std::string& problem : problems) {
        std::fprintf(stderr, "vxsoundgen: %s: %s\n", listPath.c_str(), problem.c_str());
    }
    if (!any) {
        std::fprintf(stderr, "vxsoundgen: %s names no sound\n", listPath.c_str());
        return 1;
    }
    if (!PlatCreateDirectory(assets) || !MakeFolders(assets, "SOUNDS") || !MakeFolders(assets, "MUSIC")) {
        std::fprintf(stderr, "vxsoundgen: cannot make the sound folders under %s\n", assets.c_str());
        return 1;
    }

    int effects = 0;
    int voices = 0;
    int spoken = 0;
    int music = 0;
    for (const SoundEntry& entry : entries) {
        const std::string folder = entry.kind == SoundKind::Music ? "MUSIC" : "SOUNDS";
        const std::string path = assets + "/PC/ANY_LANG/" + folder + "/" + entry.name + ".wav";
        Output out;
        switch (entry.kind) {
        case SoundKind::Music:
            out.samples = SynthMusic(entry.name);
            ++music;
            break;
        case SoundKind::Voice:
            ++voices;
            if (speech && Speak(VoiceWords(entry), path + ".speech.wav", out)) {
                ++spoken;
            } else {
                out.samples = SynthVoiceTone(entry.name);
            }
            break;
        case SoundKind::Effect:
            out.samples = SynthEffect(entry.name);
            ++effects;
            break;
        }
        if (!WriteAtomically(path, PlatEncodeWave(1, out.rate, 16, out.samples))) {
            std::fprintf(stderr, "vxsoundgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("vxsoundgen: %d effects, %d voices (%d spoken), %d music tracks written under %s\n", effects, voices,
                spoken, music, assets.c_str());
    return problems.empty() ? 0 : 1;
}
