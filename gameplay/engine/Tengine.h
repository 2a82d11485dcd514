// One player's gameplay engine: the playfield, the falling piece with its
// ghost, the hold slot, the piece queue with its preview, the script variables
// and timers, and the cycle of phases that a piece's life runs through. It
// draws nothing: everything visible leaves it as playfield and world messages.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "foundation/BUtlString.h"
#include "gameplay/engine/EngineMessenger.h"
#include "gameplay/engine/Grid.h"
#include "gameplay/engine/PatternSearches.h"
#include "gameplay/engine/PieceQueue.h"
#include "gameplay/engine/PieceRecord.h"
#include "gameplay/script/EventScriptTable.h"
#include "gameplay/script/LevelList.h"
#include "gameplay/script/MinoList.h"
#include "gameplay/script/Pattern.h"
#include "gameplay/script/ScriptArgumentList.h"
#include "gameplay/script/ScriptRunner.h"
#include "gameplay/script/ScriptValueSource.h"
#include "gameplay/script/ScriptVariables.h"
#include "gameplay/script/SequenceTable.h"
#include "gameplay/script/ShapeTable.h"
#include "gameplay/script/TetraminoList.h"

class EngineMessageSink;
class PatternSearch;

// A block group settled on the field: the cells its minos stand in and the
// piece group it came from. The cells follow the minos when the engine moves
// them; a mino pushed off the top of the field leaves a null cell behind, so
// that the next regrouping rebuilds the group.
struct EngineBlockGroup {
    int32_t pieceGroupId = 0;
    std::vector<GridCell*> cells;
    std::vector<int32_t> types;  // the mino value of each cell when the group formed
};

struct LineColour {
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
};

class Tengine : public ScriptValueSource, public ScriptRunner {
public:
    enum Phase : uint32_t {
        kGeneration = 0,
        kFalling = 1,
        kLock = 2,
        kPattern = 3,
        kIterate = 4,
        kEliminate = 5,
        kSolidify = 6,
        kGravity = 7,
        kCompletion = 8,
        kIdle = 9,  // no game running
    };
    enum FastDrop : uint32_t { kNoFastDrop = 0, kSoftDrop = 1, kHardDrop = 2 };
    // The preview shows this many next pieces when the queue holds them.
    static constexpr uint32_t kPreviewLength = 6;
    static constexpr float kDefaultGhostOpacity = 0.25f;

    // Ghost and hold switches come from the player's profile.
    Tengine(uint8_t columns, uint8_t rows, uint8_t player);
    Tengine(const Tengine&) = delete;
    Tengine& operator=(const Tengine&) = delete;
    ~Tengine() override;

    // What expressions read.
    float GetVariable(uint32_t n) const override { return m_variables.Get(n); }
    uint8_t GetRowCount() const override { return m_grid.Rows(); }
    const GridCell* GetCurrentMino() const override { return m_currentMino; }
    const MinoList& GetMinoList() const override { return m_minos; }
    const TetraminoList& GetTetraminoList() const override { return m_tetraminos; }
    uint8_t GetPieceColumn() const override { return m_piece.x; }
    uint8_t GetPieceRow() const override { return m_piece.y; }
    uint32_t GetPieceDirection() const override { return m_piece.direction; }
    uint32_t GetPieceTetramino() const override { return m_piece.tetramino; }

    // Hands a script that is not null to the statement runner; none set, it does nothing.
    void RunScript(const ScriptRef& script) override;
    void SetStatementRunner(ScriptRunner* runner) { m_statementRunner = runner; }
    void SetPatternSearch(PatternSearch* search) { m_patternSearch = search; }
    // Null restores the Main Message Handler.
    void SetMessageSink(EngineMessageSink* sink) { m_messenger.SetSink(sink); }

