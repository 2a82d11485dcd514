// What the definition tables need to run a script: the engine hands each script
// to the statement runner against itself. Tests supply a recording runner.
#pragma once

#include <memory>

class ScriptStatementList;

// The reference-counted handle in which the definition tables share a script,
// so that one script may sit in several places.
using ScriptRef = std::shared_ptr<ScriptStatementList>;

class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    // Runs a script that is not null; the handle keeps it alive while it runs.
    virtual void RunScript(const ScriptRef& script) = 0;
};
