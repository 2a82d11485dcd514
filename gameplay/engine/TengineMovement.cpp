// The falling piece under the player's hands and the scripts: sideways moves,
// turns with their offset lists, the drop modes, the ghost, the hold, and the
// field raises of the garbage and trash statements.
#include <algorithm>
#include <utility>

#include "gameplay/engine/EngineEvents.h"
#include "gameplay/engine/EngineSeams.h"
#include "gameplay/engine/Tengine.h"

namespace {

// The learning world and the learning game: the ghost would give the lesson away.
constexpr int32_t kLearningWorld = 2;
constexpr int32_t kLearningGameType = 6;

// Where the held piece's ghost waits, out of sight.
constexpr uint8_t kHeldGhostX = 0;
constexpr uint8_t kHeldGhostY = 100;

}  // namespace

bool Tengine::CanFall() const
{
    // y is a byte: a piece whose minos all lie above its origin stops at 0.
    if (m_piece.minos.empty() || m_piece.y == 0) {
        return false;
    }
    const int32_t rows = m_grid.Rows();
    for (const TetraminoMino& mino : m_piece.minos) {
        const int32_t row = MinoRow(m_piece.y, mino.y);
        if (row >= rows) {
            continue;
        }
        const GridCell* below = row > 0 ? m_grid.GetCell(uint32_t(MinoColumn(m_piece.x, mino.x)), uint32_t(row - 1))
                                        : nullptr;
        if (below == nullptr || below->groupId != -1) {
            return false;
        }
    }
    return true;
}

bool Tengine::Move(int32_t direction)
{
    if ((m_phase != kFalling && m_phase != kLock) || m_fastDrop == kHardDrop || direction == 0) {
        return false;
    }
    const int32_t step = direction < 0 ? -1 : 1;
    const int32_t columns = m_grid.Columns();
    const int32_t rows = m_grid.Rows();
    bool blocked = false;
    for (const TetraminoMino& mino : m_piece.minos) {
        const int32_t column = MinoColumn(m_piece.x, mino.x);
        const int32_t row = MinoRow(m_piece.y, mino.y);
        if (step > 0 ? column >= columns - 1 : column <= 0) {
            blocked = true;
            break;
        }
        // Minos above the top row pass anything.
        if (row < rows) {
            const GridCell* beside = row >= 0 ? m_grid.GetCell(uint32_t(column + step), uint32_t(row)) : nullptr;
            if (beside == nullptr || beside->groupId != -1) {
                blocked = true;
                break;
            }
        }
    }
    if (blocked) {
        RunEvent(EngineEvent::kMoveFailed);
        return false;
    }
    m_piece.x = uint8_t(m_piece.x + step);
    PieceMoved(SetPosCause::Move, true, 0.0f, EngineEvent::kMoveSuccessful);
    return true;
}

void Tengine::PieceMoved(SetPosCause cause, bool post, float spin, uint32_t script)
{
    if (post) {
        m_messenger.PostSetPos(m_piece.groupId, m_piece.x, m_piece.y, m_piece.direction, cause);
    }
    PlaceGhost(post);
    SetVariable(spin, ScriptVar::kSpin);
    RunEvent(script);
    if (m_phase == kLock && m_movementRestartsClock != 0) {
        m_phaseTime = 0;
    }
}

bool Tengine::FitsAt(const std::vector<TetraminoMino>& minos, uint8_t x, int32_t y) const
{
    const int32_t columns = m_grid.Columns();
    const int32_t rows = m_grid.Rows();
    for (const TetraminoMino& mino : minos) {
        const int32_t column = MinoColumn(x, mino.x);
        const int32_t row = y + mino.y;
        if (column >= columns || row < 0) {
            return false;
        }
        // A turn tests the mino in the cell, not its group.
        if (row < rows && m_grid.GetCell(uint32_t(column), uint32_t(row))->type != -1) {
            return false;
        }
    }
    return true;
}

std::vector<TetraminoMino> Tengine::TurnedMinos(uint32_t direction) const
{
    std::vector<TetraminoMino> minos;
    m_tetraminos.CopyMinos(m_piece.tetramino, direction, &minos);
    // Each mino keeps its value through the turn, so an alternative mino stays one.
    for (size_t i = 0; i < minos.size() && i < m_piece.minos.size(); ++i) {
        minos[i].type = m_piece.minos[i].type;
    }
    return minos;
}

