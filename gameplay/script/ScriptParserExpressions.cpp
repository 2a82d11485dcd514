// Expressions: operators from the loosest binding to the tightest, all binary
// ones grouping from the left: "?:"; "|"; "&"; "=" "!="; "<" ">" "<=" ">=";
// "+" "-" and the unary minus; "*" "/" "\" "%" "^"; the prefix "!" "#" "@".
#include <algorithm>

#include "gameplay/script/ScriptParser.h"
#include "gameplay/script/ScriptParserImpl.h"
#include "gameplay/script/ScriptVariables.h"

namespace {

using T = ScriptTok;

// A higher level binds tighter. Operators of one level must share the number, because
// ParseBinaryFrom groups them from the left by comparing it.
struct BinaryOperator {
    ScriptTok token;
    uint32_t level;
    int32_t code;
};

constexpr BinaryOperator kBinaryOperators[] = {
    {T::Bar, ScriptParser::kOrLevel, ScriptCode::kOr},
    {T::Amp, 3, ScriptCode::kAnd},
    {T::Equal, 4, ScriptCode::kEqual},
    {T::NotEqual, 4, ScriptCode::kNotEqual},
    {T::Less, 5, ScriptCode::kLess},
    {T::Greater, 5, ScriptCode::kGreater},
    {T::LessEqual, 5, ScriptCode::kLessEqual},
    {T::GreaterEqual, 5, ScriptCode::kGreaterEqual},
    {T::Plus, 6, ScriptCode::kAdd},
    {T::Minus, 6, ScriptCode::kSubtract},
    {T::Star, ScriptParser::kMultiplyLevel, ScriptCode::kMultiply},
    {T::Slash, ScriptParser::kMultiplyLevel, ScriptCode::kDivide},
    {T::Backslash, ScriptParser::kMultiplyLevel, ScriptCode::kIntDivide},
    {T::Percent, ScriptParser::kMultiplyLevel, ScriptCode::kModulo},
    {T::Caret, ScriptParser::kMultiplyLevel, ScriptCode::kPower},
};

struct ValueWord {
    ScriptTok token;
    int32_t code;
};

// Operands that stand alone.
constexpr ValueWord kValueWords[] = {
    {T::Level, int32_t(ScriptVar::kLevel)},
    {T::Lines, int32_t(ScriptVar::kLines)},
    {T::Score, int32_t(ScriptVar::kScore)},
    {T::GameTimeValue, int32_t(ScriptVar::kGameTime)},
    {T::LevelTimeValue, int32_t(ScriptVar::kLevelTime)},
    {T::Cascades, int32_t(ScriptVar::kCascades)},
    {T::Goal, int32_t(ScriptVar::kGoal)},
    {T::Gain, int32_t(ScriptVar::kGain)},
    {T::Spin, int32_t(ScriptVar::kSpin)},
    {T::Rank, int32_t(ScriptVar::kRank)},
    {T::Result, int32_t(ScriptVar::kResult)},
    {T::MinoX, ScriptCode::kMinoX},
    {T::MinoY, ScriptCode::kMinoY},
    {T::MinoID, ScriptCode::kMinoID},
    {T::PieceX, ScriptCode::kPieceX},
    {T::PieceY, ScriptCode::kPieceY},
    {T::PieceDir, ScriptCode::kPieceDir},
    {T::PieceID, ScriptCode::kPieceID},
    {T::X, ScriptCode::kRandom},
};

// Operands written as a word, "." D and a digit, with the code of digit 0.
constexpr ScriptParser::DigitWord kDigitWords[] = {
    {T::Playfield, int32_t(ScriptVar::kPlayfieldD0)},
    {T::Player, int32_t(ScriptVar::kPlayerD0)},
    {T::Phase, int32_t(ScriptVar::kPhaseD0)},
    {T::Statistics0, int32_t(ScriptVar::kStatistics0D0)},
    {T::Statistics1, int32_t(ScriptVar::kStatistics1D0)},
    {T::Statistics2, int32_t(ScriptVar::kStatistics2D0)},
    {T::Global, int32_t(ScriptVar::kGlobalD0)},
    {T::Mino, ScriptCode::kMinoD0},
};

// Minus stands here as subtraction only. The index is asked after an operand has been read, and
// ParseUnary deals with a minus before one, so the two meanings do not meet.
constexpr TokenIndex kBinaryOperatorIndex(kBinaryOperators);
constexpr TokenIndex kValueWordIndex(kValueWords);
constexpr TokenIndex kDigitWordIndex(kDigitWords);

}  // namespace

// Gives null for a token that is not such a word, which StartsExpression and ParsePrimary both
// test.
const ScriptParser::DigitWord* ScriptParser::FindDigitWord(ScriptTok token) { return kDigitWordIndex.Find(token); }

// Has to accept the same tokens as ParseUnary and ParsePrimary together. A new prefix operator or
// operand needs its place here too, unless it goes into one of the two tables.
bool ScriptParser::StartsExpression(ScriptTok token)
{
    switch (token) {
    case T::LParen:
    case T::Minus:
    case T::Bang:
    case T::Hash:
    case T::AtSign:
    case T::Integer:
    case T::Number:
    case T::D:
        return true;
    default:
        break;
    }
    return FindDigitWord(token) != nullptr || kValueWordIndex.Find(token) != nullptr;
}