    // Variables 1 to 90; other numbers read 0.0 and are not written.
    void SetVariable(float value, uint32_t n) { m_variables.Set(value, n); }
    void AddToVariable(float value, uint32_t n) { m_variables.Add(value, n); }
    void SetVariableRun(float value, uint32_t first, uint32_t count) { m_variables.SetRun(value, first, count); }
    // The engine's own variables and the shared globals to 0.0.
    void ClearVariables() { m_variables.Clear(); }

    void SetLevel(float value) { m_variables.Set(value, ScriptVar::kLevel); }
    // One frame of frame ms.
    void Update(uint32_t frameMs);
    // Whether the running phase has a step to take that waits for no time:
    // the pattern search, the iterators, Solidify and Completion, and the
    // first step of Eliminate, Gravity and Generation (each of which may
    // then wait for its timing).
    bool HasStepWithoutTime() const;
    void BeginGame(uint32_t seed);
    void BeginLevel(uint32_t seed);
    // An empty field, a new queue; the cycle starts at Pattern (or Iterate).
    void Reset(uint32_t seed);
    void SetPhase(uint32_t phase);
    // Ends the game: 1 won, 0 lost.
    void GameOver(uint8_t win);

    // The current mino becomes that cell (none outside the field).
    void SelectCell(uint32_t column, uint32_t row);
    void RequestPatternAt(const BUtlString& patternName, uint8_t column, uint8_t row);
    // Result := 1.0 when the named pattern matches at the cell, else 0.0; an
    // unknown name does nothing.
    void TestPatternAt(const BUtlString& patternName, uint8_t column, uint8_t row);
    // Result := 1.0 when every cell of the named shape, its hotspot on the
    // cell, is inside the field and holds a mino, else 0.0; an unknown name
    // leaves Result as it was.
    void TestShapeAt(const BUtlString& shapeName, uint8_t column, uint8_t row);

    // Whether every mino of the piece can go one row down; minos above the
    // top row count as free. A piece without minos cannot fall.
    bool CanFall() const;
    // One column left (direction < 0) or right (> 0); true when the piece moved.
    // Only a falling or resting piece moves, and none in a hard drop.
    bool Move(int32_t direction);
    // A quarter turn left (direction 0) or right (any other value), trying the
    // piece's offset lists in order; with post the renderer is told. True
    // when the piece turned.
    bool Rotate(uint32_t direction, bool post);
    // Puts the piece in the hold slot (taking the next piece, or the held one
    // back); once per piece. True when the hold took place.
    bool Hold();
    // The hold switch, which the worlds and the learning rules set.
    void SetHold(bool on) { m_holdOn = on ? 1 : 0; }
    // Raises the field by n rows of garbage (n taken modulo 256; 0 does
    // nothing); mixed draws a new template for every row. A raise that would
    // push a settled mino above the top row raises nothing and loses the
    // game instead.
    void AddGarbage(int32_t rows, bool mixed = false);
    // Raises the field by the named trash and returns its height (0 for an
    // unknown name, and nothing changes); a raise past the top loses the
    // game, as with garbage, and returns 0.
    uint8_t PlaceTrash(const BUtlString& trashName);
    // The Trash statement's name for PlaceTrash.
    uint8_t RaiseField(const BUtlString& trashName) { return PlaceTrash(trashName); }
    // Rebuilds the block groups from the cells: groups that no longer match
    // the field are cleared on screen, minos without a group form new ones.
    void Regroup();
    // Whether the group can fall one row; with apply it falls.
    bool MoveGroupDown(int32_t groupId, bool apply);
    // 0 none, 1 soft drop, 2 hard drop; a hard drop holds until the piece
    // locks or the next piece comes.
    void SetFastDrop(uint32_t mode);
    // Opacity 0.0 to 1.0. The ghost stays off in the learning world's game.
    void SetGhost(bool on, float opacity);
    // Stands the ghost where the piece would land; with post, tells the renderer.
    void PlaceGhost(bool post);
    // The queue's front becomes the falling piece and the preview is topped
    // up; false when the queue is empty.
    bool TakeNextPiece();
    // The renderer's setup message for this playfield.
    void PostSetup();

