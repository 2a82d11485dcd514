/*
 * Builds small expression trees in memory and checks the numbers EvaluateScriptExpression gives
 * for them, with no script text involved. Num, Var and Op make the nodes; a FakeScriptEngine
 * supplies the variables, mino types, current mino and falling piece that a tree may read, so a
 * test sets those before it evaluates. ScriptTruncate, ScriptVariables and ScriptRandomFraction
 * are also called directly. Two pieces of state outlive an engine: the global variables 81 to 90,
 * shared between engines, and the runtime's random generator. Tests that write globals therefore
 * clear them, and tests of random draws compare with a copy of the generator taken beforehand.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "foundation/BUtlRandom.h"
#include "gameplay/tests/FakeScriptEngine.h"

namespace {

using Tree = std::unique_ptr<ScriptExpression>;
using C = std::function<Tree()>;

const float kInf = std::numeric_limits<float>::infinity();

Tree Un(int32_t code, Tree a) { return Op(code, std::move(a)); }
// Takes plain constants; a row that nests one operator in another, or needs a NaN operand, calls
// Op with subtrees instead.
Tree Bin(int32_t code, float a, float b) { return Op(code, Num(a), Num(b)); }
// The NaN comes from evaluating 0 / 0, so a row tests its operator on a computed NaN; the "0 / 0"
// row checks this subtree by itself.
Tree NaN() { return Bin(ScriptCode::kDivide, 0, 0); }

struct OperatorCase {
    const char* form;
    // A function rather than a finished tree: the loop makes the tree when its row comes up and
    // drops it after one evaluation.
    C build;
    float expected;  // NaN: the result must be NaN
};

TEST(ScriptExpression, OperatorTable)
{
    using namespace ScriptCode;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The % operator truncates its operands first: 7.9 % 3.9 is 7 % 3 = 1. A value with no 32-bit
    // integer, NaN included, truncates to -2147483648, so NaN % 5 is -2147483648 % 5 = -3, with
    // the sign of the left side. In C++ an integer % by 0 and -2147483648 % -1 are undefined, so
    // both need a defined result here, which is 0. NaN counts as true for !, & and ?, yet every
    // comparison with it except != gives 0.
    const OperatorCase cases[] = {
        {"(none)", [] { return std::make_unique<ScriptExpression>(); }, 0},
        {"2.5", [] { return Num(2.5f); }, 2.5f},
        {"- 2.5", [] { return Un(kNegate, Num(2.5f)); }, -2.5f},
        {"! 0", [] { return Un(kNot, Num(0)); }, 1},
        {"! 3", [] { return Un(kNot, Num(3)); }, 0},
        {"! NaN (NaN is true)", [] { return Un(kNot, NaN()); }, 0},
        {"# -2.5", [] { return Un(kTruncate, Num(-2.5f)); }, -2},
        {"# 2.9", [] { return Un(kTruncate, Num(2.9f)); }, 2},
        {"# 3e9 has no integer", [] { return Un(kTruncate, Num(3e9f)); }, -2147483648.0f},
        {"# (1 / 0)", [] { return Un(kTruncate, Bin(kDivide, 1, 0)); }, -2147483648.0f},
        {"# NaN", [] { return Un(kTruncate, NaN()); }, -2147483648.0f},
        {"@ -2.5", [] { return Un(kAbsolute, Num(-2.5f)); }, 2.5f},
        {"3 * -4", [] { return Bin(kMultiply, 3, -4); }, -12},
        {"7 / 2", [] { return Bin(kDivide, 7, 2); }, 3.5f},
        {"1 / 0", [] { return Bin(kDivide, 1, 0); }, kInf},
        {"-1 / 0", [] { return Bin(kDivide, -1, 0); }, -kInf},
        {"0 / 0", [] { return Bin(kDivide, 0, 0); }, nan},
        {"7.9 \\ 2", [] { return Bin(kIntDivide, 7.9f, 2); }, 3},
        {"-7.9 \\ 2", [] { return Bin(kIntDivide, -7.9f, 2); }, -3},
        {"1 \\ 0", [] { return Bin(kIntDivide, 1, 0); }, -2147483648.0f},
        {"7 % -3", [] { return Bin(kModulo, 7, -3); }, 1},
        {"-7 % 3", [] { return Bin(kModulo, -7, 3); }, -1},
        {"7.9 % 3.9", [] { return Bin(kModulo, 7.9f, 3.9f); }, 1},
        {"7 % 0", [] { return Bin(kModulo, 7, 0); }, 0},
        {"7 % 0.5 (truncates to 0)", [] { return Bin(kModulo, 7, 0.5f); }, 0},
        {"-2147483648 % -1", [] { return Bin(kModulo, -2147483648.0f, -1); }, 0},
        {"-2147483648 % 3", [] { return Bin(kModulo, -2147483648.0f, 3); }, -2},
        {"NaN % 5 (-2147483648 % 5)", [] { return Op(kModulo, NaN(), Num(5)); }, -3},
        {"2 ^ 10", [] { return Bin(kPower, 2, 10); }, 1024},
        {"4 ^ 0.5", [] { return Bin(kPower, 4, 0.5f); }, 2},
        {"(2 ^ 3) ^ 2", [] { return Op(kPower, Bin(kPower, 2, 3), Num(2)); }, 64},
        {"(2 * 3) ^ 2", [] { return Op(kPower, Bin(kMultiply, 2, 3), Num(2)); }, 36},
        {"2 + 3", [] { return Bin(kAdd, 2, 3); }, 5},
        {"(2 - 3) - 4", [] { return Op(kSubtract, Bin(kSubtract, 2, 3), Num(4)); }, -5},
        {"-(2 * 3)", [] { return Un(kNegate, Bin(kMultiply, 2, 3)); }, -6},
        {"1 < 2", [] { return Bin(kLess, 1, 2); }, 1},
        {"2 < 2", [] { return Bin(kLess, 2, 2); }, 0},
        {"2 > 1", [] { return Bin(kGreater, 2, 1); }, 1},
        {"2 <= 2", [] { return Bin(kLessEqual, 2, 2); }, 1},
        {"3 <= 2", [] { return Bin(kLessEqual, 3, 2); }, 0},
        {"3 >= 4", [] { return Bin(kGreaterEqual, 3, 4); }, 0},
        {"2 = 2", [] { return Bin(kEqual, 2, 2); }, 1},
        {"2 != 2", [] { return Bin(kNotEqual, 2, 2); }, 0},
        {"2 != 3", [] { return Bin(kNotEqual, 2, 3); }, 1},
        {"NaN < 1", [] { return Op(kLess, NaN(), Num(1)); }, 0},
        {"NaN > 1", [] { return Op(kGreater, NaN(), Num(1)); }, 0},
        {"NaN <= NaN", [] { return Op(kLessEqual, NaN(), NaN()); }, 0},
        {"1 >= NaN", [] { return Op(kGreaterEqual, Num(1), NaN()); }, 0},
        {"NaN = NaN", [] { return Op(kEqual, NaN(), NaN()); }, 0},
        {"NaN != NaN", [] { return Op(kNotEqual, NaN(), NaN()); }, 1},
        {"0 & (1 / 0)", [] { return Op(kAnd, Num(0), Bin(kDivide, 1, 0)); }, 0},
        {"1 & 0", [] { return Bin(kAnd, 1, 0); }, 0},
        {"2 & -3", [] { return Bin(kAnd, 2, -3); }, 1},
        {"NaN & 1", [] { return Op(kAnd, NaN(), Num(1)); }, 1},
        {"0 | 0", [] { return Bin(kOr, 0, 0); }, 0},
        {"0 | 3", [] { return Bin(kOr, 0, 3); }, 1},
        {"5 | 0", [] { return Bin(kOr, 5, 0); }, 1},
        {"1 ? 2 : 3", [] { return Op(kConditional, Num(1), Num(2), Num(3)); }, 2},
        {"0 ? 2 : 3", [] { return Op(kConditional, Num(0), Num(2), Num(3)); }, 3},
        {"NaN ? 2 : 3", [] { return Op(kConditional, NaN(), Num(2), Num(3)); }, 2},
        {"(1 ? 0 : 5) ? 6 : 7", [] { return Op(kConditional, Op(kConditional, Num(1), Num(0), Num(5)), Num(6),
                                               Num(7)); }, 7},
        // Only the left operand is rounded to a float before the operation:
        // 0.1 * 10 is 1 + 2^-26 before rounding and 1.0 after it.
        {"1 - (0.1 * 10)", [] { return Op(kSubtract, Num(1), Bin(kMultiply, 0.1f, 10)); }, -1.4901161193847656e-8f},
        {"(0.1 * 10) - 1", [] { return Op(kSubtract, Bin(kMultiply, 0.1f, 10), Num(1)); }, 0},
        {"10 ^ 60 is too large for a float", [] { return Bin(kPower, 10, 60); }, kInf},
        {"(10 ^ 60) * 0: the left operand rounds to infinity", [] { return Op(kMultiply, Bin(kPower, 10, 60), Num(0)); },
         nan},
        {"0 * (10 ^ 60)", [] { return Op(kMultiply, Num(0), Bin(kPower, 10, 60)); }, 0},
        {"code 130", [] { return std::make_unique<ScriptExpression>(130); }, 0},
        {"code 99999", [] { return std::make_unique<ScriptExpression>(99999); }, 0},
        {"code -1", [] { return std::make_unique<ScriptExpression>(-1); }, 0},
    };
    // One engine serves all rows: they hold constants and operators but read no variable, so no
    // row can influence the next.
    FakeScriptEngine engine;
    for (const OperatorCase& c : cases) {
        SCOPED_TRACE(c.form);
        // The temporary tree lives until the end of this full expression, which covers the
        // evaluation; a reference to it must not be kept beyond this statement.
        const float value = EvaluateScriptExpression(*c.build(), engine);
        // NaN is unequal to itself, so EXPECT_EQ would fail even on the right result.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(value));
        } else {
            // Exact on purpose: the rounding rows differ by as little as 2^-26. Since -0.0 equals
            // 0.0, the sign of a zero result is not checked.
            EXPECT_EQ(value, c.expected);
        }
    }
}

// The argument has to stay a double: as a float, 2147483647.0 would round up to 2147483648 and
// fall out of range. Fractions are cut towards zero, so -0.9 gives 0.
TEST(ScriptExpression, Truncation)
{
    EXPECT_EQ(ScriptTruncate(2147483647.0), INT32_MAX);
    EXPECT_EQ(ScriptTruncate(2147483647.9), INT32_MAX);
    // The first value too large does not saturate to INT32_MAX; anything out of range, on either
    // side, gives INT32_MIN.
    EXPECT_EQ(ScriptTruncate(2147483648.0), INT32_MIN);
    EXPECT_EQ(ScriptTruncate(-2147483648.0), INT32_MIN);
    // Still in range, because the fraction goes first: -2147483648.9 is cut to -2147483648.
    EXPECT_EQ(ScriptTruncate(-2147483648.9), INT32_MIN);
    EXPECT_EQ(ScriptTruncate(-0.9), 0);
    EXPECT_EQ(ScriptTruncate(-std::numeric_limits<double>::infinity()), INT32_MIN);
}

// A node has the three child slots 0 to 2, as many as the conditional operator needs. Slot 3 is
// refused by SetChild and reads as null, and a slot that was not set reads as null too.
TEST(ScriptExpression, ChildSlots)
{
    ScriptExpression node(ScriptCode::kAdd);
    EXPECT_TRUE(node.SetChild(0, Num(1)));
    EXPECT_TRUE(node.SetChild(1, Num(2)));
    EXPECT_FALSE(node.SetChild(3, Num(9)));
    EXPECT_EQ(node.GetChild(3), nullptr);
    EXPECT_TRUE(node.SetChild(1, Num(5)));  // replaces (and deletes) the old tree
    FakeScriptEngine engine;
    // 1 + 5; had the replaced child stayed in slot 1, the sum would be 3.
    EXPECT_EQ(EvaluateScriptExpression(node, engine), 6.0f);
    EXPECT_EQ(node.GetChild(2), nullptr);
}

// The codes 1 to 90 double as variable numbers: a node with code n evaluates to variable n.
TEST(ScriptExpression, VariablesAreReadByTheirNumbers)
{
    FakeScriptEngine engine;
    for (uint32_t n = 1; n <= 90; ++n) {
        // A different value for each number, with a fraction, so that a neighbour's value or a
        // truncated one is noticed.
        engine.variables.Set(float(n) + 0.5f, n);
    }
    for (int32_t code = 1; code <= 90; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(EvaluateScriptExpression(*Var(code), engine), float(code) + 0.5f);
    }
    // The numbers 81 to 90 just written are shared between engines, so without this they could
    // reach a later test.
    engine.variables.Clear();
}

// Variable n of one engine; another engine's view of it.
TEST(ScriptVariables, NumberingAndSharing)
{
    // These numbers are also expression codes, so moving one changes what a tree reads. Each run
    // of D variables takes ten numbers, D0 to D9: the playfield's run from 11 to 20, the globals
    // from 81 to 90.
    EXPECT_EQ(ScriptVar::kLevel, 1u);
    EXPECT_EQ(ScriptVar::kRank, 10u);
    EXPECT_EQ(ScriptVar::kPlayfieldD0 + 9, 20u);
    EXPECT_EQ(ScriptVar::kResult, ScriptVar::kLocalD0 + 9);
    EXPECT_EQ(ScriptVar::kStatistics2D0 + 9, 80u);
    EXPECT_EQ(ScriptVar::kGlobalD0 + 9, 90u);

    ScriptVariables player1;
    ScriptVariables player2;
    // Globals may still hold values from an earlier test; the Add below expects to start from 0.
    player1.Clear();
    player1.Set(4.0f, ScriptVar::kScore);
    player1.Set(7.0f, ScriptVar::kGlobalD0);
    player1.Add(2.0f, ScriptVar::kGlobalD0 + 9);
    EXPECT_EQ(player2.Get(ScriptVar::kScore), 0.0f);
    EXPECT_EQ(player2.Get(ScriptVar::kGlobalD0), 7.0f);
    EXPECT_EQ(player2.Get(90), 2.0f);

    // Numbers outside 1 to 90 read 0.0 and are not written.
    for (uint32_t n : {0u, 91u, 1000u, uint32_t(-1)}) {
        // 0 and 91 lie just outside either end, and uint32_t(-1) is the largest number there is.
        player1.Set(3.0f, n);
        player1.Add(3.0f, n);
        EXPECT_EQ(player1.Get(n), 0.0f);
    }

    // Sentinels on both sides of the run: ten numbers from 41 end at 50, so 40 and 51 must keep
    // their 1.
    player1.Set(1.0f, 40);
    player1.Set(1.0f, 51);
    player1.SetRun(5.0f, ScriptVar::kLocalD0, 10);
    EXPECT_EQ(player1.Get(40), 1.0f);
    EXPECT_EQ(player1.Get(41), 5.0f);
    EXPECT_EQ(player1.Get(50), 5.0f);
    EXPECT_EQ(player1.Get(51), 1.0f);
    player1.SetRun(6.0f, 88, 10);  // runs off the end of the numbers
    EXPECT_EQ(player1.Get(88), 6.0f);
    EXPECT_EQ(player1.Get(90), 6.0f);
    // In 32 bits 0xFFFFFFF0 + 0x20 is 0x10, so a run that wrapped would go on into variables 1 to
    // 15; variable 1 must still read 0.
    player1.SetRun(1.0f, 0xFFFFFFF0u, 0x20);  // would wrap round in 32 bits
    EXPECT_EQ(player1.Get(1), 0.0f);

    // Clearing one engine's variables clears the shared globals too.
    player2.Set(9.0f, ScriptVar::kPlayerD0);
    // The clearing reaches player2 through the globals alone: its own player variable keeps the 9.
    player1.Clear();
    EXPECT_EQ(player1.Get(ScriptVar::kScore), 0.0f);
    EXPECT_EQ(player2.Get(ScriptVar::kGlobalD0), 0.0f);
    EXPECT_EQ(player2.Get(ScriptVar::kPlayerD0), 9.0f);
}

TEST(ScriptExpression, AGlobalWrittenByOnePlayerIsReadByAnother)
{
    FakeScriptEngine player1;
    FakeScriptEngine player2;
    player1.variables.Clear();
    player1.variables.Set(12.0f, ScriptVar::kGlobalD0 + 3);
    // 84 is 81 + 3, the global that player1 wrote.
    EXPECT_EQ(EvaluateScriptExpression(*Var(84), player2), 12.0f);
    // Either engine can clear the globals for the tests that follow.
    player2.variables.Clear();
}

TEST(ScriptExpression, MinoValuesWithoutACurrentMinoAreZero)
{
    FakeScriptEngine engine;
    const uint32_t block = engine.minos.Create("Block", false);
    // A type with a nonzero D0 exists, so falling back to it when there is no current mino would
    // give 4 instead of 0.
    engine.minos.SetValue(block, 0, 4.0f);
    for (int32_t code : {ScriptCode::kMinoX, ScriptCode::kMinoY, ScriptCode::kMinoID, ScriptCode::kMinoD0,
                         ScriptCode::kMinoD0 + 9}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(EvaluateScriptExpression(*Var(code), engine), 0.0f);
    }
}

TEST(ScriptExpression, CurrentMinoValues)
{
    FakeScriptEngine engine;
    Grid grid(10, 20, engine);
    const uint32_t plain = engine.minos.Create("Plain", false);
    const uint32_t gold = engine.minos.Create("Gold", false);
    engine.minos.SetValue(gold, 2, 1.25f);
    engine.minos.SetValue(gold, 9, -3.0f);
    // The same D2 with another value in the other type: reading 1.25 below proves that the lookup
    // goes by the cell's type.
    engine.minos.SetValue(plain, 2, 8.0f);

    GridCell* bottom = grid.GetCell(3, 0);
    bottom->type = int32_t(gold);
    engine.currentMino = bottom;
    // Holds the engine by reference, so each call sees the currentMino set last.
    auto eval = [&](int32_t code) { return EvaluateScriptExpression(*Var(code), engine); };
    EXPECT_EQ(eval(ScriptCode::kMinoX), 3.0f);
    EXPECT_EQ(eval(ScriptCode::kMinoY), 19.0f);  // row index 0 is y 19 of a 20-row field
    EXPECT_EQ(eval(ScriptCode::kMinoID), 1.0f);
    EXPECT_EQ(eval(ScriptCode::kMinoD0 + 2), 1.25f);
    EXPECT_EQ(eval(ScriptCode::kMinoD0 + 9), -3.0f);
    EXPECT_EQ(eval(ScriptCode::kMinoD0), 0.0f);

    // The opposite corner: row index 19 is the top row, y 0.
    engine.currentMino = grid.GetCell(9, 19);
    EXPECT_EQ(eval(ScriptCode::kMinoX), 9.0f);
    EXPECT_EQ(eval(ScriptCode::kMinoY), 0.0f);
    // An empty cell's type -1 lies outside the type table.
    EXPECT_EQ(eval(ScriptCode::kMinoID), -1.0f);
    // With two types made, both -1 and 7 are outside the table: the D values read 0, while the ID
    // still shows the raw type.
    EXPECT_EQ(eval(ScriptCode::kMinoD0 + 2), 0.0f);
    grid.GetCell(9, 19)->type = 7;
    EXPECT_EQ(eval(ScriptCode::kMinoD0 + 2), 0.0f);
    EXPECT_EQ(eval(ScriptCode::kMinoID), 7.0f);
}

TEST(ScriptExpression, CurrentPieceValues)
{
    FakeScriptEngine engine;
    // The piece ID is the last argument given to Create, not the index in the table:
    // pieceTetramino 1 selects "Tee" and reads 42.
    engine.tetraminos.Create("Line", 1, 11);
    engine.tetraminos.Create("Tee", 1, 42);
    engine.pieceColumn = 4;
    engine.pieceRow = 0;
    engine.pieceDirection = 3;
    engine.pieceTetramino = 1;
    auto eval = [&](int32_t code) { return EvaluateScriptExpression(*Var(code), engine); };
    EXPECT_EQ(eval(ScriptCode::kPieceX), 4.0f);
    EXPECT_EQ(eval(ScriptCode::kPieceY), 19.0f);
    EXPECT_EQ(eval(ScriptCode::kPieceDir), 3.0f);
    EXPECT_EQ(eval(ScriptCode::kPieceID), 42.0f);
    engine.pieceRow = 19;
    EXPECT_EQ(eval(ScriptCode::kPieceY), 0.0f);
    engine.pieceRow = 21;  // above the top while it enters
    // y is 19 - row, and stays signed: 19 - 21 = -2.
    EXPECT_EQ(eval(ScriptCode::kPieceY), -2.0f);
    // An index past the two pieces made reads 0.
    engine.pieceTetramino = 5;
    EXPECT_EQ(eval(ScriptCode::kPieceID), 0.0f);
    engine.pieceDirection = 0xFFFFFFFFu;  // read unsigned
    // As a float both sides round to 2^32; a signed reading would give -1.
    EXPECT_EQ(eval(ScriptCode::kPieceDir), 4294967295.0f);
}

// The low 7 of 31 bits are dropped and the remaining 24 divided by 2^24: 127 gives 0 and 128 gives
// 1 / 2^24. A float holds 24 significant bits exactly, so the largest value stays just below 1
// instead of rounding up to it.
TEST(ScriptRandom, FractionsLieInTheHalfOpenUnitInterval)
{
    EXPECT_EQ(ScriptRandomFraction(0), 0.0f);
    EXPECT_EQ(ScriptRandomFraction(127), 0.0f);
    EXPECT_EQ(ScriptRandomFraction(128), 1.0f / 16777216.0f);
    EXPECT_EQ(ScriptRandomFraction(0x40000000u), 0.5f);
    EXPECT_EQ(ScriptRandomFraction(0x7FFFFFFFu), 1.0f - 1.0f / 16777216.0f);
    EXPECT_LT(ScriptRandomFraction(0xFFFFFFFFu), 1.0f);
}

TEST(ScriptRandom, XDrawsFromTheRuntimesOwnGenerator)
{
    // A copy: stepping or seeding the probe leaves the runtime's own generator where it was.
    BUtlRandom probe = GetScriptRandom();
    EXPECT_EQ(probe.Next(0), 0u);  // seed 0
    EXPECT_EQ(probe.GetRange(), 4294967295u);
    // The first value after seed 0, worked out from the generator's step by
    // hand, is 408360806; its top 24 of 31 bits are 3190318.
    EXPECT_EQ(ScriptRandomFraction(probe.Next(1)), 3190318.0f / 16777216.0f);

    FakeScriptEngine engine;
    const auto x = Var(ScriptCode::kRandom);
    float sum = 0.0f;
    for (int i = 0; i < 200; ++i) {
        // Copied afresh before the evaluation, which moves the runtime's generator on.
        BUtlRandom next = GetScriptRandom();
        const float value = EvaluateScriptExpression(*x, engine);
        EXPECT_EQ(value, ScriptRandomFraction(next.Next(-1)));  // one step per evaluation
        EXPECT_GE(value, 0.0f);
        EXPECT_LT(value, 1.0f);
        sum += value;
    }
    // 200 even draws sum to about 100, so 50 is a loose bound that normal variation will not
    // cross.
    EXPECT_GT(sum, 50.0f);  // a fraction, not always 0
}

TEST(ScriptRandom, ShortCircuitsLeaveTheGeneratorAlone)
{
    using namespace ScriptCode;
    FakeScriptEngine engine;
    // Each tree puts the random draw in the operand that its operator does not need.
    const std::function<Tree()> skipped[] = {
        [] { return Op(kAnd, Num(0), Var(kRandom)); },
        [] { return Op(kOr, Num(1), Var(kRandom)); },
        [] { return Op(kConditional, Num(0), Var(kRandom), Num(1)); },
        [] { return Op(kConditional, Num(1), Num(1), Var(kRandom)); },
    };
    // Taken before the skipped trees run: if one of them drew, the runtime would be a step ahead
    // and the next comparison would fail.
    BUtlRandom probe = GetScriptRandom();
    for (const auto& build : skipped) {
        EvaluateScriptExpression(*build(), engine);
    }
    const float next = ScriptRandomFraction(probe.Next(-1));
    EXPECT_EQ(EvaluateScriptExpression(*Var(kRandom), engine), next);

    // Evaluated right sides do draw.
    const float drawn = ScriptRandomFraction(probe.Next(-1));
    EXPECT_EQ(EvaluateScriptExpression(*Op(kAdd, Num(1), Var(kRandom)), engine), 1.0f + drawn);
    const float third = ScriptRandomFraction(probe.Next(-1));
    // A fraction can be exactly 0, which makes the & false, so the expected value follows the
    // draw.
    EXPECT_EQ(EvaluateScriptExpression(*Op(kAnd, Num(1), Var(kRandom)), engine), third != 0.0f ? 1.0f : 0.0f);
    // One last draw shows that the + and the & took exactly one step each and the probe is still
    // level with the runtime.
    EXPECT_EQ(EvaluateScriptExpression(*Var(kRandom), engine), ScriptRandomFraction(probe.Next(-1)));
}

}  // namespace
