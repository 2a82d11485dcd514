/*
 * Builds small piece definitions in a TetraminoList and checks what comes back: the turned minos,
 * the looked-up fields and the offset lists. Each test fills its own list, so no state passes
 * between them. Create returns the index that the other calls take, so it comes first, and minos
 * and offsets are then added under that index. Coordinates are compared after the turn, as plain
 * tuples.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "gameplay/script/TetraminoList.h"

namespace {

using Entry = std::tuple<int, int, uint32_t>;

// Flattens the copied minos into tuples, which gtest can compare and print. The order is kept, so
// a comparison also fails when the right minos come back in a different order from the one they
// were added in.
std::vector<Entry> Rotation(const TetraminoList& list, uint32_t index, uint32_t rotation)
{
    std::vector<TetraminoMino> minos;
    list.CopyMinos(index, rotation, &minos);
    std::vector<Entry> entries;
    for (const TetraminoMino& m : minos) {
        entries.emplace_back(m.x, m.y, m.type);
    }
    return entries;
}

TEST(TetraminoList, AnAsymmetricPieceInAllFourDirections)
{
    // An L: a column of three with a foot to the right at the bottom, each
    // mino of its own type so that the types are seen to turn with the cells.
    TetraminoList list;
    const uint32_t l = list.Create("L", 1, 7);
    list.AddMino(l, 0, 0, 10);
    list.AddMino(l, 0, 1, 11);
    list.AddMino(l, 0, -1, 12);
    list.AddMino(l, 1, -1, 13);

    // Each quarter turn takes (x, y) to (y, -x).
    const std::vector<Entry> expected[4] = {
        {{0, 0, 10}, {0, 1, 11}, {0, -1, 12}, {1, -1, 13}},
        {{0, 0, 10}, {1, 0, 11}, {-1, 0, 12}, {-1, -1, 13}},
        {{0, 0, 10}, {0, -1, 11}, {0, 1, 12}, {-1, 1, 13}},
        {{0, 0, 10}, {-1, 0, 11}, {1, 0, 12}, {1, 1, 13}},
    };
    for (uint32_t rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE(rotation);
        // The foot shows the whole cycle: (1, -1) goes to (-1, -1), then (-1, 1), then (1, 1), and
        // keeps type 13 throughout.
        EXPECT_EQ(Rotation(list, l, rotation), expected[rotation]);
    }
}

TEST(TetraminoList, TheSquareTurnedOnce)
{
    TetraminoList list;
    const uint32_t o = list.Create("Square", 1, 0);
    list.AddMino(o, 0, 0, 0);
    list.AddMino(o, 1, 0, 0);
    list.AddMino(o, 0, 1, 0);
    list.AddMino(o, 1, 1, 0);
    // The turn is about (0, 0) and nothing is shifted back afterwards: (1, 1) becomes (1, -1), so
    // the square now covers rows 0 and -1.
    const std::vector<Entry> expected = {{0, 0, 0}, {0, -1, 0}, {1, 0, 0}, {1, -1, 0}};
    EXPECT_EQ(Rotation(list, o, 1), expected);
}

TEST(TetraminoList, TheMostNegativeByteStaysInRange)
{
    TetraminoList list;
    const uint32_t t = list.Create("Far", 1, 0);
    list.AddMino(t, -128, 5, 1);
    // The turn gives (5, 128), one more than a signed byte holds, so y comes back as -128.
    const std::vector<Entry> turned = {{5, -128, 1}};  // -(-128) wraps in a signed byte
    EXPECT_EQ(Rotation(list, t, 1), turned);
}

TEST(TetraminoList, LookupsAndFields)
{
    TetraminoList list;
    EXPECT_EQ(list.Create("Square", 2, 40), 0u);
    EXPECT_EQ(list.Create("SQUARE", 3, 41), 1u);
    EXPECT_EQ(list.Create("Tee", 1, 42), 2u);
    uint32_t index = 99;
    EXPECT_TRUE(list.FindIndex("square", &index));
    // Both squares match when case is ignored; the lower index wins.
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(list.FindIndex("tEE", &index));
    EXPECT_EQ(index, 2u);
    EXPECT_FALSE(list.FindIndex("Line", &index));

    EXPECT_EQ(list.GetIdentifier(1), 41);
    EXPECT_EQ(list.GetBagCount(1), 3);
    list.SetBagCount(1, -2);
    EXPECT_EQ(list.GetBagCount(1), -2);

    // Outside the list every read is 0 and every write is dropped.
    list.SetBagCount(3, 9);
    list.AddMino(3, 1, 1, 1);
    list.AddOffset(3, 0, 1, 1);
    EXPECT_EQ(list.GetIdentifier(3), 0);
    EXPECT_EQ(list.GetBagCount(3), 0);
    // The dropped writes to index 3 have not added a fourth definition either.
    EXPECT_EQ(list.Count(), 3u);
    // Starts with two entries, so that the check for empty proves a bad index clears the output.
    std::vector<TetraminoMino> minos(2);
    list.CopyMinos(3, 0, &minos);
    EXPECT_TRUE(minos.empty());
}

TEST(TetraminoList, OffsetLists)
{
    TetraminoList list;
    const uint32_t t = list.Create("T", 1, 0);
    list.AddOffset(t, 1, 0, 0);
    list.AddOffset(t, 1, -1, 0);
    list.AddOffset(t, 1, -1, 1);
    list.AddOffset(t, 3, 2, -2);
    list.AddOffset(t, 4, 5, 5);  // no fifth rotation

    EXPECT_EQ(list.CountOffsets(t, 0), 0u);
    EXPECT_EQ(list.CountOffsets(t, 1), 3u);
    EXPECT_EQ(list.CountOffsets(t, 3), 1u);
    EXPECT_EQ(list.CountOffsets(t, 4), 0u);

    TetraminoOffset offset;
    // Offsets are numbered from 0 in the order they were added, separately for each rotation, so 2
    // is the third one of rotation 1.
    EXPECT_TRUE(list.GetOffset(t, 1, 2, &offset));
    EXPECT_EQ(offset.x, -1);
    EXPECT_EQ(offset.y, 1);
    EXPECT_TRUE(list.GetOffset(t, 3, 0, &offset));
    EXPECT_EQ(offset.x, 2);
    EXPECT_EQ(offset.y, -2);
    // One past the last of the three offsets; the next checks take an empty rotation, a rotation
    // out of range and an unknown piece.
    EXPECT_FALSE(list.GetOffset(t, 1, 3, &offset));
    EXPECT_FALSE(list.GetOffset(t, 0, 0, &offset));
    EXPECT_FALSE(list.GetOffset(t, 9, 0, &offset));
    EXPECT_FALSE(list.GetOffset(5, 1, 0, &offset));
}

TEST(TetraminoList, CopiesOfADefinitionKeepEveryList)
{
    TetraminoList list;
    const uint32_t t = list.Create("T", 1, 0);
    list.AddMino(t, 1, 0, 3);
    list.AddOffset(t, 2, 1, 1);
    // Growing the list moves the records; their lists come along.
    for (int i = 0; i < 50; ++i) {
        list.Create("Other", 1, i);
    }
    // A half turn takes (1, 0) through (0, -1) to (-1, 0).
    EXPECT_EQ(Rotation(list, t, 2), (std::vector<Entry>{{-1, 0, 3}}));
    EXPECT_EQ(list.CountOffsets(t, 2), 1u);
}

}  // namespace
