/*
 * Builds a Tengine with a small fixed set of minos and pieces and records what it does as lines of
 * text. The EngineRig constructor connects the engine to a message sink, a script runner and a
 * pattern search, and each of them appends to the trace, so the lines stand in the order in which
 * things happened. Tests then advance the engine with Run or RunUntilPhase and collect the lines
 * with Take. The helpers at the end turn the grid into pictures and back, with the top row first.
 */
#include "gameplay/tests/TengineTestSupport.h"

#include <cstdarg>
#include <cstdio>

#include "gameplay/engine/EngineEvents.h"
#include "shell/messages/BMsgGameClasses.h"

namespace {

// Declared separately because GCC does not accept the attribute in this place on a definition. It
// lets the compiler check the arguments against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // Longer text is cut at 255 characters. Blocks and clear records are therefore formatted one
    // at a time and appended to a string.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Positions travel as signed bytes; the field's are unsigned.
int Byte(int8_t value) { return int(uint8_t(value)); }

// The ids 3 and 7 give \"[3 7]\", and an empty list gives \"[]\".
std::string Groups(const std::vector<uint32_t>& ids)
{
    std::string text;
    for (uint32_t id : ids) {
        text += (text.empty() ? "" : " ") + std::to_string(id);
    }
    return "[" + text + "]";
}

}  // namespace

// Tries one message class after another and formats the first that fits. The expected traces
// compare this text literally, so a change to a format has to be made in them too. A class without
// a branch still leaves a line with its name and cannot go unnoticed.
std::string DescribeEngineMessage(const BMsgMessage& message)
{
    if (auto* m = dynamic_cast<const BMsgGridonSetup*>(&message)) {
        return Format("Setup %ux%u %g %g", m->GetColumns(), m->GetRows(), m->GetFirstFloat(), m->GetSecondFloat());
    }
    if (auto* m = dynamic_cast<const BMsgGridonCreate*>(&message)) {
        std::string text = Format("Create t%d", m->GetGameType());
        for (const BlkGrp& group : m->GetGroups()) {
            text += Format(" {%u %u @%d,%d:", group.groupId, group.opacity, Byte(group.x), Byte(group.y));
            for (const BlkRecord& block : group.blocks) {
                text += Format(" %d,%d=%u", block.column, block.row, block.mino);
            }
            text += "}";
        }
        return text;
    }
    if (auto* m = dynamic_cast<const BMsgGridonSetPos*>(&message)) {
        return Format("SetPos %u @%d,%d d%u v%d c%u", m->GetGroupId(), Byte(m->GetX()), Byte(m->GetY()),
                      m->GetDirection(), m->GetVisible(), m->GetCause());
    }
    if (auto* m = dynamic_cast<const BMsgGridonMoveToPos*>(&message)) {
        return Format("MoveToPos %u @%d,%d d%u %gms", m->GetGroupId(), Byte(m->GetX()), Byte(m->GetY()),
                      m->GetDirection(), m->GetSpeedMs());
    }
    if (auto* m = dynamic_cast<const BMsgGridonMoveGrpRelative*>(&message)) {
        // The + flag prints the sign of each step, so one row down reads \"+0,-1\".
        return Format("MoveGroups %+d,%+d %s %gms", m->GetColumnMove(), m->GetRowMove(), Groups(m->GetGroups()).c_str(),
                      m->GetTime());
    }
    if (auto* m = dynamic_cast<const BMsgGridonClear*>(&message)) {
        std::string text = Format("Clear f%u %ums", m->GetFlag(), m->GetDuration());
        for (const BMsgGridonClearRecord& record : m->GetRecords()) {
            // The three values are printed only for a flag other than 0. With flag 0 a record is
            // just its group number, as in \"Clear f0 0ms 5\".
            text += m->GetFlag() == 0 ? Format(" %u", record.groupId)
                                      : Format(" %u(%g,%g,%g)", record.groupId, record.values[0], record.values[1],
                                               record.values[2]);
        }
        return text;
    }
    if (dynamic_cast<const BMsgGridonDestroyAll*>(&message) != nullptr) {
        return "DestroyAll";
    }
    if (auto* m = dynamic_cast<const BMsgGridonListPushPiece*>(&message)) {
        return Format("Push %d %u", m->GetList(), m->GetGroupId());
    }
    if (auto* m = dynamic_cast<const BMsgGridonListPopPiece*>(&message)) {
        return Format("Pop %d", m->GetList());
    }
    if (auto* m = dynamic_cast<const BMsgWorldGameOver*>(&message)) {
        return Format("GameOver %u", m->GetWon());
    }
    if (dynamic_cast<const BMsgWorldNextLevel*>(&message) != nullptr) {
        return "NextLevel";
    }
    return std::string("other ") + message.GetClassName();
}

