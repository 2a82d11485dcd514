#include "gameplay/script/ScriptScanner.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/BUtlLog.h"
#include "gameplay/script/ScriptKeywords.h"

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsBlank(int c) { return c == ' ' || c == '\t'; }

// The first byte from p on that fails the test, or end.
template <class Test>
const uint8_t* SkipWhile(const uint8_t* p, const uint8_t* end, Test test)
{
    while (p < end && test(*p)) {
        ++p;
    }
    return p;
}

// The scanner cannot go on; as a generated scanner would, it ends the process.
[[noreturn]] void ScannerFatal(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    std::exit(2);
}

// What a token may be, by its first byte.
enum class Start : uint8_t {
    Other,     // no rule but the last
    Letter,    // a keyword may begin here
    Blank,
    Newline,
    Slash,     // a comment or the operator
    Star,      // a star comment at the beginning of a line, else the operator
    Quote,
    Digit,
    Point,     // a number with a point or the operator
    Compare,   // "<" ">" "!", alone or before "="
    Operator,  // an operator of one character
};

struct StartTable {
    std::array<Start, 256> start{};
    std::array<ScriptTok, 256> single{};  // the operator of one character
};

constexpr StartTable MakeStartTable()
{
    StartTable t;
    const std::pair<char, ScriptTok> singles[] = {
        {'{', ScriptTok::LBrace},  {'}', ScriptTok::RBrace},   {':', ScriptTok::Colon},     {',', ScriptTok::Comma},
        {'(', ScriptTok::LParen},  {')', ScriptTok::RParen},   {'?', ScriptTok::Question},  {'.', ScriptTok::Dot},
        {'-', ScriptTok::Minus},   {'!', ScriptTok::Bang},     {'#', ScriptTok::Hash},      {'@', ScriptTok::AtSign},
        {'*', ScriptTok::Star},    {'/', ScriptTok::Slash},    {'\\', ScriptTok::Backslash}, {'%', ScriptTok::Percent},
        {'^', ScriptTok::Caret},   {'+', ScriptTok::Plus},     {'<', ScriptTok::Less},      {'>', ScriptTok::Greater},
        {'=', ScriptTok::Equal},   {'&', ScriptTok::Amp},      {'|', ScriptTok::Bar},
    };
    for (const auto& [c, token] : singles) {
        t.start[uint8_t(c)] = Start::Operator;
        t.single[uint8_t(c)] = token;
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        t.start[size_t(c)] = Start::Letter;
        t.start[size_t(c - 'A' + 'a')] = Start::Letter;
    }
    for (int c = '0'; c <= '9'; ++c) {
        t.start[size_t(c)] = Start::Digit;
    }
    t.start[uint8_t('<')] = Start::Compare;
    t.start[uint8_t('>')] = Start::Compare;
    t.start[uint8_t('!')] = Start::Compare;
    t.start[uint8_t(' ')] = Start::Blank;
    t.start[uint8_t('\t')] = Start::Blank;
    t.start[uint8_t('\n')] = Start::Newline;
    t.start[uint8_t('/')] = Start::Slash;
    t.start[uint8_t('*')] = Start::Star;
    t.start[uint8_t('"')] = Start::Quote;
    t.start[uint8_t('.')] = Start::Point;
    return t;
}

constexpr StartTable kStarts = MakeStartTable();

// Zero as an integer and as a number, and an empty text: the value of every
// token. Only the first bytes are written; a string's text ends at its NUL.
void ClearValue(ScriptTokenValue& value)
{
    const uint64_t zero = 0;
    std::memcpy(&value, &zero, sizeof zero);
}

// Integers follow atoi; text beyond the 32-bit range stays at the largest value.
int32_t ToInteger(const uint8_t* digits, int32_t length)
{
    int64_t value = 0;
    for (int32_t i = 0; i < length; ++i) {
        value = value * 10 + (digits[i] - '0');
        if (value > INT32_MAX) {
            return INT32_MAX;
        }
    }
    return int32_t(value);
}

