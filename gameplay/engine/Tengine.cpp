/*
 * Steps one player's game by frame time: Update advances the clocks and then calls the handler of
 * the current phase, and the handlers move the cycle on through SetPhase. A piece is generated,
 * falls and locks, and its cells then go through the pattern search and the two iterators towards
 * Eliminate; Completion leads back to Generation. The handlers share m_phaseTime and
 * m_stepCounter, which SetPhase zeroes at each change. Scripts run in the middle of these steps
 * and may end the game by setting the phase to idle, so code that would carry the cycle on checks
 * GameEnded first.
 */
#include "gameplay/engine/Tengine.h"

#include <cstdint>

#include "foundation/PlayerList.h"
#include "gameplay/engine/EngineEvents.h"
#include "gameplay/engine/PatternSearch.h"
#include "gameplay/script/ScriptExpression.h"

namespace {

// The profile switches of the player's active record; on when there is no list.
void ReadProfileSwitches(uint8_t player, bool* ghost, bool* hold)
{
    *ghost = true;
    *hold = true;
    if (const PlayerList* players = GetPlayerList()) {
        const int32_t id = players->GetActiveId(player);
        *ghost = players->GetGhost(id) != 0;
        *hold = players->GetHold(id) != 0;
    }
}

}  // namespace

// Members are built in the order the class declares them, not the order written here, so the lists
// given to m_queue and the grid given to m_levels already exist. Moving those declarations would
// break that.
Tengine::Tengine(uint8_t columns, uint8_t rows, uint8_t player)
    : m_player(player),
      m_grid(columns, rows, *this),
      m_queue(m_tetraminos, m_minos, m_sequences),
      m_arguments(this),
      m_levels(m_grid, *this),
      m_collapseRows(rows, 0),
      m_visited(size_t(columns) * rows, 0),
      m_messenger(player)
{
    // Level must hold 1 before the first game, since BeginGame of a levels game carries the
    // current value over.
    SetLevel(1.0f);
    bool ghost = true;
    bool hold = true;
    ReadProfileSwitches(player, &ghost, &hold);
    m_holdOn = hold ? 1 : 0;
    SetGhost(ghost, kDefaultGhostOpacity);
}

Tengine::~Tengine() = default;

void Tengine::RunScript(const ScriptRef& script)
{
    // Without a runner events still fire, but their scripts do nothing.
    if (script && m_statementRunner != nullptr) {
        m_statementRunner->RunScript(script);
    }
}

void Tengine::RunEvent(uint32_t number) { m_events.Run(number, *this); }

// --- timers -----------------------------------------------------------------

void Tengine::Update(uint32_t frameMs)
{
    m_gameTime += frameMs;
    // The sum is made unsigned so that it wraps instead of overflowing a signed value, and so that
    // a negative phase time counts up correctly.
    m_phaseTime = int32_t(uint32_t(m_phaseTime) + frameMs);
    // Raised before the handler runs, so a handler sees 1 on its first update. A value of 0 means
    // that the phase has not been updated yet, which HasStepWithoutTime relies on.
    ++m_stepCounter;
    // Both clocks run before the switch reads m_phase, so a timed script that ends the game leaves
    // this frame with no phase to step.
    AdvanceSeconds(ScriptVar::kGameTime, frameMs, EngineEvent::kGameSecond, CustomEventTrigger::GameTime);
    AdvanceSeconds(ScriptVar::kLevelTime, frameMs, EngineEvent::kLevelSecond, CustomEventTrigger::LevelTime);
    switch (m_phase) {
    case kGeneration:
        UpdateGeneration();
        break;
    case kFalling:
        UpdateFalling();
        break;
    case kLock:
        UpdateLock();
        break;
    case kPattern:
        UpdatePattern();
        break;
    case kIterate:
        UpdateIterate();
        break;
    case kEliminate:
        UpdateEliminate();
        break;
    case kSolidify:
        UpdateSolidify();
        break;
    case kGravity:
        UpdateGravity();
        break;
    case kCompletion:
        UpdateCompletion();
        break;
    default:
        break;
    }
}

bool Tengine::HasStepWithoutTime() const
{
    switch (m_phase) {
    case kPattern:
    case kIterate:
    case kSolidify:
    case kCompletion:
        return true;
    case kEliminate:
        return m_stepCounter == 0 || m_collapseEmptyLines == 0;
    case kGravity:
    case kGeneration:
        return m_stepCounter == 0;
    default:
        return false;
    }
}

