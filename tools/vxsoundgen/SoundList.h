// The list of the game's sound names (assets/SOUNDS.LST): one name a line,
// optionally followed by the words a voice clip says; "#" starts a comment.
#pragma once

#include <string>
#include <vector>

enum class SoundKind { Effect, Voice, Music };

struct SoundEntry {
    std::string name;
    std::string words;  // voices: what is said (empty: made from the name)
    SoundKind kind = SoundKind::Effect;
};

// Reads the entries in list order. Lines with a name the game would refuse, and
// repeated names, are left out and described in problems; false only when the
// text holds no entry at all.
bool ParseSoundList(const std::string& text, std::vector<SoundEntry>& entries, std::vector<std::string>& problems);

// The words of a voice clip: its own, else its name after "VO_" with "_" as spaces.
std::string VoiceWords(const SoundEntry& entry);