// Numbers follow atof and are kept as floats; beyond the float range: infinity.
float ToFloat(const uint8_t* text, int32_t length)
{
    // With at most 15 digits, the digits as an integer and the power of ten of
    // the fraction are exact doubles, and their quotient is rounded once, just
    // as atof rounds the text.
    constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr int32_t kExactDigits = 15;
    double value = 0.0;
    if (length <= kExactDigits + 1) {
        uint64_t digits = 0;
        int32_t fraction = 0;
        bool afterPoint = false;
        for (int32_t i = 0; i < length; ++i) {
            if (text[i] == '.') {
                afterPoint = true;
                continue;
            }
            digits = digits * 10 + uint64_t(text[i] - '0');
            fraction += afterPoint ? 1 : 0;
        }
        value = double(digits) / kPowersOfTen[fraction];
    } else {
        const std::string copy(reinterpret_cast<const char*>(text), size_t(length));
        value = std::strtod(copy.c_str(), nullptr);
    }
    return value > double(FLT_MAX) ? HUGE_VALF : float(value);
}

}  // namespace

ScriptScanner::ScriptScanner(ScriptScannerInput& input) : m_input(input), m_keywords(ScriptKeywordTree::Get())
{
    m_buffer = static_cast<uint8_t*>(std::malloc(size_t(kInitialBufferSize)));
    if (m_buffer == nullptr) {
        ScannerFatal("out of dynamic memory in yy_create_buffer()");
    }
    m_size = kInitialBufferSize;
}

ScriptScanner::~ScriptScanner()
{
    std::free(m_buffer);
}

void ScriptScanner::Restart()
{
    KeepTokenText();
    m_start = 0;
    m_end = 0;
    m_inputDone = false;
    m_atLineStart = true;
}

const char* ScriptScanner::GetTokenText() const
{
    KeepTokenText();
    return m_text.c_str();
}

size_t ScriptScanner::GetTokenLength() const
{
    KeepTokenText();
    return m_text.size();
}

void ScriptScanner::KeepTokenText() const
{
    if (m_textStart >= 0) {
        m_text.assign(reinterpret_cast<const char*>(m_buffer + m_textStart), size_t(m_textLength));
        m_textStart = -1;
    }
}

int ScriptScanner::PeekFurther(int32_t offset)
{
    while (m_start + offset >= m_end) {
        if (m_inputDone) {
            return -1;
        }
        Fill();
    }
    return m_buffer[m_start + offset];
}

void ScriptScanner::Fill()
{
    // The current token moves to the front, so that its text stays in one piece.
    if (m_start > 0) {
        KeepTokenText();
        std::memmove(m_buffer, m_buffer + m_start, size_t(m_end - m_start));
        m_end -= m_start;
        m_start = 0;
    }
    if (m_end == m_size) {
        Grow();
    }
    const int32_t room = m_size - m_end;
    const int32_t wanted = room < kReadSize ? room : kReadSize;
    const int32_t got = m_input.ReadInput(m_buffer + m_end, wanted);
    if (got <= 0) {
        m_inputDone = true;
        return;
    }
    m_end += got < wanted ? got : wanted;
}

void ScriptScanner::Grow()
{
    if (m_size > INT32_MAX / 2) {
        ScannerFatal("fatal error - scanner input buffer overflow");
    }
    const int32_t size = m_size * 2;
    auto* grown = static_cast<uint8_t*>(std::realloc(m_buffer, size_t(size)));
    if (grown == nullptr) {
        ScannerFatal("fatal error - scanner input buffer overflow");
    }
    m_buffer = grown;
    m_size = size;
}

[[gnu::always_inline]] inline int32_t ScriptScanner::MatchKeyword(ScriptTok& token)
{
    for (;;) {
        const ScriptKeywordTree::Match match =
            m_keywords.Longest(m_buffer + m_start, size_t(m_end - m_start));
        // A keyword that may go on past the buffered bytes is looked at again
        // once more have been read.
        if (match.cut && PeekFurther(m_end - m_start) >= 0) {
            continue;
        }
        token = match.token;
        return match.length;
    }
}