bool Tengine::Rotate(uint32_t direction, bool post)
{
    if ((m_phase != kFalling && m_phase != kLock) || m_fastDrop == kHardDrop) {
        return false;
    }
    const uint32_t tetramino = m_piece.tetramino;
    const uint32_t from = m_piece.direction % TetraminoDefinition::kRotations;
    const uint32_t to = (from + (direction == 0 ? 3 : 1)) % TetraminoDefinition::kRotations;
    std::vector<TetraminoMino> minos = TurnedMinos(to);
    // Lists of different lengths are tried as far as both go.
    const uint32_t entries =
        std::min(m_tetraminos.CountOffsets(tetramino, from), m_tetraminos.CountOffsets(tetramino, to));
    for (uint32_t i = 0; i < entries; ++i) {
        TetraminoOffset before;
        TetraminoOffset after;
        m_tetraminos.GetOffset(tetramino, from, i, &before);
        m_tetraminos.GetOffset(tetramino, to, i, &after);
        const uint8_t x = uint8_t(m_piece.x + before.x - after.x);
        const int32_t y = int32_t(m_piece.y) + before.y - after.y;
        if (y < 0 || y > UINT8_MAX || !FitsAt(minos, x, y)) {
            continue;
        }
        m_piece.x = x;
        m_piece.y = uint8_t(y);
        m_piece.minos = std::move(minos);
        m_piece.direction = to;
        PieceMoved(SetPosCause::Rotate, post, 1.0f, EngineEvent::kRotateSuccessful);
        return true;
    }
    RunEvent(EngineEvent::kRotateFailed);
    return false;
}

void Tengine::SetFastDrop(uint32_t mode)
{
    if (mode == m_fastDrop || m_hardDropLatch != 0) {
        return;
    }
    m_fastDrop = mode;
    m_fastDropChanged = 1;
    if (mode == kHardDrop) {
        m_hardDropLatch = 1;
    }
    if (m_phase == kFalling) {
        m_phaseTime = 0;
    }
}

void Tengine::SetGhost(bool on, float opacity)
{
    const bool forcedOff = GetCurrentWorldId() == kLearningWorld && CurrentGameType == kLearningGameType;
    m_ghostOn = on && !forcedOff ? 1 : 0;
    if (!(opacity >= 0.0f)) {
        m_ghostOpacity = 0;
    } else if (opacity > 1.0f) {
        m_ghostOpacity = 255;
    } else {
        m_ghostOpacity = uint8_t(opacity * 255.0f);
    }
}

void Tengine::CreateGhost()
{
    m_ghostGroupId = NewGroupId();
    m_messenger.PostCreate(
        m_gameType, {EngineMessenger::MakeGroup(m_ghostGroupId, m_ghostOpacity, m_piece.x, m_piece.y, m_piece.minos)});
}

bool Tengine::GhostBlocked(int32_t d) const
{
    // The piece's y is a byte, so the ghost goes no lower than 0 either.
    if (int32_t(m_piece.y) - d < 0) {
        return true;
    }
    const int32_t columns = m_grid.Columns();
    const int32_t rows = m_grid.Rows();
    for (const TetraminoMino& mino : m_piece.minos) {
        const int32_t column = MinoColumn(m_piece.x, mino.x);
        const int32_t row = MinoRow(m_piece.y, mino.y) - d;
        if (column >= columns || row < 0) {
            return true;
        }
        if (row < rows && m_grid.GetCell(uint32_t(column), uint32_t(row))->groupId != -1) {
            return true;
        }
    }
    return false;
}

void Tengine::PlaceGhost(bool post)
{
    if (m_ghostOn == 0 || m_ghostGroupId == 0) {
        return;
    }
    int32_t d = 1;
    // Each step takes every mino a row lower, so the floor ends the walk.
    while (!m_piece.minos.empty() && !GhostBlocked(d)) {
        ++d;
    }
    const uint8_t y = uint8_t(int32_t(m_piece.y) - d + 1);
    if (post) {
        m_messenger.PostSetPos(m_ghostGroupId, m_piece.x, y, m_piece.direction, SetPosCause::Ghost);
    }
}

