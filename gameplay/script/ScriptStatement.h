// The statements of the game-definition scripts and the scripts they make up.
// The parser builds a script once as a flat list in source order; the engine
// runs it whenever its moment comes. The runner handles If / Else / End and
// Exit itself and hands every other statement to the executor
// (ScriptExecutor.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/BUtlString.h"
#include "gameplay/script/ScriptExpression.h"

class ScriptExecutor;

// What a statement does, and where it keeps its operands. "e0" and "e1" are
// expression slots 0 and 1, "arg" the integer argument, "text" the text
// argument. A statement without an operand mentioned keeps none.
namespace ScriptKind {
constexpr int32_t kNone = 0;
constexpr int32_t kIf = 1;  // e0: the condition
constexpr int32_t kElse = 2;
constexpr int32_t kEnd = 3;
constexpr int32_t kSet = 4;  // arg: variable number (7, 11-90), e0: the value
constexpr int32_t kNextLevel = 5;
constexpr int32_t kWin = 6;    // Game Win, Win
constexpr int32_t kLose = 7;   // Game Lose, Lose
constexpr int32_t kScore = 8;  // e0: the amount
constexpr int32_t kScoreReset = 9;
constexpr int32_t kExit = 10;
constexpr int32_t kSetBag = 11;    // arg: tetramino index, e0: the bag count
constexpr int32_t kResetBag = 12;  // arg: tetramino index
constexpr int32_t kSequence = 13;  // text: sequence name, e0: queue position
constexpr int32_t kMixGarbage = 14;
constexpr int32_t kGarbage = 15;       // e0: row count, null for 1
constexpr int32_t kMixedGarbage = 16;  // e0: row count, null for 1
constexpr int32_t kTrash = 17;         // text: trash name
constexpr int32_t kPattern = 18;       // text: pattern name, e0: x, e1: y
constexpr int32_t kIPattern = 19;      // text: pattern name, e0: x, e1: y
constexpr int32_t kShape = 20;         // text: shape name, e0: x, e1: y
constexpr int32_t kSound = 21;         // text: sound name
constexpr int32_t kLoopingSound = 22;  // text: sound name
constexpr int32_t kStopSound = 23;     // text: sound name
constexpr int32_t kStopAllSounds = 24;
constexpr int32_t kPreloadSound = 25;  // text: sound name
constexpr int32_t kUnloadSound = 26;   // text: sound name
constexpr int32_t kUnloadAllSounds = 27;
constexpr int32_t kShuffle = 28;     // e0: queue position
constexpr int32_t kShift = 29;       // arg: direction (0 up, 1 down, 2 left, 3 right)
constexpr int32_t kRotate = 30;      // arg: direction (0 up, 1 down, 2 left, 3 right)
constexpr int32_t kPatternOn = 31;   // Set Pattern T0 1
constexpr int32_t kPatternOff = 32;  // Set Pattern T0 0
constexpr int32_t kSend = 33;        // text: custom event name
constexpr int32_t kEvent = 34;       // text: custom event name
constexpr int32_t kGravityOff = 35;  // Set Gravity To 0
constexpr int32_t kGravityOn = 36;   // Set Gravity To 1
constexpr int32_t kTouch = 37;
constexpr int32_t kSolidify = 38;
constexpr int32_t kSetGhost = 39;          // e0: the value (nothing at run time)
constexpr int32_t kMessage = 40;           // text: the message
constexpr int32_t kMessageValue = 41;      // e0: the value, text: the text before it
constexpr int32_t kLineColor = 42;         // e0: the script's y of the row, arg: packed colour
constexpr int32_t kDefaultLineColor = 43;  // arg: packed colour
constexpr int32_t kLineColorClear = 44;
constexpr int32_t kSetMino = 45;             // arg: mino type
constexpr int32_t kSetMinoUsingSticky = 46;  // arg: mino type
constexpr int32_t kKillMino = 48;
constexpr int32_t kKillMinoUsingSticky = 49;
constexpr int32_t kMutateMino = 51;
constexpr int32_t kMinoMood = 52;       // e0: the mood
constexpr int32_t kMinoIntensity = 53;  // arg: 0 Low, 1 Medium, 2 High
constexpr int32_t kTrace = 54;          // text: the text
constexpr int32_t kTraceValue = 55;     // e0: the value, text: the text
constexpr int32_t kDumpGrid = 56;
}  // namespace ScriptKind

class ScriptStatement {
public:
    static constexpr uint32_t kSlots = 2;

    static void* operator new(size_t size) { return ScriptNodeMemory::Allocate(size); }
    static void operator delete(void* block, size_t size) noexcept { ScriptNodeMemory::Release(block, size); }

    // A new statement has kind 0, no expressions, argument 0 and an empty text.
    ScriptStatement() = default;
    explicit ScriptStatement(int32_t kind, int32_t argument = 0, const BUtlString& text = BUtlString())
        : m_kind(kind), m_argument(argument), m_text(text)
    {}
    ScriptStatement(const ScriptStatement&) = delete;
    ScriptStatement& operator=(const ScriptStatement&) = delete;

    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    // Takes ownership and deletes the tree the slot held; a slot number of 2
    // or more changes nothing (the given tree is deleted).
    void SetExpression(uint32_t slot, std::unique_ptr<ScriptExpression> expression)
    {
        if (slot < kSlots) {
            m_expressions[slot] = std::move(expression);
        }
    }
    // Null when the slot is empty or its number is 2 or more.
    const ScriptExpression* GetExpression(uint32_t slot) const
    {
        return slot < kSlots ? m_expressions[slot].get() : nullptr;
    }
    int32_t GetArgument() const { return m_argument; }
    void SetArgument(int32_t argument) { m_argument = argument; }
    const BUtlString& GetText() const { return m_text; }
    void SetText(const BUtlString& text) { m_text = text; }

    // The Line Color argument: r in bits 16-23, g in 8-15, b in 0-7, each
    // taken modulo 256.
    static int32_t PackColour(int32_t red, int32_t green, int32_t blue);

private:
    std::unique_ptr<ScriptExpression> m_expressions[kSlots];
    int32_t m_kind = ScriptKind::kNone;
    int32_t m_argument = 0;
    BUtlString m_text;
};

// A script: its statements in source order, owned by the list.
class ScriptStatementList {
public:
    ScriptStatementList() = default;
    ScriptStatementList(const ScriptStatementList&) = delete;
    ScriptStatementList& operator=(const ScriptStatementList&) = delete;

    // Appends a statement that is not null and returns it.
    ScriptStatement& Add(std::unique_ptr<ScriptStatement> statement);
    // Appends a new statement of that kind and returns it for its operands.
    ScriptStatement& Add(int32_t kind, int32_t argument = 0, const BUtlString& text = BUtlString());
    uint32_t Count() const { return uint32_t(m_statements.size()); }
    bool IsEmpty() const { return m_statements.empty(); }
    // Null outside the list.
    const ScriptStatement* Get(uint32_t index) const;

    // Runs the script once from its first statement against the executor's
    // engine: the locals D0 to D9 (and Result) start at 0.0, If / Else / End
    // nest by a counter of the run, Exit ends the run, every other statement
    // goes to ScriptExecutor::ExecuteScriptStatement. The counter belongs to
    // the run, so a script that runs itself through Event leaves the outer
    // run's nesting intact.
    void Run(ScriptExecutor& executor) const;

private:
    std::vector<std::unique_ptr<ScriptStatement>> m_statements;
};
