// A stand-in for the gameplay engine in tests: it serves the values that
// expressions read, and records the scripts the definition tables run.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "gameplay/engine/Grid.h"
#include "gameplay/script/MinoList.h"
#include "gameplay/script/ScriptExpression.h"
#include "gameplay/script/ScriptRunner.h"
#include "gameplay/script/ScriptValueSource.h"
#include "gameplay/script/ScriptVariables.h"
#include "gameplay/script/TetraminoList.h"

class FakeScriptEngine : public ScriptValueSource, public ScriptRunner {
public:
    float GetVariable(uint32_t n) const override { return variables.Get(n); }
    uint8_t GetRowCount() const override { return rows; }
    const GridCell* GetCurrentMino() const override { return currentMino; }
    const MinoList& GetMinoList() const override { return minos; }
    const TetraminoList& GetTetraminoList() const override { return tetraminos; }
    uint8_t GetPieceColumn() const override { return pieceColumn; }
    uint8_t GetPieceRow() const override { return pieceRow; }
    uint32_t GetPieceDirection() const override { return pieceDirection; }
    uint32_t GetPieceTetramino() const override { return pieceTetramino; }

    void RunScript(const ScriptRef& script) override { ran.push_back(script.get()); }

    ScriptVariables variables;
    uint8_t rows = 20;
    const GridCell* currentMino = nullptr;
    MinoList minos;
    TetraminoList tetraminos;
    uint8_t pieceColumn = 0;
    uint8_t pieceRow = 0;
    uint32_t pieceDirection = 0;
    uint32_t pieceTetramino = 0;
    std::vector<const ScriptStatementList*> ran;
};

// Scripts are the statement runtime's; the tables only hold and hand them on.
// A test script is a distinct address that the fake runner records, never
// dereferenced.
struct alignas(std::max_align_t) FakeScriptToken {
    char unused = 0;
};

inline ScriptRef MakeFakeScript(FakeScriptToken& token)
{
    return ScriptRef(std::shared_ptr<void>(), reinterpret_cast<ScriptStatementList*>(&token));
}

// Expression builders: Num(2.5), Var(3), Op(code, a, b).
inline std::unique_ptr<ScriptExpression> Num(float value)
{
    return std::make_unique<ScriptExpression>(ScriptCode::kNumber, value);
}

inline std::unique_ptr<ScriptExpression> Var(int32_t code) { return std::make_unique<ScriptExpression>(code); }

inline std::unique_ptr<ScriptExpression> Op(int32_t code, std::unique_ptr<ScriptExpression> a,
                                            std::unique_ptr<ScriptExpression> b = nullptr,
                                            std::unique_ptr<ScriptExpression> c = nullptr)
{
    auto node = std::make_unique<ScriptExpression>(code);
    node->SetChild(0, std::move(a));
    node->SetChild(1, std::move(b));
    node->SetChild(2, std::move(c));
    return node;
}

inline ScriptExpressionRef Shared(std::unique_ptr<ScriptExpression> expression)
{
    return ScriptExpressionRef(std::move(expression));
}
