/*
 * Exercises the pointer arrays, the linked lists, the pooled list and the hash map, checking each
 * container after every few small steps. Ownership is checked in two ways: through RefCount on one
 * item, and by comparing NiRefObject::LiveObjectCount with a value taken earlier in the same test,
 * because that counter is shared by the whole process. Item carries an int so that Values can turn
 * the order of a list into a vector that is easy to compare.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/NiHashMap.h"
#include "engine/core/NiLinkedPtrList.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiPtrArray.h"
#include "engine/core/PooledList.h"

namespace {

class Item : public NiObject {
public:
    explicit Item(int v = 0) : value(v) {}
    int value;
};

// Works for any list whose iterators yield an Item pointer, so the three list types share it. Each
// pointer is dereferenced, so the list must hold no null; an empty list gives an empty vector.
template <class List>
std::vector<int> Values(const List& list)
{
    std::vector<int> out;
    for (Item* item : list) {
        out.push_back(item->value);
    }
    return out;
}

}  // namespace

TEST(NiRefPtrArrayTest, StoreAtKeepsCountsAndReferences)
{
    // Taken before a and b exist, so the checks at the end count only the objects of this test.
    const uint32_t before = NiRefObject::LiveObjectCount();
    NiRefPtr<Item> a = new Item(1);
    NiRefPtr<Item> b = new Item(2);
    NiRefPtrArray<Item> array(4, 2);
    struct Step {
        uint32_t index;
        Item* item;
        uint32_t endIndex;
        uint32_t count;
        uint32_t refsA;
        uint32_t refsB;
    };
    // The steps run in order on one array, so each row builds on the rows before it. The reference
    // counts include the one held by the local a or b: after the fourth step b sits in slots 1 and
    // 3, which makes 3, while a is back to 1.
    const Step steps[] = {
        {1, a.Get(), 2, 1, 2, 1},   // null -> object: the count rises
        {1, a.Get(), 2, 1, 2, 1},   // the same object again: nothing changes
        {3, b.Get(), 4, 2, 2, 2},   // a later slot raises the end index
        {1, b.Get(), 4, 2, 1, 3},   // replacing drops the old reference
        {1, nullptr, 4, 1, 1, 2},   // object -> null: the count drops
        {4, a.Get(), 4, 1, 1, 2},   // at the capacity: ignored
        {2, nullptr, 4, 1, 1, 2},   // null into an empty slot below the end
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.index);
        array.StoreAt(s.index, s.item);
        EXPECT_EQ(array.EndIndex(), s.endIndex);
        EXPECT_EQ(array.Count(), s.count);
        EXPECT_EQ(a->RefCount(), s.refsA);
        EXPECT_EQ(b->RefCount(), s.refsB);
    }
    EXPECT_EQ(array.Capacity(), 4u);
    // The fifth step emptied slot 1, so the local pointer is the last holder of a and clearing it
    // destroys the item.
    a = nullptr;
    b = nullptr;
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before + 1);  // b is still in slot 3
    array.RemoveAll();
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before);
}

TEST(NiRefPtrArrayTest, StoringNullPastTheEndStillRaisesTheEndIndex)
{
    NiRefPtrArray<Item> array(8, 1);
    // The end index becomes index + 1 = 6 even for null, while Count only covers slots that hold
    // an item.
    array.StoreAt(5, nullptr);
    EXPECT_EQ(array.EndIndex(), 6u);
    EXPECT_EQ(array.Count(), 0u);
}

TEST(NiRefPtrArrayTest, TakeAtHandsTheReferenceOverAndCutsTheEndByOne)
{
    NiRefPtrArray<Item> array(4, 1);
    array.StoreAt(0, new Item(0));
    array.StoreAt(3, new Item(3));  // slots 1 and 2 empty
    // Taken while both items are alive, so the final before - 2 means that both are gone.
    const uint32_t before = NiRefObject::LiveObjectCount();
    NiRefPtr<Item> taken = array.TakeAt(3);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->value, 3);
    // One reference only: the array gave up its own. Had it kept one, the count would be 2.
    EXPECT_EQ(taken->RefCount(), 1u);
    EXPECT_EQ(array.EndIndex(), 3u);  // empty slots before it stay counted
    EXPECT_EQ(array.Count(), 1u);
    EXPECT_FALSE(array.TakeAt(3));    // at the end index: nothing
    EXPECT_FALSE(array.TakeAt(1));    // an empty slot gives null
    EXPECT_EQ(array.EndIndex(), 3u);
    NiRefPtr<Item> first = array.TakeAt(0);
    EXPECT_EQ(array.EndIndex(), 3u);  // not the last slot
    EXPECT_EQ(array.Count(), 0u);
    taken = nullptr;
    first = nullptr;
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before - 2);
}

TEST(NiRefPtrArrayTest, ChangeCapacityReleasesWhatNoLongerFits)
{
    const uint32_t before = NiRefObject::LiveObjectCount();
    NiRefPtrArray<Item> array(2, 3);
    // Index 4 lies outside the capacity of 2. The new capacity is the index plus the step, 7, and
    // not the old capacity plus the step, which would be 5.
    array.StoreAtGrowing(4, new Item(4));  // grows to 4 + 3
    EXPECT_EQ(array.Capacity(), 7u);
    array.StoreAt(0, new Item(0));
    array.StoreAt(2, new Item(2));
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before + 3);
    // Slots from 3 up are cut off. Item 4 was held only by the array, so it is destroyed, and the
    // end index falls from 5 to 3; items 0 and 2 stay.
    array.ChangeCapacity(3);
    EXPECT_EQ(array.Capacity(), 3u);
    EXPECT_EQ(array.EndIndex(), 3u);
    EXPECT_EQ(array.Count(), 2u);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before + 2);
    EXPECT_EQ(array.At(2)->value, 2);
    array.ChangeCapacity(10);
    EXPECT_EQ(array.At(0)->value, 0);
    EXPECT_EQ(array.At(1), nullptr);
    EXPECT_EQ(array.At(5), nullptr);  // past the end index
    EXPECT_EQ(array.EndIndex(), 3u);
}

TEST(NiPlainPtrArrayTest, PutInFirstGap)
{
    Item items[6];
    struct Case {
        const char* what;
        uint32_t capacity;
        std::vector<int> slots;  // -1 empty; the values are item indices
        Item* item;
        uint32_t index;
        uint32_t capacityAfter;
        uint32_t endAfter;
    };
    // The growth step is 2 in every case, so the full block of 3 grows to 5 and the item lands in
    // slot 3. In the last case the null stored in slot 1 has already raised the end index to 2,
    // and putting null changes nothing.
    const Case cases[] = {
        {"gap in the middle", 4, {0, -1, 2}, &items[5], 1, 4, 3},
        {"no gap, room left", 4, {0, 1}, &items[5], 2, 4, 3},
        {"full block grows by the step", 3, {0, 1, 2}, &items[5], 3, 5, 4},
        {"null item ignored", 4, {0, -1}, nullptr, NiPlainPtrArray<Item>::kNoIndex, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NiPlainPtrArray<Item> array(c.capacity, 2);
        for (uint32_t i = 0; i < c.slots.size(); ++i) {
            array.StoreAt(i, c.slots[i] < 0 ? nullptr : &items[c.slots[i]]);
        }
        const uint32_t count = array.Count();
        EXPECT_EQ(array.PutInFirstGap(c.item), c.index);
        EXPECT_EQ(array.Capacity(), c.capacityAfter);
        EXPECT_EQ(array.EndIndex(), c.endAfter);
        EXPECT_EQ(array.Count(), count + (c.item != nullptr ? 1 : 0));
        if (c.item != nullptr) {
            EXPECT_EQ(array.At(c.index), c.item);
        }
        for (uint32_t i = 0; i < c.slots.size(); ++i) {
            if (c.slots[i] >= 0) {
                EXPECT_EQ(array.At(i), &items[c.slots[i]]);  // old items kept
            }
        }
    }
}

TEST(NiLinkedPtrListTest, PushFrontKeepsNewestFirstAndIgnoresNull)
{
    // The items live on the stack, which works because this list takes no references: an item
    // whose last reference is released gets deleted.
    Item a(1);
    Item b(2);
    Item c(3);
    NiLinkedPtrList<Item> list;
    EXPECT_TRUE(list.IsEmpty());
    list.PushFront(nullptr);
    EXPECT_TRUE(list.IsEmpty());
    list.PushFront(&a);
    list.PushFront(&b);
    list.PushFront(&c);
    EXPECT_EQ(list.Head(), &c);
    EXPECT_EQ(Values(list), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(a.RefCount(), 0u);  // plain pointers: no references
    EXPECT_EQ(list.Remove(&b), &b);
    EXPECT_EQ(Values(list), (std::vector<int>{3, 1}));
    EXPECT_EQ(list.Remove(&c), &c);  // the head: the next item moves inline
    EXPECT_EQ(list.Head(), &a);
    // b was removed above, so a second removal finds nothing and returns null, leaving a in place.
    EXPECT_EQ(list.Remove(&b), nullptr);
    EXPECT_EQ(list.Remove(&a), &a);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(Values(list), std::vector<int>{});
}

TEST(NiRefListTest, HoldsAReferenceOnEachItem)
{
    const uint32_t before = NiRefObject::LiveObjectCount();
    {
        NiRefList<Item> list;
        list.PushFront(new Item(1));
        list.PushFront(new Item(2));
        list.PushFront(new Item(3));
        EXPECT_EQ(Values(list), (std::vector<int>{3, 2, 1}));
        Item* middle = *++list.begin();
        // The middle of 3, 2, 1 is item 2. Remove hands over the list's own reference, so taken is
        // the only holder, and three items still live: two in the list and one here.
        NiRefPtr<Item> taken = list.Remove(middle);
        EXPECT_EQ(taken->RefCount(), 1u);
        EXPECT_TRUE(list.Contains(list.Head()));
        EXPECT_FALSE(list.Contains(taken.Get()));
        EXPECT_EQ(NiRefObject::LiveObjectCount(), before + 3);
    }
    // Leaving the inner scope destroyed taken and the list, and with them the last references.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before);
}

TEST(PooledListTest, NodesComeFromBlocksAndAreRecycled)
{
    Item items[5] = {Item(0), Item(1), Item(2), Item(3), Item(4)};
    // Two nodes to a block, and no block exists until the first item is added.
    PooledList<Item> list(2);
    EXPECT_EQ(list.BlockCount(), 0u);
    for (Item& item : items) {
        list.AddTail(&item);
    }
    EXPECT_EQ(list.Count(), 5u);
    EXPECT_EQ(list.BlockCount(), 3u);  // 2 + 2 + 2 nodes for 5 items
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3, 4}));
    // The emptied nodes go back to the pool and the blocks stay, which is why the six additions
    // below need no fourth block.
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(Values(list), std::vector<int>{});
    for (int i = 0; i < 6; ++i) {
        // The sixth round wraps to items[0], so the same item is listed twice; the list accepts
        // duplicates.
        list.AddTail(&items[i % 5]);
    }
    EXPECT_EQ(list.BlockCount(), 3u);  // the six pooled nodes were enough
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3, 4, 0}));
}

TEST(NiHashMapTest, EntriesAreFoundReplacedAndRemoved)
{
    NiHashMap<uint32_t, int> map;
    // 5 and 42 share a bucket (42 = 5 + 37).
    map.SetAt(5, 50);
    map.SetAt(42, 420);
    // A key already present has its value replaced, so the count stays at 2.
    map.SetAt(5, 51);
    EXPECT_EQ(map.Count(), 2u);
    int v = 0;
    EXPECT_TRUE(map.Lookup(5, v));
    EXPECT_EQ(v, 51);
    EXPECT_TRUE(map.Lookup(42, v));
    EXPECT_EQ(v, 420);
    // 79 = 42 + 37 falls into the same bucket again, so a miss here shows that the keys themselves
    // are compared, not just the buckets.
    EXPECT_FALSE(map.Lookup(79, v));
    // Removing one entry of a shared bucket must leave the other reachable: 42 is still found
    // afterwards, and a second removal of 5 reports false.
    EXPECT_TRUE(map.RemoveAt(5));
    EXPECT_FALSE(map.Lookup(5, v));
    EXPECT_TRUE(map.Lookup(42, v));
    EXPECT_FALSE(map.RemoveAt(5));
}
