// Executes the statements of the game-definition scripts against one player's
// engine: variables and engine state, the engine's playfield operations, and
// the messages to the rest of the game (sounds, custom events, scoreboard
// text, mino mood and intensity).
#pragma once

#include <cstdint>

#include "foundation/BUtlString.h"

class EngineMessageSink;
class ScriptStatement;
class Tengine;

class ScriptExecutor {
public:
    // Mino Mood is limited to this range either way.
    static constexpr int32_t kMoodLimit = 5;

    // Messages go to the Main Message Handler until another sink is set.
    explicit ScriptExecutor(Tengine& engine);

    Tengine& GetEngine() { return m_engine; }
    // Null restores the Main Message Handler.
    void SetMessageSink(EngineMessageSink* sink);

    // Executes one statement. The result is the truth value of an If (1.0 or
    // 0.0) and 0.0 for every other kind; If, Else, End and Exit themselves
    // are the runner's. Statements on the current mino do nothing while none
    // is current, and names that nothing has at run time do nothing.
    float ExecuteScriptStatement(const ScriptStatement& statement);

private:
    void Execute(const ScriptStatement& statement);
    float Evaluate(const ScriptStatement& statement, uint32_t slot) const;
    int32_t EvaluateInteger(const ScriptStatement& statement, uint32_t slot) const;
    // The cell (column, row index) of a statement's x in slot 0 and the
    // script's y in slot 1; y is evaluated first.
    void EvaluatePosition(const ScriptStatement& statement, uint8_t* column, uint8_t* row) const;
    void ChangeCurrentMino(int32_t type);

    Tengine& m_engine;
    EngineMessageSink* m_sink;
};

// A sound request for the player's sound manager (a BMsgSound command), as the
// sound statements send it; the parser preloads sounds through it too. A null
// sink posts to the Main Message Handler.
void PostScriptSound(uint8_t player, uint32_t command, const BUtlString& name, EngineMessageSink* sink = nullptr);
