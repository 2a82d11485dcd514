/*
 * Moves and fills the contents of a fixed block of cells; the cells stay in place, so pointers
 * from GetCell remain usable while minos shift beneath them. Shift and Rotate reduce their amount
 * with Normalise and share ShiftBy, while garbage and trash make room through RaiseBy, which
 * clamps instead. MixGarbage draws a one-row template from the script counts and the grid's
 * generator, and AddGarbage stamps it into the rows freed at the bottom. A garbage fill or trash
 * placement takes one instance number for all its minos.
 */
#include "gameplay/engine/Grid.h"

#include <algorithm>

void GridCell::Reset()
{
    groupId = -1;
    instance = -1;
    type = -1;
    kill = 0;
    mark = 0;
}

// The kill flag and visited mark travel with the mino; column and row stay, since they name the
// slot.
void GridCell::CopyContents(const GridCell& other)
{
    groupId = other.groupId;
    instance = other.instance;
    type = other.type;
    kill = other.kill;
    mark = other.mark;
}

Grid::Grid(uint8_t columns, uint8_t rows, const ScriptValueSource& engine)
    : m_columns(columns), m_rows(rows), m_engine(engine), m_garbageTemplate(columns, -1)
{
    m_cells.resize(rows);
    for (uint32_t r = 0; r < rows; ++r) {
        m_cells[r].reserve(columns);
        for (uint32_t c = 0; c < columns; ++c) {
            m_cells[r].emplace_back(uint8_t(c), uint8_t(r));
        }
    }
}

// Indices are unsigned, so a caller's -1 becomes a huge value and yields null like other positions
// off the field.
GridCell* Grid::GetCell(uint32_t column, uint32_t row)
{
    return column < m_columns && row < m_rows ? &m_cells[row][column] : nullptr;
}

const GridCell* Grid::GetCell(uint32_t column, uint32_t row) const
{
    return column < m_columns && row < m_rows ? &m_cells[row][column] : nullptr;
}

void Grid::Reset(uint32_t seed)
{
    for (auto& row : m_cells) {
        for (GridCell& cell : row) {
            cell.Reset();
        }
    }
    // Seed 0 lets the generator run on from its present state; mixing comes afterwards so that the
    // template is drawn from the new seed.
    if (seed != 0) {
        m_random.SetSeed(seed, kRandomRange);
    }
    MixGarbage();
}

// With 20 rows, 20 stays 20 but 21 becomes 0, so a vertical shift by 20 empties the field and one
// by 21 does nothing.
uint32_t Grid::Normalise(uint32_t direction, uint32_t n) const
{
    n %= 256;
    switch (direction) {
    case kUp:
    case kDown:
        return n % (uint32_t(m_rows) + 1);
    case kLeft:
    case kRight:
        return n % (uint32_t(m_columns) + 1);
    default:
        return 0;
    }
}

void Grid::ShiftBy(uint32_t direction, uint32_t n)
{
    const uint32_t rows = m_rows;
    const uint32_t columns = m_columns;
    switch (direction) {
    case kUp:
        // From the top down, so that every source row is read before it is overwritten.
        for (uint32_t i = rows; i-- > 0;) {
            if (i + n < rows) {
                for (uint32_t c = 0; c < columns; ++c) {
                    m_cells[i + n][c].CopyContents(m_cells[i][c]);
                }
            }
        }
        for (uint32_t i = 0; i < n && i < rows; ++i) {
            for (GridCell& cell : m_cells[i]) {
                cell.Reset();
            }
        }
        break;
    case kDown:
        // From the bottom up, since here each source row lies above its target.
        for (uint32_t i = n; i < rows; ++i) {
            for (uint32_t c = 0; c < columns; ++c) {
                m_cells[i - n][c].CopyContents(m_cells[i][c]);
            }
        }
        for (uint32_t i = rows - std::min(n, rows); i < rows; ++i) {
            for (GridCell& cell : m_cells[i]) {
                cell.Reset();
            }
        }
        break;
    case kLeft:
        for (auto& row : m_cells) {
            for (uint32_t c = 0; c < columns; ++c) {
                if (c + n < columns) {
                    row[c].CopyContents(row[c + n]);
                } else {
                    row[c].Reset();
                }
            }
        }
        break;
    case kRight:
        for (auto& row : m_cells) {
            // Right to left, so that row[c - n] is read before it is overwritten.
            for (uint32_t c = columns; c-- > 0;) {
                if (c >= n) {
                    row[c].CopyContents(row[c - n]);
                } else {
                    row[c].Reset();
                }
            }
        }
        break;
    default:
        break;
    }
}

void Grid::Shift(uint32_t direction, uint32_t n)
{
    n = Normalise(direction, n);
    if (n != 0) {
        ShiftBy(direction, n);
    }
}

