/*
 * Drives the message factory through creation by name, creation by category and id, and recycling,
 * and checks the per-class pools and counters behind it. A message handed to Recycle gains a
 * reference from its class's free list, and the caller's own Release then leaves it there for the
 * next create to take. Names and keys are looked up separately, so two classes may share a key
 * while both stay reachable by name. The pool counters are static and carry over from test to
 * test, so many checks compare against a value read beforehand.
 */
#include "shell/messages/BMsgFactory.h"

#include <gtest/gtest.h>

#include "foundation/BUtlErrorReporter.h"
#include "shell/messages/BMsgHandler.h"
#include "shell/messages/BMsgPool.h"
#include "shell/messages/tests/MsgTestSupport.h"

class BMsgFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test in the process, so registering the same classes again has to leave
        // the factory usable.
        RegisterTestMessageClasses();
        // The reporter is shared, so a soft error left by another test would upset the
        // SoftErrorSeen and SoftCode checks.
        GetErrorReporter()->ResetForTests();
    }
    void TearDown() override { GetErrorReporter()->ResetForTests(); }
};

TEST_F(BMsgFactoryTest, FirstCreateAllocatesAndARecycledMessageIsReused)
{
    // The factory totals cover all classes, so they are compared as differences. The BMsgTestFresh
    // counts further down are absolute and hold only while no earlier test has created that class.
    const uint32_t usedBefore = BMsgFactory::GetMsgsUsed();
    const uint32_t createdBefore = BMsgFactory::GetMsgsCreated();

    BMsgMessageRef first = MakeMessage("BMsgTestFresh");
    ASSERT_NE(first.Get(), nullptr);
    EXPECT_EQ(first.GetCount(), 1u);
    EXPECT_STREQ(first->GetClassName(), "BMsgTestFresh");
    EXPECT_EQ(first->GetCategory(), 13);
    EXPECT_EQ(first->GetId(), 3);
    EXPECT_EQ(BMsgPool<BMsgTestFresh>::GetUsed(), 1u);
    EXPECT_EQ(BMsgPool<BMsgTestFresh>::GetCreated(), 1u);
    EXPECT_EQ(BMsgFactory::GetMsgsUsed(), usedBefore + 1);
    EXPECT_EQ(BMsgFactory::GetMsgsCreated(), createdBefore + 1);

    // A plain pointer adds no reference, so the counts checked below stay exact.
    BMsgMessage* const object = first.Get();
    GetMessageFactory()->Recycle(first);
    EXPECT_EQ(first.GetCount(), 2u);  // this handle and the free list's
    first.Release();
    EXPECT_EQ(BMsgPool<BMsgTestFresh>::GetFreeCount(), 1u);

    BMsgMessageRef second = MakeMessage("BMsgTestFresh");
    EXPECT_EQ(second.Get(), object);
    EXPECT_EQ(second.GetCount(), 1u);
    // Used counts hand-outs and is not lowered by Recycle: two creates give 2, while created stays
    // at 1 because the second create took the pooled object.
    EXPECT_EQ(BMsgPool<BMsgTestFresh>::GetUsed(), 2u);
    EXPECT_EQ(BMsgPool<BMsgTestFresh>::GetCreated(), 1u);
    EXPECT_EQ(BMsgPool<BMsgTestFresh>::GetFreeCount(), 0u);
    EXPECT_EQ(BMsgFactory::GetMsgsUsed(), usedBefore + 2);
    EXPECT_EQ(BMsgFactory::GetMsgsCreated(), createdBefore + 1);
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());

    // The same counts by the class's name, as the statistics report reads them.
    uint32_t used = 0;
    uint32_t created = 0;
    EXPECT_TRUE(GetMessageFactory()->GetClassCounts("BMsgTestFresh", used, created));
    EXPECT_EQ(used, 2u);
    EXPECT_EQ(created, 1u);
    // An unknown name sets both outputs to 0; they still held 2 and 1 from the call above.
    EXPECT_FALSE(GetMessageFactory()->GetClassCounts("BMsgNoSuchClass", used, created));
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(created, 0u);
}

