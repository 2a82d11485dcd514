// The scanner of the game-definition language: turns the bytes of one script
// into tokens by longest match, the earlier rule winning between matches of the
// same length. It pulls its input in pieces from a ScriptScannerInput (the
// script store) and counts every newline there.
//
// Rules, in priority order: keywords; "Garbage" / "Mixed Garbage" ending its
// line; a blank or tab (skipped); "//" comments; at the beginning of a line, a
// star comment; strings; numbers with a point; integers; operators; newlines
// (counted, skipped); any other character (echoed, skipped).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gameplay/script/ScriptTokens.h"

struct ScriptKeyword;

class ScriptScannerInput {
public:
    virtual ~ScriptScannerInput() = default;
    // Copies up to maxCount next bytes of the script into destination and
    // returns how many; 0 once the script is used up.
    virtual int32_t ReadInput(uint8_t* destination, int32_t maxCount) = 0;
    // The scanner passed a newline of the script.
    virtual void CountLine() = 0;
    // The current line, 1 for the first line of the script.
    virtual int32_t GetLineNumber() const = 0;
};

class ScriptScanner {
public:
    static constexpr int32_t kInitialBufferSize = 16384;
    static constexpr int32_t kReadSize = 8192;

    explicit ScriptScanner(ScriptScannerInput& input);
    ~ScriptScanner();
    ScriptScanner(const ScriptScanner&) = delete;
    ScriptScanner& operator=(const ScriptScanner&) = delete;

    // The next token; value is cleared and filled for integers, numbers and
    // strings. At the end of the input: EndOfInput, and the scanner starts
    // afresh on the next call.
    ScriptTok Lex(ScriptTokenValue& value);
    // Forgets every buffered byte and starts at the beginning of a line.
    void Restart();

    // The whole text of the token returned last ("" after the end of input).
    const char* GetTokenText() const { return m_text.c_str(); }
    size_t GetTokenLength() const { return m_text.size(); }
    // The input buffer's size in bytes; it doubles for a token that fills it.
    int32_t GetBufferSize() const { return m_size; }

    // Characters that no rule matches go to the hook; without one, to the
    // standard output.
    using EchoHook = std::function<void(uint8_t)>;
    void SetEchoHook(EchoHook hook) { m_echo = std::move(hook); }

private:
    enum class Rule : uint8_t {
        Keyword,
        GarbageLine,
        Blank,
        LineComment,
        StarComment,
        String,
        PointNumber,
        Integer,
        Operator,
        Newline,
        Other,
    };
    struct Match {
        Rule rule = Rule::Other;
        int32_t length = 0;
        ScriptTok token = ScriptTok::EndOfInput;
    };

    // The byte at the token start + offset, or -1 past the end of the input.
    int Peek(int32_t offset);
    void Fill();
    void Grow();

    Match Longest();
    int32_t MatchSpelling(const ScriptKeyword& keyword);
    int32_t MatchKeyword(ScriptTok& token);
    int32_t MatchGarbageLine(ScriptTok& token);
    int32_t MatchStarComment();
    int32_t MatchToLineEnd(int32_t from);
    int32_t MatchString();
    int32_t MatchPointNumber();
    int32_t MatchDigits(int32_t from);
    int32_t MatchOperator(ScriptTok& token);

    void TakeString(ScriptTokenValue& value);
    void Echo(uint8_t c);

    ScriptScannerInput& m_input;
    uint8_t* m_buffer = nullptr;
    int32_t m_size = 0;
    int32_t m_start = 0;  // the current token's first byte
    int32_t m_end = 0;    // one past the last buffered byte
    bool m_inputDone = false;
    bool m_atLineStart = true;
    std::string m_text;
    EchoHook m_echo;
};
