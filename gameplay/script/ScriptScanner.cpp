#include "gameplay/script/ScriptScanner.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/BUtlLog.h"
#include "gameplay/script/ScriptKeywords.h"

namespace {

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsBlank(int c) { return c == ' ' || c == '\t'; }

int LowerLetter(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The scanner cannot go on; as a generated scanner would, it ends the process.
[[noreturn]] void ScannerFatal(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    std::exit(2);
}

// Keywords by the byte they may begin with, so each token start tries only the
// few that can match.
const std::array<std::vector<const ScriptKeyword*>, 256>& KeywordsByFirstByte()
{
    static const std::array<std::vector<const ScriptKeyword*>, 256> table = [] {
        std::array<std::vector<const ScriptKeyword*>, 256> byFirst;
        for (const ScriptKeyword& keyword : GetScriptKeywords()) {
            const auto first = static_cast<unsigned char>(keyword.spelling[0]);
            byFirst[first].push_back(&keyword);
            if (keyword.EitherCaseAt(0) && IsLetter(first)) {
                byFirst[first ^ 0x20u].push_back(&keyword);  // the same letter in the other case
            }
        }
        return byFirst;
    }();
    return table;
}

const ScriptKeyword* FindKeyword(ScriptTok token)
{
    for (const ScriptKeyword& keyword : GetScriptKeywords()) {
        if (keyword.token == token) {
            return &keyword;
        }
    }
    return nullptr;
}

// Integers follow atoi; text beyond the 32-bit range stays at the largest value.
int32_t ToInteger(const std::string& digits)
{
    int64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) {
            return INT32_MAX;
        }
    }
    return int32_t(value);
}

// Numbers follow atof and are kept as floats; beyond the float range: infinity.
float ToFloat(const std::string& text)
{
    const double value = std::strtod(text.c_str(), nullptr);
    return value > double(FLT_MAX) ? HUGE_VALF : float(value);
}

}  // namespace

ScriptScanner::ScriptScanner(ScriptScannerInput& input) : m_input(input)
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
    m_start = 0;
    m_end = 0;
    m_inputDone = false;
    m_atLineStart = true;
}

int ScriptScanner::Peek(int32_t offset)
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

int32_t ScriptScanner::MatchSpelling(const ScriptKeyword& keyword)
{
    int32_t i = 0;
    for (; keyword.spelling[i] != '\0'; ++i) {
        const int want = static_cast<unsigned char>(keyword.spelling[i]);
        const int c = Peek(i);
        if (c == want) {
            continue;
        }
        if (c < 0 || !IsLetter(want) || !keyword.EitherCaseAt(uint32_t(i)) || LowerLetter(c) != LowerLetter(want)) {
            return 0;
        }
    }
    return i;
}

int32_t ScriptScanner::MatchKeyword(ScriptTok& token)
{
    int32_t best = 0;
    for (const ScriptKeyword* keyword : KeywordsByFirstByte()[size_t(Peek(0))]) {
        const int32_t length = MatchSpelling(*keyword);
        if (length > best) {
            best = length;
            token = keyword->token;
        }
    }
    return best;
}

int32_t ScriptScanner::MatchGarbageLine(ScriptTok& token)
{
    static const ScriptKeyword* const kForms[] = {FindKeyword(ScriptTok::Garbage), FindKeyword(ScriptTok::MixedGarbage)};
    for (const ScriptKeyword* form : kForms) {
        int32_t i = form != nullptr ? MatchSpelling(*form) : 0;
        if (i == 0) {
            continue;
        }
        while (IsBlank(Peek(i))) {
            ++i;
        }
        // Files written with CR LF line ends, and a comment behind the word,
        // still end the statement at this line.
        if (Peek(i) == '/' && Peek(i + 1) == '/') {
            i = MatchToLineEnd(i + 2);
        } else if (Peek(i) == '\r') {
            ++i;
        }
        if (Peek(i) != '\n') {
            continue;
        }
        token = form->token == ScriptTok::Garbage ? ScriptTok::GarbageLine : ScriptTok::MixedGarbageLine;
        return i + 1;
    }
    return 0;
}

int32_t ScriptScanner::MatchToLineEnd(int32_t from)
{
    int32_t i = from;
    for (int c = Peek(i); c >= 0 && c != '\n'; c = Peek(++i)) {
    }
    return i;
}

int32_t ScriptScanner::MatchStarComment()
{
    if (!m_atLineStart) {
        return 0;
    }
    int32_t i = 0;
    while (IsBlank(Peek(i))) {
        ++i;
    }
    return Peek(i) == '*' ? MatchToLineEnd(i + 1) : 0;
}

int32_t ScriptScanner::MatchString()
{
    if (Peek(0) != '"') {
        return 0;
    }
    int32_t i = 1;
    int c = Peek(i);
    for (; c >= 0 && c != '"' && c != '\n'; c = Peek(++i)) {
    }
    // A quote with neither a closing quote nor a newline before the end of the
    // input is no string.
    return c < 0 ? 0 : i + 1;
}

int32_t ScriptScanner::MatchDigits(int32_t from)
{
    int32_t i = from;
    while (IsDigit(Peek(i))) {
        ++i;
    }
    return i;
}