TEST_F(BMsgFactoryTest, TwoCreatesWithoutRecycleAllocateTwo)
{
    const uint32_t used = BMsgPool<BMsgTestAlpha>::GetUsed();
    const uint32_t created = BMsgPool<BMsgTestAlpha>::GetCreated();
    // Read once before the loop, because each create in it shrinks the free list.
    const uint32_t free = BMsgPool<BMsgTestAlpha>::GetFreeCount();
    // Drain the pool so both creates must allocate.
    std::vector<BMsgMessageRef> drained;
    for (uint32_t i = 0; i < free; ++i) {
        drained.push_back(MakeMessage("BMsgTestAlpha"));
    }
    BMsgMessageRef a = MakeMessage("BMsgTestAlpha");
    BMsgMessageRef b = MakeMessage("BMsgTestAlpha");
    EXPECT_NE(a.Get(), b.Get());
    // With 3 messages free at the start, used grows by 5 but created by 2, since the 3 drained
    // ones needed no allocation.
    EXPECT_EQ(BMsgPool<BMsgTestAlpha>::GetUsed(), used + free + 2);
    EXPECT_EQ(BMsgPool<BMsgTestAlpha>::GetCreated(), created + 2);
}

TEST_F(BMsgFactoryTest, RecycledMessagesComeBackInArrivalOrderAndReset)
{
    // Taking two messages empties the pool if it held at most two. The order check needs that, as
    // an older free message would be handed out ahead of a.
    BMsgMessageRef a = MakeMessage("BMsgTestPair");
    BMsgMessageRef b = MakeMessage("BMsgTestPair");
    // Payload and player get values that a new message does not have, so a skipped reset would
    // show below.
    static_cast<BMsgTestMessage*>(a.Get())->payload = 77;
    a->SetPlayer(2);
    BMsgMessage* const firstBack = a.Get();
    BMsgMessage* const secondBack = b.Get();
    GetMessageFactory()->Recycle(a);
    GetMessageFactory()->Recycle(b);
    a.Release();
    b.Release();

    BMsgMessageRef again = MakeMessage("BMsgTestPair");
    EXPECT_EQ(again.Get(), firstBack);
    // The factory resets whatever the pool hands out.
    EXPECT_EQ(static_cast<BMsgTestMessage*>(again.Get())->payload, 0u);
    EXPECT_EQ(again->GetPlayer(), -1);
    // A registered class starts with value 1, whereas the plain message given for an unregistered
    // name has 0.
    EXPECT_EQ(again->GetValue(), 1u);
    EXPECT_EQ(again->GetCategory(), 13);
    EXPECT_EQ(again->GetId(), 4);
    BMsgMessageRef next = MakeMessage("BMsgTestPair");
    EXPECT_EQ(next.Get(), secondBack);
}

TEST_F(BMsgFactoryTest, CreateByKeyReachesTheSamePool)
{
    const uint32_t used = BMsgPool<BMsgTestBeta>::GetUsed();
    BMsgMessageRef message;
    // 12 and 2 are the category and id of BMsgTestBeta, so its used count must rise just as for a
    // create by name.
    GetMessageFactory()->CreateMessage(message, 12, 2);
    ASSERT_NE(message.Get(), nullptr);
    EXPECT_STREQ(message->GetClassName(), "BMsgTestBeta");
    EXPECT_EQ(BMsgPool<BMsgTestBeta>::GetUsed(), used + 1);
}

TEST_F(BMsgFactoryTest, UnregisteredNameOrKeyGivesAPlainMessage)
{
    LogCapture capture;
    const uint32_t used = BMsgFactory::GetMsgsUsed();
    // An unknown name raises a soft error but still yields a message, so the caller gets a
    // non-null handle. That message is left out of the factory's used total.
    BMsgMessageRef byName = MakeMessage("BMsgNoSuchClass");
    ASSERT_NE(byName.Get(), nullptr);
    EXPECT_STREQ(byName->GetClassName(), "BMsgMessage");
    EXPECT_EQ(byName->GetCategory(), 0xFF);
    EXPECT_EQ(byName->GetId(), 0xFF);
    EXPECT_EQ(byName->GetPlayer(), -1);
    EXPECT_EQ(byName->GetValue(), 0u);
    EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen());
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::UnregisteredMessage);
    EXPECT_EQ(BMsgFactory::GetMsgsUsed(), used);

    BMsgMessageRef byKey;
    GetMessageFactory()->CreateMessage(byKey, 15, 15);
    EXPECT_STREQ(byKey->GetClassName(), "BMsgMessage");
    EXPECT_EQ(CountOccurrences(capture.Text(), "Unregistered message"), 2u);
}

