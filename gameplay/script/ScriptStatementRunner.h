// The script runtime of one player's engine: the engine hands every script it
// runs to this runner and every pattern search to the runner's search, and
// the runner runs scripts through its executor. Make one for each engine
// right after the engine, and destroy it before the engine.
#pragma once

#include <cstdint>

#include "gameplay/engine/PatternSearches.h"
#include "gameplay/script/ScriptExecutor.h"
#include "gameplay/script/ScriptRunner.h"

class EngineMessageSink;
class Tengine;

class ScriptStatementRunner : public ScriptRunner {
public:
    // Scripts that run each other (through Event, pattern tests or the
    // engine's operations) nest at most this deep; a deeper run is skipped.
    static constexpr uint32_t kMaxNesting = 16;

    // Installs itself as the engine's statement runner and its pattern search.
    explicit ScriptStatementRunner(Tengine& engine);
    ScriptStatementRunner(const ScriptStatementRunner&) = delete;
    ScriptStatementRunner& operator=(const ScriptStatementRunner&) = delete;
    // Leaves the engine without a runner and a search.
    ~ScriptStatementRunner() override;

    // Runs the script once. A run nested deeper than kMaxNesting is skipped,
    // with one soft report for each outermost run in which that happens.
    void RunScript(const ScriptRef& script) override;

    // The statements' messages go to this sink; null restores the Main Message Handler.
    void SetMessageSink(EngineMessageSink* sink) { m_executor.SetMessageSink(sink); }
    ScriptExecutor& GetExecutor() { return m_executor; }
    GridPatternSearch& GetPatternSearch() { return m_search; }

private:
    Tengine& m_engine;
    ScriptExecutor m_executor;
    GridPatternSearch m_search;
    uint32_t m_depth = 0;
    bool m_reportedTooDeep = false;
};
