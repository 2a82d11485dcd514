#include "gameplay/script/ScriptStatement.h"

#include "gameplay/engine/Tengine.h"
#include "gameplay/script/ScriptExecutor.h"
#include "gameplay/script/ScriptVariables.h"

int32_t ScriptStatement::PackColour(int32_t red, int32_t green, int32_t blue)
{
    return int32_t((uint32_t(red) & 0xFFu) << 16 | (uint32_t(green) & 0xFFu) << 8 | (uint32_t(blue) & 0xFFu));
}

ScriptStatement& ScriptStatementList::Add(std::unique_ptr<ScriptStatement> statement)
{
    m_statements.push_back(std::move(statement));
    return *m_statements.back();
}

ScriptStatement& ScriptStatementList::Add(int32_t kind, int32_t argument, const BUtlString& text)
{
    return Add(std::make_unique<ScriptStatement>(kind, argument, text));
}

const ScriptStatement* ScriptStatementList::Get(uint32_t index) const
{
    return index < m_statements.size() ? m_statements[index].get() : nullptr;
}

namespace {

// Skips forward from the statement after `from` over a branch at nesting
// level `level`: every If raises the counter, every End lowers it, and the End
// that finds the counter at `level` ends the skip; with stopAtElse an Else at
// `level` ends it too. Returns the index to go on at, the count when the
// skip runs off the end. If, Else and End pair by this counter alone.
uint32_t SkipBranch(const std::vector<std::unique_ptr<ScriptStatement>>& statements, uint32_t from, int32_t level,
                    bool stopAtElse, int32_t& counter)
{
    for (uint32_t j = from + 1; j < statements.size(); ++j) {
        switch (statements[j]->GetKind()) {
        case ScriptKind::kIf:
            ++counter;
            break;
        case ScriptKind::kElse:
            if (stopAtElse && counter == level) {
                return j + 1;
            }
            break;
        case ScriptKind::kEnd:
            if (counter-- == level) {
                return j + 1;
            }
            break;
        default:
            break;
        }
    }
    return uint32_t(statements.size());
}

}  // namespace

void ScriptStatementList::Run(ScriptExecutor& executor) const
{
    executor.GetEngine().SetVariableRun(0.0f, ScriptVar::kLocalD0, ScriptVar::kResult - ScriptVar::kLocalD0 + 1);
    int32_t counter = 0;
    uint32_t i = 0;
    while (i < m_statements.size()) {
        const ScriptStatement& statement = *m_statements[i];
        switch (statement.GetKind()) {
        case ScriptKind::kIf: {
            const int32_t level = ++counter;
            if (executor.ExecuteScriptStatement(statement) != 0.0f) {
                ++i;
            } else {
                i = SkipBranch(m_statements, i, level, true, counter);
            }
            break;
        }
        case ScriptKind::kElse:
            // Reached by execution: the true branch has ended.
            i = SkipBranch(m_statements, i, counter, false, counter);
            break;
        case ScriptKind::kEnd:
            --counter;
            ++i;
            break;
        case ScriptKind::kExit:
            return;
        default:
            executor.ExecuteScriptStatement(statement);
            ++i;
            break;
        }
    }
}