    // The definitions, which the parser fills.
    Grid& GetGrid() { return m_grid; }
    const Grid& GetGrid() const { return m_grid; }
    MinoList& Minos() { return m_minos; }
    TetraminoList& Tetraminos() { return m_tetraminos; }
    PatternList& Patterns() { return m_patterns; }
    SequenceTable& Sequences() { return m_sequences; }
    ShapeTable& Shapes() { return m_shapes; }
    LevelList& Levels() { return m_levels; }
    EventScriptTable& Events() { return m_events; }
    ScriptArgumentList& Arguments() { return m_arguments; }
    PieceQueue& Queue() { return m_queue; }
    const PieceQueue& Queue() const { return m_queue; }

    // The settings the parser writes.
    void SetLevelsGame(bool levels) { m_levelsGame = levels ? 1 : 0; }
    bool IsLevelsGame() const { return m_levelsGame != 0; }
    void SetGameType(int32_t gameType) { m_gameType = gameType; }
    int32_t GetGameType() const { return m_gameType; }
    // Column and row (row 0 at the bottom).
    void SetPieceStartingLocation(uint8_t x, uint8_t y)
    {
        m_startX = x;
        m_startY = y;
    }
    void SetStickyBetweenPieces(bool on) { m_stickyBetweenPieces = on ? 1 : 0; }
    void SetPiecesFallSmoothly(bool on) { m_fallSmoothly = on ? 1 : 0; }
    void SetMovementRestartsClock(bool on) { m_movementRestartsClock = on ? 1 : 0; }
    void SetCollapseEmptyLines(bool on) { m_collapseEmptyLines = on ? 1 : 0; }
    void SetGravityEnabled(bool on) { m_gravityEnabled = on ? 1 : 0; }
    void SetPatternSearchEnabled(bool on) { m_patternSearchOn = on ? 1 : 0; }
    void SetPrimaryIteratorTags(uint32_t mask) { m_primaryTags = mask; }
    void SetSecondaryIteratorTags(uint32_t mask) { m_secondaryTags = mask; }
    void SetSolidifyIteratorTags(uint32_t mask) { m_solidifyTags = mask; }
    void SetHoldEnabled(bool on) { SetHold(on); }
    // The Next Level statement.
    void SetNextLevel() { m_nextLevel = 1; }
    void SetFieldChanged() { m_fieldChanged = 1; }