void Grid::Rotate(uint32_t direction, uint32_t n)
{
    n = Normalise(direction, n);
    if (n == 0) {
        return;
    }
    const uint32_t rows = m_rows;
    const uint32_t columns = m_columns;
    const bool vertical = direction == kUp || direction == kDown;
    // The lines that leave: the top n rows going up, the bottom n going down,
    // the first n columns going left, the last n going right. Each comes back
    // in at the opposite edge in the order it had.
    const uint32_t extent = vertical ? rows : columns;
    // With 20 rows and n = 2, going up saves rows 18 and 19 and puts them back at 0 and 1; going
    // down does the reverse.
    const uint32_t leaving = (direction == kUp || direction == kRight) ? extent - n : 0;
    const uint32_t entering = (direction == kUp || direction == kRight) ? 0 : extent - n;
    auto cellAt = [&](uint32_t line, uint32_t across) -> GridCell& {
        return vertical ? m_cells[line][across] : m_cells[across][line];
    };
    const uint32_t acrossCount = vertical ? columns : rows;

    // The leaving lines have to be saved before ShiftBy overwrites them.
    m_scratch.clear();
    for (uint32_t k = 0; k < n; ++k) {
        for (uint32_t a = 0; a < acrossCount; ++a) {
            m_scratch.push_back(cellAt(leaving + k, a));
        }
    }
    ShiftBy(direction, n);
    for (uint32_t k = 0; k < n; ++k) {
        for (uint32_t a = 0; a < acrossCount; ++a) {
            cellAt(entering + k, a).CopyContents(m_scratch[k * acrossCount + a]);
        }
    }
}

void Grid::SetNormalGarbage(int32_t type, ScriptExpressionRef count)
{
    m_normalType = type;
    m_normalCount = std::move(count);
}

void Grid::SetSpecialGarbage(int32_t type, ScriptExpressionRef count)
{
    m_specialType = type;
    m_specialCount = std::move(count);
}

// Gives the type to randomly picked columns; a picked column leaves the candidates, so it cannot
// be drawn twice, and the rest remain for the next call.
void Grid::DrawColumns(const ScriptExpressionRef& count, int32_t type, std::vector<uint8_t>& candidates)
{
    // Compared unsigned, so a negative count takes every remaining column.
    const uint32_t draws = uint32_t(ScriptTruncate(EvaluateScriptExpression(*count, m_engine)));
    for (uint32_t i = 0; i < draws && !candidates.empty(); ++i) {
        const uint32_t pick = m_random.Next(-1) % uint32_t(candidates.size());
        m_garbageTemplate[candidates[pick]] = type;
        candidates.erase(candidates.begin() + pick);
    }
}

void Grid::MixGarbage()
{
    // Without a normal count the template stays as it was, even when a special count is set.
    if (!m_normalCount) {
        return;
    }
    std::vector<uint8_t> candidates;
    for (uint32_t c = 0; c < m_columns; ++c) {
        m_garbageTemplate[c] = -1;
        candidates.push_back(uint8_t(c));
    }
    // Special minos are drawn first, so they take precedence over normal ones.
    if (m_specialCount) {
        DrawColumns(m_specialCount, m_specialType, candidates);
    }
    // With 10 columns, 2 special and 9 normal, this draw ends after the 8 columns left and the row
    // has no gap.
    DrawColumns(m_normalCount, m_normalType, candidates);
}

void Grid::RaiseBy(uint32_t n)
{
    // Clamped, not wrapped: 25 on a field of 20 rows clears it, where Normalise would give 4.
    if (n != 0) {
        ShiftBy(kUp, std::min(n, uint32_t(m_rows)));
    }
}

void Grid::AddGarbage(uint32_t n, bool mixed)
{
    n %= 256;
    RaiseBy(n);
    // Taken even when n has become 0, as 256 does, so the number advances though no row is filled.
    const int32_t instance = NewInstanceNumber();
    for (uint32_t r = 0; r < n && r < m_rows; ++r) {
        // A new template for each row can move the gaps; unmixed rows share one template, so their
        // gaps line up.
        if (mixed) {
            MixGarbage();
        }
        for (uint32_t c = 0; c < m_columns; ++c) {
            // Gaps need no write, because ShiftBy has already reset these rows.
            if (m_garbageTemplate[c] != -1) {
                m_cells[r][c].type = m_garbageTemplate[c];
                m_cells[r][c].instance = instance;
            }
        }
    }
}

TrashDefinition& Grid::DefineTrash(const BUtlString& name) { return m_trash.Define(name); }

const TrashDefinition* Grid::FindTrash(const BUtlString& name) const { return m_trash.Find(name); }

uint8_t Grid::PlaceTrash(const BUtlString& name)
{
    const TrashDefinition* trash = FindTrash(name);
    if (trash == nullptr) {
        return 0;
    }
    RaiseBy(trash->height);
    const int32_t instance = NewInstanceNumber();
    for (const TrashMino& mino : trash->minos) {
        // Scripts give the positions; one outside the field is skipped.
        if (GridCell* cell = GetCell(mino.column, mino.row)) {
            // When two entries name the same cell, the later one wins.
            cell->type = mino.type;
            cell->instance = instance;
        }
    }
    return trash->height;
}

int32_t Grid::NewInstanceNumber()
{
    // Raised before use, so the first number is 1; Reset leaves the counter alone, so numbering
    // runs on across resets.
    ++m_instance;
    return int32_t(m_instance);
}
