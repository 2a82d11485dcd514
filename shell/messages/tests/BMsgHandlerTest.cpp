/*
 * Checks the handler that queues messages and delivers them to its listener tree when pumped. Post
 * adds to the queue, PostDelayed keeps a message until a pump finds its time reached, and Pump
 * delivers in order and recycles the messages nobody else holds. The fixture puts a recorder under
 * a new handler and sets a fake clock, so a test can state which payloads a given pump must
 * deliver. A poster has to drop its own handle before the pump if the message is to return to its
 * pool.
 */
#include "shell/messages/BMsgHandler.h"

#include <gtest/gtest.h>

#include "bench/BenchAllocCounter.h"
#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlStopwatch.h"
#include "platform/PlatTest.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgFilter.h"
#include "shell/messages/tests/MsgTestSupport.h"

namespace {

// Each message it processes: the test payload it carried.
class PayloadListener : public BMsgListener {
public:
    explicit PayloadListener(std::vector<uint32_t>* seen) : BMsgListener("payloads"), m_seen(seen) {}
    bool Process(const BMsgMessageRef& message) override
    {
        // The cast is unchecked, so every message that reaches this listener must be a
        // BMsgTestMessage.
        m_seen->push_back(static_cast<BMsgTestMessage*>(message.Get())->payload);
        return true;
    }

private:
    // Borrowed from the test, and must outlive the listener and thus the handler that holds it.
    std::vector<uint32_t>* m_seen;
};

// The name must be that of a registered test class: for an unknown one the factory returns a plain
// message, which has no payload to write to.
BMsgMessageRef MakePayload(const char* className, uint32_t payload)
{
    BMsgMessageRef message = MakeMessage(className);
    static_cast<BMsgTestMessage*>(message.Get())->payload = payload;
    return message;
}

// The handler's delayed messages run on the global stopwatch, here on the
// platform's fake clock from 0.
class BMsgHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestMessageClasses();
        GetErrorReporter()->ResetForTests();
        // The fake clock goes in before the stopwatch is made anew, so that elapsed time counts
        // from 0 on that clock and not from a stopwatch begun earlier.
        PlatUseFakeClock(true, 0);
        DestroyGlobalStopwatch();
        CreateGlobalStopwatch();
        m_handler = new BMsgHandler;
        m_handler->AddChild(BMsgListenerRef(new PayloadListener(&m_seen)));
    }
    void TearDown() override
    {
        // A test that has destroyed the handler itself leaves null here, which delete ignores.
        delete m_handler;
        DestroyGlobalStopwatch();
        PlatUseFakeClock(false);
        GetErrorReporter()->ResetForTests();
    }
    // Moves the fake clock to the absolute time.
    static void ClockTo(uint32_t ms) { PlatAdvanceFakeClock(ms - GetGlobalStopwatch()->GetElapsedMs()); }

    void PostPayload(uint32_t payload, const char* className = "BMsgTestAlpha")
    {
        BMsgMessageRef message = MakePayload(className, payload);
        m_handler->Post(message);
        // Leaves the queue as the only holder, which is what lets the pump put the message into
        // its pool.
        message.Release();
    }
    std::vector<uint32_t> PumpAndTake()
    {
        m_handler->Pump();
        std::vector<uint32_t> seen;
        // The swap leaves m_seen empty, so each call returns just what was delivered since the
        // last one.
        seen.swap(m_seen);
        return seen;
    }

    BMsgHandler* m_handler = nullptr;
    std::vector<uint32_t> m_seen;
};

using Seen = std::vector<uint32_t>;

}  // namespace

