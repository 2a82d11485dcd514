/*
 * Pins the scanner's behaviour down with written-out expectations: tables of short texts with
 * their token kinds and echoed characters, then single tests for values, line counting, split
 * reads, buffer growth and long strings. Nearly all of them go through ScanText, which runs a
 * fresh scanner to the end of the input and gathers what it produced. Characters that no rule
 * takes appear in the echo, while blanks, newlines and comments leave no trace in either list, so
 * a row accounts for everything else in its text. Lines and buffer sizes are therefore checked on
 * their own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/tests/BUtlLogTestSupport.h"
#include "gameplay/script/ScriptKeywords.h"
#include "gameplay/script/ScriptScanner.h"
#include "gameplay/tests/ScriptScanTestSupport.h"

namespace {

using T = ScriptTok;

// The text is a C string, so it ends at the first NUL; texts holding one need a test of their own.
struct KindCase {
    const char* text;
    std::vector<ScriptTok> kinds;
    const char* echoed;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of KindCase. It makes
// a failing row show its text.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ScannerKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ScannerKinds, TextGivesTokens)
{
    const KindCase& c = GetParam();
    // The text is served in one piece here. Split reads are tested separately below.
    const ScanResult result = ScanText(c.text);
    EXPECT_EQ(result.Kinds(), c.kinds);
    EXPECT_EQ(result.echoed, c.echoed);
}

// Each row shows which letters may change case. "SET Gravity To 0" fails every Set keyword at its
// E, so S, E and T are echoed one by one, then Gravity, and only To and the integer remain.
// "levels" matches Level with its free first letter but not Levels, which leaves the s over.
INSTANTIATE_TEST_SUITE_P(
    CaseRules, ScannerKinds,
    ::testing::Values(
        // Keywords need no separator; the longest match wins.
        KindCase{"IfX", {T::If, T::X}, ""},
        KindCase{"Endure", {T::End}, "ure"},
        KindCase{"Levels", {T::Levels}, ""},
        KindCase{"levels", {T::Level}, "s"},
        // (i): first letter of each word, and after a point, in either case.
        KindCase{"Set Gravity to 0", {T::SetGravityTo0}, ""},
        KindCase{"set gravity To 0", {T::SetGravityTo0}, ""},
        KindCase{"Set Gravity To 0", {T::SetGravityTo0}, ""},
        KindCase{"SET Gravity To 0", {T::To, T::Integer}, "SETGravity"},
        KindCase{"mino.id", {T::MinoID}, ""},
        KindCase{"Mino.iD", {T::MinoID}, ""},
        KindCase{"MINO.ID", {T::Dot, T::ID}, "MINO"},
        KindCase{"mino.x Mino.Y", {T::MinoX, T::MinoY}, ""},
        KindCase{"piece.dir Piece.Id piece.iD", {T::PieceDir, T::PieceID, T::PieceID}, ""},
        KindCase{"generalInfo", {}, "generalInfo"},
        KindCase{"GeneralInfo", {T::GeneralInfo}, ""},
        // Letters in either case.
        KindCase{"trace TrAcE TRACE", {T::Trace, T::Trace, T::Trace}, ""},
        KindCase{"IPattern ipattern iPattern Ipattern", {T::IPattern, T::IPattern, T::IPattern, T::IPattern}, ""},
        KindCase{"IPATTERN", {}, "IPATTERN"},
        // Synonyms.
        KindCase{"Win Game Win game win", {T::GameWin, T::GameWin, T::GameWin}, ""},
        KindCase{"Lose Game Lose", {T::GameLose, T::GameLose}, ""},
        KindCase{"PH ph pH Phase phase", {T::Phase, T::Phase, T::Phase, T::Phase, T::Phase}, ""},
        KindCase{"PL pl Player PF Pf playfield", {T::Player, T::Player, T::Player, T::Playfield, T::Playfield, T::Playfield}, ""},
        KindCase{"ST0 st0 Statistics0 statistics1 sT1 ST2",
                 {T::Statistics0, T::Statistics0, T::Statistics0, T::Statistics1, T::Statistics1, T::Statistics2}, ""},
        KindCase{"ST1.D3", {T::Statistics1, T::Dot, T::D, T::Integer}, ""}));

// The blank inside a keyword is part of its spelling: exactly one space, no tab. When the long
// form fails, the scanner falls back to the longest shorter keyword, so "Level  Time" gives Level
// and echoes Time. In "Line Color Line Color Clear" the first match stops at 10 characters because
// an L follows where Clear needs its C, and the second runs to all 16. "TO 1" has the letter O
// where the keyword has a zero.
INSTANTIATE_TEST_SUITE_P(
    MultiWord, ScannerKinds,
    ::testing::Values(
        KindCase{"Dump Grid", {T::DumpGrid}, ""},
        KindCase{"dump grid", {T::DumpGrid}, ""},
        // Two blanks: D, then letters that begin no keyword, until the d of Grid.
        KindCase{"Dump  Grid", {T::D, T::D}, "umpGri"},
        KindCase{"Dump\tGrid", {T::D, T::D}, "umpGri"},
        KindCase{"Level Time LevelTime level time", {T::LevelTimeValue, T::LevelTime, T::LevelTimeValue}, ""},
        KindCase{"Game Time GameTime GameType", {T::GameTimeValue, T::GameTime, T::GameType}, ""},
        KindCase{"Level  Time", {T::Level}, "Time"},
        KindCase{"Set Pattern T0 1 set pattern t0 0", {T::SetPatternT01, T::SetPatternT00}, ""},
        KindCase{"Set Pattern TO 1", {T::Set, T::Pattern, T::Integer}, "TO"},
        KindCase{"Set Gravity To 1 Set Bag Reset Bag", {T::SetGravityTo1, T::SetBag, T::ResetBag}, ""},
        KindCase{"Set Mino Using Sticky To", {T::Set, T::Mino, T::UsingSticky, T::To}, ""},
        KindCase{"Kill Mino Using \"x\"", {T::Kill, T::Mino, T::Using, T::String}, ""},
        KindCase{"Mutate Mino MutateMino", {T::MutateMinoStatement, T::MutateMino}, ""},
        KindCase{"Line Color Line Color Clear", {T::LineColor, T::LineColorClear}, ""},
        KindCase{"Stop Sound Stop All Sounds Unload All Sounds", {T::StopSound, T::StopAllSounds, T::UnloadAllSounds}, ""},
        KindCase{"Rotate Left Shift Right Next Level Score Reset",
                 {T::RotateLeft, T::ShiftRight, T::NextLevel, T::ScoreReset}, ""},
        KindCase{"Mino Intensity High Mino Mood", {T::MinoIntensity, T::High, T::MinoMood}, ""},
        KindCase{"Mix Garbage", {T::MixGarbage}, ""}));

// A minus is never part of a number, so -3 is two tokens. In "1.5.3" the first number ends before
// the second point, which then begins .3. Two-character operators hold only when written together:
// "/ /" gives two slashes, where "//" would begin a comment. The star in the long row is an
// operator because other characters precede it on its line.
INSTANTIATE_TEST_SUITE_P(
    NumbersAndOperators, ScannerKinds,
    ::testing::Values(
        KindCase{".5", {T::Number}, ""},
        KindCase{"0.5", {T::Number}, ""},
        KindCase{"5.", {T::Integer, T::Dot}, ""},
        KindCase{"-3", {T::Minus, T::Integer}, ""},
        KindCase{"1.5.3", {T::Number, T::Number}, ""},
        KindCase{"12ab", {T::Integer}, "ab"},
        KindCase{"{ } : , ( ) ? . - ! # @ * / \\ % ^ + < > <= >= = != & |",
                 {T::LBrace, T::RBrace, T::Colon, T::Comma, T::LParen, T::RParen, T::Question, T::Dot, T::Minus,
                  T::Bang, T::Hash, T::AtSign, T::Star, T::Slash, T::Backslash, T::Percent, T::Caret, T::Plus,
                  T::Less, T::Greater, T::LessEqual, T::GreaterEqual, T::Equal, T::NotEqual, T::Amp, T::Bar},
                 ""},
        KindCase{"(< =)(! =)(/ /)", {T::LParen, T::Less, T::Equal, T::RParen, T::LParen, T::Bang, T::Equal, T::RParen,
                                     T::LParen, T::Slash, T::Slash, T::RParen}, ""},
        KindCase{"$;[]_'`~JZj", {}, "$;[]_'`~JZj"}));

// Whether a star is an operator or a comment depends only on what stands before it on its line. In
// "3 *\n  * 4\n5" the first follows a 3 and multiplies, the second follows only blanks and takes
// the 4 with it. In "\r\n* note" the newline after the echoed carriage return makes a line start
// again. Comment marks inside a string stay part of the string.
INSTANTIATE_TEST_SUITE_P(
    CommentsAndLines, ScannerKinds,
    ::testing::Values(
        KindCase{"3 * 4", {T::Integer, T::Star, T::Integer}, ""},
        KindCase{"* note", {}, ""},
        KindCase{" \t * note\nIf", {T::If}, ""},
        KindCase{"*", {}, ""},
        // The second line's star is a comment even though the first line's
        // expression could go on with a multiplication.
        KindCase{"3\n* 4", {T::Integer}, ""},
        KindCase{"3 *\n  * 4\n5", {T::Integer, T::Star, T::Integer}, ""},
        KindCase{"If // Else * 2\nEnd", {T::If, T::End}, ""},
        KindCase{"If //", {T::If}, ""},
        KindCase{"\"a // b\" \"* c\"", {T::String, T::String}, ""},
        // A carriage return is no rule's: echoed and skipped.
        KindCase{"If\r\nEnd\r\n", {T::If, T::End}, "\r\r"},
        KindCase{"\r\n* note", {}, "\r"},
        // An opening quote that neither a quote nor a newline closes.
        KindCase{"\"5", {T::Integer}, "\""}));

// GarbageLine includes everything through the newline, so its carriage return is not echoed, while
// in "Mixed Garbage 2\r\n" the number breaks the rule and the carriage return is echoed. At the
// end of the input without a newline only the plain keyword is left. In the last row the newline
// inside the token still counts as a line start, or the star would come out as an operator. Mix
// Garbage has no line form.
INSTANTIATE_TEST_SUITE_P(
    GarbageRule, ScannerKinds,
    ::testing::Values(
        KindCase{"Garbage\n", {T::GarbageLine}, ""},
        KindCase{"Garbage   \t \n", {T::GarbageLine}, ""},
        KindCase{"garbage\n", {T::GarbageLine}, ""},
        KindCase{"Garbage\r\n", {T::GarbageLine}, ""},
        KindCase{"Garbage \t\r\n", {T::GarbageLine}, ""},
        KindCase{"Garbage // rows\n", {T::GarbageLine}, ""},
        KindCase{"Garbage// rows\r\n", {T::GarbageLine}, ""},
        KindCase{"Garbage 3\n", {T::Garbage, T::Integer}, ""},
        KindCase{"Garbage", {T::Garbage}, ""},
        KindCase{"Garbage }", {T::Garbage, T::RBrace}, ""},
        KindCase{"Garbage\r \n", {T::Garbage}, "\r"},
        KindCase{"Mixed Garbage\n", {T::MixedGarbageLine}, ""},
        KindCase{"mixed garbage \r\n", {T::MixedGarbageLine}, ""},
        KindCase{"Mixed Garbage 2\r\n", {T::MixedGarbage, T::Integer}, "\r"},
        KindCase{"Mix Garbage\n", {T::MixGarbage}, ""},
        KindCase{"{ Garbage\n* note\n}", {T::LBrace, T::GarbageLine, T::RBrace}, ""}));

TEST(ScriptScanner, Values)
{
    // The unclosed string ends at its newline: the value is "open", while the token's text keeps
    // both the quote and the newline. 2147483647 is the largest value that fits, and the number
    // after it goes beyond.
    const ScanResult result = ScanText("42 .5 0.25 7 \"Red Mino\" \"\" \"open\n2147483647 99999999999");
    ASSERT_EQ(result.tokens.size(), 9u);
    EXPECT_EQ(result.tokens[0].value.integer, 42);
    EXPECT_FLOAT_EQ(result.tokens[1].value.number, 0.5f);
    EXPECT_FLOAT_EQ(result.tokens[2].value.number, 0.25f);
    EXPECT_EQ(result.tokens[3].value.integer, 7);
    EXPECT_STREQ(result.tokens[4].value.text, "Red Mino");
    EXPECT_EQ(result.tokens[4].text, "\"Red Mino\"");
    EXPECT_STREQ(result.tokens[5].value.text, "");
    EXPECT_STREQ(result.tokens[6].value.text, "open");
    EXPECT_EQ(result.tokens[6].text, "\"open\n");
    EXPECT_EQ(result.tokens[7].value.integer, 2147483647);
    // Beyond the 32-bit range the value stays at the largest integer.
    EXPECT_EQ(result.tokens[8].value.integer, 2147483647);
}

TEST(ScriptScanner, NulAndHighBytesAreOtherCharacters)
{
    // Put together piece by piece because a literal with a NUL inside would be cut there on its
    // way into the string.
    const std::string text = std::string("If") + char(0) + char(0xE9) + "End";
    const ScanResult result = ScanText(text);
    EXPECT_EQ(result.Kinds(), (std::vector<ScriptTok>{T::If, T::End}));
    EXPECT_EQ(result.echoed, std::string() + char(0) + char(0xE9));
}

TEST(ScriptScanner, EveryKeywordSpellingScansAsItself)
{
    const auto keywords = GetScriptKeywords();
    // The exact count makes any change to the keyword table show up here. The number of distinct
    // tokens below has to be changed along with it.
    EXPECT_EQ(keywords.size(), 218u);
    std::set<ScriptTok> tokens;
    for (const ScriptKeyword& keyword : keywords) {
        tokens.insert(keyword.token);
        const ScanResult result = ScanText(keyword.spelling);
        // Each spelling is scanned with nothing after it, so the garbage keywords come out in
        // their plain form and not as garbage lines.
        EXPECT_EQ(result.Kinds(), std::vector<ScriptTok>{keyword.token}) << keyword.spelling;
        EXPECT_EQ(result.echoed, "") << keyword.spelling;
    }
    // Eight pairs of synonyms.
    EXPECT_EQ(tokens.size(), 218u - 8u);
}

TEST(ScriptScanner, LineCounter)
{
    const std::string text =
        "If\n"                     // 1
        "// comment \"x\n"         // 2
        "  * star comment\n"       // 3
        "\"a\" \"b\" Else\n"       // 4
        "\"unterminated\n"         // 5
        "Garbage\n"                // 6
        "Garbage \r\n"             // 7
        "Garbage // c\n"           // 8
        "Mixed Garbage\n"          // 9
        "\r\n"                     // 10
        "\n"                       // 11
        "End";                     // 12
    const ScanResult result = ScanText(text);
    const std::vector<ScriptTok> kinds = {T::If,          T::String,      T::String,      T::Else,
                                          T::String,      T::GarbageLine, T::GarbageLine, T::GarbageLine,
                                          T::MixedGarbageLine, T::End};
    ASSERT_EQ(result.Kinds(), kinds);
    const std::vector<int32_t> lines = {1, 4, 4, 4, 6, 7, 8, 9, 10, 12};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(result.tokens[i].line, lines[i]) << "token " << i;
    }
    EXPECT_EQ(result.linesAtEnd, 12);
}

TEST(ScriptScanner, SameTokensWhateverPiecesTheInputArrivesIn)
{
    const std::string text = "GeneralInfo { PlayfieldColumns 10 }\n* c\nSet ST0.D 4 To .5 * -3 // x\n\"s\"\nGarbage\r\n";
    const ScanResult whole = ScanText(text);
    // With pieces of 1 every pair of characters is split between reads, including those the
    // scanner must see together, such as "//", ".5" and the "\r\n" after Garbage.
    for (int32_t piece : {1, 2, 3, 7}) {
        const ScanResult pieces = ScanText(text, piece);
        EXPECT_EQ(pieces.Kinds(), whole.Kinds()) << piece;
        EXPECT_EQ(pieces.linesAtEnd, whole.linesAtEnd) << piece;
    }
    EXPECT_EQ(whole.linesAtEnd, 6);
}

TEST(ScriptScanner, TokenAcrossTheReadBoundary)
{
    // The scanner reads 8192 bytes at a time: the keyword straddles two reads.
    for (size_t before : {8185u, 8190u, 8191u, 8192u}) {
        // GeneralInfo has 11 letters. After 8185 blanks the first 7 fit in the first read, after
        // 8190 two, after 8191 one, and after 8192 the keyword begins with the second read.
        const ScanResult result = ScanText(std::string(before, ' ') + "GeneralInfo 7");
        EXPECT_EQ(result.Kinds(), (std::vector<ScriptTok>{T::GeneralInfo, T::Integer})) << before;
        EXPECT_EQ(result.largestAsk, ScriptScanner::kReadSize);
    }
}

// A token of 40 KB fills the 16384-byte buffer twice over: it doubles to 32768
// and then to 65536, and the token arrives whole.
TEST(ScriptScanner, LongIntegerGrowsTheBuffer)
{
    // Longer than 32768, so doubling the buffer once is not enough. The keyword after it shows
    // that scanning goes on correctly from the grown buffer.
    const std::string digits(40960, '7');
    const ScanResult result = ScanText(digits + " If");
    ASSERT_EQ(result.Kinds(), (std::vector<ScriptTok>{T::Integer, T::If}));
    EXPECT_EQ(result.tokens[0].text, digits);
    EXPECT_EQ(result.bufferSize, 65536);
    EXPECT_EQ(result.largestAsk, ScriptScanner::kReadSize);
}

TEST(ScriptScanner, LongCommentGrowsTheBuffer)
{
    const ScanResult result = ScanText("If // " + std::string(40960, 'x') + "\nEnd");
    ASSERT_EQ(result.Kinds(), (std::vector<ScriptTok>{T::If, T::End}));
    EXPECT_EQ(result.tokens[1].line, 2);
    EXPECT_EQ(result.bufferSize, 65536);
}

// Each blank is a token of its own: a long run of them between two tokens
// keeps the buffer as it is. At the beginning of a line the run may still lead
// to a star comment, so it is looked at whole and the buffer grows to hold it.
TEST(ScriptScanner, BlankRunsAndTheBuffer)
{
    const std::string blanks(40960, ' ');
    const ScanResult inLine = ScanText("If" + blanks + "End");
    EXPECT_EQ(inLine.Kinds(), (std::vector<ScriptTok>{T::If, T::End}));
    EXPECT_EQ(inLine.bufferSize, ScriptScanner::kInitialBufferSize);
    const ScanResult atLineStart = ScanText("If\n" + blanks + "End");
    EXPECT_EQ(atLineStart.Kinds(), (std::vector<ScriptTok>{T::If, T::End}));
    EXPECT_EQ(atLineStart.bufferSize, 65536);
    // The case the long look ahead is for: the star after the blanks turns the whole line into a
    // comment, so the End on it gives no token.
    const ScanResult starComment = ScanText("If\n" + blanks + "* End\nElse");
    EXPECT_EQ(starComment.Kinds(), (std::vector<ScriptTok>{T::If, T::Else}));
    EXPECT_EQ(starComment.linesAtEnd, 3);
}

TEST(ScriptScanner, SmallScriptKeepsTheBuffer)
{
    EXPECT_EQ(ScanText("If 1 End").bufferSize, ScriptScanner::kInitialBufferSize);
}

TEST(ScriptScanner, EndOfInputStartsAfresh)
{
    // Lex is called directly because ScanText stops at the first end of input, and this test needs
    // the call after it. The input is declared before the scanner that reads from it, so it is
    // destroyed later.
    TextInput input("If");
    ScriptScanner scanner(input);
    ScriptTokenValue value;
    EXPECT_EQ(scanner.Lex(value), T::If);
    EXPECT_STREQ(scanner.GetTokenText(), "If");
    EXPECT_EQ(scanner.Lex(value), T::EndOfInput);
    EXPECT_STREQ(scanner.GetTokenText(), "");
    EXPECT_EQ(scanner.Lex(value), T::EndOfInput);
}

// The base class supplies LogText, which these tests search for the message about a cut string.
class ScannerStrings : public LogRunTest {};

TEST_F(ScannerStrings, String127IsKeptWhole)
{
    // 127 is the longest string kept whole, so the log must not mention a cut.
    const std::string chars(127, 'q');
    const ScanResult result = ScanText("\"" + chars + "\"");
    ASSERT_EQ(result.tokens.size(), 1u);
    EXPECT_EQ(std::string(result.tokens[0].value.text), chars);
    EXPECT_EQ(LogText().find("cut"), std::string::npos);
}

TEST_F(ScannerStrings, LongerStringIsCutTo127AndLogged)
{
    // One character over the limit, well over it, and longer than the buffer at its first two
    // sizes, so that cutting and growing happen together. End must still follow in each case: the
    // characters cut off are consumed with the string and not scanned again.
    for (size_t length : {128u, 300u, 40960u}) {
        const std::string chars(length, 'w');
        const ScanResult result = ScanText("If \"" + chars + "\"\nEnd");
        ASSERT_EQ(result.Kinds(), (std::vector<ScriptTok>{T::If, T::String, T::End})) << length;
        EXPECT_EQ(std::string(result.tokens[1].value.text), std::string(127, 'w'));
        // The token's own text is the whole string.
        EXPECT_EQ(result.tokens[1].text.size(), length + 2);
        // The message names the full length, so one logged for an earlier length cannot satisfy
        // the search for a later one.
        EXPECT_NE(LogText().find("VXS string of " + std::to_string(length) + " characters cut to 127 at line 1"),
                  std::string::npos);
    }
}

}  // namespace
