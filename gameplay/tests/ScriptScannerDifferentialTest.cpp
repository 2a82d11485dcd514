// The scanner against a plain reference kept here: at every position the
// reference tries every rule in priority order over the whole text and takes
// the longest match, the earlier rule between matches of the same length, as
// the rules are written. The token kinds, texts, values, line counter and
// echoed characters must agree for every shipped script and fixture, and for
// texts put together at random from keywords in every letter case, blanks,
// comments, strings, numbers, operators and stray characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "gameplay/script/ScriptKeywords.h"
#include "gameplay/tests/ScriptParseTestSupport.h"
#include "gameplay/tests/ScriptScanTestSupport.h"
#include "gameplay/tests/ShippedScriptsTestSupport.h"

namespace {

using T = ScriptTok;

// The argument is an int because Byte gives -1 past the end of the text. That value fails every
// range test here, so a loop that runs while one of these holds stops at the end by itself.
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsBlank(int c) { return c == ' ' || c == '\t'; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
int Lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Keeps only a reference to the text, so the string must outlive the scanner. Run fills the
// tokens, the echoed characters and the final line; the buffer figures of ScanResult stay 0 and
// are not compared.
class ReferenceScanner {
public:
    explicit ReferenceScanner(const std::string& text) : m_text(text) {}

    ScanResult Run()
    {
        ScanResult result;
        int32_t line = 1;
        // The beginning of the text counts as the beginning of a line, so a star there opens a
        // comment.
        bool atLineStart = true;
        size_t at = 0;
        while (at < m_text.size()) {
            enum Rule { Keyword, GarbageLine, Blank, LineComment, StarComment, String, PointNumber, Integer,
                        Operator, Newline, Other };
            struct Offer {
                Rule rule;
                size_t length;
                ScriptTok token;
            };
            ScriptTok keyword = T::EndOfInput;
            ScriptTok garbage = T::EndOfInput;
            ScriptTok op = T::EndOfInput;
            // These three calls write the token kinds through their last argument, so they have to
            // come before the table below copies those kinds. Without a match the length is 0 and
            // the kind stays EndOfInput, which is then never chosen.
            const size_t keywordLength = KeywordAt(at, keyword);
            const size_t garbageLength = GarbageLineAt(at, garbage);
            const size_t operatorLength = OperatorAt(at, op);
            // The order of the rows is the priority between equal lengths. A lone star at the
            // beginning of a line is 1 long both as StarComment and as Operator, and the comment
            // wins by standing first. "Garbage\n" is 7 long as a keyword and 8 as a garbage line,
            // so there length decides.
            const Offer offers[] = {
                {Keyword, keywordLength, keyword},
                {GarbageLine, garbageLength, garbage},
                {Blank, IsBlank(Byte(at)) ? 1u : 0u, T::EndOfInput},
                {LineComment, Byte(at) == '/' && Byte(at + 1) == '/' ? ToLineEnd(at + 2) - at : 0, T::EndOfInput},
                {StarComment, atLineStart ? StarCommentAt(at) : 0, T::EndOfInput},
                {String, StringAt(at), T::String},
                {PointNumber, PointNumberAt(at), T::Number},
                {Integer, Digits(at) - at, T::Integer},
                {Operator, operatorLength, op},
                {Newline, Byte(at) == '\n' ? 1u : 0u, T::EndOfInput},
                {Other, 1, T::EndOfInput},
            };
            // The strict comparison keeps the earlier row on a tie. Other always offers 1, so the
            // winner is at least one character long: the loop advances and text.back() has a
            // character to look at.
            Offer best = offers[0];
            for (const Offer& offer : offers) {
                if (offer.length > best.length) {
                    best = offer;
                }
            }
            const std::string text = m_text.substr(at, best.length);
            at += best.length;
            // Taken from the last character of the match, whatever the rule, so a string or
            // garbage line that swallowed its newline also leaves the next character at a line
            // start. A single blank clears it, which is why StarCommentAt has to take the leading
            // blanks itself.
            atLineStart = text.back() == '\n';
            if (best.rule == Newline) {
                ++line;
            }
            if (best.rule == Other) {
                result.echoed.push_back(text[0]);
            }
            if (best.rule == Blank || best.rule == LineComment || best.rule == StarComment || best.rule == Newline ||
                best.rule == Other) {
                continue;
            }
            ScannedToken token{};
            token.token = best.token;
            token.text = text;
            if (best.rule == String) {
                // StringAt gives at least 2 characters, so the subtraction cannot wrap. It drops
                // the opening quote and the closing quote or newline, and the rest is cut to
                // kScriptStringChars. The copy below adds one byte for the terminator.
                const std::string inner = text.substr(1, text.size() - 2).substr(0, kScriptStringChars);
                std::memcpy(token.value.text, inner.c_str(), inner.size() + 1);
            } else if (best.rule == PointNumber) {
                const double value = std::strtod(text.c_str(), nullptr);
                // The range is tested before narrowing because converting a double beyond the
                // float range is undefined. Such a number becomes infinity.
                token.value.number = value > double(FLT_MAX) ? HUGE_VALF : float(value);
            } else if (best.rule == Integer) {
                // atoi's value, held at the largest integer beyond the 32-bit range.
                int64_t value = 0;
                for (const char c : text) {
                    // Holding the sum at 2147483648 after every digit keeps the next
                    // multiplication far inside 64 bits, however long the number. 99999999999
                    // reaches that bound at its tenth digit, stays there, and comes out as
                    // 2147483647 below.
                    value = std::min<int64_t>(value * 10 + (c - '0'), int64_t(INT32_MAX) + 1);
                }
                token.value.integer = int32_t(std::min<int64_t>(value, INT32_MAX));
            }
            // Only a string closed by a newline or a garbage line gets here with its newline
            // inside. It is counted before the line is stored, so the token reports the line after
            // the one it stood on.
            if (atLineStart) {
                ++line;
            }
            token.line = line;
            result.tokens.push_back(token);
        }
        result.linesAtEnd = line;
        return result;
    }

private:
    // The cast keeps bytes from 0x80 up positive, and a NUL in the text gives 0, so neither can be
    // taken for the -1 that marks the end.
    int Byte(size_t at) const { return at < m_text.size() ? uint8_t(m_text[at]) : -1; }

    size_t Spelling(const ScriptKeyword& keyword, size_t at) const
    {
        size_t i = 0;
        for (; keyword.spelling[i] != '\0'; ++i) {
            const int want = uint8_t(keyword.spelling[i]);
            const int c = Byte(at + i);
            // The other case is accepted letter by letter, only where the keyword allows it at
            // that position. Blanks, digits and points inside a spelling must match exactly.
            const bool otherCase = IsLetter(want) && keyword.EitherCaseAt(uint32_t(i)) && c >= 0 && Lower(c) == Lower(want);
            if (c != want && !otherCase) {
                return 0;
            }
        }
        return i;
    }

    size_t KeywordAt(size_t at, ScriptTok& token) const
    {
        size_t best = 0;
        for (const ScriptKeyword& keyword : GetScriptKeywords()) {
            const size_t length = Spelling(keyword, at);
            // Strictly longer, so the table order matters only between spellings of equal length.
            // The token is left untouched when nothing matches.
            if (length > best) {
                best = length;
                token = keyword.token;
            }
        }
        return best;
    }

    size_t GarbageLineAt(size_t at, ScriptTok& token) const
    {
        for (const ScriptKeyword& keyword : GetScriptKeywords()) {
            if (keyword.token != T::Garbage && keyword.token != T::MixedGarbage) {
                continue;
            }
            size_t i = Spelling(keyword, at);
            if (i == 0) {
                continue;
            }
            i += at;
            while (IsBlank(Byte(i))) {
                ++i;
            }
            // For "Garbage // x\n" the keyword ends at 7, the blank moves i to 8, the comment runs
            // to the newline at 12 and the length returned is 13. A carriage return is passed over
            // only directly before the newline: in "Garbage\r \n" a blank follows it, so the plain
            // keyword is left to win.
            if (Byte(i) == '/' && Byte(i + 1) == '/') {
                i = ToLineEnd(i + 2);
            } else if (Byte(i) == '\r') {
                ++i;
            }
            if (Byte(i) == '\n') {
                token = keyword.token == T::Garbage ? T::GarbageLine : T::MixedGarbageLine;
                return i + 1 - at;
            }
        }
        return 0;
    }

    // Stops on the newline without taking it, so after a comment the Newline rule still sees it
    // and counts the line.
    size_t ToLineEnd(size_t i) const
    {
        while (Byte(i) >= 0 && Byte(i) != '\n') {
            ++i;
        }
        return i;
    }

    size_t StarCommentAt(size_t at) const
    {
        size_t i = at;
        while (IsBlank(Byte(i))) {
            ++i;
        }
        // The length includes the blanks before the star, which lets it beat the Blank rule's 1: "
        // \t * note" gives 9. Run asks only at a line start.
        return Byte(i) == '*' ? ToLineEnd(i + 1) - at : 0;
    }

    size_t StringAt(size_t at) const
    {
        if (Byte(at) != '"') {
            return 0;
        }
        size_t i = at + 1;
        while (Byte(i) >= 0 && Byte(i) != '"' && Byte(i) != '\n') {
            ++i;
        }
        // A newline closes a string as well as a quote does, and is part of the match. If the text
        // ends first there is no string at all: the quote falls to Other and what follows it is
        // scanned on its own.
        return Byte(i) < 0 ? 0 : i + 1 - at;
    }

    // Gives the index after the digits, not their count, so callers subtract their own start.
    size_t Digits(size_t i) const
    {
        while (IsDigit(Byte(i))) {
            ++i;
        }
        return i;
    }

    size_t PointNumberAt(size_t at) const
    {
        const size_t point = Digits(at);
        if (Byte(point) != '.') {
            return 0;
        }
        const size_t end = Digits(point + 1);
        // Digits are optional before the point but required after it. ".5" has its point at 0 and
        // ends at 2, giving 2; "5." ends right after the point, giving 0, and so splits into an
        // integer and a dot.
        return end > point + 1 ? end - at : 0;
    }

    size_t OperatorAt(size_t at, ScriptTok& token) const
    {
        // The first spelling that fits is returned, so the two-character operators must stay ahead
        // of their one-character beginnings.
        const std::pair<const char*, ScriptTok> operators[] = {
            {"<=", T::LessEqual}, {">=", T::GreaterEqual}, {"!=", T::NotEqual}, {"{", T::LBrace},
            {"}", T::RBrace},     {":", T::Colon},         {",", T::Comma},     {"(", T::LParen},
            {")", T::RParen},     {"?", T::Question},      {".", T::Dot},       {"-", T::Minus},
            {"!", T::Bang},       {"#", T::Hash},          {"@", T::AtSign},    {"*", T::Star},
            {"/", T::Slash},      {"\\", T::Backslash},    {"%", T::Percent},   {"^", T::Caret},
            {"+", T::Plus},       {"<", T::Less},          {">", T::Greater},   {"=", T::Equal},
            {"&", T::Amp},        {"|", T::Bar},
        };
        for (const auto& [spelling, kind] : operators) {
            if (m_text.compare(at, std::strlen(spelling), spelling) == 0) {
                token = kind;
                return std::strlen(spelling);
            }
        }
        return 0;
    }

    const std::string& m_text;
};

// The two scans agree token for token.
void ExpectSameScan(const std::string& text, int32_t piece = 1 << 30)
{
    const ScanResult expected = ReferenceScanner(text).Run();
    const ScanResult actual = ScanText(text, piece);
    // Checked first so that the loop can index both lists. A failed assertion leaves only this
    // function, not the test that called it.
    ASSERT_EQ(actual.tokens.size(), expected.tokens.size());
    for (size_t i = 0; i < expected.tokens.size(); ++i) {
        const ScannedToken& e = expected.tokens[i];
        const ScannedToken& a = actual.tokens[i];
        ASSERT_EQ(a.token, e.token) << "token " << i << " " << e.text;
        ASSERT_EQ(a.text, e.text) << "token " << i;
        ASSERT_EQ(a.line, e.line) << "token " << i << " " << e.text;
        if (e.token == T::Integer) {
            ASSERT_EQ(a.value.integer, e.value.integer) << e.text;
        } else if (e.token == T::Number) {
            // Compared bit by bit, so a difference in the last place of rounding fails too.
            ASSERT_EQ(std::memcmp(&a.value.number, &e.value.number, sizeof(float)), 0) << e.text;
        } else if (e.token == T::String) {
            ASSERT_STREQ(a.value.text, e.value.text);
        }
    }
    EXPECT_EQ(actual.echoed, expected.echoed);
    EXPECT_EQ(actual.linesAtEnd, expected.linesAtEnd);
}

std::vector<std::string> ScriptTexts()
{
    std::vector<std::string> texts;
    for (const std::string& name : ShippedScriptNames()) {
        texts.push_back(ShippedScriptText(name));
    }
    for (const char* name : {"Listener.VXS", "Minimal.VXS", "Phases.VXS", "Play.VXS", "Records.VXS"}) {
        texts.push_back(FixtureScript(name));
    }
    return texts;
}

TEST(ScriptScannerDifferential, ShippedScriptsAndFixtures)
{
    const std::vector<std::string> texts = ScriptTexts();
    // Five of the texts are the fixtures, so more than five shows that at least one shipped script
    // was found.
    ASSERT_GT(texts.size(), 5u);
    for (const std::string& text : texts) {
        ASSERT_FALSE(text.empty());
        ExpectSameScan(text);
        // Served in small pieces, every token at some point straddles a read.
        ExpectSameScan(text, 5);
    }
}

// A piece of text: a keyword with some letters in the other case or cut
// short, or one of the other characters and runs the rules care about.
std::string RandomPiece(std::mt19937& random)
{
    // Some pieces are unfinished on purpose, such as a lone quote or "/", and take their meaning
    // from whatever piece lands after them. The 39-digit number lies just above FLT_MAX and so
    // reaches the infinity branch.
    static const char* const kOthers[] = {
        " ", "  ", "\t", "\n", "\n", "\r\n", "\r", "*", " * note", "/", "//", "// c \"x\n", "\"", "\"s\"", "\"a b\n",
        "\"\"", "0", "12", "007", ".", ".5", "5.", "1.2.3", "3.25", "0.1", "123456789012345.5", "9.87654321012345678",
        "99999999999", "340282356779733661637539395458142568448.0", "-", "<", "<=", ">", ">=", "!", "!=", "=",
        "{", "}", "(", ")", ",", ":", "?", "#", "@", "\\", "%", "^", "+", "&", "|", "$", ";", "_", "~", "[",
        "" /* a NUL */, "\xE9", "Garbage", "Garbage\n", "garbage \t\r\n", "Garbage // x\n",
        "Mixed Garbage\n", "mixed garbage 2", "Garbage\r \n", "GarbageInfo",
    };
    const auto keywords = GetScriptKeywords();
    const uint32_t kind = random() % 4;
    // One piece in four comes from the list above and one in four is a keyword cut short; the rest
    // are whole keywords.
    if (kind == 0) {
        const size_t other = random() % std::size(kOthers);
        return kOthers[other][0] == '\0' ? std::string(1, '\0') : std::string(kOthers[other]);
    }
    std::string word = keywords[random() % keywords.size()].spelling;
    for (char& c : word) {
        if (IsLetter(c) && random() % 5 == 0) {
            // Flipping this bit swaps the case of an ASCII letter, 'S' 0x53 and 's' 0x73. Other
            // characters would turn into something else, hence the letter test.
            c = char(c ^ 0x20);
        }
    }
    if (kind == 1 && word.size() > 1) {
        // Leaves from 1 to size - 1 characters. The size test above keeps the divisor from being
        // 0.
        word.resize(1 + random() % (word.size() - 1));
    }
    return word;
}

TEST(ScriptScannerDifferential, RandomTexts)
{
    // The seed is fixed, so a failing round number from the trace can be run again with the same
    // text.
    std::mt19937 random(20);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int pieces = 1 + int(random() % 120);
        for (int i = 0; i < pieces; ++i) {
            text += RandomPiece(random);
            // Two pieces in three are joined with nothing between them, so that matches run across
            // the joints.
            if (random() % 3 == 0) {
                text += random() % 4 == 0 ? "\n" : " ";
            }
        }
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ExpectSameScan(text);
        ExpectSameScan(text, 1 + int32_t(random() % 9));
        // Without this the loop would go on after a failed assertion in ExpectSameScan and report
        // later rounds as well.
        if (HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