void Tengine::AdvanceSeconds(uint32_t variable, uint32_t frameMs, uint32_t secondScript, CustomEventTrigger trigger)
{
    const float before = GetVariable(variable);
    const float after = float(double(before) + double(frameMs) * 0.001);
    SetVariable(after, variable);
    const int32_t from = ScriptTruncate(before);
    const int32_t to = ScriptTruncate(after);
    // From INT32_MIN the loop below could run billions of times, so no second counts as crossed;
    // the variable keeps its new value.
    if (from == INT32_MIN || to == INT32_MIN) {
        return;
    }
    // Every whole second crossed counts, so a long frame skips none of them.
    for (int64_t second = int64_t(from) + 1; second <= to; ++second) {
        RunEvent(secondScript);
        m_events.RunTimedEvents(trigger, int32_t(second), *this, *this);
    }
}

uint32_t Tengine::TakeTiming(uint32_t slot) const
{
    // 16.9 gives 16 and -5.0 gives 0. SetPhase takes the result once when a phase begins, so a
    // script that changes the expression's inputs later has no effect until that phase begins
    // again.
    const int32_t ms = ScriptTruncate(m_arguments.Evaluate(slot));
    return ms < 0 ? 0 : uint32_t(ms);
}

uint32_t Tengine::CurrentStep() const
{
    if (m_fastDrop == kSoftDrop) {
        return m_softDropStep;
    }
    if (m_fastDrop == kHardDrop) {
        return m_hardDropStep;
    }
    return m_fallStep;
}

// --- games, levels, phases ----------------------------------------------------

void Tengine::BeginGame(uint32_t seed)
{
    // Rank and Level are read before ClearVariables wipes them and written back after it. A game
    // without levels starts at Level 1 whatever was there.
    const float rank = GetVariable(ScriptVar::kRank);
    const float level = m_levelsGame != 0 ? GetVariable(ScriptVar::kLevel) : 1.0f;
    ClearVariables();
    // The statistics a game's script never sets stay -1, which hides them.
    SetVariableRun(-1.0f, ScriptVar::kStatistics0D0, 30);
    SetVariable(level, ScriptVar::kLevel);
    SetVariable(rank, ScriptVar::kRank);
    // The script runs before Reset, so variables it sets last into the game, while the field, the
    // queue and the phase are rebuilt after it. Game time is zeroed after the script for the same
    // reason.
    RunEvent(EngineEvent::kGameStart);
    SetVariable(0.0f, ScriptVar::kGameTime);
    Reset(seed);
}

uint32_t Tengine::LevelNumber() const
{
    // A negative Level becomes a number above every level, so it names none.
    return uint32_t(ScriptTruncate(GetVariable(ScriptVar::kLevel)));
}

void Tengine::BeginLevel(uint32_t seed)
{
    SetVariable(0.0f, ScriptVar::kLevelTime);
    m_nextLevel = 0;
    // Read once before Reset, whose phase scripts could change Level, so the trash and the start
    // script belong to the same level.
    const uint32_t level = LevelNumber();
    if (m_levelsGame != 0) {
        Reset(seed);
        // Has to follow Reset, which empties the field. A game without levels keeps its field and
        // only runs the level start event.
        m_levels.PlaceTrash(level);
    }
    RunEvent(EngineEvent::kLevelStart);
    if (m_levelsGame != 0) {
        m_levels.RunStartScript(level);
    }
}

