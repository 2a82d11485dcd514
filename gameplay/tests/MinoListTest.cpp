/*
 * Checks the list of mino definitions: how names become type numbers, how one mino refers to
 * another before or after that one is defined, and how tags decide which minos stick together.
 * Create hands out type numbers from 0 in order of definition, and the other calls take these
 * numbers. A reference to an unknown name waits in the list until Create makes a mino of that
 * name. Types outside the list are common input, so reads and writes with them must be harmless.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/script/MinoList.h"

namespace {

// A mino "Referrer" (type 0) names target as its alternative and its mutation
// between the definitions of `before` and `after`.
struct ResolutionCase {
    const char* title;
    std::vector<const char*> before;
    const char* target;
    // A percentage as passed in. Values up to 100 are kept and larger ones are stored as 0, not
    // cut down to 100.
    uint32_t chance;
    std::vector<const char*> after;
    // The referrer is type 0, the names in before follow from 1, and those in after come next.
    // With "Green" and "Blue" defined afterwards, Blue is 2.
    uint32_t expectedType;
    uint32_t expectedChance;
};

TEST(MinoList, AlternativeAndMutationResolution)
{
    // Two rules of comparison meet here. A name that is already defined matches in any letter
    // case, and the first match wins, but a name still waiting is resolved only by an exact match.
    // So "red" finds an earlier "Red" but not a later one.
    const ResolutionCase cases[] = {
        {"defined further down", {}, "Blue", 30, {"Blue"}, 1, 30},
        {"never defined", {}, "Blue", 30, {"Green"}, kNoMinoType, 30},
        {"earlier, other letter case", {"Red"}, "red", 5, {}, 1, 5},
        {"later, other letter case waits for an exact name", {}, "red", 5, {"Red"}, kNoMinoType, 5},
        {"first of two earlier matches", {"Red", "RED"}, "red", 5, {}, 1, 5},
        {"after another later mino", {}, "Blue", 0, {"Green", "Blue"}, 2, 0},
        {"itself", {}, "Referrer", 1, {}, 0, 1},
        {"chance 100 kept", {"Blue"}, "Blue", 100, {}, 1, 100},
        {"chance 101 stored as 0", {"Blue"}, "Blue", 101, {}, 1, 0},
        {"chance 150 stored as 0", {"Blue"}, "Blue", 150, {}, 1, 0},
    };
    for (const ResolutionCase& c : cases) {
        SCOPED_TRACE(c.title);
        MinoList minos;
        ASSERT_EQ(minos.Create("Referrer", false), 0u);
        for (const char* name : c.before) {
            minos.Create(name, false);
        }
        // Must stand between the two loops: the search among existing minos happens in this call,
        // and only the Create calls after it can resolve a waiting name.
        minos.SetAlternative(0, c.target, c.chance);
        minos.SetMutation(0, c.target);
        for (const char* name : c.after) {
            minos.Create(name, false);
        }
        uint32_t type = 0;
        uint32_t chance = 0;
        EXPECT_EQ(minos.GetAlternative(0, &type, &chance), c.expectedType != kNoMinoType);
        EXPECT_EQ(type, c.expectedType);
        // The chance is kept even when the name is never resolved. GetAlternative then returns
        // false and sets the type to kNoMinoType but still reports, for example, 30.
        EXPECT_EQ(chance, c.expectedChance);
        EXPECT_EQ(minos.GetMutation(0, &type), c.expectedType != kNoMinoType);
        EXPECT_EQ(type, c.expectedType);
    }
}

TEST(MinoList, EveryMinoNamingAnUndefinedMinoIsResolved)
{
    MinoList minos;
    minos.Create("A", false);
    minos.Create("B", false);
    minos.SetAlternative(0, "Gold", 50);
    minos.SetAlternative(1, "Gold", 60);
    minos.SetMutation(0, "Gold");
    minos.SetMutation(1, "Gold");
    // One Create has to settle four references: the alternative and the mutation of both A and B.
    // Stopping at the first one waiting would leave the others unresolved.
    const uint32_t gold = minos.Create("Gold", false);
    uint32_t type = 0;
    uint32_t chance = 0;
    for (uint32_t referrer : {0u, 1u}) {
        EXPECT_TRUE(minos.GetAlternative(referrer, &type, &chance));
        EXPECT_EQ(type, gold);
        EXPECT_TRUE(minos.GetMutation(referrer, &type));
        EXPECT_EQ(type, gold);
    }
    // The pending entry is gone: a second "Gold" changes nothing.
    minos.Create("Gold", false);
    minos.GetAlternative(0, &type, &chance);
    EXPECT_EQ(type, gold);
}

TEST(MinoList, ANewDefinitionStartsEmpty)
{
    MinoList minos;
    EXPECT_EQ(minos.Create("Plain", false), 0u);
    EXPECT_EQ(minos.Create("Floating", true), 1u);
    const MinoDefinition* plain = minos.Get(0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->tagMask, 0u);
    for (float value : plain->values) {
        EXPECT_EQ(value, 0.0f);
    }
    EXPECT_EQ(plain->altType, kNoMinoType);
    EXPECT_EQ(plain->mutationType, kNoMinoType);
    EXPECT_EQ(plain->altChance, 0u);
    EXPECT_EQ(minos.GetAntigravity(0), 0);
    EXPECT_EQ(minos.GetAntigravity(1), 1);
    EXPECT_EQ(kNoMinoType, 0x33B578A9u);
}

TEST(MinoList, TypesOutsideTheListReadEmptyAndStoreNothing)
{
    MinoList minos;
    minos.Create("Only", false);
    // The type of an empty grid cell is -1, which arrives here as 4294967295. Callers can pass a
    // cell's type on without testing it first.
    const uint32_t emptyCell = uint32_t(-1);
    for (uint32_t type : {1u, 99u, emptyCell}) {
        SCOPED_TRACE(type);
        minos.AddTag(type, 3);
        EXPECT_FALSE(minos.SetValue(type, 0, 2.0f));
        minos.SetAlternative(type, "Later", 10);
        minos.SetMutation(type, "Later");
        EXPECT_FALSE(minos.HasTag(type, 3));
        EXPECT_EQ(minos.GetValue(type, 0), 0.0f);
        EXPECT_EQ(minos.GetAntigravity(type), 0);
        uint32_t alt = 0;
        // Starts at 7 so that the check for 0 proves the call wrote to it. Both outputs are set
        // even when the result is false.
        uint32_t chance = 7;
        EXPECT_FALSE(minos.GetAlternative(type, &alt, &chance));
        EXPECT_EQ(alt, kNoMinoType);
        EXPECT_EQ(chance, 0u);
        EXPECT_FALSE(minos.GetMutation(type, &alt));
        EXPECT_FALSE(minos.Sticks(type, 0));
        EXPECT_FALSE(minos.Sticks(0, type));
    }
    // No reference was left waiting for "Later".
    minos.Create("Later", false);
    uint32_t alt = 0;
    uint32_t chance = 0;
    EXPECT_FALSE(minos.GetAlternative(0, &alt, &chance));
}

TEST(MinoList, ValuesAndTags)
{
    MinoList minos;
    const uint32_t type = minos.Create("Block", false);
    EXPECT_TRUE(minos.SetValue(type, 0, 1.5f));
    EXPECT_TRUE(minos.SetValue(type, 9, -4.0f));
    // A definition has ten values, 0 to 9. Index 10 is refused on writing and reads as 0.
    EXPECT_FALSE(minos.SetValue(type, 10, 8.0f));
    EXPECT_EQ(minos.GetValue(type, 0), 1.5f);
    EXPECT_EQ(minos.GetValue(type, 9), -4.0f);
    EXPECT_EQ(minos.GetValue(type, 10), 0.0f);

    // Tags are taken modulo 32, both when added and when asked for, so 1 and 33 are the same tag.
    minos.AddTag(type, 33);  // tag 33 is bit 1
    EXPECT_EQ(minos.Get(type)->tagMask, 0x2u);
    EXPECT_TRUE(minos.HasTag(type, 1));
    EXPECT_TRUE(minos.HasTag(type, 33));
    EXPECT_FALSE(minos.HasTag(type, 0));
    minos.AddTag(type, 31);
    // Bit 31 from tag 31 and bit 1 from tag 33: adding a tag keeps those already set.
    EXPECT_EQ(minos.Get(type)->tagMask, 0x80000002u);
}

TEST(MinoList, FindTypeIgnoresCaseAndTakesTheFirstMatch)
{
    MinoList minos;
    minos.Create("Red", false);
    minos.Create("RED", false);
    // Starts at 99 because the expected answer is 0, which an untouched zero would also give.
    uint32_t type = 99;
    EXPECT_TRUE(minos.FindType("red", &type));
    EXPECT_EQ(type, 0u);
    EXPECT_FALSE(minos.FindType("Blue", &type));
}

TEST(MinoList, StickyMasksAreSymmetric)
{
    MinoList minos;
    // One entry sets two bits: bit 5 in the mask of tag 2 and bit 2 in the mask of tag 5. For a
    // tag paired with itself, both are the same bit.
    EXPECT_TRUE(minos.MakeSticky(2, 5));
    EXPECT_EQ(minos.GetStickyMask(2), 1u << 5);
    EXPECT_EQ(minos.GetStickyMask(5), 1u << 2);
    EXPECT_TRUE(minos.MakeSticky(3, 3));
    EXPECT_EQ(minos.GetStickyMask(3), 1u << 3);
    EXPECT_TRUE(minos.MakeSticky(0, 31));
    EXPECT_EQ(minos.GetStickyMask(0), 1u << 31);
    EXPECT_EQ(minos.GetStickyMask(31), 1u << 0);

    // Tags outside 0 to 31 address no mask: the entry is refused whole.
    EXPECT_FALSE(minos.MakeSticky(32, 1));
    EXPECT_FALSE(minos.MakeSticky(1, 40));
    EXPECT_FALSE(minos.MakeSticky(uint32_t(-1), 4));
    EXPECT_EQ(minos.GetStickyMask(1), 0u);
    EXPECT_EQ(minos.GetStickyMask(4), 0u);
    EXPECT_EQ(minos.GetStickyMask(32), 0u);
}

TEST(MinoList, TypesStickThroughTheirTags)
{
    MinoList minos;
    // The elements of a braced list are evaluated from left to right, so A, B and C are sure to be
    // types 0, 1 and 2.
    const uint32_t types[3] = {minos.Create("A", false), minos.Create("B", false), minos.Create("C", false)};
    minos.AddTag(types[0], 0);
    minos.AddTag(types[0], 1);
    minos.AddTag(types[1], 4);
    minos.AddTag(types[2], 0);

    // Sticks(row type, column type) for A (tags 0, 1), B (tag 4), C (tag 0),
    // as the MinoSticky entries are added one by one.
    struct Stage {
        const char* entry;
        uint32_t tag;
        uint32_t otherTag;
        bool sticks[3][3];
    };
    // The stages build on each other because minos is kept between them. "4 : 1" joins B (tag 4)
    // to A (tag 1) in both directions. "0 : 0" then adds the pairs among A and C, which both have
    // tag 0, and A with B still sticks from before.
    const Stage stages[] = {
        // Without an entry not even a type sticks to itself.
        {"none", 0, 0, {{false, false, false}, {false, false, false}, {false, false, false}}},
        {"4 : 1", 4, 1, {{false, true, false}, {true, false, false}, {false, false, false}}},
        {"0 : 0", 0, 0, {{true, true, true}, {true, false, false}, {true, false, true}}},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.entry);
        // The std::string makes this compare the text. Two plain character pointers would be
        // compared by address.
        if (stage.entry != std::string("none")) {
            minos.MakeSticky(stage.tag, stage.otherTag);
        }
        for (int x = 0; x < 3; ++x) {
            for (int y = 0; y < 3; ++y) {
                EXPECT_EQ(minos.Sticks(types[x], types[y]), stage.sticks[x][y]) << x << ", " << y;
            }
        }
    }
}

}  // namespace
