/*
 * Pulls sound names out of script text in two formats. For game scripts, TextInput feeds the text
 * to the scanner, and a string token counts as a name only when the token just before it was a
 * sound statement. Animation scripts are read line by line, and a "Sound" value counts only while
 * the last section header was a key's. Both functions keep the order of the text and keep repeats.
 */
#include "tools/vxsoundgen/tests/ScriptSoundNames.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "gameplay/script/ScriptScanner.h"

namespace {

class TextInput : public ScriptScannerInput {
public:
    // Only a reference is kept, so the text must outlive the input.
    explicit TextInput(const std::string& text) : m_text(text) {}
    int32_t ReadInput(uint8_t* destination, int32_t maxCount) override
    {
        // A request for more than is left gets the rest, and then 0 once the text is used up.
        const size_t count = std::min(size_t(maxCount), m_text.size() - m_position);
        std::memcpy(destination, m_text.data() + m_position, count);
        m_position += count;
        return int32_t(count);
    }
    void CountLine() override { ++m_line; }
    int32_t GetLineNumber() const override { return m_line; }

private:
    const std::string& m_text;
    size_t m_position = 0;
    int32_t m_line = 1;
};

bool NamesASound(ScriptTok token)
{
    return token == ScriptTok::Sound || token == ScriptTok::LoopingSound || token == ScriptTok::PreloadSound ||
           token == ScriptTok::StopSound || token == ScriptTok::UnloadSound;
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // For " ab " first is 1 and the last non-blank is 2, so 2 characters are kept.
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::vector<std::string> ScriptSoundNames(const std::string& scriptText)
{
    TextInput input(scriptText);
    ScriptScanner scanner(input);
    scanner.SetEchoHook([](uint8_t) {});
    std::vector<std::string> names;
    ScriptTokenValue value;
    bool soundStatement = false;
    for (ScriptTok token = scanner.Lex(value); token != ScriptTok::EndOfInput; token = scanner.Lex(value)) {
        if (soundStatement && token == ScriptTok::String) {
            names.emplace_back(value.text);
        }
        // Set anew by each token, so a string counts only directly after a sound token.
        soundStatement = NamesASound(token);
    }
    return names;
}

std::vector<std::string> AnimationScriptSoundNames(const std::string& iniText)
{
    std::vector<std::string> names;
    std::istringstream lines(iniText);
    std::string line;
    bool inKey = false;
    while (std::getline(lines, line, '\n')) {
        line = Trim(line);
        if (line.starts_with("[")) {
            // Another header, such as [General], turns this off, so its "Sound" line is passed
            // over.
            inKey = line.starts_with("[Key ");
            continue;
        }
        const size_t equals = line.find('=');
        if (!inKey || equals == std::string::npos || Trim(line.substr(0, equals)) != "Sound") {
            continue;
        }
        const std::string name = Trim(line.substr(equals + 1));
        if (!name.empty() && name != "-") {
            names.push_back(name);
        }
    }
    return names;
}
