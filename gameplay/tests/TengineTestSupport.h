// A gameplay engine built through the records API, as the parser would build
// it, for headless tests: every message it posts and every script it runs is
// written, in order, into one trace of text lines.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/engine/EngineMessageSink.h"
#include "gameplay/engine/PatternSearch.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/tests/FakeScriptEngine.h"
#include "gameplay/tests/GridAscii.h"

using Trace = std::vector<std::string>;

// A message as one line of its fields: "SetPos 3 @4,7 d0 v1 c2".
std::string DescribeEngineMessage(const BMsgMessage& message);

class RecordingSink : public EngineMessageSink {
public:
    explicit RecordingSink(Trace* trace) : m_trace(trace) {}
    void Post(BMsgMessageRef message) override;

    // The messages themselves, for the fields the trace leaves out.
    std::vector<BMsgMessageRef> messages;

private:
    Trace* m_trace;
};

// Scripts that are test actions: running one writes "run <name>" into the
// trace, then does the action.
class TestScripts : public ScriptRunner {
public:
    explicit TestScripts(Trace* trace) : m_trace(trace) {}
    ScriptRef Make(const std::string& name, std::function<void()> action = {});
    void RunScript(const ScriptRef& script) override;

private:
    struct Entry {
        std::string name;
        std::function<void()> action;
    };
    Trace* m_trace;
    std::vector<std::unique_ptr<FakeScriptToken>> m_tokens;
    std::map<const ScriptStatementList*, Entry> m_entries;
};

// The pattern search of a line game: every full row is kill-flagged. Each
// search over the field writes "search <pattern>" into the trace.
class FullRowSearch : public PatternSearch {
public:
    FullRowSearch(Tengine& engine, Trace* trace) : m_engine(engine), m_trace(trace) {}
    bool SearchAll(Pattern& pattern) override;
    // Writes "search <pattern> at c,r" and answers atResult.
    bool SearchAt(Pattern& pattern, uint8_t column, uint8_t row) override;

    bool atResult = false;

private:
    Tengine& m_engine;
    Trace* m_trace;
};

// The names under which the trace shows the engine's event scripts.
std::string EngineEventName(uint32_t number);

// Timings of the phases in ms, as the script's expressions give them.
struct RigTimings {
    float generation = 0;
    float fall = 1000;
    float softDrop = 100;
    float hardDrop = 0;
    float lock = 500;
    float eliminate = 100;
    float gravity = 100;
};

struct EngineRig {

    // Mino types: 0 "A" (tag 0, sticks to itself), 1 "B" (tag 1, sticks to
    // itself), 2 "C" (tag 2, sticks to nothing), 3 "N" (tag 0, Antigravity).
    // Pieces: 0 "O" (the 2x2 square of A), 1 "I" (four A in a row, from -1 to
    // 2), 2 "T" (A at -1,0 0,0 1,0 0,1). Every offset list is (0, 0).
    EngineRig(uint8_t columns = 6, uint8_t rows = 8, uint8_t player = 0, RigTimings timings = RigTimings{});

    // Registers a named script for every event the engine runs.
    void TraceAllEvents();
    // Registers a named script (with an action) for one event.
    void OnEvent(uint32_t number, std::function<void()> action = {});
    // A pattern searched over the whole field by the full-row search.
    void AddLinePattern();
    void SetTiming(uint32_t slot, float value);

    // n updates of ms each.
    void Run(uint32_t ms, int n = 1);
    // Updates of ms until the phase is reached (at most limit updates); false if not.
    bool RunUntilPhase(uint32_t phase, uint32_t ms = 100, int limit = 100);
    // Begins a game, loads the field picture (grouping it), and brings the
    // named piece out at (x, y); the trace is emptied afterwards.
    void StartPiece(const char* tetramino, uint8_t x, uint8_t y, const GridPicture& field = {});
    // The trace so far, and empties it.
    Trace Take();

    Trace trace;
    RecordingSink sink{&trace};
    TestScripts scripts{&trace};
    std::unique_ptr<Tengine> engine;
    std::unique_ptr<FullRowSearch> search;
};

// The field with each block group as a letter (a, b, ... in the order the
// scan from the top row meets them), '.' for an empty cell and '?' for a
// mino of no group.
GridPicture DrawGroups(Tengine& engine);
// The field's minos and, in a second picture of the same size, the piece
// (instance number) each came from as a letter; then the groups are formed.
void LoadField(Tengine& engine, const GridPicture& types, const GridPicture& pieces = {});
// The kill flags as 'x'.
void LoadKills(Tengine& engine, const GridPicture& kills);
