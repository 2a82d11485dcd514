/*
 * Runs the engine's scripts through one executor and keeps count of the runs in progress. A
 * statement that sets off another script comes back into RunScript before the outer call has
 * returned, so m_depth rises with each nested run and falls as it ends. An empty handle returns
 * before anything is counted.
 */
#include "gameplay/script/ScriptStatementRunner.h"

#include "foundation/BUtlErrorReporter.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/script/ScriptStatement.h"

ScriptStatementRunner::ScriptStatementRunner(Tengine& engine) : m_engine(engine), m_executor(engine), m_search(engine)
{
    m_engine.SetStatementRunner(this);
    m_engine.SetPatternSearch(&m_search);
}

ScriptStatementRunner::~ScriptStatementRunner()
{
    m_engine.SetStatementRunner(nullptr);
    m_engine.SetPatternSearch(nullptr);
}

void ScriptStatementRunner::RunScript(const ScriptRef& script)
{
    if (!script) {
        return;
    }
    // With a limit of 16, a run that finds depth 15 still executes as the sixteenth; one that
    // finds 16 returns with the depth unchanged.
    if (m_depth >= kMaxNesting) {
        if (!m_reportedTooDeep) {
            m_reportedTooDeep = true;
            GetErrorReporter()->ReportSoftError(__FILE__, __LINE__,
                                                "Scripts nested deeper than %u (a custom event that runs itself?); "
                                                "the deeper runs are skipped\n",
                                                kMaxNesting);
        }
        return;
    }
    if (m_depth == 0) {
        m_reportedTooDeep = false;
    }
    // The handle keeps the script alive even if a statement replaces it in its table.
    const ScriptRef running = script;
    ++m_depth;
    running->Run(m_executor);
    --m_depth;
}