TEST_F(BMsgHandlerTest, EmptyPumpOnlyCounts)
{
    EXPECT_STREQ(m_handler->GetName().CStr(), "Main Message Handler");
    PostPayload(1);
    PostPayload(2);
    m_handler->Pump();
    EXPECT_EQ(m_handler->GetPeak(), 2u);
    EXPECT_EQ(m_handler->GetTotalSent(), 2u);

    // Nothing is queued now, so the pump count goes from 1 to 2 while the peak of 2 and the total
    // of 2 stay.
    m_handler->Pump();
    EXPECT_EQ(m_handler->GetPumpCount(), 2u);
    EXPECT_EQ(m_handler->GetPeak(), 2u);
    EXPECT_EQ(m_handler->GetTotalSent(), 2u);
}

TEST_F(BMsgHandlerTest, DeliversInPostingOrderAndRecyclesIntoThePool)
{
    BMsgMessageRef a = MakePayload("BMsgTestGamma", 10);
    BMsgMessageRef b = MakePayload("BMsgTestGamma", 20);
    // Read after both creates, because they may themselves have taken messages from the free list.
    // The pump then adds exactly two.
    const uint32_t free = BMsgPool<BMsgTestGamma>::GetFreeCount();
    m_handler->Post(a);
    m_handler->Post(b);
    EXPECT_EQ(a.GetCount(), 2u);  // the sender's and the queue's
    a.Release();
    b.Release();
    EXPECT_EQ(m_handler->GetQueuedCount(), 2u);
    EXPECT_EQ(PumpAndTake(), (Seen{10, 20}));
    EXPECT_EQ(m_handler->GetQueuedCount(), 0u);
    EXPECT_EQ(BMsgPool<BMsgTestGamma>::GetFreeCount(), free + 2);
}

TEST_F(BMsgHandlerTest, MessageStillHeldIsNotRecycledAndIsDestroyedByItsLastHolder)
{
    BMsgMessageRef kept = MakePayload("BMsgTestBeta", 5);
    const uint32_t free = BMsgPool<BMsgTestBeta>::GetFreeCount();
    const uint32_t destroyed = g_testMessagesDestroyed;
    m_handler->Post(kept);
    EXPECT_EQ(PumpAndTake(), (Seen{5}));
    // The pump drops the queue's reference but finds another holder, so it leaves the message out
    // of the pool; otherwise a message still in use could be handed out again.
    EXPECT_EQ(kept.GetCount(), 1u);
    EXPECT_EQ(BMsgPool<BMsgTestBeta>::GetFreeCount(), free);
    kept.Release();
    EXPECT_EQ(g_testMessagesDestroyed, destroyed + 1);
    EXPECT_EQ(BMsgPool<BMsgTestBeta>::GetFreeCount(), free);
}

TEST_F(BMsgHandlerTest, MessagePostedDuringAPumpArrivesOnTheNextPump)
{
    struct Replier : BMsgListener {
        explicit Replier(BMsgHandler* handler) : BMsgListener("replier"), handler(handler) {}
        bool Process(const BMsgMessageRef& message) override
        {
            const uint32_t payload = static_cast<BMsgTestMessage*>(message.Get())->payload;
            // The limit ends the exchange: payload 1 is answered with 101, and 101 gets no answer.
            if (payload < 100) {
                BMsgMessageRef reply = MakePayload("BMsgTestAlpha", payload + 100);
                handler->Post(reply);
            }
            return false;
        }
        BMsgHandler* handler;
    };
    m_handler->AddChild(BMsgListenerRef(new Replier(m_handler)));
    PostPayload(1);
    EXPECT_EQ(PumpAndTake(), (Seen{1}));
    // The reply was posted while message 1 was being delivered, and the running pump ended without
    // taking it.
    EXPECT_EQ(m_handler->GetQueuedCount(), 1u);
    EXPECT_EQ(PumpAndTake(), (Seen{101}));
    EXPECT_EQ(PumpAndTake(), (Seen{}));
}

