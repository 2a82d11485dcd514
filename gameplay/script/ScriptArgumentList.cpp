/*
 * Owns one expression tree per slot and evaluates it on demand against the current engine, caching
 * no result. Evaluate also gives 0.0 while no engine is set.
 */
#include "gameplay/script/ScriptArgumentList.h"

void ScriptArgumentList::SetSlot(uint32_t slot, std::unique_ptr<ScriptExpression> expression)
{
    if (slot < kSlots) {
        m_slots[slot] = std::move(expression);
    }
}

const ScriptExpression* ScriptArgumentList::GetSlot(uint32_t slot) const
{
    return slot < kSlots ? m_slots[slot].get() : nullptr;
}

float ScriptArgumentList::Evaluate(uint32_t slot) const
{
    const ScriptExpression* expression = GetSlot(slot);
    if (expression == nullptr || m_engine == nullptr) {
        return 0.0f;
    }
    return EvaluateScriptExpression(*expression, *m_engine);
}
