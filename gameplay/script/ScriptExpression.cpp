#include "gameplay/script/ScriptExpression.h"

#include <climits>
#include <cmath>
#include <mutex>
#include <new>
#include <vector>

#include "foundation/BUtlRandom.h"
#include "gameplay/engine/Grid.h"
#include "gameplay/script/MinoList.h"
#include "gameplay/script/TetraminoList.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VX_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define VX_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define VX_POISON(block, size) ((void)(block), (void)(size))
#define VX_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace {

constexpr size_t kBlockGrain = 16;  // block sizes step by this, which is also their alignment
constexpr size_t kBlockSizes = 8;   // blocks of 16 to 128 bytes
constexpr size_t kSlabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

// The blocks of one size for one thread: those given back, and the uncut
// rest of the newest slab.
struct BlockList {
    FreeBlock* free;
    char* next;
    char* end;
};

thread_local BlockList t_blocks[kBlockSizes];

// Every slab cut so far, linked through its first bytes: they stay reachable
// for the process's life, also when the thread that cut them has ended.
struct Slab {
    Slab* previous;
};
std::mutex g_slabMutex;
Slab* g_slabs = nullptr;

char* NewSlab()
{
    auto* slab = static_cast<Slab*>(::operator new(kSlabBytes));
    {
        const std::lock_guard<std::mutex> lock(g_slabMutex);
        slab->previous = g_slabs;
        g_slabs = slab;
    }
    char* blocks = reinterpret_cast<char*>(slab) + kBlockGrain;
    VX_POISON(blocks, kSlabBytes - kBlockGrain);
    return blocks;
}

// A block from a new slab, or from the heap for a size beyond the blocks'.
[[gnu::noinline]] void* AllocateFurther(size_t size)
{
    if (size == 0 || size > kBlockGrain * kBlockSizes) {
        return ::operator new(size);
    }
    const size_t bytes = ((size - 1) / kBlockGrain + 1) * kBlockGrain;
    BlockList& list = t_blocks[(size - 1) / kBlockGrain];
    list.next = NewSlab();
    list.end = list.next + (kSlabBytes - kBlockGrain);
    void* block = list.next;
    list.next += bytes;
    VX_UNPOISON(block, bytes);
    return block;
}

BUtlRandom& ScriptRandom()
{
    // Construction gives seed 0 and the full 32-bit range, as X expects.
    static BUtlRandom generator;
    return generator;
}

// Scripts count y from the top row; the engine's rows count from the bottom.
double FlipRow(const ScriptValueSource& engine, uint32_t row)
{
    return double(int32_t(engine.GetRowCount()) - 1 - int32_t(row));
}

double Truth(bool value) { return value ? 1.0 : 0.0; }

// The operators that always evaluate both operands.
double Binary(int32_t code, double a, double b)
{
    switch (code) {
    case ScriptCode::kMultiply:
        return a * b;
    case ScriptCode::kDivide:
        return a / b;
    case ScriptCode::kIntDivide:
        return ScriptTruncate(a / b);
    case ScriptCode::kModulo: {
        const int32_t ia = ScriptTruncate(a);
        const int32_t ib = ScriptTruncate(b);
        // Neither has an integer remainder, and both would trap the processor.
        if (ib == 0 || (ia == INT32_MIN && ib == -1)) {
            return 0.0;
        }
        return ia % ib;
    }
    case ScriptCode::kPower:
        return std::pow(a, b);
    case ScriptCode::kAdd:
        return a + b;
    case ScriptCode::kSubtract:
        return a - b;
    case ScriptCode::kLess:
        return Truth(a < b);
    case ScriptCode::kGreater:
        return Truth(a > b);
    case ScriptCode::kLessEqual:
        return Truth(a <= b);
    case ScriptCode::kGreaterEqual:
        return Truth(a >= b);
    case ScriptCode::kEqual:
        return Truth(a == b);
    case ScriptCode::kNotEqual:
        return Truth(a != b);
    default:
        return 0.0;
    }
}

double Evaluate(const ScriptExpression& node, const ScriptValueSource& engine);

// The operators whose first operand is evaluated first, and which the parser
// chains through that operand (a + b + c is (a + b) + c).
bool ChainsFirstOperand(int32_t code)
{
    return (code >= ScriptCode::kMultiply && code <= ScriptCode::kOr) || code == ScriptCode::kConditional;
}

// A chained operator applied to the value of its first operand.
double ApplyChained(const ScriptExpression& node, double first, const ScriptValueSource& engine)
{
    const int32_t code = node.GetCode();
    auto operand = [&](uint32_t slot) { return Evaluate(*node.GetChild(slot), engine); };
    // Only the left operand of a binary operator is rounded to a float.
    const double left = double(float(first));
    switch (code) {
    case ScriptCode::kAnd:
        if (left == 0.0) {
            return 0.0;
        }
        return Truth(operand(1) != 0.0);
    case ScriptCode::kOr:
        if (left != 0.0) {
            return 1.0;
        }
        return Truth(operand(1) != 0.0);
    case ScriptCode::kConditional:
        return first != 0.0 ? operand(1) : operand(2);
    default:
        // Left before right: with X on both sides the order decides which draw each gets.
        return Binary(code, left, operand(1));
    }
}

double EvaluateUnchained(const ScriptExpression& node, const ScriptValueSource& engine);