TEST_F(BMsgHandlerTest, PumpCalledDuringDeliveryDeliversTheRestFirst)
{
    struct Nested : BMsgListener {
        explicit Nested(BMsgHandler* handler) : BMsgListener("nested"), handler(handler) {}
        bool Process(const BMsgMessageRef& message) override
        {
            // Reacts to payload 1 alone, so messages 2 and 3 do not start further pumps from
            // inside the inner one.
            if (static_cast<BMsgTestMessage*>(message.Get())->payload == 1) {
                BMsgMessageRef extra = MakePayload("BMsgTestAlpha", 3);
                handler->Post(extra);
                extra.Release();
                handler->Pump();
            }
            return false;
        }
        BMsgHandler* handler;
    };
    // Ahead of the recorder, so the inner pump runs before message 1 is recorded.
    m_handler->ClearChildren();
    m_handler->AddChild(BMsgListenerRef(new Nested(m_handler)));
    m_handler->AddChild(BMsgListenerRef(new PayloadListener(&m_seen)));
    PostPayload(1);
    PostPayload(2);
    // Message 1 is taken first, but Nested then posts 3 and pumps, which delivers 2 and 3 to the
    // recorder. After that the outer delivery goes on and the recorder gets 1. The calls make two
    // pumps and three messages sent.
    EXPECT_EQ(PumpAndTake(), (Seen{2, 3, 1}));
    EXPECT_EQ(m_handler->GetPumpCount(), 2u);
    EXPECT_EQ(m_handler->GetTotalSent(), 3u);
}

TEST_F(BMsgHandlerTest, MoreThanTwoHundredAndOneMessagesAreWarnedAbout)
{
    LogCapture capture;
    // All 205 are queued before the single pump, since the warning depends on how many messages
    // one pump delivers.
    for (uint32_t i = 0; i < 205; ++i) {
        PostPayload(i, "BMsgTestBeta");
    }
    EXPECT_EQ(PumpAndTake().size(), 205u);
    // The first warning comes with message 202, so 205 messages give four. Comparing the whole
    // text also shows that nothing else was logged.
    EXPECT_EQ(capture.Text(),
              "*WARNING - Msg pump loop with 200+ messages - Msg 202, Cat 12, ID 2\n"
              "*WARNING - Msg pump loop with 200+ messages - Msg 203, Cat 12, ID 2\n"
              "*WARNING - Msg pump loop with 200+ messages - Msg 204, Cat 12, ID 2\n"
              "*WARNING - Msg pump loop with 200+ messages - Msg 205, Cat 12, ID 2\n");
    EXPECT_EQ(m_handler->GetPeak(), 205u);
}

TEST_F(BMsgHandlerTest, DelayedMessageIsReleasedByTheFirstPumpAtItsTime)
{
    ClockTo(1000);
    BMsgMessageRef message = MakePayload("BMsgTestAlpha", 7);
    // Due at 1000 + 100 = 1100, so the pump at 1099 must hold it back and the one at 1100 must
    // deliver it.
    EXPECT_TRUE(m_handler->PostDelayed(message, 100, false));
    message.Release();
    EXPECT_EQ(PumpAndTake(), (Seen{}));
    ClockTo(1099);
    EXPECT_EQ(PumpAndTake(), (Seen{}));
    ClockTo(1100);
    EXPECT_EQ(PumpAndTake(), (Seen{7}));
    EXPECT_EQ(m_handler->GetDelayedCount(), 0u);
    // Long past another 100 ms, to show that a one-shot message does not return.
    ClockTo(1300);
    EXPECT_EQ(PumpAndTake(), (Seen{}));
}