void Tengine::Reset(uint32_t seed)
{
    m_messenger.PostDestroyAll();
    m_grid.Reset(seed);
    m_queue.Reset(seed);
    // One pop more than the preview holds leaves the renderer's list empty
    // whatever it showed.
    for (size_t i = 0; i < m_preview.size(); ++i) {
        m_messenger.PostListPop(kPreviewList);
    }
    m_preview.clear();
    m_messenger.PostListPop(kPreviewList);
    m_held = PieceRecord{};
    // Destroy-all took every group off the screen, the ghosts with them.
    m_ghostGroupId = 0;
    m_heldGhostGroupId = 0;
    m_lockedGroupId = 0;
    m_lineLanding = 0;
    // Refilled at its own size, which the constructor set to the number of rows.
    m_collapseRows.assign(m_collapseRows.size(), 0);
    // Going idle first keeps the SetPhase call at the end from running the end event of the phase
    // that was cut off.
    m_phase = kIdle;
    m_fastDrop = kNoFastDrop;
    m_phaseTime = 0;
    // m_nextGroupId is not set back, so the new game's groups do not reuse ids from the last one.
    m_groups.clear();
    m_fieldChanged = 0;
    m_gameTime = 0;
    m_iterateState = 1;
    m_stepCounter = 0;
    m_nextLevel = 0;
    m_hardDropLatch = 0;
    SetPhase(m_patternSearchOn != 0 ? kPattern : kIterate);
}

// The order matters: the old phase's end event still sees its own time and phase variables, then
// these are zeroed, then the timings are taken, and the begin event comes last. Changes made by
// the begin script therefore come too late for this phase's timings.
void Tengine::SetPhase(uint32_t phase)
{
    if (m_phase < kIdle) {
        RunEvent(EngineEvent::PhaseEnd(m_phase));
        // The end script may have won or lost the game; going on would start the cycle again after
        // its end.
        if (GameEnded()) {
            return;
        }
    }
    m_phaseTime = 0;
    m_phase = phase;
    m_stepCounter = 0;
    SetVariableRun(0.0f, ScriptVar::kPhaseD0, 10);
    switch (phase) {
    case kGeneration:
        SetVariable(0.0f, ScriptVar::kCascades);
        m_generationTime = TakeTiming(ScriptSlot::kGenerationTime);
        break;
    case kFalling:
        m_fallStep = TakeTiming(ScriptSlot::kFallSpeed);
        m_softDropStep = TakeTiming(ScriptSlot::kSoftDropSpeed);
        m_hardDropStep = TakeTiming(ScriptSlot::kHardDropSpeed);
        break;
    case kLock:
        m_lockTime = TakeTiming(ScriptSlot::kLockDuration);
        break;
    case kEliminate:
        m_eliminateStep = TakeTiming(ScriptSlot::kEliminateFallSpeed);
        break;
    case kGravity:
        m_gravityStep = TakeTiming(ScriptSlot::kGravityFallSpeed);
        break;
    default:
        break;
    }
    if (phase < kIdle) {
        RunEvent(EngineEvent::PhaseBegin(phase));
    }
}

void Tengine::GameOver(uint8_t win)
{
    // Set directly instead of through SetPhase, so no phase end event runs. Callers up the stack
    // notice the idle phase through GameEnded.
    m_phase = kIdle;
    m_won = win;
    m_messenger.PostGameOver(win);
}

// --- the phases -----------------------------------------------------------------

void Tengine::UpdateGeneration()
{
    // Both sides are widened because one is signed and the other unsigned; a plain comparison
    // would turn a negative phase time into a huge number. The falling and lock handlers do the
    // same.
    if (int64_t(m_phaseTime) < int64_t(m_generationTime)) {
        return;
    }
    SetVariable(0.0f, ScriptVar::kGain);
    m_hardDropLatch = 0;
    // A hard drop ends with its piece, while a soft drop carries over to the next one.
    if (m_fastDrop == kHardDrop) {
        m_fastDrop = kNoFastDrop;
    }
    if (!TakeNextPiece()) {
        // No tetramino to draw: no piece can ever come, as with a blocked spawn.
        GameOver(0);
        return;
    }
    m_holdUsed = 0;
    m_messenger.PostSetPos(m_piece.groupId, m_piece.x, m_piece.y, m_piece.direction, SetPosCause::Generation);
    // Tests the row below the start, so a piece that has room at its start but cannot go down from
    // there loses the game too.
    if (!CanFall()) {
        GameOver(0);
        return;
    }
    if (m_ghostOn != 0) {
        CreateGhost();
        PlaceGhost(true);
    }
    RunEvent(EngineEvent::kPieceGeneration);
    if (GameEnded()) {
        return;
    }
    // Makes the first falling update run the soft drop start event again for a soft drop carried
    // over from the last piece.
    m_fastDropChanged = 1;
    SetPhase(kFalling);
}