    // The state, as the rest of the game and the statements read it.
    uint8_t GetPlayer() const { return m_player; }
    uint32_t GetPhase() const { return m_phase; }
    int32_t GetPhaseTime() const { return m_phaseTime; }
    uint32_t GetStepCounter() const { return m_stepCounter; }
    uint32_t GetGameTimeMs() const { return m_gameTime; }
    const PieceRecord& GetPiece() const { return m_piece; }
    const PieceRecord& GetHeldPiece() const { return m_held; }
    const std::deque<int32_t>& GetPreview() const { return m_preview; }
    int32_t GetGhostGroupId() const { return m_ghostGroupId; }
    // The held piece's ghost, parked off the field; 0 when there is none.
    int32_t GetHeldGhostGroupId() const { return m_heldGhostGroupId; }
    bool IsGhostOn() const { return m_ghostOn != 0; }
    uint8_t GetGhostOpacity() const { return m_ghostOpacity; }
    bool IsHoldOn() const { return m_holdOn != 0; }
    uint32_t GetFastDrop() const { return m_fastDrop; }
    bool IsHardDropLatched() const { return m_hardDropLatch != 0; }
    bool IsFieldChanged() const { return m_fieldChanged != 0; }
    bool IsNextLevel() const { return m_nextLevel != 0; }
    bool IsPatternSearchEnabled() const { return m_patternSearchOn != 0; }
    bool IsGravityEnabled() const { return m_gravityEnabled != 0; }
    bool IsStickyBetweenPieces() const { return m_stickyBetweenPieces != 0; }
    bool IsPiecesFallSmoothly() const { return m_fallSmoothly != 0; }
    bool IsMovementRestartsClock() const { return m_movementRestartsClock != 0; }
    bool IsCollapseEmptyLines() const { return m_collapseEmptyLines != 0; }
    uint32_t GetSolidifyIteratorTags() const { return m_solidifyTags; }
    bool IsHoldUsed() const { return m_holdUsed != 0; }
    uint8_t GetWon() const { return m_won; }
    float GetLevelTimeAtLock() const { return m_levelTimeAtLock; }
    uint32_t GetIterateState() const { return m_iterateState; }
    // The number the next new block group will take.
    int32_t GetNextGroupId() const { return m_nextGroupId; }
    // The pattern-instance number of the running search or iteration; 0 outside.
    int32_t GetPatternGroupId() const { return m_patternGroupId; }
    bool IsCurrentMinoValid() const { return m_currentMinoValid != 0; }
    // The current mino's cell for the statements that change it; null when none.
    GridCell* GetCurrentCell() { return m_currentMino; }
    // The pattern search hands each matched cell over (null for none).
    void SetCurrentMino(GridCell* cell) { m_currentMino = cell; }
    // Whether the row (0 at the bottom) waits to collapse in the Eliminate phase.
    bool IsRowCollapsing(uint32_t row) const { return row < m_collapseRows.size() && m_collapseRows[row] != 0; }
    // A landing waiting for the next step's GroupLandedScript.
    bool IsLineLanding() const { return m_lineLanding != 0; }
    std::map<int32_t, EngineBlockGroup>& Groups() { return m_groups; }
    std::map<uint8_t, LineColour>& LineColours() { return m_lineColours; }
    LineColour& DefaultLineColour() { return m_defaultLineColour; }
    EngineMessenger& Messenger() { return m_messenger; }

    // The timings the running phases took when they began (whole ms).
    uint32_t GetGenerationTime() const { return m_generationTime; }
    uint32_t GetFallStep() const { return m_fallStep; }
    uint32_t GetSoftDropStep() const { return m_softDropStep; }
    uint32_t GetHardDropStep() const { return m_hardDropStep; }
    uint32_t GetLockTime() const { return m_lockTime; }
    uint32_t GetEliminateStep() const { return m_eliminateStep; }
    uint32_t GetGravityStep() const { return m_gravityStep; }

    int32_t NewGroupId() { return m_nextGroupId++; }

private:
    // A mino's column wraps in 8 bits like the piece's x, so a piece whose
    // minos lie right of its origin may stand at x 255 (-1); its row does not.
    static int32_t MinoColumn(uint8_t x, int8_t dx) { return uint8_t(x + dx); }
    static int32_t MinoRow(uint8_t y, int8_t dy) { return int32_t(y) + dy; }

    void RunEvent(uint32_t number);
    // A script's Win or Lose ends the game at once: nothing of the phase
    // cycle carries on past it.
    bool GameEnded() const { return m_phase == kIdle; }
    // Adds the frame to a seconds variable and runs the second script and the
    // timed events once for every whole second it crossed.
    void AdvanceSeconds(uint32_t variable, uint32_t frameMs, uint32_t secondScript, CustomEventTrigger trigger);
    // A phase timing from its expression slot, truncated; negative gives 0.
    uint32_t TakeTiming(uint32_t slot) const;
    uint32_t CurrentStep() const;