int32_t ScriptScanner::MatchPointNumber()
{
    const int32_t point = MatchDigits(0);
    if (Peek(point) != '.') {
        return 0;
    }
    const int32_t end = MatchDigits(point + 1);
    return end > point + 1 ? end : 0;
}

int32_t ScriptScanner::MatchOperator(ScriptTok& token)
{
    const int c = Peek(0);
    if (Peek(1) == '=') {
        switch (c) {
        case '<': token = ScriptTok::LessEqual; return 2;
        case '>': token = ScriptTok::GreaterEqual; return 2;
        case '!': token = ScriptTok::NotEqual; return 2;
        default: break;
        }
    }
    switch (c) {
    case '{': token = ScriptTok::LBrace; return 1;
    case '}': token = ScriptTok::RBrace; return 1;
    case ':': token = ScriptTok::Colon; return 1;
    case ',': token = ScriptTok::Comma; return 1;
    case '(': token = ScriptTok::LParen; return 1;
    case ')': token = ScriptTok::RParen; return 1;
    case '?': token = ScriptTok::Question; return 1;
    case '.': token = ScriptTok::Dot; return 1;
    case '-': token = ScriptTok::Minus; return 1;
    case '!': token = ScriptTok::Bang; return 1;
    case '#': token = ScriptTok::Hash; return 1;
    case '@': token = ScriptTok::AtSign; return 1;
    case '*': token = ScriptTok::Star; return 1;
    case '/': token = ScriptTok::Slash; return 1;
    case '\\': token = ScriptTok::Backslash; return 1;
    case '%': token = ScriptTok::Percent; return 1;
    case '^': token = ScriptTok::Caret; return 1;
    case '+': token = ScriptTok::Plus; return 1;
    case '<': token = ScriptTok::Less; return 1;
    case '>': token = ScriptTok::Greater; return 1;
    case '=': token = ScriptTok::Equal; return 1;
    case '&': token = ScriptTok::Amp; return 1;
    case '|': token = ScriptTok::Bar; return 1;
    default: return 0;
    }
}

ScriptScanner::Match ScriptScanner::Longest()
{
    Match best;
    // Rules are tried in priority order; a later rule wins only with a longer match.
    auto offer = [&best](Rule rule, int32_t length, ScriptTok token = ScriptTok::EndOfInput) {
        if (length > best.length) {
            best = Match{rule, length, token};
        }
    };
    ScriptTok keyword = ScriptTok::EndOfInput;
    const int32_t keywordLength = MatchKeyword(keyword);
    offer(Rule::Keyword, keywordLength, keyword);
    ScriptTok garbage = ScriptTok::EndOfInput;
    const int32_t garbageLength = MatchGarbageLine(garbage);
    offer(Rule::GarbageLine, garbageLength, garbage);
    const int c = Peek(0);
    offer(Rule::Blank, IsBlank(c) ? 1 : 0);
    offer(Rule::LineComment, c == '/' && Peek(1) == '/' ? MatchToLineEnd(2) : 0);
    offer(Rule::StarComment, MatchStarComment());
    offer(Rule::String, MatchString());
    offer(Rule::PointNumber, MatchPointNumber());
    offer(Rule::Integer, MatchDigits(0));
    ScriptTok op = ScriptTok::EndOfInput;
    const int32_t operatorLength = MatchOperator(op);
    offer(Rule::Operator, operatorLength, op);
    offer(Rule::Newline, c == '\n' ? 1 : 0);
    offer(Rule::Other, 1);
    return best;
}

ScriptTok ScriptScanner::Lex(ScriptTokenValue& value)
{
    for (;;) {
        if (Peek(0) < 0) {
            m_text.clear();
            Restart();
            std::memset(&value, 0, sizeof value);
            return ScriptTok::EndOfInput;
        }
        const Match match = Longest();
        const uint8_t* text = m_buffer + m_start;
        const bool endsLine = text[match.length - 1] == '\n';
        m_start += match.length;
        m_atLineStart = endsLine;

        switch (match.rule) {
        case Rule::Blank:
        case Rule::LineComment:
        case Rule::StarComment:
            continue;
        case Rule::Newline:
            m_input.CountLine();
            continue;
        case Rule::Other:
            Echo(text[0]);
            continue;
        default:
            break;
        }

        m_text.assign(reinterpret_cast<const char*>(text), size_t(match.length));
        std::memset(&value, 0, sizeof value);
        switch (match.rule) {
        case Rule::String:
            TakeString(value);
            break;
        case Rule::PointNumber:
            value.number = ToFloat(m_text);
            break;
        case Rule::Integer:
            value.integer = ToInteger(m_text);
            break;
        default:
            break;
        }
        // Every newline counts, also the one that ends a Garbage statement or
        // an unterminated string, so that later error reports name the right line.
        if (endsLine) {
            m_input.CountLine();
        }
        switch (match.rule) {
        case Rule::String: return ScriptTok::String;
        case Rule::PointNumber: return ScriptTok::Number;
        case Rule::Integer: return ScriptTok::Integer;
        default: return match.token;
        }
    }
}

void ScriptScanner::TakeString(ScriptTokenValue& value)
{
    // Between the opening quote and the closing quote or newline.
    const int32_t chars = int32_t(m_text.size()) - 2;
    const int32_t kept = chars < kScriptStringChars ? chars : kScriptStringChars;
    std::memcpy(value.text, m_text.data() + 1, size_t(kept));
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