void Tengine::UpdateFalling()
{
    // Step and mode are read once, so a start, touchdown or step script that changes the drop mode
    // does not alter how this update moves and reports the piece.
    const uint32_t step = CurrentStep();
    const uint32_t mode = m_fastDrop;
    if (m_fastDropChanged != 0) {
        m_fastDropChanged = 0;
        if (mode == kHardDrop) {
            RunEvent(EngineEvent::kHardDropStart);
        } else if (mode == kSoftDrop) {
            RunEvent(EngineEvent::kSoftDropStart);
        }
    }
    uint32_t steps = 0;
    bool landed = false;
    // With a step of 0 the piece goes down until it lands: a piece that can
    // fall has a mino that reaches the floor at last.
    while (int64_t(m_phaseTime) >= int64_t(step)) {
        // The remainder is kept for the next update: with a step of 50 and a phase time of 120 the
        // piece falls two rows and 20 ms stay on the clock.
        m_phaseTime = int32_t(int64_t(m_phaseTime) - int64_t(step));
        if (!CanFall()) {
            landed = true;
            RunEvent(EngineEvent::kTouchdown);
            break;
        }
        --m_piece.y;
        ++steps;
    }
    if (steps > 0) {
        if (m_fallSmoothly != 0) {
            // The group is put one row above its new place and slides down over one step, so only
            // the last row is animated when several were crossed in a single update.
            m_messenger.PostSetPos(m_piece.groupId, m_piece.x, uint8_t(m_piece.y + 1), m_piece.direction,
                                   SetPosCause::Fall);
            m_messenger.PostMoveToPos(m_piece.groupId, m_piece.x, m_piece.y, m_piece.direction, float(step));
        } else {
            m_messenger.PostSetPos(m_piece.groupId, m_piece.x, m_piece.y, m_piece.direction, SetPosCause::Fall);
        }
        SetVariable(0.0f, ScriptVar::kSpin);
        // One step event runs per update, however many rows the piece fell.
        if (mode == kSoftDrop) {
            RunEvent(EngineEvent::kSoftDropStep);
        } else if (mode == kHardDrop) {
            RunEvent(EngineEvent::kHardDropStep);
        } else {
            RunEvent(EngineEvent::kFallStep);
        }
    }
    if (!landed || GameEnded()) {
        return;
    }
    // Reads the member again, as a script above may have changed the drop mode. A hard drop locks
    // at once and never enters the lock phase.
    if (m_fastDrop == kHardDrop) {
        m_fastDrop = kNoFastDrop;
        m_hardDropLatch = 0;
        LockPiece();
    } else {
        SetPhase(kLock);
    }
}

void Tengine::UpdateLock()
{
    // A piece that can fall again, for example after moving off an edge, returns to falling. So
    // does a hard drop just asked for, which then lands and locks there without waiting.
    if ((m_fastDrop == kHardDrop && m_fastDropChanged != 0) || CanFall()) {
        SetPhase(kFalling);
        return;
    }
    // Strictly greater: with a lock time of 500 the piece is still free at exactly 500 ms.
    if (int64_t(m_phaseTime) > int64_t(m_lockTime)) {
        LockPiece();
    }
}

void Tengine::LockPiece()
{
    // The piece's own instance number, which tells its minos from those of
    // other pieces, garbage fills and trash.
    const int32_t instance = m_grid.NewInstanceNumber();
    bool lockedOut = false;
    for (const TetraminoMino& mino : m_piece.minos) {
        const int32_t column = MinoColumn(m_piece.x, mino.x);
        const int32_t row = MinoRow(m_piece.y, mino.y);
        if (row < 0) {
            continue;
        }
        // A mino above the top row has no cell to keep it: the game is lost
        // rather than the mino.
        lockedOut = lockedOut || row >= int32_t(m_grid.Rows());
        if (GridCell* cell = m_grid.GetCell(uint32_t(column), uint32_t(row))) {
            cell->groupId = m_piece.groupId;
            cell->type = int32_t(mino.type);
            cell->instance = instance;
        }
    }
    if (m_ghostGroupId != 0) {
        BMsgGridonClearRecord record;
        record.groupId = uint32_t(m_ghostGroupId);
        m_messenger.PostClear(0, 0, {record});
        m_ghostGroupId = 0;
    }
    if (lockedOut) {
        GameOver(0);
        return;
    }
    m_lockedGroupId = m_piece.groupId;
    // Cleared before the lockdown script, so the flag tells only of changes from this lock
    // onwards.
    m_fieldChanged = 0;
    RunEvent(EngineEvent::kLockdown);
    if (GameEnded()) {
        return;
    }
    m_levelTimeAtLock = GetVariable(ScriptVar::kLevelTime);
    SetPhase(m_patternSearchOn != 0 ? kPattern : kIterate);
}