    void UpdateGeneration();
    void UpdateFalling();
    void UpdateLock();
    void UpdatePattern();
    void UpdateIterate();
    void UpdateCompletion();
    void UpdateEliminate();
    void UpdateSolidify();
    void UpdateGravity();
    // A landing left by the last step runs the GroupLandedScript; false when it ended the game.
    bool RunLanding(uint32_t script);
    // Eliminate's first update: the kill-flagged minos leave the field.
    void EliminateMinos();
    // The row collapses: everything above it comes down one row.
    void CollapseRow(uint32_t row);
    // Leaves Gravity for Pattern (or Iterate) when the field changed, else Completion.
    void EndGravity();
    // The field moves up n rows under the groups and the piece (cause for its position message).
    void RaiseGroupsAndPiece(uint32_t n, SetPosCause cause);
    // Whether a raise of n rows would push a settled mino above the top row;
    // when it would, the game is lost (a game already over stays as it is).
    bool RaiseTopsOut(uint32_t n);
    // Whether the group's cells still hold its minos as one whole group.
    bool GroupIsWhole(int32_t groupId, const EngineBlockGroup& group);
    // The minos that join the start cell, in the visiting order of a
    // recursive four-way fill; ungroupedOnly keeps the fill to minos of no group.
    void FillGroup(GridCell* start, bool ungroupedOnly, std::vector<GridCell*>* cells);
    // Whether two minos join one group: a mino beside a mino, neither
    // kill-flagged, of types that stick (a tag of the one sticks to a tag of
    // the other), and of one piece unless minos stick between pieces. Held
    // by value over the tables of TakeGroupingTables.
    struct GroupJoin {
        const uint32_t* tags;
        const uint32_t* stickyTags;
        uint32_t types;
        bool betweenPieces;

        bool operator()(const GridCell& from, const GridCell& to) const
        {
            const uint32_t fromType = uint32_t(from.type);
            const uint32_t toType = uint32_t(to.type);
            return to.type != -1 && from.kill == 0 && to.kill == 0 && fromType < types && toType < types &&
                   (stickyTags[fromType] & tags[toType]) != 0 && (betweenPieces || from.instance == to.instance);
        }
    };
    GroupJoin Joins() const;
    bool HasGroup(const GridCell& cell) const;
    uint8_t& Visited(const GridCell& cell) { return m_visited[m_cellTable.View().Index(cell)]; }
    // The tables a regrouping reads by the thousand, taken at its start: the
    // cells, and each mino type's tags and the tags that stick to them.
    void TakeGroupingTables();
    // Whether each mino has a group (as HasGroup), for the new groups' fills.
    void TakeGroupedMinos();
    // A new group's minos have one; so has any other mino of its id.
    void MarkGrouped(int32_t groupId, const std::vector<GridCell*>& cells);
    // Whether the minos stand inside the columns, at or above row 0, and each
    // in an empty cell or above the top row.
    bool FitsAt(const std::vector<TetraminoMino>& minos, uint8_t x, int32_t y) const;
    // The turned piece's minos: the new direction's places with the piece's own mino values.
    std::vector<TetraminoMino> TurnedMinos(uint32_t direction) const;
    // After a successful move or turn: the position (with post), the ghost,
    // Spin, the script, and the lock clock where movement restarts it.
    void PieceMoved(SetPosCause cause, bool post, float spin, uint32_t script);
    // Back to direction 0 for the hold, turning as a player would.
    void TurnBackForHold();
    void CreateGhost();
    // Writes the piece into the field and goes on to Pattern (or Iterate); a
    // piece with a mino above the top row loses the game instead (lock-out).
    void LockPiece();
    void WalkIterator(uint32_t tags, uint32_t script);
    // Whether the ghost dropped d rows would leave the field or hit a block.
    bool GhostBlocked(int32_t d) const;
    // Whether the mino type shares a tag with the mask (any type for mask 0).
    bool CarriesTags(int32_t type, uint32_t mask) const;
    void BeginPatternTest();
    void EndPatternTest();
    uint32_t LevelNumber() const;