// The period counts from the pump that releases the message, not from the time it was due, so
// lateness shifts the later releases and missed periods are not made up.
TEST_F(BMsgHandlerTest, RepeatingMessageIsDueAPeriodAfterEachRelease)
{
    ClockTo(1000);
    BMsgMessageRef message = MakePayload("BMsgTestGamma", 9);
    const uint32_t free = BMsgPool<BMsgTestGamma>::GetFreeCount();
    EXPECT_TRUE(m_handler->PostDelayed(message, 100, true));
    message.Release();
    ClockTo(1130);  // released late: next due 1230, not 1200
    EXPECT_EQ(PumpAndTake(), (Seen{9}));
    ClockTo(1229);
    EXPECT_EQ(PumpAndTake(), (Seen{}));
    ClockTo(1230);
    EXPECT_EQ(PumpAndTake(), (Seen{9}));
    // The last release was on time at 1230, so the next is due at 1330.
    ClockTo(1330);
    EXPECT_EQ(PumpAndTake(), (Seen{9}));
    EXPECT_EQ(m_handler->GetDelayedCount(), 1u);
    // The delayed list still holds it, so the pump never gives it back.
    EXPECT_EQ(BMsgPool<BMsgTestGamma>::GetFreeCount(), free);
}

TEST_F(BMsgHandlerTest, DelayedMessagesJoinTheQueueInDueOrderBehindPostedOnes)
{
    ClockTo(500);
    // The local handle ends with the lambda, leaving the delayed list to hold the message.
    auto delay = [this](uint32_t payload, uint32_t ms) {
        BMsgMessageRef message = MakePayload("BMsgTestAlpha", payload);
        EXPECT_TRUE(m_handler->PostDelayed(message, ms, false));
    };
    delay(1, 50);
    delay(2, 20);
    delay(3, 50);  // same due time as 1: after it
    delay(4, 0);   // a one-shot delay of 0 is due at once
    delay(5, 80);
    // Posted after 4 was given its delay of 0, yet delivered first: messages that fall due join
    // behind what is already queued when the pump starts.
    PostPayload(6);
    EXPECT_EQ(PumpAndTake(), (Seen{6, 4}));
    // From 500 the due times are 550, 520, 550 and 580 for payloads 1, 2, 3 and 5. At 560 the
    // first three are due and come out by time, with 1 before 3 on the tie.
    ClockTo(560);
    EXPECT_EQ(PumpAndTake(), (Seen{2, 1, 3}));
    ClockTo(580);
    EXPECT_EQ(PumpAndTake(), (Seen{5}));
}

TEST_F(BMsgHandlerTest, RepeatingWithPeriodZeroIsRefused)
{
    LogCapture capture;
    BMsgMessageRef message = MakePayload("BMsgTestAlpha", 1);
    // With a period of 0 the message would be due again the moment it was released. The refusal
    // takes no reference, so the caller stays the sole holder.
    EXPECT_FALSE(m_handler->PostDelayed(message, 0, true));
    EXPECT_EQ(m_handler->GetDelayedCount(), 0u);
    EXPECT_EQ(message.GetCount(), 1u);
    EXPECT_TRUE(GetErrorReporter()->SoftErrorSeen());
    EXPECT_NE(capture.Text().find("### SOFT ERR: "), std::string::npos);
    EXPECT_EQ(PumpAndTake(), (Seen{}));
}

TEST_F(BMsgHandlerTest, FiltersUnderTheHandlerSeeOnlyTheirMessages)
{
    std::vector<Delivery> log;
    // Any player, category 12, id 2. BMsgTestAlpha shares the category but has id 1, so it is
    // stopped by the id alone.
    BUtlRefHandle<BMsgFilter> filter(new BMsgFilter("beta filter", -1, 12, 2));
    filter->AddChild(BMsgListenerRef(new RecordingListener("beta", &log)));
    m_handler->AddChild(filter);
    PostPayload(1, "BMsgTestAlpha");
    PostPayload(2, "BMsgTestBeta");
    EXPECT_EQ(PumpAndTake(), (Seen{1, 2}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].category, 12);
    EXPECT_EQ(log[0].id, 2);
}

