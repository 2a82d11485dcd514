// Expression trees of the game-definition scripts and their evaluator. The
// parser builds a tree once; the runtime evaluates it against one player's
// engine. Values are 32-bit floats; truth is 1.0 or 0.0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gameplay/script/ScriptValueSource.h"

class BUtlRandom;

// What a node computes. Codes 1 to 90 read the variable of that number
// (ScriptVariables.h); other codes that are not listed evaluate to 0.0.
namespace ScriptCode {
constexpr int32_t kNone = 0;
constexpr int32_t kMinoX = 91;
constexpr int32_t kMinoY = 92;
constexpr int32_t kMinoD0 = 93;  // Mino.D0 .. Mino.D9 are 93 .. 102
constexpr int32_t kMinoID = 103;
constexpr int32_t kPieceX = 104;
constexpr int32_t kPieceY = 105;
constexpr int32_t kPieceDir = 106;
constexpr int32_t kPieceID = 107;
constexpr int32_t kNumber = 108;
constexpr int32_t kRandom = 109;  // X
constexpr int32_t kNegate = 110;
constexpr int32_t kNot = 111;       // !
constexpr int32_t kTruncate = 112;  // #
constexpr int32_t kAbsolute = 113;  // @
constexpr int32_t kMultiply = 114;
constexpr int32_t kDivide = 115;
constexpr int32_t kIntDivide = 116;  // backslash
constexpr int32_t kModulo = 117;
constexpr int32_t kPower = 118;
constexpr int32_t kAdd = 119;
constexpr int32_t kSubtract = 120;
constexpr int32_t kLess = 121;
constexpr int32_t kGreater = 122;
constexpr int32_t kLessEqual = 123;
constexpr int32_t kGreaterEqual = 124;
constexpr int32_t kEqual = 125;
constexpr int32_t kNotEqual = 126;
constexpr int32_t kAnd = 127;
constexpr int32_t kOr = 128;
constexpr int32_t kConditional = 129;  // a ? b : c
}  // namespace ScriptCode

// Memory for the nodes of parsed scripts (expressions and statements), made
// by the thousand for each game and kept as long as its engine: blocks of a
// few sizes, cut from large slabs and reused through a free list of each
// thread, where a heap allocation each would cost several times as much.
// Blocks go back to their list, never to the heap; larger objects go to the
// heap directly.
namespace ScriptNodeMemory {
void* Allocate(size_t size);
void Release(void* block, size_t size) noexcept;
}  // namespace ScriptNodeMemory

class ScriptExpression {
public:
    static constexpr uint32_t kChildren = 3;

    static void* operator new(size_t size) { return ScriptNodeMemory::Allocate(size); }
    static void operator delete(void* block, size_t size) noexcept { ScriptNodeMemory::Release(block, size); }

    ScriptExpression() = default;
    ScriptExpression(int32_t code, float constant = 0.0f) : m_constant(constant), m_code(code) {}
    ScriptExpression(const ScriptExpression&) = delete;
    ScriptExpression& operator=(const ScriptExpression&) = delete;
    // Frees a chain of first operands (a long flat sum) link by link; the other
    // slots nest no deeper than the parser's stack allows.
    ~ScriptExpression();

    // Takes ownership of child and deletes the tree the slot held before;
    // slots of 3 and more are refused (false) and child is deleted.
    bool SetChild(uint32_t slot, std::unique_ptr<ScriptExpression> child)
    {
        if (slot >= kChildren) {
            return false;
        }
        m_children[slot] = std::move(child);
        return true;
    }
    const ScriptExpression* GetChild(uint32_t slot) const { return slot < kChildren ? m_children[slot].get() : nullptr; }

    float GetConstant() const { return m_constant; }
    void SetConstant(float value) { m_constant = value; }
    int32_t GetCode() const { return m_code; }
    void SetCode(int32_t code) { m_code = code; }

private:
    std::unique_ptr<ScriptExpression> m_children[kChildren];
    float m_constant = 0.0f;
    int32_t m_code = ScriptCode::kNone;
};

// The reference-counted handle in which the definition tables share a tree.
using ScriptExpressionRef = std::shared_ptr<ScriptExpression>;

// The node's value against one engine. Every operand an operator needs must be
// present (the parser never builds less).
float EvaluateScriptExpression(const ScriptExpression& node, const ScriptValueSource& engine);

// Truncation toward zero to a 32-bit integer, as every integer use of a script
// value does; a value without a 32-bit integer (out of range, infinite, NaN)
// gives -2147483648.
int32_t ScriptTruncate(double value);

// The value of X for one value of the runtime's generator: a fraction in [0, 1).
float ScriptRandomFraction(uint32_t generatorValue);
// The runtime's own generator behind X (seed 0, never reseeded), shared by the
// engines of all players; each evaluation of X advances it one step.
const BUtlRandom& GetScriptRandom();