void RecordingSink::Post(BMsgMessageRef message)
{
    m_trace->push_back(DescribeEngineMessage(*message));
    // The message itself is kept as well, for tests that read what the text leaves out, such as
    // the frame stamp. Take does not empty this list.
    messages.push_back(message);
}

ScriptRef TestScripts::Make(const std::string& name, std::function<void()> action)
{
    // Each script gets a token of its own. The tokens are held by pointer, so they stay at their
    // address while the list grows.
    m_tokens.push_back(std::make_unique<FakeScriptToken>());
    ScriptRef script = MakeFakeScript(*m_tokens.back());
    m_entries[script.get()] = Entry{name, std::move(action)};
    return script;
}

void TestScripts::RunScript(const ScriptRef& script)
{
    const auto found = m_entries.find(script.get());
    if (found == m_entries.end()) {
        m_trace->push_back("run unknown script");
        return;
    }
    // The name is recorded before the action runs, so whatever the action causes in the engine
    // follows its \"run\" line.
    m_trace->push_back("run " + found->second.name);
    if (found->second.action) {
        found->second.action();
    }
}

// Stands in for a real search: it takes only the name from the pattern and marks each row without
// an empty cell. A row is first checked to its end and marked in a second pass, so a row with a
// gap keeps its kill marks as they were.
bool FullRowSearch::SearchAll(Pattern& pattern)
{
    m_trace->push_back("search " + std::string(pattern.name.CStr()));
    Grid& grid = m_engine.GetGrid();
    bool found = false;
    for (uint32_t row = 0; row < grid.Rows(); ++row) {
        bool full = true;
        for (uint32_t column = 0; column < grid.Columns() && full; ++column) {
            full = grid.GetCell(column, row)->type != -1;
        }
        if (!full) {
            continue;
        }
        found = true;
        for (uint32_t column = 0; column < grid.Columns(); ++column) {
            grid.GetCell(column, row)->kill = 1;
        }
    }
    return found;
}

bool FullRowSearch::SearchAt(Pattern& pattern, uint8_t column, uint8_t row)
{
    m_trace->push_back("search " + std::string(pattern.name.CStr()) + " at " + std::to_string(column) + "," +
                       std::to_string(row));
    // The answer is whatever the test has put into atResult. The field is not looked at.
    return atResult;
}

// The order of both tables must follow the engine's event numbers. 0 to 24 are named directly, and
// from 25 on each phase has a pair, Begin then End.
std::string EngineEventName(uint32_t number)
{
    static const char* const kNames[] = {
        "GameStart",         "MinosPushedOffTop", "LevelStart",     "LevelEnd",          "PieceGeneration",
        "MoveSuccessful",    "MoveFailed",        "RotateSuccessful", "RotateFailed",    "HardDropStart",
        "HardDropStep",      "SoftDropStart",     "SoftDropStep",   "FallStep",          "Touchdown",
        "Lockdown",          "LineCollapsed",     "StartFalling",   "PrimaryIterator",   "SecondaryIterator",
        "SolidifyIterator",  "GameSecond",        "LevelSecond",    "EliminateLanded",   "GravityLanded",
    };
    static const char* const kPhases[] = {"Generation", "Falling",  "Lock",    "Pattern",   "Iterate",
                                          "Eliminate",  "Solidify", "Gravity", "Completion"};
    if (number < sizeof kNames / sizeof kNames[0]) {
        return kNames[number];
    }
    // Numbers below 25 have already returned, so the subtraction cannot wrap. 31 gives phase 3
    // with remainder 0, \"BeginPattern\". 42 gives phase 8 with remainder 1, \"EndCompletion\". 43
    // gives phase 9 and falls through to \"event 43\".
    const uint32_t phase = (number - 25) / 2;
    if (phase < 9) {
        return std::string((number - 25) % 2 == 0 ? "Begin" : "End") + kPhases[phase];
    }
    return "event " + std::to_string(number);
}

