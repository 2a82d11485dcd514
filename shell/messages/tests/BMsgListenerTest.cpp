/*
 * Checks how a message travels through a tree of listeners and filters. Perceive runs a listener's
 * own Process and then passes the message to its children in the order they were added, while a
 * filter that does not match stops it for its whole branch. The tests also cover the returned
 * result, the references a parent holds on its children, changes to the tree during delivery, and
 * the log text of dumps and traces. Recording listeners append to a shared log, from which order
 * and number of deliveries are read.
 */
#include "shell/messages/BMsgListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "foundation/BUtlLog.h"
#include "shell/messages/BMsgFilter.h"
#include "shell/messages/BMsgTraceListener.h"
#include "shell/messages/tests/MsgTestSupport.h"

namespace {

// A set drops order and repeats, so a caller that cares about double delivery has to compare the
// log's size too.
std::set<std::string> Receivers(const std::vector<Delivery>& log)
{
    std::set<std::string> names;
    for (const Delivery& d : log) {
        names.insert(d.listener);
    }
    return names;
}

// Puts a new object straight into a handle of its own type, so a test can still reach the derived
// class's members before adding it as a child.
template <class T, class... Args>
BUtlRefHandle<T> Make(Args&&... args)
{
    return BUtlRefHandle<T>(new T(std::forward<Args>(args)...));
}

}  // namespace

// A tree of filters and listeners, and which listeners each header reaches.
TEST(BMsgListener, TreeOfFiltersDeliversToExactlyTheMatchingListeners)
{
    std::vector<Delivery> log;
    BMsgListener root("root");

    // The temporary handle ends with the statement, and the parent alone keeps the listener.
    auto addUnder = [&log](BMsgListener& parent, const char* listener) {
        parent.AddChild(Make<RecordingListener>(listener, &log));
    };
    auto anything = Make<BMsgFilter>("any", -1, 0xFF, 0xFF);
    addUnder(*anything, "L-any");
    auto player1 = Make<BMsgFilter>("player 1", 1, 0xFF, 0xFF);
    addUnder(*player1, "L-player1");
    auto input = Make<BMsgFilter>("input", -1, 4, 1);
    addUnder(*input, "L-input");
    auto player2Field = Make<BMsgFilter>("player 2 playfield", 2, 2, 0xFF);
    addUnder(*player2Field, "L-p2field");
    auto setPos = Make<BMsgFilter>("set position", -1, 0xFF, 3);
    addUnder(*setPos, "L-p2setpos");
    // Nested, so its id test applies only to what the outer filter lets through. Header 2, 2, 3
    // reaches both listeners; 3, 2, 3 has the right id but stops at the outer filter.
    player2Field->AddChild(setPos);
    auto world = Make<BMsgFilter>("world", -1, 3, 0xFF);
    addUnder(*world, "L-world");
    auto exactly = Make<BMsgFilter>("player 0 sound", 0, 5, 1);
    addUnder(*exactly, "L-p0sound");

    root.AddChild(anything);
    root.AddChild(player1);
    root.AddChild(input);
    root.AddChild(player2Field);
    root.AddChild(world);
    root.AddChild(exactly);
    addUnder(root, "L-direct");

    struct Case {
        int8_t player;
        uint8_t category;
        uint8_t id;
        std::set<std::string> expected;
    };
    // The filter with three wildcards and the listener directly under the root receive every
    // message, so each case lists just what comes on top.
    const std::set<std::string> always = {"L-any", "L-direct"};
    auto with = [&always](std::initializer_list<std::string> more) {
        std::set<std::string> names = always;
        names.insert(more.begin(), more.end());
        return names;
    };
    const Case cases[] = {
        {2, 4, 1, with({"L-input"})},                  // user input of player 2
        {1, 4, 1, with({"L-input", "L-player1"})},     // user input of player 1
        {1, 4, 2, with({"L-player1"})},                // another id of category 4
        {-1, 4, 1, with({"L-input"})},                 // a filter for player 1 stops player -1
        {2, 2, 3, with({"L-p2field", "L-p2setpos"})},  // nested filter: id 3 under player 2's playfield
        {2, 2, 2, with({"L-p2field"})},
        {3, 2, 3, with({})},                           // another player's playfield stops at the outer filter
        {0, 3, 6, with({"L-world"})},
        {-1, 3, 5, with({"L-world"})},
        {0, 5, 1, with({"L-p0sound"})},
        {1, 5, 1, with({"L-player1"})},
        {0, 5, 2, with({})},
        {0, 0xFF, 0xFF, with({})},                     // the plain message of an unregistered class
    };
    for (const Case& c : cases) {
        log.clear();
        root.Perceive(MakeHeader(c.player, c.category, c.id));
        EXPECT_EQ(Receivers(log), c.expected)
            << "player " << int(c.player) << " category " << int(c.category) << " id " << int(c.id);
        // With the sets equal, a larger log would mean that some listener got the message twice.
        EXPECT_EQ(log.size(), c.expected.size());
    }
}

