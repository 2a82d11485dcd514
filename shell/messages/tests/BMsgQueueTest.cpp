#include "shell/messages/BMsgQueue.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/messages/tests/MsgTestSupport.h"

namespace {

// Pops every entry, in order.
std::vector<int> Drain(BMsgQueue<int>& queue)
{
    std::vector<int> out;
    while (!queue.Empty()) {
        out.push_back(queue.TakeFront());
    }
    return out;
}

}  // namespace

// The ring grows while its entries wrap past the end of the slots: the order
// must survive the move into the larger ring.
TEST(BMsgQueue, KeepsTheOrderWhenItGrowsWhileWrapped)
{
    BMsgQueue<int> queue;
    int next = 0;
    int expected = 0;
    for (int i = 0; i < 12; ++i) {
        queue.PushBack(next++);
    }
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(queue.TakeFront(), expected++);
    }
    // Two left near the end of the first 16 slots; these wrap, then overflow.
    for (int i = 0; i < 40; ++i) {
        queue.PushBack(next++);
    }
    EXPECT_EQ(queue.Size(), 42u);
    std::vector<int> want;
    for (int v = expected; v < next; ++v) {
        want.push_back(v);
    }
    EXPECT_EQ(Drain(queue), want);
    EXPECT_TRUE(queue.Empty());
}

TEST(BMsgQueue, SwapExchangesTheEntries)
{
    BMsgQueue<int> a;
    BMsgQueue<int> b;
    a.PushBack(1);
    a.PushBack(2);
    b.PushBack(9);
    a.Swap(b);
    EXPECT_EQ(Drain(a), (std::vector<int>{9}));
    EXPECT_EQ(Drain(b), (std::vector<int>{1, 2}));
}

// Handles in the queue hold their messages: popping and clearing release them.
TEST(BMsgQueue, ReleasesTheHandlesItHolds)
{
    const uint32_t destroyedBefore = g_testMessagesDestroyed;
    BMsgQueue<BMsgMessageRef> queue;
    BMsgMessageRef kept(new BMsgTestAlpha);
    for (int i = 0; i < 20; ++i) {
        queue.PushBack(BMsgMessageRef(new BMsgTestAlpha));
    }
    queue.PushBack(kept);
    EXPECT_EQ(kept.GetCount(), 2u);
    queue.PopFront();
    EXPECT_EQ(g_testMessagesDestroyed, destroyedBefore + 1);
    queue.Clear();
    EXPECT_EQ(g_testMessagesDestroyed, destroyedBefore + 20);
    EXPECT_EQ(kept.GetCount(), 1u);
    EXPECT_TRUE(queue.Empty());
}