// Values travel as doubles inside a tree so that only the left operand of a
// binary operator is rounded to a float before the operation; the caller
// stores the final value as a float. A chain of first operands is walked in a
// loop, so that a long flat sum takes no call per term.
double Evaluate(const ScriptExpression& node, const ScriptValueSource& engine)
{
    if (!ChainsFirstOperand(node.GetCode())) {
        return EvaluateUnchained(node, engine);
    }
    constexpr size_t kInline = 32;
    const ScriptExpression* inlineChain[kInline];
    std::vector<const ScriptExpression*> longChain;
    size_t length = 0;
    const ScriptExpression* at = &node;
    for (; ChainsFirstOperand(at->GetCode()); at = at->GetChild(0)) {
        if (length < kInline) {
            inlineChain[length] = at;
        } else {
            if (longChain.empty()) {
                longChain.assign(inlineChain, inlineChain + kInline);
            }
            longChain.push_back(at);
        }
        ++length;
    }
    const ScriptExpression* const* chain = longChain.empty() ? inlineChain : longChain.data();
    double value = EvaluateUnchained(*at, engine);
    for (size_t i = length; i-- > 0;) {
        value = ApplyChained(*chain[i], value, engine);
    }
    return value;
}

double EvaluateUnchained(const ScriptExpression& node, const ScriptValueSource& engine)
{
    const int32_t code = node.GetCode();
    if (code >= 1 && code <= 90) {
        return engine.GetVariable(uint32_t(code));
    }
    auto operand = [&](uint32_t slot) { return Evaluate(*node.GetChild(slot), engine); };

    switch (code) {
    case ScriptCode::kMinoX:
    case ScriptCode::kMinoY:
    case ScriptCode::kMinoID: {
        const GridCell* mino = engine.GetCurrentMino();
        if (mino == nullptr) {
            return 0.0;
        }
        if (code == ScriptCode::kMinoX) {
            return mino->Column();
        }
        if (code == ScriptCode::kMinoY) {
            return FlipRow(engine, mino->Row());
        }
        return mino->type;
    }
    case ScriptCode::kPieceX:
        return engine.GetPieceColumn();
    case ScriptCode::kPieceY:
        return FlipRow(engine, engine.GetPieceRow());
    case ScriptCode::kPieceDir:
        return engine.GetPieceDirection();
    case ScriptCode::kPieceID:
        return engine.GetTetraminoList().GetIdentifier(engine.GetPieceTetramino());
    case ScriptCode::kNumber:
        return node.GetConstant();
    case ScriptCode::kRandom:
        return ScriptRandomFraction(ScriptRandom().Next(-1));
    case ScriptCode::kNegate:
        return -operand(0);
    case ScriptCode::kNot:
        return Truth(operand(0) == 0.0);
    case ScriptCode::kTruncate:
        return ScriptTruncate(operand(0));
    case ScriptCode::kAbsolute:
        return std::fabs(operand(0));
    default:
        if (code >= ScriptCode::kMinoD0 && code < ScriptCode::kMinoD0 + 10) {
            const GridCell* mino = engine.GetCurrentMino();
            if (mino == nullptr) {
                return 0.0;
            }
            return engine.GetMinoList().GetValue(uint32_t(mino->type), uint32_t(code - ScriptCode::kMinoD0));
        }
        return 0.0;
    }
}

}  // namespace

void* ScriptNodeMemory::Allocate(size_t size)
{
    if (size - 1 < kBlockGrain * kBlockSizes) {
        const size_t index = (size - 1) / kBlockGrain;
        const size_t bytes = (index + 1) * kBlockGrain;
        BlockList& list = t_blocks[index];
        if (FreeBlock* block = list.free) {
            VX_UNPOISON(block, bytes);
            list.free = block->next;
            return block;
        }
        if (size_t(list.end - list.next) >= bytes) {
            void* block = list.next;
            list.next += bytes;
            VX_UNPOISON(block, bytes);
            return block;
        }
    }
    return AllocateFurther(size);
}

void ScriptNodeMemory::Release(void* block, size_t size) noexcept
{
    if (block == nullptr) {
        return;
    }
    if (size == 0 || size > kBlockGrain * kBlockSizes) {
        ::operator delete(block);
        return;
    }
    const size_t index = (size - 1) / kBlockGrain;
    BlockList& list = t_blocks[index];
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = list.free;
    list.free = freed;
    VX_POISON(block, (index + 1) * kBlockGrain);
}

ScriptExpression::~ScriptExpression()
{
    std::unique_ptr<ScriptExpression> rest = std::move(m_children[0]);
    while (rest) {
        std::unique_ptr<ScriptExpression> next = std::move(rest->m_children[0]);
        rest = std::move(next);
    }
}

float EvaluateScriptExpression(const ScriptExpression& node, const ScriptValueSource& engine)
{
    return float(Evaluate(node, engine));
}

int32_t ScriptTruncate(double value)
{
    // The comparisons are false for NaN, which therefore takes the fallback too.
    if (value > -2147483649.0 && value < 2147483648.0) {
        return int32_t(value);
    }
    return INT32_MIN;
}

float ScriptRandomFraction(uint32_t generatorValue)
{
    // The generator's values stay below 2^31. Their top 24 bits over 2^24 are
    // exact in a float, so rounding can never reach 1.0.
    return float((generatorValue & 0x7FFFFFFFu) >> 7) / 16777216.0f;
}

const BUtlRandom& GetScriptRandom() { return ScriptRandom(); }
