// After a piece has locked and the patterns have been found: the kill-flagged
// minos leave the field, emptied lines collapse, loose groups fall, and the
// block groups that the renderer shows are rebuilt from the cells. When
// anything moved, the cycle goes back to the pattern search.
#include <algorithm>
#include <bit>
#include <iterator>
#include <set>

#include "gameplay/engine/EngineEvents.h"
#include "gameplay/engine/Tengine.h"

namespace {

// The renderer fades eliminated minos out over this time; the lines above
// wait half of it before they come down.
constexpr uint16_t kFadeDuration = 500;
// First argument of PostClear: this one goes with a duration of 0 for groups that are dropped or
// replaced, kClearFading with kFadeDuration for eliminated minos.
constexpr uint8_t kClearAtOnce = 0;
constexpr uint8_t kClearFading = 1;

// Fills in the ids alone; the colour values keep the record's defaults, since these groups are
// cleared without a fade.
std::vector<BMsgGridonClearRecord> ClearRecords(const std::vector<int32_t>& groups)
{
    std::vector<BMsgGridonClearRecord> records(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        records[i].groupId = uint32_t(groups[i]);
    }
    return records;
}

}  // namespace

// --- 5 Eliminate ------------------------------------------------------------------

bool Tengine::RunLanding(uint32_t script)
{
    // The mark is cleared before the script runs, so one landing raises one event. A false result
    // means the game is over, and the caller must return without changing the phase.
    if (m_lineLanding != 0) {
        m_lineLanding = 0;
        RunEvent(script);
    }
    return !GameEnded();
}

void Tengine::UpdateEliminate()
{
    // The update with step counter 1 removes the minos and fills m_collapseRows; the other updates
    // work through those flags, one row per m_eliminateStep.
    if (m_stepCounter == 1) {
        EliminateMinos();
        return;
    }
    // With collapsing switched off, the flags are dropped here so that none is left over for a
    // later pass.
    if (m_collapseEmptyLines == 0) {
        std::fill(m_collapseRows.begin(), m_collapseRows.end(), 0);
        SetPhase(kSolidify);
        return;
    }
    // EliminateMinos leaves the phase time negative while minos fade, so the first row waits for
    // that delay plus one step. The 64-bit comparison keeps a negative time from being taken as a
    // large unsigned one.
    if (m_phaseTime <= 0 || int64_t(m_phaseTime) < int64_t(m_eliminateStep)) {
        return;
    }
    // The mark is set with the last collapse, so the landing event comes one step after it, just
    // before the phase moves on to kSolidify.
    if (!RunLanding(EngineEvent::kEliminateGroupLanded)) {
        return;
    }
    // The search starts afresh at each step because CollapseRow shifts the flags too. With rows 2
    // and 4 flagged, row 2 goes first, the flag of row 4 moves to 3, and the next step collapses
    // row 3.
    const auto lowest = std::find(m_collapseRows.begin(), m_collapseRows.end(), 1);
    if (lowest == m_collapseRows.end()) {
        SetPhase(kSolidify);
        return;
    }
    CollapseRow(uint32_t(lowest - m_collapseRows.begin()));
    if (std::find(m_collapseRows.begin(), m_collapseRows.end(), 1) == m_collapseRows.end()) {
        m_lineLanding = 1;
    }
    RunEvent(EngineEvent::kLineCollapsed);
    m_phaseTime = 0;
    AddToVariable(1.0f, ScriptVar::kLines);
}

