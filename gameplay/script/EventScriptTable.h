// The engine's event scripts by number and the script's custom events by name.
#pragma once

#include <cstdint>
#include <map>

#include "foundation/BUtlString.h"
#include "gameplay/script/NamedTable.h"
#include "gameplay/script/ScriptExpression.h"
#include "gameplay/script/ScriptRunner.h"

enum class CustomEventTrigger : uint32_t { Manual = 0, GameTime = 1, LevelTime = 2 };

struct CustomEvent {
    CustomEventTrigger trigger = CustomEventTrigger::Manual;
    ScriptExpressionRef time;  // none for Manual
    ScriptRef script;
};

class EventScriptTable {
public:
    // A later registration under the same number (or name) replaces the earlier one.
    void Register(uint32_t number, ScriptRef script);
    void RegisterCustomEvent(const BUtlString& name, const CustomEvent& event);
    // Null when nothing is registered under the number.
    ScriptRef Get(uint32_t number) const;
    const CustomEvent* FindCustomEvent(const BUtlString& name) const { return m_customEvents.Find(name); }

    // Every run does nothing when there is no entry or no script.
    void Run(uint32_t number, ScriptRunner& runner) const;
    // Only Manual events run by name.
    void RunCustomEvent(const BUtlString& name, ScriptRunner& runner) const;
    // For the events of that trigger, in the order of their names: runs each
    // whose time expression, truncated, equals timeValue. An event without a
    // time expression never runs this way.
    void RunTimedEvents(CustomEventTrigger trigger, int32_t timeValue, const ScriptValueSource& engine,
                        ScriptRunner& runner) const;

private:
    std::map<uint32_t, ScriptRef> m_scripts;
    NamedTable<CustomEvent> m_customEvents;
};
