// Writing the game's sounds: each entry of the sound list becomes a wave file
// where the game looks for it under an assets folder (effects and voices in
// PC\ANY_LANG\SOUNDS, music in PC\ANY_LANG\MUSIC). Voices are spoken by a
// speech program when one is given and works, a tone otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vxsoundgen/SoundList.h"

// Debian's speech synthesiser, looked up along PATH.
constexpr const char* kSpeechProgram = "espeak-ng";

struct SoundFileCounts {
    int effects = 0;
    int voices = 0;
    int spoken = 0;
    int music = 0;
};

// The file of an entry under the assets folder.
std::string SoundFilePath(const std::string& assets, const SoundEntry& entry);

// The words as mono 16-bit samples through the speech program (which writes a
// wave file at scratch, read back through the game's own reader and removed).
// False when the program is missing, fails or says nothing.
bool SpeakWords(const char* program, const std::string& words, const std::string& scratch,
                std::vector<int16_t>& mono, uint32_t& rate);

// Writes every entry; speechProgram null: every voice is a tone. Each file is
// written beside its place and then moved there, so a stopped run leaves no
// half-written sound. False with the reason in error at the first file that
// cannot be written.
bool WriteSoundFiles(const std::vector<SoundEntry>& entries, const std::string& assets, const char* speechProgram,
                     SoundFileCounts& counts, std::string& error);
