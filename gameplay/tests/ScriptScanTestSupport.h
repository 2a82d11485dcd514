// Scanner tests: a script held in a string, served in pieces of at most a
// given size, with its own line counter; and a run of the scanner over it that
// records every token, its line and the echoed characters.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "gameplay/script/ScriptKeywords.h"
#include "gameplay/script/ScriptScanner.h"

inline void PrintTo(ScriptTok token, std::ostream* os)
{
    *os << GetScriptTokenName(token);
}

class TextInput : public ScriptScannerInput {
public:
    explicit TextInput(std::string text, int32_t piece = 1 << 30) : m_text(std::move(text)), m_piece(piece) {}

    int32_t ReadInput(uint8_t* destination, int32_t maxCount) override
    {
        m_largestAsk = std::max(m_largestAsk, maxCount);
        const size_t count = std::min({size_t(maxCount), size_t(m_piece), m_text.size() - m_position});
        std::memcpy(destination, m_text.data() + m_position, count);
        m_position += count;
        return int32_t(count);
    }
    void CountLine() override { ++m_line; }
    int32_t GetLineNumber() const override { return m_line; }

    int32_t LargestAsk() const { return m_largestAsk; }

private:
    std::string m_text;
    size_t m_position = 0;
    int32_t m_piece;
    int32_t m_line = 1;
    int32_t m_largestAsk = 0;
};

struct ScannedToken {
    ScriptTok token;
    ScriptTokenValue value;
    std::string text;
    int32_t line;  // the line counter right after the token was read
};

struct ScanResult {
    std::vector<ScannedToken> tokens;
    std::string echoed;
    int32_t linesAtEnd = 0;
    int32_t bufferSize = 0;
    int32_t largestAsk = 0;

    std::vector<ScriptTok> Kinds() const
    {
        std::vector<ScriptTok> kinds;
        for (const ScannedToken& t : tokens) {
            kinds.push_back(t.token);
        }
        return kinds;
    }
};

// Scans the whole text, up to the end of input.
inline ScanResult ScanText(const std::string& text, int32_t piece = 1 << 30)
{
    TextInput input(text, piece);
    ScriptScanner scanner(input);
    ScanResult result;
    scanner.SetEchoHook([&result](uint8_t c) { result.echoed.push_back(char(c)); });
    for (;;) {
        ScannedToken t{};
        t.token = scanner.Lex(t.value);
        if (t.token == ScriptTok::EndOfInput) {
            break;
        }
        t.text.assign(scanner.GetTokenText(), scanner.GetTokenLength());  // whole, a NUL included
        t.line = input.GetLineNumber();
        result.tokens.push_back(t);
    }
    result.linesAtEnd = input.GetLineNumber();
    result.bufferSize = scanner.GetBufferSize();
    result.largestAsk = input.LargestAsk();
    return result;
}