TEST_F(BMsgFactoryTest, RecycleOfAnUnknownKeyOnlyReleases)
{
    LogCapture capture;
    const uint32_t destroyed = g_testMessagesDestroyed;
    BMsgMessageRef message = MakeMessage("BMsgTestAlpha");
    // Recycle finds the pool from the message's category and id, so category 15 cuts this message
    // off from the pool it came from.
    message->SetCategory(15);
    GetMessageFactory()->Recycle(message);
    // A successful recycle would give 2. Here no free list took a reference, so the Release below
    // destroys the message.
    EXPECT_EQ(message.GetCount(), 1u);
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::UnregisteredMessage);
    EXPECT_EQ(CountOccurrences(capture.Text(), "Unregistered message"), 1u);
    message.Release();
    EXPECT_EQ(g_testMessagesDestroyed, destroyed + 1);
}

TEST_F(BMsgFactoryTest, StartUpInitialiserRegistersWithoutTheExplicitCall)
{
    // An unregistered name would give a plain BMsgMessage and a soft error, so the two checks
    // together show that the class was found.
    BMsgMessageRef message = MakeMessage("BMsgTestStartupOnly");
    EXPECT_STREQ(message->GetClassName(), "BMsgTestStartupOnly");
    EXPECT_FALSE(GetErrorReporter()->SoftErrorSeen());
}

TEST_F(BMsgFactoryTest, SecondClassUnderOneKeyReplacesOnlyTheKeyEntry)
{
    BMsgMessageRef byKey;
    // Two classes are registered under category 14, id 1. The key leads to the later one, while
    // the name entry of the first survives.
    GetMessageFactory()->CreateMessage(byKey, 14, 1);
    EXPECT_STREQ(byKey->GetClassName(), "BMsgTestDupSecond");

    const uint32_t firstUsed = BMsgPool<BMsgTestDupFirst>::GetUsed();
    BMsgMessageRef byName = MakeMessage("BMsgTestDupFirst");
    EXPECT_STREQ(byName->GetClassName(), "BMsgTestDupFirst");
    EXPECT_EQ(byName->GetCategory(), 14);
    EXPECT_EQ(byName->GetId(), 1);
    EXPECT_EQ(BMsgPool<BMsgTestDupFirst>::GetUsed(), firstUsed + 1);

    // Back by its key it would reach the second class's pool, which does not
    // take a message of another class: it is released, not pooled anywhere.
    const uint32_t destroyed = g_testMessagesDestroyed;
    const uint32_t secondFree = BMsgPool<BMsgTestDupSecond>::GetFreeCount();
    const uint32_t firstFree = BMsgPool<BMsgTestDupFirst>::GetFreeCount();
    GetMessageFactory()->Recycle(byName);
    byName.Release();
    EXPECT_EQ(g_testMessagesDestroyed, destroyed + 1);
    EXPECT_EQ(BMsgPool<BMsgTestDupSecond>::GetFreeCount(), secondFree);
    EXPECT_EQ(BMsgPool<BMsgTestDupFirst>::GetFreeCount(), firstFree);
    EXPECT_EQ(GetErrorReporter()->SoftCode(), VxErr::UnregisteredMessage);

    BMsgMessageRef second;
    // The refused recycle must leave the key entry as it was.
    GetMessageFactory()->CreateMessage(second, 14, 1);
    EXPECT_STREQ(second->GetClassName(), "BMsgTestDupSecond");
}

TEST_F(BMsgFactoryTest, RegisteredNamesAreInByteOrder)
{
    const std::vector<BUtlString> names = GetMessageFactory()->GetRegisteredNames();
    ASSERT_GE(names.size(), 8u);
    for (size_t i = 1; i < names.size(); ++i) {
        // Strictly less, so a name listed twice fails as well as one out of order.
        EXPECT_LT(names[i - 1], names[i]);
    }
}