EngineRig::EngineRig(uint8_t columns, uint8_t rows, uint8_t player, RigTimings timings)
{
    RegisterGameMessageClasses();
    engine = std::make_unique<Tengine>(columns, rows, player);
    engine->SetMessageSink(&sink);
    engine->SetStatementRunner(&scripts);
    search = std::make_unique<FullRowSearch>(*engine, &trace);
    engine->SetPatternSearch(search.get());

    MinoList& minos = engine->Minos();
    // The order fixes the type numbers used in field pictures and traces: A is 0, B 1, C 2 and N
    // 3. A and N share tag 0.
    const struct {
        const char* name;
        uint32_t tag;
        bool antigravity;
    } kMinos[] = {{"A", 0, false}, {"B", 1, false}, {"C", 2, false}, {"N", 0, true}};
    for (const auto& mino : kMinos) {
        minos.AddTag(minos.Create(BUtlString(mino.name), mino.antigravity), mino.tag);
    }
    minos.MakeSticky(0, 0);
    minos.MakeSticky(1, 1);

    TetraminoList& pieces = engine->Tetraminos();
    const struct {
        const char* name;
        int8_t cells[4][2];
    } kPieces[] = {
        {"O", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"I", {{-1, 0}, {0, 0}, {1, 0}, {2, 0}}},
        {"T", {{-1, 0}, {0, 0}, {1, 0}, {0, 1}}},
    };
    for (const auto& piece : kPieces) {
        const uint32_t index = pieces.Create(BUtlString(piece.name), 1, int32_t(pieces.Count()));
        for (const auto& cell : piece.cells) {
            pieces.AddMino(index, cell[0], cell[1], 0);
        }
        for (uint32_t rotation = 0; rotation < 4; ++rotation) {
            pieces.AddOffset(index, rotation, 0, 0);
        }
        // Gives each piece a sequence of its own name, which StartPiece needs to put a chosen
        // piece into the queue.
        engine->Sequences().Define(BUtlString(piece.name)).push_back(index);
    }

    SetTiming(ScriptSlot::kGenerationTime, timings.generation);
    SetTiming(ScriptSlot::kFallSpeed, timings.fall);
    SetTiming(ScriptSlot::kSoftDropSpeed, timings.softDrop);
    SetTiming(ScriptSlot::kHardDropSpeed, timings.hardDrop);
    SetTiming(ScriptSlot::kLockDuration, timings.lock);
    SetTiming(ScriptSlot::kEliminateFallSpeed, timings.eliminate);
    SetTiming(ScriptSlot::kGravityFallSpeed, timings.gravity);
}

void EngineRig::TraceAllEvents()
{
    // 25 named events and a Begin and End for each of the 9 phases make 43.
    for (uint32_t number = 0; number < 43; ++number) {
        OnEvent(number);
    }
}

void EngineRig::OnEvent(uint32_t number, std::function<void()> action)
{
    engine->Events().Register(number, scripts.Make(EngineEventName(number), std::move(action)));
}

void EngineRig::AddLinePattern() { engine->Patterns().Add(BUtlString("Line")).automatic = 1; }

