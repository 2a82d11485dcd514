// vxsoundgen: writes every sound of the game's sound list as a wave file into an
// assets folder, where the game looks for it: effects and voices in
// PC\ANY_LANG\SOUNDS, music in PC\ANY_LANG\MUSIC.
//
//   vxsoundgen <sound list> <assets folder> [--no-speech]
//
// Voices are spoken by espeak-ng when it is installed (and --no-speech is not
// given), a tone otherwise.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/PlatPath.h"
#include "tools/vxsoundgen/SoundFiles.h"
#include "tools/vxsoundgen/SoundList.h"

namespace {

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
    SoundFileCounts counts;
    std::string error;
    if (!WriteSoundFiles(entries, assets, speech ? kSpeechProgram : nullptr, counts, error)) {
        std::fprintf(stderr, "vxsoundgen: %s\n", error.c_str());
        return 1;
    }
    std::printf("vxsoundgen: %d effects, %d voices (%d spoken by espeak-ng, the rest tones), %d music tracks "
                "written under %s\n",
                counts.effects, counts.voices, counts.spoken, counts.music, assets.c_str());
    return problems.empty() ? 0 : 1;
}