void Tengine::BeginPatternTest()
{
    // Taken from the same counter as the block groups, so a pattern number does not coincide with
    // a group id.
    m_patternGroupId = NewGroupId();
    m_currentMinoValid = 1;
}

void Tengine::EndPatternTest()
{
    m_patternGroupId = 0;
    m_currentMinoValid = 0;
}

void Tengine::UpdatePattern()
{
    // Update n tests pattern n; the update after the last one moves on.
    if (m_stepCounter > m_patterns.Count()) {
        // Requests last until every pattern had its turn. One made by a pattern's script during
        // the search still reaches patterns later in the list, but one for the same or an earlier
        // pattern is dropped here.
        m_patternRequests.clear();
        SetPhase(kIterate);
        return;
    }
    // The counter is at least 1 here because Update raises it before calling this handler.
    Pattern* pattern = m_patterns.Get(m_stepCounter - 1);
    if (pattern == nullptr || m_patternSearch == nullptr) {
        return;
    }
    if (pattern->automatic != 0) {
        BeginPatternTest();
        m_patternSearch->SearchAll(*pattern);
        EndPatternTest();
        return;
    }
    // A copy: the pattern's scripts may request further tests.
    const auto requests = m_patternRequests;
    for (const auto& [name, column, row] : requests) {
        if (!name.EqualsNoCase(pattern->name)) {
            continue;
        }
        BeginPatternTest();
        m_patternSearch->SearchAt(*pattern, column, row);
        EndPatternTest();
    }
}

bool Tengine::CarriesTags(int32_t type, uint32_t mask) const
{
    if (mask == 0) {
        return true;
    }
    const MinoDefinition* mino = m_minos.Get(uint32_t(type));
    // One shared bit is enough: tags 6 match mask 2 but not mask 1.
    return mino != nullptr && (mino->tagMask & mask) != 0;
}

void Tengine::WalkIterator(uint32_t tags, uint32_t script)
{
    const uint32_t columns = m_grid.Columns();
    const uint32_t cells = columns * m_grid.Rows();
    for (uint32_t i = 0; i < cells; ++i) {
        // Goes row by row from the bottom, left to right: with 10 columns, index 23 is column 3 of
        // row 2. Cells are read as the walk reaches them, so a script's change to a later cell
        // counts.
        GridCell* cell = m_grid.GetCell(i % columns, i / columns);
        if (cell->type == -1 || !CarriesTags(cell->type, tags)) {
            continue;
        }
        m_currentMino = cell;
        m_patternGroupId = NewGroupId();
        RunEvent(script);
    }
    m_currentMino = nullptr;
    m_patternGroupId = 0;
}

void Tengine::UpdateIterate()
{
    // The phase takes three updates: state 1 runs the primary iterator, state 2 the secondary one,
    // and state 0 sets 1 again for the next round and moves on.
    if (m_iterateState == 0) {
        m_iterateState = 1;
        SetPhase(kEliminate);
        return;
    }
    const bool primary = m_iterateState == 1;
    const uint32_t slot = primary ? ScriptSlot::kPrimaryIterator : ScriptSlot::kSecondaryIterator;
    // An iterator without a condition expression always runs; one with an expression runs unless
    // it gives 0.
    if (m_arguments.GetSlot(slot) == nullptr || m_arguments.Evaluate(slot) != 0.0f) {
        WalkIterator(primary ? m_primaryTags : m_secondaryTags,
                     primary ? EngineEvent::kPrimaryIterator : EngineEvent::kSecondaryIterator);
    }
    m_iterateState = primary ? 2 : 0;
}

