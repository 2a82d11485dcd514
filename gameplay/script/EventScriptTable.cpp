/*
 * Maps numbers to scripts and names to custom events, and hands a script to the caller's runner
 * when its key, or its trigger and time, match. A lookup that finds nothing ends quietly. The
 * table keeps no runner or engine of its own; both come in with the call that needs them.
 */
#include "gameplay/script/EventScriptTable.h"

void EventScriptTable::Register(uint32_t number, ScriptRef script) { m_scripts[number] = std::move(script); }

void EventScriptTable::RegisterCustomEvent(const BUtlString& name, const CustomEvent& event)
{
    m_customEvents.Define(name) = event;
}

ScriptRef EventScriptTable::Get(uint32_t number) const
{
    auto found = m_scripts.find(number);
    return found != m_scripts.end() ? found->second : nullptr;
}

void EventScriptTable::Run(uint32_t number, ScriptRunner& runner) const
{
    if (ScriptRef script = Get(number)) {
        runner.RunScript(script);
    }
}

void EventScriptTable::RunCustomEvent(const BUtlString& name, ScriptRunner& runner) const
{
    const CustomEvent* event = m_customEvents.Find(name);
    if (event != nullptr && event->trigger == CustomEventTrigger::Manual && event->script) {
        runner.RunScript(event->script);
    }
}

void EventScriptTable::RunTimedEvents(CustomEventTrigger trigger, int32_t timeValue, const ScriptValueSource& engine,
                                      ScriptRunner& runner) const
{
    // Without this return, a Manual trigger would match manual events that happen to carry a time
    // expression.
    if (trigger == CustomEventTrigger::Manual) {
        return;
    }
    for (const auto& [name, event] : m_customEvents) {
        if (event.trigger != trigger || !event.time || !event.script) {
            continue;
        }
        // The expression is evaluated again on each call, and one that yields 30.9 runs when
        // timeValue is 30.
        if (ScriptTruncate(EvaluateScriptExpression(*event.time, engine)) == timeValue) {
            runner.RunScript(event.script);
        }
    }
}
