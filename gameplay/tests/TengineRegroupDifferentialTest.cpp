// Regrouping reads its tables once and spares single minos and known groups
// the fill. These tests hold it to the regrouping written out plainly (a
// recursive fill, every lookup made) on many random fields, regrouped again
// after the field changed under the groups: kill flags, changed and removed
// minos, ids left on minos that name no group or a group still to come, and
// the field shifted or rotated under its groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gameplay/tests/ScriptStatementTestSupport.h"

namespace {

// Types run from 0 to 3, with -1 for an empty cell. The visited table below is sized from these
// constants and not from the grid, so the rigs must be built with the same numbers.
constexpr uint8_t kColumns = 6;
constexpr uint8_t kRows = 8;
constexpr uint8_t kTypes = 4;

class PlainRegroup {
public:
    explicit PlainRegroup(Tengine& engine)
        : m_engine(engine), m_grid(engine.GetGrid()), m_visited(size_t(kColumns) * kRows, 0)
    {
    }

    // Works in three passes whose order matters: groups that no longer hold together are removed,
    // their ids are wiped from the cells, and the minos left without a group are then gathered
    // into new ones. Groups that are still whole keep their id.
    void Run()
    {
        std::map<int32_t, EngineBlockGroup>& groups = m_engine.Groups();
        std::fill(m_visited.begin(), m_visited.end(), 0);
        // Filled while walking a map in ascending key order, so it is sorted, as the binary search
        // below requires.
        std::vector<int32_t> removed;
        for (auto it = groups.begin(); it != groups.end();) {
            if (Whole(it->first, it->second)) {
                ++it;
            } else {
                removed.push_back(it->first);
                it = groups.erase(it);
            }
        }
        for (uint32_t row = 0; row < kRows; ++row) {
            for (uint32_t column = 0; column < kColumns; ++column) {
                GridCell* cell = m_grid.GetCell(column, row);
                if (std::binary_search(removed.begin(), removed.end(), cell->groupId)) {
                    cell->groupId = -1;
                }
            }
        }
        std::fill(m_visited.begin(), m_visited.end(), 0);
        // New ids are handed out in the order in which the starts are found, from the top row down
        // and from left to right. Another order would form the same groups under other ids, and
        // the comparison would fail.
        for (uint32_t row = kRows; row-- > 0;) {
            for (uint32_t column = 0; column < kColumns; ++column) {
                GridCell* start = m_grid.GetCell(column, row);
                if (start->type == -1 || HasGroup(*start)) {
                    continue;
                }
                const int32_t id = m_engine.NewGroupId();
                EngineBlockGroup group;
                // When minos of different pieces may stick together, a group can span several; it
                // then records the piece of its start, the leftmost mino in its highest row.
                group.pieceGroupId = start->instance;
                Fill(start, true, &group.cells);
                for (GridCell* cell : group.cells) {
                    cell->groupId = id;
                    group.types.push_back(cell->type);
                }
                groups.emplace(id, std::move(group));
            }
        }
    }

private:
    uint8_t& Visited(const GridCell& cell) { return m_visited[size_t(cell.Row()) * kColumns + cell.Column()]; }
    // An id alone is not enough, since the tests leave ids on minos that name no group. Such a
    // mino counts as free until a new group happens to take that id; from then on it is passed
    // over as a start, though it is not among the group's cells.
    bool HasGroup(const GridCell& cell) const
    {
        return cell.groupId != -1 && m_engine.Groups().count(cell.groupId) != 0;
    }
    // A kill flag on either side cuts the link, so a flagged mino ends up in a group of its own.
    // The check for an empty cell has to come first, because -1 cast to unsigned would be no valid
    // type.
    bool Joins(const GridCell& from, const GridCell& to) const
    {
        return to.type != -1 && from.kill == 0 && to.kill == 0 &&
               m_engine.Minos().Sticks(uint32_t(from.type), uint32_t(to.type)) &&
               (m_engine.IsStickyBetweenPieces() || from.instance == to.instance);
    }
    // A cell is marked before its neighbours are tried, so the recursion goes no deeper than the
    // 48 cells of the grid. The order of the steps fixes the order of the cells in a group, which
    // Describe prints. With ungroupedOnly set, the fill takes no minos from groups that survived.
    void Fill(GridCell* from, bool ungroupedOnly, std::vector<GridCell*>* cells)
    {
        Visited(*from) = 1;
        cells->push_back(from);
        const int steps[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (const auto& step : steps) {
            const int32_t column = int32_t(from->Column()) + step[0];
            const int32_t row = int32_t(from->Row()) + step[1];
            GridCell* to = column < 0 || row < 0 ? nullptr : m_grid.GetCell(uint32_t(column), uint32_t(row));
            if (to != nullptr && Visited(*to) == 0 && Joins(*from, *to) && !(ungroupedOnly && HasGroup(*to))) {
                Fill(to, ungroupedOnly, cells);
            }
        }
    }
    // A group is whole when its cells still carry its id and their recorded types, and a fill from
    // its first cell finds exactly these cells. The fill also enters other groups and free minos:
    // if a fourth mino now sticks to a group of three, four are found and the group has to be
    // built anew.
    bool Whole(int32_t id, const EngineBlockGroup& group)
    {
        if (group.cells.empty() || group.cells.size() != group.types.size()) {
            return false;
        }
        for (size_t i = 0; i < group.cells.size(); ++i) {
            const GridCell* cell = group.cells[i];
            if (cell == nullptr || cell->groupId != id || cell->type != group.types[i]) {
                return false;
            }
        }
        std::vector<GridCell*> grown;
        Fill(group.cells[0], false, &grown);
        bool whole = grown.size() == group.cells.size();
        for (const GridCell* cell : group.cells) {
            whole = whole && Visited(*cell) != 0;
        }
        // Only the marks of this fill are taken back, so the next group starts with none. The
        // early returns above come before the fill and leave no marks behind.
        for (const GridCell* cell : grown) {
            Visited(*cell) = 0;
        }
        return whole;
    }

    Tengine& m_engine;
    Grid& m_grid;
    std::vector<uint8_t> m_visited;
};

// Everything regrouping writes: each cell's contents and each group's place, minos and piece.
std::string Describe(Tengine& engine)
{
    std::string text;
    const Grid& grid = engine.GetGrid();
    for (uint32_t row = grid.Rows(); row-- > 0;) {
        for (uint32_t column = 0; column < grid.Columns(); ++column) {
            const GridCell* cell = grid.GetCell(column, row);
            text += std::to_string(cell->type) + "/" + std::to_string(cell->groupId) + "/" +
                    std::to_string(cell->instance) + (cell->kill != 0 ? "k " : " ");
        }
        text += "\n";
    }
    for (const auto& [id, group] : engine.Groups()) {
        text += "group " + std::to_string(id) + " piece " + std::to_string(group.pieceGroupId) + ":";
        for (size_t i = 0; i < group.cells.size(); ++i) {
            const GridCell* cell = group.cells[i];
            text += cell == nullptr ? " -" : " " + std::to_string(cell->Column()) + "," + std::to_string(cell->Row());
            // The -9 stands in where a group has fewer types than cells, so a mismatch in length
            // shows up in the text instead of reading past the end.
            text += "=" + std::to_string(i < group.types.size() ? group.types[i] : -9);
        }
        text += "\n";
    }
    return text;
}

// One random change of the field, made alike on both engines (by place).
void Change(std::mt19937& random, Tengine& a, Tengine& b)
{
    // The random numbers are drawn once, before the loop, so both engines get the same change. The
    // value runs from -1 to 3; as a type, -1 removes the mino.
    const uint32_t what = random() % 6;
    const uint32_t column = random() % kColumns;
    const uint32_t row = random() % kRows;
    const int32_t value = int32_t(random() % (kTypes + 1)) - 1;
    // Values 0 and 2 give the next id and 1 and 3 the one after, ids that the coming regrouping
    // may hand out while a mino already carries them.
    const int32_t nextId = a.GetNextGroupId();
    for (Tengine* engine : {&a, &b}) {
        Grid& grid = engine->GetGrid();
        GridCell* cell = grid.GetCell(column, row);
        switch (what) {
        case 0:
            cell->kill = 1;
            break;
        case 1:
            cell->type = value;
            break;
        case 2:
            // An id that names no group yet, or the next ones a new group takes.
            cell->groupId = value < 0 ? 999 : nextId + value % 2;
            break;
        case 3:
            cell->instance = value + 1;
            break;
        case 4:
            grid.Shift(uint32_t(value + 1), 1);
            break;
        default:
            grid.Rotate(uint32_t(value + 1), 1);
            break;
        }
    }
}

TEST(TengineRegroupDifferential, RegroupingDoesWhatThePlainFillsDo)
{
    // The fixed seed makes every run play the same rounds, so a failure can be repeated from the
    // round and step in its message.
    std::mt19937 random(14);
    size_t groupsSeen = 0;
    for (int round = 0; round < 150; ++round) {
        ScriptRig a(kColumns, kRows, kTypes);
        ScriptRig b(kColumns, kRows, kTypes);
        const bool betweenPieces = random() % 2 == 0;
        const uint32_t stickyPairs = random() % 4;
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (uint32_t n = 0; n < stickyPairs; ++n) {
            pairs.emplace_back(random() % kTypes, random() % kTypes);
        }
        for (ScriptRig* rig : {&a, &b}) {
            rig->engine.SetStickyBetweenPieces(betweenPieces);
            for (const auto& [tag, other] : pairs) {
                rig->engine.Minos().MakeSticky(tag, other);
            }
        }
        // Between 30 and 99 percent of the cells are filled, which gives scattered minos in some
        // rounds and large connected areas in others.
        const uint32_t density = 30 + random() % 70;
        for (uint32_t row = 0; row < kRows; ++row) {
            for (uint32_t column = 0; column < kColumns; ++column) {
                const bool mino = random() % 100 < density;
                const int32_t type = int32_t(random() % kTypes);
                const int32_t instance = int32_t(random() % 3);
                for (ScriptRig* rig : {&a, &b}) {
                    GridCell* cell = rig->engine.GetGrid().GetCell(column, row);
                    cell->Reset();
                    if (mino) {
                        cell->type = type;
                        cell->instance = instance;
                    }
                }
            }
        }
        // The first step groups a field without any groups; the later ones regroup after up to
        // three changes. The check is an ASSERT because the next step is only comparable if both
        // engines start it alike.
        for (int step = 0; step < 4; ++step) {
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) + "\n" +
                         Describe(b.engine));
            a.engine.Regroup();
            PlainRegroup(b.engine).Run();
            ASSERT_EQ(Describe(a.engine), Describe(b.engine));
            groupsSeen += a.engine.Groups().size();
            for (uint32_t n = random() % 4; n > 0; --n) {
                Change(random, a.engine, b.engine);
            }
        }
    }
    // Enough groups of every kind came and went for the comparison to mean something.
    EXPECT_GT(groupsSeen, 5000u);
}

}  // namespace