// The order matters: the locked piece's group is cleared, Regroup gives the minos their block
// groups, the fading list is read from the group ids, and only then are the cells reset, which
// would lose those ids.
void Tengine::EliminateMinos()
{
    if (m_lockedGroupId != 0) {
        m_messenger.PostClear(kClearAtOnce, 0, ClearRecords({m_lockedGroupId}));
        m_lockedGroupId = 0;
    }
    Regroup();

    const GridCellView view = m_cellTable.View();
    const uint32_t columns = view.columns;
    const uint32_t rows = view.rows;
    // Each group with an eliminated mino once, in the colour of that mino's line.
    std::vector<BMsgGridonClearRecord> fading;
    std::set<int32_t> listed;
    for (uint32_t row = 0; row < rows; ++row) {
        for (uint32_t column = 0; column < columns; ++column) {
            const GridCell* cell = view.Inside(column, row);
            // The insert stands last in the condition, so an id is recorded only for a cell that
            // passed the other tests; a second cell of the same group is then skipped.
            if (cell->kill == 0 || cell->type == -1 || !HasGroup(*cell) || !listed.insert(cell->groupId).second) {
                continue;
            }
            // A row without a colour of its own takes the default.
            const auto coloured = m_lineColours.find(uint8_t(row));
            const LineColour& colour = coloured != m_lineColours.end() ? coloured->second : m_defaultLineColour;
            BMsgGridonClearRecord record;
            record.groupId = uint32_t(cell->groupId);
            record.values[0] = colour.red;
            record.values[1] = colour.green;
            record.values[2] = colour.blue;
            fading.push_back(record);
        }
    }
    if (!fading.empty()) {
        m_messenger.PostClear(kClearFading, kFadeDuration, fading);
        // This gives -250, which the test for a positive time in UpdateEliminate turns into the
        // wait. With nothing fading the time stays as it is.
        m_phaseTime = -int32_t(kFadeDuration / 2);
    }

    bool anyFlagged = false;
    for (uint32_t row = 0; row < rows; ++row) {
        bool eliminated = false;
        for (uint32_t column = 0; column < columns; ++column) {
            GridCell* cell = view.Inside(column, row);
            // A flagged cell without a mino is reset as well, but does not make its row count as
            // eliminated.
            if (cell->kill == 0) {
                continue;
            }
            if (cell->type != -1) {
                eliminated = true;
                m_fieldChanged = 1;
                // Regrouping joins no kill-flagged mino, so each stands alone
                // in its group, which the fading clear has taken off the screen.
                m_groups.erase(cell->groupId);
            }
            cell->Reset();
        }
        // Tested after the row's own cells have been reset. A row of ten that lost nine minos
        // still holds one and stays; a row that was empty beforehand stays too, because nothing
        // was eliminated in it.
        bool empty = true;
        for (uint32_t column = 0; column < columns && empty; ++column) {
            empty = view.Inside(column, row)->type == -1;
        }
        // Only a line that lost minos of its own collapses.
        m_collapseRows[row] = eliminated && empty ? 1 : 0;
        anyFlagged = anyFlagged || m_collapseRows[row] != 0;
    }
    // A cascade is counted once per elimination, however many rows are about to collapse, and not
    // at all when no row will.
    if (m_collapseEmptyLines != 0 && anyFlagged) {
        AddToVariable(1.0f, ScriptVar::kCascades);
        RunEvent(EngineEvent::kStartFalling);
    }
}

// Takes out one row and brings everything above it down by one: the cell pointers of the groups,
// the cell contents and the collapse flags. All three must shift together, or groups and flags
// would refer to the wrong minos.
void Tengine::CollapseRow(uint32_t row)
{
    const GridCellView view = m_cellTable.Take(m_grid);
    const uint32_t columns = view.columns;
    const uint32_t rows = view.rows;
    m_collapseRows[row] = 0;
    std::vector<int32_t> above;
    for (auto& [id, group] : m_groups) {
        bool wholly = !group.cells.empty();
        for (GridCell*& cell : group.cells) {
            // Read before the pointer is moved: a mino in row + 1 would afterwards seem to lie in
            // the removed row. A group only partly above has its upper pointers shifted but is not
            // announced as moved; a null cell also keeps a group off the list.
            wholly = wholly && cell != nullptr && cell->Row() > row;
            if (cell != nullptr && cell->Row() > row) {
                cell = view.Inside(cell->Column(), cell->Row() - 1u);
            }
        }
        if (wholly) {
            above.push_back(id);
        }
    }
    if (!above.empty()) {
        m_messenger.PostMoveGroupsRelative(-1, above, float(m_eliminateStep));
    }
    // Runs upwards so that each row is read before it is overwritten. With row 2 of 5, row 3 is
    // copied to 2 and row 4 to 3, and the top row is then emptied below.
    for (uint32_t r = row; r + 1 < rows; ++r) {
        for (uint32_t column = 0; column < columns; ++column) {
            view.Inside(column, r)->CopyContents(*view.Inside(column, r + 1));
        }
        m_collapseRows[r] = m_collapseRows[r + 1];
    }
    for (uint32_t column = 0; column < columns; ++column) {
        view.Inside(column, rows - 1)->Reset();
    }
    m_collapseRows[rows - 1] = 0;
    // Makes EndGravity start another round instead of completing, even if no group falls
    // afterwards.
    m_fieldChanged = 1;
}

// --- 6 Solidify ---------------------------------------------------------------------

void Tengine::UpdateSolidify()
{
    // The event run by this walk can end the game, so that is checked before regrouping and before
    // the phase changes.
    WalkIterator(m_solidifyTags, EngineEvent::kSolidifyIterator);
    if (GameEnded()) {
        return;
    }
    Regroup();
    SetPhase(kGravity);
}