int32_t ScriptScanner::MatchGarbageLine(int32_t from)
{
    int32_t i = MatchBlanks(from);
    // Files written with CR LF line ends, and a comment behind the word,
    // still end the statement at this line.
    if (Peek(i) == '/' && Peek(i + 1) == '/') {
        i = MatchToLineEnd(i + 2);
    } else if (Peek(i) == '\r') {
        ++i;
    }
    return Peek(i) == '\n' ? i + 1 : 0;
}

template <class Find>
[[gnu::always_inline]] inline int32_t ScriptScanner::Span(int32_t from, Find find)
{
    // Through the buffered bytes at once; past them, on into the next reads.
    const uint8_t* begin = m_buffer + m_start;
    const uint8_t* end = m_buffer + m_end;
    int32_t i = from;
    if (begin + i < end) {
        i = int32_t(find(begin + i, end) - begin);
        if (begin + i < end) {
            return i;
        }
    }
    return SpanFurther(i, find);
}

template <class Find>
int32_t ScriptScanner::SpanFurther(int32_t from, Find find)
{
    int32_t i = from;
    while (PeekFurther(i) >= 0) {
        const uint8_t* begin = m_buffer + m_start;
        const uint8_t* end = m_buffer + m_end;
        i = int32_t(find(begin + i, end) - begin);
        if (begin + i < end) {
            break;
        }
    }
    return i;
}

int32_t ScriptScanner::MatchToLineEnd(int32_t from)
{
    return Span(from, [](const uint8_t* p, const uint8_t* end) {
        const void* newline = std::memchr(p, '\n', size_t(end - p));
        return newline != nullptr ? static_cast<const uint8_t*>(newline) : end;
    });
}

int32_t ScriptScanner::MatchString()
{
    const int32_t i = Span(1, [](const uint8_t* p, const uint8_t* end) {
        return SkipWhile(p, end, [](uint8_t c) { return c != '"' && c != '\n'; });
    });
    // A quote with neither a closing quote nor a newline before the end of the
    // input is no string.
    return Peek(i) < 0 ? 0 : i + 1;
}

[[gnu::always_inline]] inline int32_t ScriptScanner::MatchDigits(int32_t from)
{
    return Span(from, [](const uint8_t* p, const uint8_t* end) { return SkipWhile(p, end, IsDigit); });
}

int32_t ScriptScanner::MatchBlanks(int32_t from)
{
    return Span(from, [](const uint8_t* p, const uint8_t* end) { return SkipWhile(p, end, IsBlank); });
}

ScriptTok ScriptScanner::Token(ScriptTok token, int32_t length)
{
    m_textStart = m_start;
    m_textLength = length;
    m_start += length;
    m_atLineStart = false;
    return token;
}