TEST_F(BMsgHandlerTest, DestructorLogsAndReleasesWithoutPooling)
{
    LogCapture capture;
    BMsgMessageRef queued = MakePayload("BMsgTestAlpha", 1);
    BMsgMessageRef delayed = MakePayload("BMsgTestAlpha", 2);
    const uint32_t destroyed = g_testMessagesDestroyed;
    const uint32_t free = BMsgPool<BMsgTestAlpha>::GetFreeCount();
    m_handler->Post(queued);
    m_handler->PostDelayed(delayed, 1000, true);
    // Both handles are dropped first, so the handler is the last holder and its destruction
    // decides what becomes of the messages.
    queued.Release();
    delayed.Release();
    delete m_handler;
    // Keeps TearDown from deleting the handler a second time.
    m_handler = nullptr;
    EXPECT_EQ(g_testMessagesDestroyed, destroyed + 2);
    EXPECT_EQ(BMsgPool<BMsgTestAlpha>::GetFreeCount(), free);
    const std::string text = capture.Text();
    // Finding the text at position 0 tests how the log begins and leaves what follows open. The
    // total is 0 because nothing was pumped.
    EXPECT_EQ(text.rfind("Destroying Message Handler\n\tTotal Msg Sent    : 0\n", 0), 0u) << text;
}

// Once the pools, the queues and the handles' count cells have grown to what a
// frame needs, posting, pumping, filtering and recycling allocate nothing.
TEST_F(BMsgHandlerTest, AWarmPumpThroughFiltersAllocatesNothing)
{
    struct Counter : BMsgListener {
        explicit Counter(uint32_t* count) : BMsgListener("counter"), count(count) {}
        bool Process(const BMsgMessageRef&) override
        {
            ++*count;
            return true;
        }
        uint32_t* count;
    };
    uint32_t delivered = 0;
    // The fixture's recorder appends to a vector, whose growth would be counted as allocations.
    m_handler->ClearChildren();
    // The last filter, for category 14, matches nothing sent here, so the path of a refused
    // message is measured too.
    const struct {
        int8_t player;
        uint8_t category;
        uint8_t id;
    } filters[] = {{-1, 12, 1}, {-1, 12, 0xFF}, {2, 0xFF, 0xFF}, {-1, 13, 1}, {-1, 14, 0xFF}};
    for (const auto& f : filters) {
        BMsgListenerRef filter(new BMsgFilter("filter", f.player, f.category, f.id));
        filter->AddChild(BMsgListenerRef(new Counter(&delivered)));
        m_handler->AddChild(filter);
    }
    // Built once outside the frame, so that making the name strings does not count.
    const BUtlString names[] = {"BMsgTestAlpha", "BMsgTestBeta", "BMsgTestGamma"};
    BMsgFactory* factory = GetMessageFactory();
    const auto frame = [&] {
        // Sixty messages a frame stay well under the 202 at which a pump starts to log warnings.
        for (uint32_t i = 0; i < 60; ++i) {
            BMsgMessageRef message;
            // Creation alternates between name and key, and i % 3 picks the same class either way:
            // 0 is alpha (12, 1), 1 is beta (12, 2) and 2 is gamma (13, 1). For i = 5 the key is
            // 13, 1.
            if (i % 2 == 0) {
                factory->CreateMessageByName(message, names[i % 3]);
            } else {
                factory->CreateMessage(message, i % 3 == 2 ? 13 : 12, i % 3 == 1 ? 2 : 1);
            }
            message->SetPlayer(static_cast<int8_t>(i % 4));
            m_handler->Post(std::move(message));
        }
        m_handler->Pump();
    };
    // Three warm-up frames fill the pools and grow the queues before counting starts.
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    delivered = 0;
    const uint64_t before = BenchAllocationCount();
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    const uint64_t allocations = BenchAllocationCount() - before;
    EXPECT_EQ(allocations, 0u);
    // Per frame: 20 of each class; alpha passes two filters, beta one, gamma
    // one, and player 2's 15 messages the player filter as well.
    EXPECT_EQ(delivered, 10u * (20 * 2 + 20 + 20 + 15));
}