// --- 7 Gravity ----------------------------------------------------------------------

void Tengine::UpdateGravity()
{
    // Even without gravity the phase ends through EndGravity, so a changed field still gets its
    // next round.
    if (m_gravityEnabled == 0) {
        EndGravity();
        return;
    }
    if (int64_t(m_phaseTime) <= int64_t(m_gravityStep)) {
        return;
    }
    if (!RunLanding(EngineEvent::kGravityGroupLanded)) {
        return;
    }
    // Each group falls at most one row per step. They are tried in id order, so a group resting on
    // one with a higher id is still blocked in this step and can follow in the next.
    std::vector<int32_t> fell;
    for (const auto& entry : m_groups) {
        if (MoveGroupDown(entry.first, true)) {
            fell.push_back(entry.first);
        }
    }
    if (!fell.empty()) {
        // Landed once every group of the step has moved: one may rest on another that fell.
        for (int32_t id : fell) {
            // A dry run: nothing moves, it only tells whether the group could fall further. If
            // not, the landing event is due at the next step.
            if (!MoveGroupDown(id, false)) {
                m_lineLanding = 1;
            }
        }
        m_messenger.PostMoveGroupsRelative(-1, fell, float(m_gravityStep));
        // The step is subtracted rather than the time zeroed, so the surplus counts towards the
        // next step: with a step of 50 and a time of 60, 10 remain.
        m_phaseTime = int32_t(int64_t(m_phaseTime) - int64_t(m_gravityStep));
        return;
    }
    // Nothing falls any more, so groups that came to rest against each other can now be joined.
    if (m_fieldChanged != 0) {
        Regroup();
    }
    EndGravity();
}

// Decides whether the cycle repeats. Any change since the flag was last cleared leads to the
// pattern search, or to kIterate when that is off; a round without changes reaches kCompletion,
// which ends the cascade. The flag must be read before it is cleared.
void Tengine::EndGravity()
{
    uint32_t next = kCompletion;
    if (m_fieldChanged != 0) {
        next = m_patternSearchOn != 0 ? kPattern : kIterate;
    }
    m_fieldChanged = 0;
    SetPhase(next);
}