void EngineRig::SetTiming(uint32_t slot, float value) { engine->Arguments().SetSlot(slot, Num(value)); }

void EngineRig::Run(uint32_t ms, int n)
{
    // The time is given per update and is not divided: Run(250, 10) advances the engine by 2500
    // ms.
    for (int i = 0; i < n; ++i) {
        engine->Update(ms);
    }
}

bool EngineRig::RunUntilPhase(uint32_t phase, uint32_t ms, int limit)
{
    // The phase is checked before each update. An engine already in the phase is not advanced at
    // all, and otherwise the run stops with the phase entered but not yet handled. The limit keeps
    // a phase that is never reached from hanging the test.
    for (int i = 0; i < limit && engine->GetPhase() != phase; ++i) {
        engine->Update(ms);
    }
    return engine->GetPhase() == phase;
}

// The order matters: the field goes in after BeginGame has started over, and the start position
// and the sequence must be set before the updates reach Generation, where the piece is made.
void EngineRig::StartPiece(const char* tetramino, uint8_t x, uint8_t y, const GridPicture& field)
{
    engine->BeginGame(7);
    if (!field.empty()) {
        LoadField(*engine, field);
    }
    engine->SetPieceStartingLocation(x, y);
    engine->Queue().InsertSequence(BUtlString(tetramino), 0);
    RunUntilPhase(Tengine::kFalling);
    trace.clear();
}

Trace EngineRig::Take()
{
    Trace taken;
    // Swapping leaves the trace empty but keeps the vector itself in place, so the pointer given
    // to the pattern search stays valid.
    taken.swap(trace);
    return taken;
}

// Letters are given out in the order in which groups are met from the top left, so groups 17 and 4
// show as a and b and a picture does not depend on the actual numbers. A question mark is a filled
// cell whose group the engine does not list.
GridPicture DrawGroups(Tengine& engine)
{
    const Grid& grid = engine.GetGrid();
    std::map<int32_t, char> letters;
    GridPicture picture;
    // Counts an unsigned row down to 0 without wrapping: three rows are visited as 2, 1, 0.
    for (uint32_t row = grid.Rows(); row-- > 0;) {
        std::string line;
        for (uint32_t column = 0; column < grid.Columns(); ++column) {
            const GridCell* cell = grid.GetCell(column, row);
            if (cell->type == -1) {
                line += '.';
            } else if (engine.Groups().count(cell->groupId) == 0) {
                line += '?';
            } else {
                // The emplace leaves an existing entry alone, so a group keeps its first letter.
                const auto found = letters.emplace(cell->groupId, char('a' + letters.size())).first;
                line += found->second;
            }
        }
        picture.push_back(line);
    }
    return picture;
}

void LoadField(Tengine& engine, const GridPicture& types, const GridPicture& pieces)
{
    Grid& grid = engine.GetGrid();
    LoadGrid(grid, types);
    for (uint32_t line = 0; line < pieces.size(); ++line) {
        for (uint32_t column = 0; column < pieces[line].size(); ++column) {
            if (GridCell* cell = grid.GetCell(column, grid.Rows() - 1 - line); cell != nullptr && cell->type != -1) {
                // Equal letters give equal instances: each a becomes 1097 and each b 1098. Cells
                // that are empty in the types picture are passed over.
                cell->instance = 1000 + pieces[line][column];
            }
        }
    }
    // Comes last, so that the groups are formed from the final types and instances.
    engine.Regroup();
}

void LoadKills(Tengine& engine, const GridPicture& kills)
{
    Grid& grid = engine.GetGrid();
    for (uint32_t line = 0; line < kills.size(); ++line) {
        for (uint32_t column = 0; column < kills[line].size(); ++column) {
            if (GridCell* cell = grid.GetCell(column, grid.Rows() - 1 - line)) {
                // Any character other than x clears the mark, so a picture also removes older
                // marks in the cells it covers.
                cell->kill = kills[line][column] == 'x' ? 1 : 0;
            }
        }
    }
}