    uint8_t m_player;
    uint32_t m_gameTime = 0;
    MinoList m_minos;
    TetraminoList m_tetraminos;
    Grid m_grid;
    int32_t m_nextGroupId = 1;
    PieceRecord m_piece;
    PieceRecord m_held;  // group id 0 = empty
    std::deque<int32_t> m_preview;
    PatternList m_patterns;
    SequenceTable m_sequences;
    ShapeTable m_shapes;
    PieceQueue m_queue;
    uint8_t m_startX = 0;
    uint8_t m_startY = 0;

    uint32_t m_generationTime = 0;
    uint32_t m_fallStep = 0;
    uint32_t m_softDropStep = 0;
    uint32_t m_hardDropStep = 0;
    uint32_t m_eliminateStep = 0;
    uint32_t m_gravityStep = 0;
    uint32_t m_lockTime = 0;

    uint8_t m_gravityEnabled = 0;
    uint32_t m_fastDrop = kNoFastDrop;
    uint8_t m_fastDropChanged = 0;
    uint32_t m_phase = kIdle;
    int32_t m_phaseTime = 0;  // Eliminate may take it below 0
    uint32_t m_stepCounter = 0;

    std::map<int32_t, EngineBlockGroup> m_groups;
    std::map<uint8_t, LineColour> m_lineColours;  // by row index
    // Requested tests of Triggered patterns: (pattern name, column, row).
    std::set<std::tuple<BUtlString, uint8_t, uint8_t>> m_patternRequests;

    ScriptVariables m_variables;
    EventScriptTable m_events;
    ScriptArgumentList m_arguments;
    LevelList m_levels;

    uint8_t m_fieldChanged = 0;
    uint8_t m_stickyBetweenPieces = 1;
    uint8_t m_levelsGame = 0;
    uint8_t m_movementRestartsClock = 0;
    GridCell* m_currentMino = nullptr;
    uint8_t m_currentMinoValid = 0;
    uint32_t m_primaryTags = 0;
    uint32_t m_secondaryTags = 0;
    uint32_t m_solidifyTags = 0;
    uint32_t m_iterateState = 1;
    uint8_t m_collapseEmptyLines = 1;
    uint8_t m_patternSearchOn = 1;
    uint8_t m_fallSmoothly = 0;
    uint8_t m_nextLevel = 0;
    uint8_t m_ghostOn = 0;
    uint8_t m_holdOn = 0;
    uint8_t m_holdUsed = 0;
    int32_t m_ghostGroupId = 0;      // 0 = no ghost
    int32_t m_heldGhostGroupId = 0;  // the held piece's ghost; 0 = none
    int32_t m_lockedGroupId = 0;     // the piece that locked last, until Eliminate clears it on screen
    uint8_t m_lineLanding = 0;
    std::vector<uint8_t> m_collapseRows;  // by row index: waits to collapse
    std::vector<uint8_t> m_visited;       // [row * columns + column], while grouping
    // Regrouping's tables and scratch (see TakeGroupingTables).
    GridCellTable m_cellTable;
    std::vector<uint32_t> m_typeTags;
    std::vector<uint32_t> m_typeStickyTags;
    std::vector<uint8_t> m_grouped;        // [row * columns + column]
    std::vector<int32_t> m_strayGroupIds;  // ids on minos that name no group, while grouping
    std::vector<GridFillFrame> m_fillStack;
    std::vector<GridCell*> m_grown;
    std::vector<TetraminoMino> m_groupMinos;
    int32_t m_patternGroupId = 0;
    uint8_t m_ghostOpacity = 0;
    LineColour m_defaultLineColour;
    int32_t m_gameType = 7;
    uint8_t m_hardDropLatch = 0;
    float m_levelTimeAtLock = 0.0f;
    uint8_t m_won = 0;

    EngineMessenger m_messenger;
    ScriptRunner* m_statementRunner = nullptr;
    PatternSearch* m_patternSearch = nullptr;
};
