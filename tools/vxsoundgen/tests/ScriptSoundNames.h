// The sound names that the game's shipped text assets give the sound manager:
// the sound statements of game-definition scripts (read with the game's own
// scanner, so comments and other strings are not taken for names) and the
// "Sound" of each key of an animation script.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ScriptSoundNames(const std::string& scriptText);
// Chapters "Key 0", "Key 1" ...: their "Sound" value, "-" or empty for none.
std::vector<std::string> AnimationScriptSoundNames(const std::string& iniText);