ScriptTok ScriptScanner::Lex(ScriptTokenValue& value)
{
    // Each byte leads only to the rules that can begin with it. Between two
    // matches of the same length the earlier rule wins: keyword, Garbage line,
    // blank, "//" comment, star comment, string, number with a point,
    // integer, operator, newline, other character.
    for (;;) {
        const int c = Peek(0);
        if (c < 0) {
            m_textStart = -1;
            m_text.clear();
            Restart();
            ClearValue(value);
            return ScriptTok::EndOfInput;
        }
        switch (kStarts.start[uint8_t(c)]) {
        case Start::Letter: {
            ScriptTok keyword = ScriptTok::EndOfInput;
            const int32_t length = MatchKeyword(keyword);
            if (length == 0) {
                break;  // a letter that begins no keyword
            }
            ClearValue(value);
            // "Garbage" or "Mixed Garbage" ending its line is longer than the
            // keyword alone; no other keyword begins with either.
            if (keyword == ScriptTok::Garbage || keyword == ScriptTok::MixedGarbage) {
                const int32_t line = MatchGarbageLine(length);
                if (line > 0) {
                    Token(ScriptTok::EndOfInput, line);
                    m_atLineStart = true;
                    // Its newline counts, so that later error reports name the right line.
                    m_input.CountLine();
                    return keyword == ScriptTok::Garbage ? ScriptTok::GarbageLine : ScriptTok::MixedGarbageLine;
                }
            }
            return Token(keyword, length);
        }
        case Start::Blank:
            // At the beginning of a line the blanks may lead to a star comment.
            if (m_atLineStart) {
                const int32_t blanks = MatchBlanks(1);
                m_start += Peek(blanks) == '*' ? MatchToLineEnd(blanks + 1) : blanks;
            } else {
                // Each blank is a token of its own, skipped: the buffer never
                // has to hold the run.
                do {
                    ++m_start;
                } while (m_start < m_end && IsBlank(m_buffer[m_start]));
            }
            m_atLineStart = false;
            continue;
        case Start::Newline:
            ++m_start;
            m_atLineStart = true;
            m_input.CountLine();
            continue;
        case Start::Slash:
            if (Peek(1) == '/') {
                m_start += MatchToLineEnd(2);
                m_atLineStart = false;
                continue;
            }
            ClearValue(value);
            return Token(ScriptTok::Slash, 1);
        case Start::Star:
            if (m_atLineStart) {
                m_start += MatchToLineEnd(1);
                m_atLineStart = false;
                continue;
            }
            ClearValue(value);
            return Token(ScriptTok::Star, 1);
        case Start::Quote: {
            const int32_t length = MatchString();
            if (length == 0) {
                break;  // no string: the quote is no rule's
            }
            TakeString(value, m_buffer + m_start, length);
            Token(ScriptTok::String, length);
            // A string ended by a newline takes it along; it counts all the same.
            if (m_buffer[m_start - 1] == '\n') {
                m_atLineStart = true;
                m_input.CountLine();
            }
            return ScriptTok::String;
        }
        case Start::Digit: {
            const int32_t digits = MatchDigits(1);
            ClearValue(value);
            if (Peek(digits) == '.' && IsDigit(Peek(digits + 1))) {
                const int32_t length = MatchDigits(digits + 2);
                value.number = ToFloat(m_buffer + m_start, length);
                return Token(ScriptTok::Number, length);
            }
            value.integer = ToInteger(m_buffer + m_start, digits);
            return Token(ScriptTok::Integer, digits);
        }
        case Start::Point:
            ClearValue(value);
            if (IsDigit(Peek(1))) {
                const int32_t length = MatchDigits(2);
                value.number = ToFloat(m_buffer + m_start, length);
                return Token(ScriptTok::Number, length);
            }
            return Token(ScriptTok::Dot, 1);
        case Start::Compare:
            ClearValue(value);
            if (Peek(1) == '=') {
                return Token(c == '<' ? ScriptTok::LessEqual : c == '>' ? ScriptTok::GreaterEqual : ScriptTok::NotEqual,
                             2);
            }
            return Token(kStarts.single[uint8_t(c)], 1);
        case Start::Operator:
            ClearValue(value);
            return Token(kStarts.single[uint8_t(c)], 1);
        case Start::Other:
            break;
        }
        // No rule takes the character: it is echoed and skipped.
        ++m_start;
        m_atLineStart = false;
        Echo(uint8_t(c));
    }
}

void ScriptScanner::TakeString(ScriptTokenValue& value, const uint8_t* text, int32_t length)
{
    // Between the opening quote and the closing quote or newline.
    const int32_t chars = length - 2;
    const int32_t kept = chars < kScriptStringChars ? chars : kScriptStringChars;
    std::memcpy(value.text, text + 1, size_t(kept));
    value.text[kept] = '\0';
    if (chars > kept) {
        GetLog()->Printf("VXS string of %d characters cut to %d at line %d: \"%s\"\n", chars, kept,
                         m_input.GetLineNumber(), value.text);
    }
}

void ScriptScanner::Echo(uint8_t c)
{
    if (m_echo) {
        m_echo(c);
    } else {
        std::fputc(c, stdout);
    }
}
