// A gameplay engine with the real script runtime for tests of statements and
// pattern searches: scripts are built statement by statement, as the parser
// builds them, and the messages the statements send are recorded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gameplay/engine/EngineMessageSink.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/script/ScriptStatement.h"
#include "gameplay/script/ScriptStatementRunner.h"
#include "gameplay/tests/FakeScriptEngine.h"
#include "shell/messages/BMsgGameClasses.h"

class ScriptMessages : public EngineMessageSink {
public:
    void Post(BMsgMessageRef message) override { messages.push_back(std::move(message)); }

    // The recorded messages of one class, in order.
    template <class T>
    std::vector<const T*> Of() const
    {
        std::vector<const T*> found;
        for (const BMsgMessageRef& message : messages) {
            if (auto* typed = dynamic_cast<const T*>(message.Get())) {
                found.push_back(typed);
            }
        }
        return found;
    }

    std::vector<BMsgMessageRef> messages;
};

using Statement = std::unique_ptr<ScriptStatement>;
using Tree = std::unique_ptr<ScriptExpression>;

inline Statement St(int32_t kind, int32_t argument = 0, const char* text = "", Tree e0 = nullptr, Tree e1 = nullptr)
{
    auto statement = std::make_unique<ScriptStatement>(kind, argument, BUtlString(text));
    statement->SetExpression(0, std::move(e0));
    statement->SetExpression(1, std::move(e1));
    return statement;
}

// Set variable n To e.
inline Statement SetVar(uint32_t n, Tree value) { return St(ScriptKind::kSet, int32_t(n), "", std::move(value)); }

// Variable n + 1 (counts runs of the script it stands in).
inline Statement Count(uint32_t n) { return SetVar(n, Op(ScriptCode::kAdd, Var(int32_t(n)), Num(1))); }

inline ScriptRef MakeScript(std::vector<Statement> statements)
{
    auto script = std::make_shared<ScriptStatementList>();
    for (Statement& statement : statements) {
        script->Add(std::move(statement));
    }
    return script;
}

template <class... S>
ScriptRef Script(S... statements)
{
    std::vector<Statement> list;
    (list.push_back(std::move(statements)), ...);
    return MakeScript(std::move(list));
}

struct ScriptRig {
    // Mino types 0 to minoTypes - 1, named by their digit, each with the tag of its number.
    explicit ScriptRig(uint8_t columns = 10, uint8_t rows = 20, uint8_t minoTypes = 4, uint8_t player = 0)
        : engine(columns, rows, player), runner(engine)
    {
        RegisterGameMessageClasses();
        engine.SetMessageSink(&sink);
        runner.SetMessageSink(&sink);
        for (uint8_t type = 0; type < minoTypes; ++type) {
            const uint32_t made = engine.Minos().Create(BUtlString(std::string(1, char('0' + type))), false);
            engine.Minos().AddTag(made, type);
        }
    }

    void Run(const ScriptRef& script) { engine.RunScript(script); }
    float Get(uint32_t n) const { return engine.GetVariable(n); }

    ScriptMessages sink;
    Tengine engine;
    ScriptStatementRunner runner;
};