TEST(BMsgListener, MatchesTestsPlayerCategoryAndIdWithTheWildcard)
{
    struct Case {
        int8_t filterPlayer;
        uint8_t filterCategory;
        uint8_t filterId;
        int8_t player;
        uint8_t category;
        uint8_t id;
        bool matches;
    };
    // On the filter's side -1 stands for any player and 0xFF for any category or id. It does not
    // work the other way: a filter for player 1 refuses a message of player -1.
    const Case cases[] = {
        {-1, 4, 1, 2, 4, 1, true},   // any player, user input
        {-1, 4, 1, 2, 2, 3, false},  // stops a playfield message
        {1, 0xFF, 0xFF, -1, 4, 1, false},
        {1, 0xFF, 0xFF, 1, 9, 9, true},
        {-1, 0xFF, 0xFF, -1, 0xFF, 0xFF, true},
        {2, 2, 0xFF, 2, 2, 10, true},
        {2, 2, 0xFF, 2, 3, 10, false},
        {0, 3, 5, 0, 3, 6, false},
        {0, 3, 5, 0, 3, 5, true},
    };
    for (const Case& c : cases) {
        BMsgFilter filter("f", c.filterPlayer, c.filterCategory, c.filterId);
        EXPECT_EQ(filter.Matches(MakeHeader(c.player, c.category, c.id)), c.matches)
            << int(c.filterPlayer) << '/' << int(c.filterCategory) << '/' << int(c.filterId) << " against "
            << int(c.player) << '/' << int(c.category) << '/' << int(c.id);
    }
}

TEST(BMsgListener, ProcessTrueStillPropagatesAndResultsAreOred)
{
    std::vector<Delivery> log;
    // The parent returns true and the child false, which shows both that true does not end the
    // delivery and that a child's false does not cancel it.
    auto parent = Make<RecordingListener>("parent", &log, true);
    parent->AddChild(Make<RecordingListener>("child", &log, false));
    EXPECT_TRUE(parent->Perceive(MakeHeader(0, 2, 1)));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].listener, "parent");
    EXPECT_EQ(log[1].listener, "child");

    std::vector<Delivery> quiet;
    BMsgListener plain("plain");
    // With no children the result is the base Process's false; adding a child that returns true
    // turns it to true.
    EXPECT_FALSE(plain.Perceive(MakeHeader(0, 2, 1)));
    plain.AddChild(Make<RecordingListener>("yes", &quiet, true));
    EXPECT_TRUE(plain.Perceive(MakeHeader(0, 2, 1)));

    // The message is for player 0, so the filter for player 3 never asks its child, whose true
    // would otherwise come back.
    BMsgFilter stopper("stopper", 3, 0xFF, 0xFF);
    stopper.AddChild(Make<RecordingListener>("yes", &quiet, true));
    EXPECT_FALSE(stopper.Perceive(MakeHeader(0, 2, 1)));
}

TEST(BMsgListener, ChildAddedTwicePerceivesTwiceAndOneRemoveTakesBoth)
{
    std::vector<Delivery> log;
    BMsgListener root("root");
    auto a = Make<RecordingListener>("a", &log);
    // RemoveChild is given this base-class handle below. It counts as a reference of its own,
    // hence the 4.
    BMsgListenerRef asListener(a);
    root.AddChild(a);
    // Placed between the two entries of a, so the removal has to find both although they are not
    // neighbours.
    root.AddChild(Make<RecordingListener>("b", &log));
    root.AddChild(a);
    EXPECT_EQ(a.GetCount(), 4u);  // a, asListener and two entries

    root.Perceive(MakeHeader(0, 2, 1));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].listener, "a");
    EXPECT_EQ(log[1].listener, "b");
    EXPECT_EQ(log[2].listener, "a");

    root.RemoveChild(asListener);
    // Both entries gave up their references, leaving a and asListener.
    EXPECT_EQ(a.GetCount(), 2u);
    EXPECT_EQ(root.GetChildCount(), 1u);
    log.clear();
    root.Perceive(MakeHeader(0, 2, 1));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].listener, "b");

    root.ClearChildren();
    EXPECT_EQ(root.GetChildCount(), 0u);
}