void Tengine::UpdateCompletion()
{
    if (m_nextLevel != 0) {
        if (m_levelsGame != 0) {
            // The level's end script and the end event run before Level goes up, so they still see
            // the level just finished. The flag itself stays set until BeginLevel or Reset clears
            // it.
            m_levels.RunEndScript(LevelNumber());
        }
        RunEvent(EngineEvent::kLevelEnd);
        if (GameEnded()) {
            return;
        }
        AddToVariable(1.0f, ScriptVar::kLevel);
        m_messenger.PostNextLevel();
    }
    SetPhase(kGeneration);
}

// --- the piece ---------------------------------------------------------------------

bool Tengine::TakeNextPiece()
{
    PieceRecord front;
    if (!m_queue.Front(0, &front)) {
        return false;
    }
    // The group id is not copied from the queue's record; it comes from the preview or is made new
    // below.
    m_piece.tetramino = front.tetramino;
    m_piece.minos = front.minos;
    m_piece.direction = front.direction;
    m_queue.PopFront();
    // Entry i of m_preview is the group of queue entry i, so both are popped together. An empty
    // preview means that this piece has no group on screen yet.
    if (m_preview.empty()) {
        m_piece.groupId = NewGroupId();
        m_messenger.PostCreate(m_gameType, {EngineMessenger::MakeGroup(m_piece.groupId, kOpaque, kParkingPosition,
                                                                       kParkingPosition, m_piece.minos)});
    } else {
        m_piece.groupId = m_preview.front();
        m_preview.pop_front();
        m_messenger.PostListPop(kPreviewList);
    }
    m_piece.x = m_startX;
    m_piece.y = m_startY;
    // The preview can show no more than the queue holds.
    while (m_preview.size() < kPreviewLength) {
        // The preview's size is the index of the first queue entry without a group: with five
        // shown, entry 5 becomes the sixth.
        PieceRecord* next = m_queue.Get(uint32_t(m_preview.size()));
        if (next == nullptr) {
            break;
        }
        next->groupId = NewGroupId();
        m_messenger.PostCreate(m_gameType, {EngineMessenger::MakeGroup(next->groupId, kOpaque, kParkingPosition,
                                                                       kParkingPosition, next->minos)});
        m_preview.push_back(next->groupId);
        m_messenger.PostListPush(kPreviewList, next->groupId);
    }
    return true;
}

void Tengine::PostSetup() { m_messenger.PostSetup(m_grid.Columns(), m_grid.Rows()); }

// --- script queries on the field ------------------------------------------------------

void Tengine::SelectCell(uint32_t column, uint32_t row) { m_currentMino = m_grid.GetCell(column, row); }

void Tengine::RequestPatternAt(const BUtlString& patternName, uint8_t column, uint8_t row)
{
    // The set keeps a repeated request once, so a pattern is tested at a cell only once per search
    // for it.
    m_patternRequests.emplace(patternName, column, row);
}

void Tengine::TestPatternAt(const BUtlString& patternName, uint8_t column, uint8_t row)
{
    Pattern* pattern = m_patterns.Find(patternName);
    if (pattern == nullptr) {
        return;
    }
    BeginPatternTest();
    const bool matched = m_patternSearch != nullptr && m_patternSearch->SearchAt(*pattern, column, row);
    // Written after the search, so it replaces whatever the pattern's own scripts left in Result.
    SetVariable(matched ? 1.0f : 0.0f, ScriptVar::kResult);
    EndPatternTest();
}

void Tengine::TestShapeAt(const BUtlString& shapeName, uint8_t column, uint8_t row)
{
    const ShapeDefinition* shape = m_shapes.Find(shapeName);
    if (shape == nullptr) {
        return;
    }
    bool full = true;
    for (const ShapeCell& cell : shape->cells) {
        // The hotspot lands on the given cell: a shape cell at x 2 with hotspot x 1, tested at
        // column 4, looks at column 5.
        const int32_t c = int32_t(cell.x) - shape->hotspotX + column;
        const int32_t r = int32_t(cell.y) - shape->hotspotY + row;
        // Negative places are caught before the cast, which would turn them into huge indexes.
        const GridCell* target = c < 0 || r < 0 ? nullptr : m_grid.GetCell(uint32_t(c), uint32_t(r));
        if (target == nullptr || target->type == -1) {
            full = false;
            break;
        }
    }
    // A shape without cells gives 1.0, as no cell fails the test.
    SetVariable(full ? 1.0f : 0.0f, ScriptVar::kResult);
}
