// The scanner of the game-definition language: turns the bytes of one script
// into tokens by longest match, the earlier rule winning between matches of the
// same length. It pulls its input in pieces from a ScriptScannerInput (the
// script store) and counts every newline there.
//
// Rules, in priority order: keywords; "Garbage" / "Mixed Garbage" ending its
// line; a blank or tab (skipped); "//" comments; at the beginning of a line, a
// star comment; strings; numbers with a point; integers; operators; newlines
// (counted, skipped); any other character (echoed, skipped).
//
// Only the rules that can begin with the byte at hand are tried, and every
// keyword is found in one walk along a tree of all their spellings; the
// result is the one that trying every rule in turn would give.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gameplay/script/ScriptTokens.h"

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

class ScriptKeywordTree;

class ScriptScanner {
public:
    static constexpr int32_t kInitialBufferSize = 16384;
    static constexpr int32_t kReadSize = 8192;

    explicit ScriptScanner(ScriptScannerInput& input);
    ~ScriptScanner();
    ScriptScanner(const ScriptScanner&) = delete;
    ScriptScanner& operator=(const ScriptScanner&) = delete;

    // The next token. Its value holds the integer, the number or the text of
    // the string (ended by a NUL), and zero (an empty text) for any other
    // token; bytes past the text's NUL are not written. At the end of the
    // input: EndOfInput, and the scanner starts afresh on the next call.
    ScriptTok Lex(ScriptTokenValue& value);
    // Forgets every buffered byte and starts at the beginning of a line.
    void Restart();

    // The whole text of the token returned last ("" after the end of input).
    const char* GetTokenText() const;
    size_t GetTokenLength() const;
    // The input buffer's size in bytes; it doubles for a token that fills it.
    int32_t GetBufferSize() const { return m_size; }

    // Characters that no rule matches go to the hook; without one, to the
    // standard output.
    using EchoHook = std::function<void(uint8_t)>;
    void SetEchoHook(EchoHook hook) { m_echo = std::move(hook); }

private:
    // The byte at the token start + offset, or -1 past the end of the input.
    int Peek(int32_t offset)
    {
        const int32_t at = m_start + offset;
        return at < m_end ? m_buffer[at] : PeekFurther(offset);
    }
    int PeekFurther(int32_t offset);
    void Fill();
    void Grow();

    // Lengths of matches from the token start; 0 for none.
    int32_t MatchKeyword(ScriptTok& token);
    int32_t MatchGarbageLine(int32_t from);
    int32_t MatchToLineEnd(int32_t from);
    int32_t MatchString();
    int32_t MatchDigits(int32_t from);
    int32_t MatchBlanks(int32_t from);
    // The offset, from `from` on, of the first byte that ends a run (or of the
    // end of the input), reading on as far as needed: find(p, end) gives the
    // first byte in [p, end) that ends it, or end.
    template <class Find>
    int32_t Span(int32_t from, Find find);
    template <class Find>
    int32_t SpanFurther(int32_t from, Find find);

    // The token returned last stays in the buffer until the buffer moves;
    // only then, or when asked for, is its text copied out.
    void KeepTokenText() const;
    ScriptTok Token(ScriptTok token, int32_t length);
    void TakeString(ScriptTokenValue& value, const uint8_t* text, int32_t length);
    void Echo(uint8_t c);

    ScriptScannerInput& m_input;
    const ScriptKeywordTree& m_keywords;
    uint8_t* m_buffer = nullptr;
    int32_t m_size = 0;
    int32_t m_start = 0;  // the current token's first byte
    int32_t m_end = 0;    // one past the last buffered byte
    bool m_inputDone = false;
    bool m_atLineStart = true;
    mutable int32_t m_textStart = -1;  // where the last token lies in the buffer; -1 once in m_text
    int32_t m_textLength = 0;
    mutable std::string m_text;
    EchoHook m_echo;
};
