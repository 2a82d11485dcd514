/*
 * Parses the list text line by line into entries, with BSndSound deciding which names are accepted
 * and of what kind. A rejected line adds a problem and parsing goes on, so one pass reports them
 * all. VoiceWords later supplies the text to speak for an entry.
 */
#include "tools/vxsoundgen/SoundList.h"

#include <set>
#include <sstream>

#include "shell/sound/BSndSound.h"

namespace {

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return "";
    }
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

bool ParseSoundList(const std::string& text, std::vector<SoundEntry>& entries, std::vector<std::string>& problems)
{
    std::istringstream lines(text);
    std::string line;
    std::set<std::string> seen;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the reported numbers match the file.
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        SoundEntry entry;
        size_t blank = line.find_first_of(" \t");
        // With no blank, find_first_of gives npos and substr takes the whole line.
        entry.name = line.substr(0, blank);
        if (blank != std::string::npos) {
            entry.words = Trim(line.substr(blank));
        }
        if (!BSndSound::IsAcceptableName(entry.name.c_str())) {
            problems.push_back("line " + std::to_string(number) + ": the game refuses the name " + entry.name);
            continue;
        }
        // Only accepted names get here; the first listing wins, and case matters.
        if (!seen.insert(entry.name).second) {
            problems.push_back("line " + std::to_string(number) + ": " + entry.name + " is listed twice");
            continue;
        }
        // Music is tested before voice, so it wins if both match; a name that is neither keeps the
        // default, Effect.
        if (BSndSound::NameIsMusic(entry.name.c_str())) {
            entry.kind = SoundKind::Music;
        } else if (BSndSound::NameIsVoice(entry.name.c_str())) {
            entry.kind = SoundKind::Voice;
        }
        entries.push_back(entry);
    }
    return !entries.empty();
}

std::string VoiceWords(const SoundEntry& entry)
{
    if (!entry.words.empty()) {
        return entry.words;
    }
    // "VO_GAME_OVER" becomes "GAME OVER".
    std::string words = entry.name.starts_with("VO_") ? entry.name.substr(3) : entry.name;
    for (char& c : words) {
        if (c == '_') {
            c = ' ';
        }
    }
    return words;
}
