/*
 * Checks which pieces a queue deals from its weighted bag, how it picks alternative minos, and how
 * resizing, inserted sequences and regeneration change its contents. A test defines piece types by
 * their bag counts, sets the options, calls Reset to seed and fill the queue, and reads pieces
 * from the front. Expected pieces come from a second generator given the same seed, so the number
 * and order of draws are tested along with the results. Piece draws and mino draws have ranges of
 * their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "foundation/BUtlErrorReporter.h"
#include "gameplay/engine/PieceQueue.h"
#include "gameplay/script/MinoList.h"
#include "gameplay/script/TetraminoList.h"

namespace {

// Definitions for a queue: one-mino pieces of the given bag counts; mino 0
// is plain and mino 1 its alternative.
struct QueueRig {
    // The queue member is built while both lists are still empty, so a test has to call Reset or
    // RefillBag before the counts given here take effect.
    explicit QueueRig(std::vector<int32_t> bagCounts)
    {
        minos.Create(BUtlString("plain"), false);
        minos.Create(BUtlString("special"), false);
        for (int32_t count : bagCounts) {
            const uint32_t index = tetraminos.Create(BUtlString("p"), count, 0);
            tetraminos.AddMino(index, 0, 0, 0);
        }
    }

    // The types of the pieces queued, front first.
    std::vector<uint32_t> Types() const
    {
        std::vector<uint32_t> types;
        PieceRecord piece;
        // Front returns false beyond the last piece, which ends the loop.
        for (uint32_t i = 0; queue.Front(i, &piece); ++i) {
            types.push_back(piece.tetramino);
        }
        return types;
    }

    // The next n pieces taken from the front.
    std::vector<uint32_t> Take(int n)
    {
        std::vector<uint32_t> types;
        PieceRecord piece;
        // PopFront refills the queue, so n may exceed the queue size. The Front test ends the loop
        // early only when no piece can be drawn.
        for (int i = 0; i < n && queue.Front(0, &piece); ++i) {
            types.push_back(piece.tetramino);
            queue.PopFront();
        }
        return types;
    }

    MinoList minos;
    TetraminoList tetraminos;
    SequenceTable sequences;
    // Must stay the last member, as it is constructed from the three above it.
    PieceQueue queue{tetraminos, minos, sequences};
};

// The first n numbers of a piece generator given the seed.
std::vector<uint32_t> PieceDraws(uint32_t seed, int n)
{
    BUtlRandom random;
    random.SetSeed(seed, PieceQueue::kPieceRange);
    std::vector<uint32_t> draws;
    for (int i = 0; i < n; ++i) {
        draws.push_back(random.Next(-1));
    }
    return draws;
}

// The counts 1, 0, 2 split the numbers 1 to 3: 1 falls to type 0, 2 and 3 to type 2, and none to
// type 1. Larger numbers go round again, so 4 acts as 1 and 6 as 3.
TEST(PieceQueue, WeightedWalkPicksByTheCounts)
{
    QueueRig rig({1, 0, 2});
    rig.queue.RefillBag();
    EXPECT_EQ(rig.queue.GetBagTotal(), 3u);
    const struct {
        uint64_t r;
        uint32_t type;
    } cases[] = {{1, 0}, {2, 2}, {3, 2}, {4, 0}, {6, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(rig.queue.PickType(c.r), c.type) << c.r;
    }
}

TEST(PieceQueue, DrawsFollowTheSeededGenerator)
{
    QueueRig rig({1, 0, 2});
    rig.queue.Reset(77);
    std::vector<uint32_t> expected;
    for (uint32_t draw : PieceDraws(77, 8)) {
        // The weighted pick counts from 1, so a draw of 5 becomes 5 % 3 + 1 = 3, which is type 2.
        // The divisor stays 3 because pieces are not removed from the bag here.
        expected.push_back(rig.queue.PickType(draw % 3 + 1));
    }
    EXPECT_EQ(rig.Types(), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), 1u), 0);
}

TEST(PieceQueue, RemoveFromBagGivesEachTypeOncePerBag)
{
    QueueRig rig({1, 1, 1, 1, 1, 1, 1});
    rig.queue.SetRemoveFromBag(true);
    rig.queue.SetQueueSize(7);
    rig.queue.Reset(5);
    // The first seven empty the bag; the eighth piece refills it first.
    EXPECT_EQ(rig.queue.GetBagTotal(), 0u);
    const std::vector<uint32_t> types = rig.Take(21);
    for (int bag = 0; bag < 3; ++bag) {
        // Pieces 0 to 6, 7 to 13 and 14 to 20 are one bag each; seven distinct types out of seven
        // mean that none came twice.
        const std::set<uint32_t> drawn(types.begin() + bag * 7, types.begin() + bag * 7 + 7);
        EXPECT_EQ(drawn.size(), 7u) << "bag " << bag;
    }
}

TEST(PieceQueue, OneSeedOnePieceSequenceWithItsAlternatives)
{
    QueueRig first({1, 2, 3});
    QueueRig second({1, 2, 3});
    QueueRig other({1, 2, 3});
    for (QueueRig* rig : {&first, &second, &other}) {
        // Set before Reset, which already fills the queue with pieces.
        rig->minos.SetAlternative(0, BUtlString("special"), 50);
        rig->queue.Reset(rig == &other ? 4321 : 1234);
    }
    std::vector<std::pair<uint32_t, uint32_t>> pieces[3];
    QueueRig* rigs[] = {&first, &second, &other};
    for (int r = 0; r < 3; ++r) {
        PieceRecord piece;
        for (int i = 0; i < 60; ++i) {
            ASSERT_TRUE(rigs[r]->queue.Front(0, &piece));
            pieces[r].emplace_back(piece.tetramino, piece.minos.at(0).type);
            rigs[r]->queue.PopFront();
        }
    }
    EXPECT_EQ(pieces[0], pieces[1]);
    EXPECT_NE(pieces[0], pieces[2]);
    const auto special = std::count_if(pieces[0].begin(), pieces[0].end(), [](auto p) { return p.second == 1; });
    // Both bounds matter: a chance of 50 has to replace some of the 60 minos but not all, or the
    // comparison above would say little about alternatives.
    EXPECT_GT(special, 0);
    EXPECT_LT(special, 60);
}

// Seed 0 refills the queue without seeding again. Both rigs have made the same draws, so they stay
// equal, yet differ from the pieces seed 9 first gave.
TEST(PieceQueue, SeedZeroRunsOnFromTheCurrentState)
{
    QueueRig first({1, 1, 1});
    QueueRig second({1, 1, 1});
    first.queue.Reset(9);
    second.queue.Reset(9);
    const std::vector<uint32_t> fresh = first.Types();
    first.Take(5);
    second.Take(5);
    first.queue.Reset(0);
    second.queue.Reset(0);
    EXPECT_EQ(first.Types(), second.Types());
    EXPECT_NE(first.Types(), fresh);
}

// A mino is replaced when its draw is at most the chance, so 50 covers the 51 values 0 to 50. The
// replacements follow a generator of their own, with one draw per mino; sharing it with the piece
// draws would shift the expected values.
TEST(PieceQueue, AlternativeChance)
{
    // Chance 0 still replaces at a draw of 0, as AltChance above 100 (stored as 0) does.
    for (const uint32_t chance : {0u, 1u, 50u, 99u, 100u}) {
        SCOPED_TRACE(chance);
        QueueRig rig({1});
        rig.minos.SetAlternative(0, BUtlString("special"), chance);
        rig.queue.SetQueueSize(1);
        rig.queue.Reset(31);
        BUtlRandom draws;
        draws.SetSeed(31, PieceQueue::kMinoRange);
        int replaced = 0;
        PieceRecord piece;
        for (int i = 0; i < 400; ++i) {
            ASSERT_TRUE(rig.queue.Front(0, &piece));
            const bool expected = draws.Next(-1) <= chance;
            EXPECT_EQ(piece.minos.at(0).type, expected ? 1u : 0u) << i;
            replaced += expected ? 1 : 0;
            rig.queue.PopFront();
        }
        // The draws run 0 to 99: from 99 on every mino is replaced.
        if (chance >= 99) {
            EXPECT_EQ(replaced, 400);
        } else {
            EXPECT_LT(replaced, 400);
        }
    }
}

TEST(PieceQueue, AnEmptyBagDrawsEvenlyAndNegativeCountsAreNone)
{
    {
        QueueRig rig({0, 0, 0});
        rig.queue.Reset(3);
        std::vector<uint32_t> expected;
        for (uint32_t draw : PieceDraws(3, 8)) {
            // With a total of 0 there are no weights, so the draw picks the index directly,
            // without the + 1 of the weighted pick.
            expected.push_back(draw % 3);
        }
        EXPECT_EQ(rig.Types(), expected);
        const std::vector<uint32_t> many = rig.Take(300);
        for (uint32_t type = 0; type < 3; ++type) {
            // An even spread gives about 100 of each type in 300; 60 leaves room for chance.
            EXPECT_GT(std::count(many.begin(), many.end(), type), 60) << type;
        }
    }
    {
        // Set Bag can make a count negative: it counts as 0.
        QueueRig rig({-5, 2});
        // With removal on, the two pieces of type 1 run out again and again, so the negative count
        // is met at each refill and not just the first.
        rig.queue.SetRemoveFromBag(true);
        rig.queue.Reset(3);
        EXPECT_EQ(rig.queue.GetBagCount(0), 0u);
        const std::vector<uint32_t> types = rig.Take(20);
        EXPECT_EQ(std::count(types.begin(), types.end(), 1u), 20);
    }
    {
        // With no types defined nothing can be drawn, and refilling has to give up with an empty
        // queue instead of looping or dividing by 0.
        QueueRig rig({});
        rig.queue.Reset(3);
        EXPECT_EQ(rig.queue.Count(), 0u);
        rig.queue.PopFront();
        rig.queue.Regenerate(0);
        EXPECT_EQ(rig.queue.Count(), 0u);
    }
}

TEST(PieceQueue, QueueSize)
{
    QueueRig rig({1, 1});
    rig.queue.Reset(8);
    EXPECT_EQ(rig.queue.Count(), PieceQueue::kDefaultQueueSize);
    const std::vector<uint32_t> before = rig.Types();
    // Shrinking drops pieces from the back and keeps the front ones in order; growing draws the
    // missing pieces at once.
    rig.queue.SetQueueSize(3);
    EXPECT_EQ(rig.Types(), std::vector<uint32_t>(before.begin(), before.begin() + 3));
    rig.queue.SetQueueSize(5);
    EXPECT_EQ(rig.queue.Count(), 5u);
    rig.queue.PopFront();
    EXPECT_EQ(rig.queue.Count(), 5u);

    // Drops earlier errors so that the one seen comes from size 0. The reset at the end keeps it
    // from reaching other tests.
    GetErrorReporter()->ResetForTests();
    rig.queue.SetQueueSize(0);
    EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen());
    EXPECT_EQ(rig.queue.GetQueueSize(), 1u);
    EXPECT_EQ(rig.queue.Count(), 1u);
    rig.queue.SetQueueSize(-4);
    EXPECT_EQ(rig.queue.GetQueueSize(), 1u);
    GetErrorReporter()->ResetForTests();
}

// Only type 0 has a bag count, so the inserted 2, 3, 1 stand out from the drawn pieces. The
// insertion may exceed the queue size: 3 pieces become 6 and none is cut off.
TEST(PieceQueue, SequencesGoInAtAClampedPosition)
{
    const struct {
        const char* title;
        int32_t position;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"at the front", 0, {2, 3, 1, 0, 0, 0}},
        {"in the middle", 2, {0, 0, 2, 3, 1, 0}},
        {"a negative position is the front", -7, {2, 3, 1, 0, 0, 0}},
        {"beyond the end is the end", 100, {0, 0, 0, 2, 3, 1}},
        {"INT_MIN", INT32_MIN, {2, 3, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QueueRig rig({1, 0, 0, 0});
        rig.sequences.Define(BUtlString("seq")) = {2, 3, 1};
        rig.queue.SetQueueSize(3);
        rig.queue.Reset(1);
        rig.queue.InsertSequence(BUtlString("seq"), c.position);
        EXPECT_EQ(rig.Types(), c.expected);
        // An unknown name leaves the queue as it is.
        rig.queue.InsertSequence(BUtlString("unknown"), 0);
        EXPECT_EQ(rig.Types(), c.expected);
    }
}

TEST(PieceQueue, ShuffleRegeneratesFromThePosition)
{
    const struct {
        const char* title;
        int32_t position;
        size_t kept;
    } cases[] = {
        {"0 regenerates the whole queue", 0, 0},
        {"3 keeps the first three", 3, 3},
        {"a negative position is 0", -2, 0},
        {"the queue size changes nothing", 8, 8},
        {"beyond it changes nothing", 50, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QueueRig rig({1, 1, 1, 1, 1});
        rig.queue.Reset(11);
        const std::vector<uint32_t> before = rig.Types();
        rig.queue.Regenerate(c.position);
        const std::vector<uint32_t> after = rig.Types();
        // Stops the case on a wrong size, since the iterator arithmetic below relies on 8 pieces.
        ASSERT_EQ(after.size(), 8u);
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + long(c.kept), after.begin()));
        // With nothing regenerated both tails are empty and equal, so the check applies only below
        // 8. The fixed seed makes its outcome repeatable.
        if (c.kept < 8) {
            // New draws, not the old pieces again.
            EXPECT_NE(std::vector<uint32_t>(before.begin() + long(c.kept), before.end()),
                      std::vector<uint32_t>(after.begin() + long(c.kept), after.end()));
        }
    }
}

TEST(PieceQueue, ResetBagCount)
{
    QueueRig rig({2, 3});
    rig.queue.SetRemoveFromBag(true);
    rig.queue.SetQueueSize(2);
    rig.queue.Reset(6);
    EXPECT_EQ(rig.queue.GetBagTotal(), 3u);
    // Two of the five pieces have left the bag, but which ones depends on the seed, so the rest of
    // type 1 is read and not assumed.
    const uint32_t left1 = rig.queue.GetBagCount(1);
    rig.tetraminos.SetBagCount(0, 7);
    // Replaces what is left of this one type by its defined count and adjusts the total: 7 plus
    // the untouched rest of type 1.
    rig.queue.ResetBagCount(0);
    EXPECT_EQ(rig.queue.GetBagCount(0), 7u);
    EXPECT_EQ(rig.queue.GetBagTotal(), 7u + left1);
    rig.tetraminos.SetBagCount(1, -3);
    rig.queue.ResetBagCount(1);
    EXPECT_EQ(rig.queue.GetBagCount(1), 0u);
    EXPECT_EQ(rig.queue.GetBagTotal(), 7u);
    // Index 9 has no type, and the call must leave the bag alone.
    rig.queue.ResetBagCount(9);
    EXPECT_EQ(rig.queue.GetBagTotal(), 7u);
}

}  // namespace