// Adds the digit to the code of D0: base + 7 for D7. After a bad digit the result is -1, which
// callers must test before they use it as a code. The digit is consumed in both cases.
int32_t ScriptParser::DigitVariable(int32_t base, bool withDot)
{
    if (withDot) {
        Expect(T::Dot);
    }
    Expect(T::D);
    const uint32_t n = Integer();
    // A digit beyond 9 would name a variable of another range, or an operator.
    if (n > 9) {
        Report(ScriptParseError::kPropertyValue);
        return -1;
    }
    return base + int32_t(n);
}

ScriptParser::Expr ScriptParser::Leaf(int32_t code, float constant)
{
    return Expr{std::make_unique<ScriptExpression>(code, constant)};
}

ScriptParser::Expr ScriptParser::Node(int32_t code, Expr a) { return Node(code, std::move(a), Expr{}, Expr{}); }

ScriptParser::Expr ScriptParser::Node(int32_t code, Expr a, Expr b)
{
    return Node(code, std::move(a), std::move(b), Expr{});
}

// The shorter overloads pass empty Exprs, so a child that an operator does not have is set to
// null. The operands are moved into the new node.
ScriptParser::Expr ScriptParser::Node(int32_t code, Expr a, Expr b, Expr c)
{
    // Only nesting deepens the parser's stack, and so the limit; a long
    // left-grouped chain (a flat sum) is as long as the script makes it, and
    // evaluation and deletion walk such chains in loops.
    Expr node = Leaf(code);
    node.node->SetChild(0, std::move(a.node));
    node.node->SetChild(1, std::move(b.node));
    node.node->SetChild(2, std::move(c.node));
    return node;
}

ScriptParser::Expr ScriptParser::ParseExpression() { return ParseConditionalFrom(ParseBinary(kOrLevel)); }

// Takes a left operand that has already been parsed, as does ParseBinaryFrom, so an expression can
// be continued from an operand at hand.
ScriptParser::Expr ScriptParser::ParseConditionalFrom(Expr lhs)
{
    // a ? b : c ? d : e is (a ? b : c) ? d : e.
    while (Accept(T::Question)) {
        Nest condition(*this, 2);
        // The middle part is a full expression and may hold a conditional of its own. The last
        // part stops at the next "?", which this loop then takes with the whole conditional as its
        // condition.
        Expr chosen = ParseExpression();
        Expect(T::Colon);
        Nest colon(*this, 2);
        Expr other = ParseBinary(kOrLevel);
        lhs = Node(ScriptCode::kConditional, std::move(lhs), std::move(chosen), std::move(other));
    }
    return lhs;
}

ScriptParser::Expr ScriptParser::ParseBinary(uint32_t minLevel) { return ParseBinaryFrom(ParseUnary(), minLevel); }

// The right side is parsed one level tighter, which groups equal levels from the left. In 1 - 2 -
// 3 * 4 the first right side stops at 2, since the second minus is too loose; the second one takes
// 3 * 4. The result is (1 - 2) - (3 * 4) = -13.
ScriptParser::Expr ScriptParser::ParseBinaryFrom(Expr lhs, uint32_t minLevel)
{
    for (;;) {
        // An operator that is too loose is left unread, so that an outer call with a lower
        // minLevel can take it.
        const BinaryOperator* op = kBinaryOperatorIndex.Find(Peek());
        if (op == nullptr || op->level < minLevel) {
            return lhs;
        }
        Take();
        Nest pending(*this, 2);
        Expr rhs = ParseBinary(op->level + 1);
        lhs = Node(op->code, std::move(lhs), std::move(rhs));
    }
}

ScriptParser::Expr ScriptParser::ParseUnary()
{
    int32_t code = ScriptCode::kNone;
    switch (Peek()) {
    case T::Minus: {
        // The unary minus stands on the level of "+": -a*b is -(a*b), -a+b is (-a)+b.
        Take();
        Nest prefix(*this, 1);
        // The operand is a whole product, also to the right of a tighter operator: 8 / -2 * 4 is 8
        // / -(2 * 4) = -1.
        return Node(ScriptCode::kNegate, ParseBinary(kMultiplyLevel));
    }
    case T::Bang:
        code = ScriptCode::kNot;
        break;
    case T::Hash:
        code = ScriptCode::kTruncate;
        break;
    case T::AtSign:
        code = ScriptCode::kAbsolute;
        break;
    default:
        return ParsePrimary();
    }
    Take();
    Nest prefix(*this, 1);
    // These prefixes take a single operand, so !a * b is (!a) * b. They can be stacked, at one
    // state each.
    return Node(code, ParseUnary());
}

ScriptParser::Expr ScriptParser::ParsePrimary()
{
    const ScriptTok token = Peek();
    if (token == T::LParen) {
        Take();
        Nest group(*this, 1);
        Expr inner = ParseExpression();
        Expect(T::RParen);
        // Parentheses leave no node of their own; the grouping lives in the shape of the tree.
        return inner;
    }
    if (token == T::Integer || token == T::Number) {
        return Leaf(ScriptCode::kNumber, Number());
    }
    if (const ValueWord* word = kValueWordIndex.Find(token)) {
        Take();
        return Leaf(word->code);
    }
    int32_t code = -1;
    // D is not taken here, because DigitVariable expects it itself. A word is taken first, and its
    // dot and D follow.
    if (token == T::D) {
        code = DigitVariable(int32_t(ScriptVar::kLocalD0), false);
    } else if (const DigitWord* word = FindDigitWord(token)) {
        Take();
        code = DigitVariable(word->base, true);
    } else {
        SyntaxError();
    }
    // A digit out of range has been reported; the expression stays whole with a 0.
    return code < 0 ? Leaf(ScriptCode::kNumber, 0.0f) : Leaf(code);
}