void Tengine::TurnBackForHold()
{
    m_piece.x = m_startX;
    m_piece.y = m_startY;
    switch (m_piece.direction) {
    case 1:
        Rotate(0, false);
        break;
    case 2:
        Rotate(1, false);
        Rotate(1, false);
        break;
    case 3:
        Rotate(1, false);
        break;
    default:
        break;
    }
    // A turn that found no room still leaves the held piece upright, where
    // it starts.
    if (m_piece.direction != 0) {
        m_piece.minos = TurnedMinos(0);
        m_piece.direction = 0;
    }
    m_piece.x = m_startX;
    m_piece.y = m_startY;
}

bool Tengine::Hold()
{
    if ((m_phase != kFalling && m_phase != kLock) || m_holdOn == 0 || m_holdUsed != 0 || m_queue.Count() == 0) {
        return false;
    }
    TurnBackForHold();
    const bool ghost = m_ghostOn != 0;
    if (m_held.groupId == 0) {
        m_held = m_piece;
        TakeNextPiece();
        if (ghost) {
            m_heldGhostGroupId = m_ghostGroupId;
            CreateGhost();
        }
    } else {
        std::swap(m_piece, m_held);
        if (ghost) {
            std::swap(m_ghostGroupId, m_heldGhostGroupId);
        }
    }
    m_messenger.PostListPop(kHoldList);
    m_messenger.PostListPush(kHoldList, m_held.groupId);
    m_messenger.PostSetPos(m_piece.groupId, m_piece.x, m_piece.y, m_piece.direction, SetPosCause::Hold);
    if (ghost) {
        if (m_heldGhostGroupId != 0) {
            m_messenger.PostSetPos(m_heldGhostGroupId, kHeldGhostX, kHeldGhostY, m_held.direction,
                                   SetPosCause::HoldGhostParked);
        }
        PlaceGhost(true);
    }
    m_holdUsed = 1;
    return true;
}

void Tengine::AddGarbage(int32_t rows, bool mixed)
{
    const uint32_t n = uint32_t(rows) % 256;
    if (n == 0 || RaiseTopsOut(n)) {
        return;
    }
    m_grid.AddGarbage(n, mixed);
    RaiseGroupsAndPiece(n, SetPosCause::Garbage);
}

uint8_t Tengine::PlaceTrash(const BUtlString& trashName)
{
    const TrashDefinition* trash = m_grid.FindTrash(trashName);
    if (trash == nullptr || RaiseTopsOut(trash->height)) {
        return 0;
    }
    const uint8_t height = m_grid.PlaceTrash(trashName);
    if (height != 0) {
        RaiseGroupsAndPiece(height, SetPosCause::Trash);
    }
    return height;
}

bool Tengine::RaiseTopsOut(uint32_t n)
{
    const uint32_t rows = m_grid.Rows();
    for (uint32_t row = n < rows ? rows - n : 0; row < rows; ++row) {
        for (uint32_t column = 0; column < m_grid.Columns(); ++column) {
            if (m_grid.GetCell(column, row)->type != -1) {
                // A mino is never pushed off silently: the stack has reached the top.
                if (!GameEnded()) {
                    GameOver(0);
                }
                return true;
            }
        }
    }
    return false;
}

void Tengine::RaiseGroupsAndPiece(uint32_t n, SetPosCause cause)
{
    m_fieldChanged = 1;
    std::vector<int32_t> raised;
    for (auto& [id, group] : m_groups) {
        raised.push_back(id);
        for (GridCell*& cell : group.cells) {
            // A mino raised past the top row is gone, and its group with it.
            if (cell != nullptr) {
                cell = m_grid.GetCell(cell->Column(), cell->Row() + n);
            }
        }
    }
    // Lines waiting to collapse rise with the field.
    const size_t rows = m_collapseRows.size();
    for (size_t r = rows; r-- > 0;) {
        m_collapseRows[r] = r >= n ? m_collapseRows[r - n] : 0;
    }
    if (!raised.empty()) {
        m_messenger.PostMoveGroupsRelative(int8_t(std::min<uint32_t>(n, INT8_MAX)), raised, 1.0f);
    }
    Regroup();
    if (m_phase == kFalling || m_phase == kLock) {
        m_piece.y = uint8_t(std::min<uint32_t>(uint32_t(m_piece.y) + n, UINT8_MAX));
        m_messenger.PostSetPos(m_piece.groupId, m_piece.x, m_piece.y, m_piece.direction, cause);
        // The field rose under the ghost.
        PlaceGhost(true);
    }
}