// Moves a whole group down one row or not at all: every mino is checked before the first one
// moves. With apply false it stops after the checks. An unknown or empty group cannot move.
bool Tengine::MoveGroupDown(int32_t groupId, bool apply)
{
    const auto found = m_groups.find(groupId);
    if (found == m_groups.end() || found->second.cells.empty()) {
        return false;
    }
    const GridCellView view = m_cellTable.Take(m_grid);
    std::vector<GridCell*>& cells = found->second.cells;
    for (const GridCell* cell : cells) {
        if (cell == nullptr || cell->Row() == 0) {
            return false;
        }
        // Below must be free or the group's own; a mino of no group blocks as well.
        const GridCell* below = view.Inside(cell->Column(), cell->Row() - 1u);
        if (below->groupId != groupId && (below->type != -1 || below->groupId != -1)) {
            return false;
        }
        // One antigravity mino holds up its entire group, but only during the gravity phase.
        if (m_phase == kGravity && m_minos.GetAntigravity(uint32_t(cell->type)) != 0) {
            return false;
        }
    }
    if (!apply) {
        return true;
    }
    // Indices are sorted instead of the cells, because GroupIsWhole compares cells[i] with
    // types[i] and the two lists must stay parallel.
    std::vector<size_t> order(cells.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // The lowest first, so that every mino moves into a cell already left.
    std::sort(order.begin(), order.end(), [&cells](size_t a, size_t b) { return cells[a]->Row() < cells[b]->Row(); });
    for (size_t i : order) {
        GridCell* from = cells[i];
        GridCell* to = view.Inside(from->Column(), from->Row() - 1u);
        // Each mino keeps its own instance number: a group may hold minos of several pieces.
        to->CopyContents(*from);
        // Cleared after the copy, so the mino arrives without pattern flags whatever the copy
        // brought along.
        to->kill = 0;
        to->mark = 0;
        from->Reset();
        cells[i] = to;
    }
    m_fieldChanged = 1;
    return true;
}

// --- regrouping -----------------------------------------------------------------------

bool Tengine::HasGroup(const GridCell& cell) const
{
    return cell.groupId != -1 && m_groups.count(cell.groupId) != 0;
}

// Must run before the fills: it takes the cell table that they view, and works out per mino type
// the tags and the union of the sticky masks of those tags.
void Tengine::TakeGroupingTables()
{
    m_cellTable.Take(m_grid);
    const uint32_t types = m_minos.Count();
    m_typeTags.resize(types);
    m_typeStickyTags.resize(types);
    for (uint32_t type = 0; type < types; ++type) {
        const uint32_t tags = m_minos.Get(type)->tagMask;
        uint32_t sticky = 0;
        // Each pass clears the lowest set bit. Tags 1010 in binary visit bits 1 and 3, so sticky
        // combines the masks of tags 1 and 3; a type without tags gets 0.
        for (uint32_t rest = tags; rest != 0; rest &= rest - 1) {
            sticky |= m_minos.GetStickyMask(uint32_t(std::countr_zero(rest)));
        }
        m_typeTags[type] = tags;
        m_typeStickyTags[type] = sticky;
    }
}

// The result points into the two type tables, so it must not be kept across a call of
// TakeGroupingTables, which may reallocate them.
Tengine::GroupJoin Tengine::Joins() const
{
    return GroupJoin{m_typeTags.data(), m_typeStickyTags.data(), uint32_t(m_typeTags.size()), m_stickyBetweenPieces != 0};
}

// Flood fill over the four neighbours. The start is taken untested, cells are appended without
// clearing the list, and the visited marks stay set for the caller to deal with.
void Tengine::FillGroup(GridCell* start, bool ungroupedOnly, std::vector<GridCell*>* cells)
{
    const GridCellView view = m_cellTable.View();
    const GroupJoin joins = Joins();
    uint8_t* const visited = m_visited.data();
    const uint8_t* const grouped = m_grouped.data();
    visited[view.Index(*start)] = 1;
    cells->push_back(start);
    ContinueFill(view, start, kGridFourNeighbours, std::size(kGridFourNeighbours), m_fillStack,
                 [&](const GridCell& from, GridCell& to) {
                     const size_t index = view.Index(to);
                     // A refused cell is not marked as visited, so it can still be reached from
                     // another neighbour that does join it.
                     if (visited[index] != 0 || !joins(from, to) || (ungroupedOnly && grouped[index] != 0)) {
                         return false;
                     }
                     visited[index] = 1;
                     cells->push_back(&to);
                     return true;
                 });
}

// Tells whether a group still matches the field: its cells must carry its id and the recorded
// types, and a fresh fill must find exactly the same cells. A null or changed cell, a split or a
// new neighbour that joins makes it fail.
bool Tengine::GroupIsWhole(int32_t groupId, const EngineBlockGroup& group)
{
    if (group.cells.empty() || group.cells.size() != group.types.size()) {
        return false;
    }
    for (size_t i = 0; i < group.cells.size(); ++i) {
        const GridCell* cell = group.cells[i];
        if (cell == nullptr || cell->groupId != groupId || cell->type != group.types[i]) {
            return false;
        }
    }
    if (group.cells.size() == 1) {
        // What the fill would tell: whether no neighbour joins the one mino.
        const GridCellView view = m_cellTable.View();
        const GroupJoin joins = Joins();
        const GridCell& cell = *group.cells[0];
        for (const GridStep& step : kGridFourNeighbours) {
            // The position may lie outside the field, such as column -1; At then gives null and
            // the side is skipped.
            const GridCell* beside = view.At(int32_t(cell.Column()) + step.column, int32_t(cell.Row()) + step.row);
            if (beside != nullptr && joins(cell, *beside)) {
                return false;
            }
        }
        return true;
    }
    m_grown.clear();
    FillGroup(group.cells[0], false, &m_grown);
    // The size alone would not do: a group of four split into two pairs, one now touching two
    // other minos, also grows to four. The loop below finds the lost pair unvisited.
    bool whole = m_grown.size() == group.cells.size();
    for (const GridCell* cell : group.cells) {
        whole = whole && Visited(*cell) != 0;
    }
    // Each group grows on its own, so one that reaches into another is seen
    // to have changed whatever order they are checked in.
    for (const GridCell* cell : m_grown) {
        Visited(*cell) = 0;
    }
    return whole;
}

// Marks the cells whose mino belongs to an existing group, so that new fills leave them alone. Ids
// without a group are collected once each for MarkGrouped, and their cells stay free to be
// grouped.
void Tengine::TakeGroupedMinos()
{
    const GridCellView cells = m_cellTable.View();
    m_grouped.assign(cells.Size(), 0);
    m_strayGroupIds.clear();
    // The minos of the groups that are whole name them; others are looked up.
    for (const auto& [id, group] : m_groups) {
        for (const GridCell* cell : group.cells) {
            if (cell != nullptr && cell->groupId == id) {
                m_grouped[cells.Index(*cell)] = 1;
            }
        }
    }
    for (size_t i = 0; i < cells.Size(); ++i) {
        const GridCell& cell = *cells.cells[i];
        if (m_grouped[i] != 0 || cell.type == -1 || cell.groupId == -1) {
            continue;
        }
        if (m_groups.count(cell.groupId) != 0) {
            m_grouped[i] = 1;
        } else if (std::find(m_strayGroupIds.begin(), m_strayGroupIds.end(), cell.groupId) == m_strayGroupIds.end()) {
            m_strayGroupIds.push_back(cell.groupId);
        }
    }
}

// Called for each new group before the scan in Regroup goes on, so that its cells neither start
// nor join another one.
void Tengine::MarkGrouped(int32_t groupId, const std::vector<GridCell*>& cells)
{
    const GridCellView view = m_cellTable.View();
    for (const GridCell* cell : cells) {
        m_grouped[view.Index(*cell)] = 1;
    }
    // Only an id recorded as stray can be on other cells already, so the pass over the whole field
    // is skipped for the rest.
    if (std::find(m_strayGroupIds.begin(), m_strayGroupIds.end(), groupId) == m_strayGroupIds.end()) {
        return;
    }
    // A mino left with this id before the group existed now names it too.
    for (size_t i = 0; i < view.Size(); ++i) {
        if (view.cells[i]->type != -1 && view.cells[i]->groupId == groupId) {
            m_grouped[i] = 1;
        }
    }
}

// Groups that are still whole keep their id and cause no message. The others are dropped and
// cleared first, then the minos without a group are filled into new ones, so the renderer gets the
// clear before the create.
void Tengine::Regroup()
{
    TakeGroupingTables();
    std::fill(m_visited.begin(), m_visited.end(), 0);
    std::vector<int32_t> removed;
    for (auto it = m_groups.begin(); it != m_groups.end();) {
        // The cells of dropped groups keep their ids until this loop is over, so each check sees
        // the field as it was.
        if (GroupIsWhole(it->first, it->second)) {
            ++it;
            continue;
        }
        removed.push_back(it->first);
        it = m_groups.erase(it);
    }
    if (!removed.empty()) {
        // Wherever their minos are now, they lose the groups (the ids are in map order).
        const GridCellView view = m_cellTable.View();
        for (size_t i = 0; i < view.Size(); ++i) {
            if (std::binary_search(removed.begin(), removed.end(), view.cells[i]->groupId)) {
                view.cells[i]->groupId = -1;
            }
        }
        m_messenger.PostClear(kClearAtOnce, 0, ClearRecords(removed));
    }

    std::fill(m_visited.begin(), m_visited.end(), 0);
    TakeGroupedMinos();
    const GridCellView view = m_cellTable.View();
    std::vector<BlkGrp> created;
    // Counts down safely with an unsigned row: the test comes before the decrement, so row 0 is
    // the last one handled.
    for (uint32_t row = view.rows; row-- > 0;) {
        for (uint32_t column = 0; column < view.columns; ++column) {
            GridCell* start = view.cells[view.Index(column, row)];
            if (start->type == -1 || m_grouped[view.Index(column, row)] != 0) {
                continue;
            }
            const int32_t id = NewGroupId();
            m_grown.clear();
            FillGroup(start, true, &m_grown);
            EngineBlockGroup group;
            // A group can join minos of several pieces; only the instance of the mino that started
            // the fill is recorded.
            group.pieceGroupId = start->instance;
            group.cells = m_grown;
            group.types.reserve(group.cells.size());
            m_groupMinos.clear();
            for (GridCell* cell : group.cells) {
                cell->groupId = id;
                // The type is stored as it is now, so that GroupIsWhole notices when a mino
                // changes later.
                group.types.push_back(cell->type);
                // Offsets are relative to the starting cell and can be negative: with the start at
                // column 4, row 7, a mino at column 3, row 6 becomes -1, -1.
                m_groupMinos.push_back({int8_t(int32_t(cell->Column()) - int32_t(column)),
                                        int8_t(int32_t(cell->Row()) - int32_t(row)), uint32_t(cell->type)});
            }
            MarkGrouped(id, group.cells);
            created.push_back(EngineMessenger::MakeGroup(id, kOpaque, uint8_t(column), uint8_t(row), m_groupMinos));
            m_groups.emplace(id, std::move(group));
        }
    }
    if (!created.empty()) {
        m_messenger.PostCreate(m_gameType, created);
    }
}