TEST(BMsgListener, ParentKeepsItsChildrenAlive)
{
    int destroyed = 0;
    struct Noted : BMsgListener {
        explicit Noted(int* counter) : BMsgListener("noted"), counter(counter) {}
        ~Noted() override { ++*counter; }
        int* counter;
    };
    {
        BMsgListener parent("parent");
        // The handle from Make is gone after this statement, so the parent's reference is the last
        // one and the end of the block destroys the child.
        parent.AddChild(Make<Noted>(&destroyed));
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

// A receiver that leaves its parent while a message passes, as a world may
// when it ends; the rest of the children still get the message.
TEST(BMsgListener, ChildMayRemoveItselfDuringDelivery)
{
    std::vector<Delivery> log;
    struct Leaving : RecordingListener {
        Leaving(BMsgListener* parent, std::vector<Delivery>* log) : RecordingListener("leaving", log), parent(parent) {}
        bool Process(const BMsgMessageRef& message) override
        {
            RecordingListener::Process(message);
            // Empty once the listener has left, so a later delivery would not try to remove it
            // again.
            if (self) {
                parent->RemoveChild(self);
                // The parent's entry and this handle are now both given up, so nothing after this
                // line touches a member.
                self.Release();
            }
            return false;
        }
        BMsgListener* parent;
        BMsgListenerRef self;
    };
    BMsgListener root("root");
    auto leaving = Make<Leaving>(&root, &log);
    // A handle to itself keeps the listener alive until Process releases it, so that release must
    // not be left out.
    leaving->self = BMsgListenerRef(leaving);
    root.AddChild(leaving);
    root.AddChild(Make<RecordingListener>("stays", &log));
    // Without the test's own handle, leaving the parent really can end the listener's life during
    // the delivery.
    leaving.Release();

    root.Perceive(MakeHeader(0, 2, 1));
    root.Perceive(MakeHeader(0, 2, 1));
    std::vector<std::string> order;
    for (const Delivery& d : log) {
        order.push_back(d.listener);
    }
    // The first message reaches both, although the removal shifts the list while it is being
    // walked; the second finds only the one that stayed.
    EXPECT_EQ(order, (std::vector<std::string>{"leaving", "stays", "stays"}));
    EXPECT_EQ(root.GetChildCount(), 1u);
}

TEST(BMsgListener, TreeDumpOfHandlerFilterAndListener)
{
    LogCapture capture;
    BMsgListener top("Main Message Handler");
    auto filter = Make<BMsgFilter>("World Filter", -1, 3, 0xFF);
    filter->AddChild(Make<BMsgListener>("World Manager"));
    top.AddChild(filter);
    // Each level adds one bar before the plus sign, starting from the depth passed in: 0 for the
    // top, 1 for the filter, 2 for the listener below it.
    top.DumpTree(0);
    EXPECT_EQ(capture.Text(), "+Main Message Handler\n|+World Filter\n||+World Manager\n");
}

TEST(BMsgListener, ValueFiveTracesEveryStep)
{
    LogCapture capture;
    std::vector<Delivery> log;
    BMsgListener root("root");
    auto filter = Make<BMsgFilter>("filter", -1, 4, 0xFF);
    filter->AddChild(Make<RecordingListener>("leaf", &log));
    root.AddChild(filter);

    // The fourth argument is the message's value. With 1 the same path is walked without a word in
    // the log.
    root.Perceive(MakeHeader(2, 4, 1, 1));
    EXPECT_EQ(capture.Text(), "");

    root.Perceive(MakeHeader(2, 4, 1, kMsgTraceValue));
    // Three lines for each of three listeners, a parent's before its child's. The leaf logs its
    // Propagate line although it has no children, and the numbers are player, category and id.
    EXPECT_EQ(capture.Text(),
              "Perceive  (root) : 2 4 1 \n"
              "Process   (root) : 2 4 1 \n"
              "Propagate (root) : 2 4 1 \n"
              "Perceive  (filter) : 2 4 1 \n"
              "Process   (filter) : 2 4 1 \n"
              "Propagate (filter) : 2 4 1 \n"
              "Perceive  (leaf) : 2 4 1 \n"
              "Process   (leaf) : 2 4 1 \n"
              "Propagate (leaf) : 2 4 1 \n");
}

TEST(BMsgListener, TraceListenerLogsTheDescription)
{
    LogCapture capture;
    BMsgTraceListener probe("echo probe");
    // Made directly and not by the factory, so player, category and id have to be set by hand.
    BMsgMessageRef message(new BMsgTestAlpha);
    message->SetPlayer(1);
    message->SetCategory(12);
    message->SetId(1);
    GetLog()->SetChannel(7, 0);
    probe.Perceive(message);
    EXPECT_TRUE(GetLog()->IsChannelOn(7));
    // The description is logged with channel 7 off as well as on, and the channel is afterwards in
    // the state it had before the call.
    GetLog()->SetChannel(7, BUtlLog::kOff);
    probe.Perceive(message);
    EXPECT_FALSE(GetLog()->IsChannelOn(7));
    EXPECT_EQ(capture.Text(), "Perceive  (echo probe) : BMsgTestAlpha - 1 12 1 \n"
                              "Perceive  (echo probe) : BMsgTestAlpha - 1 12 1 \n");
}
