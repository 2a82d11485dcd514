// Nodes that show one child at a time: the switch with its lazy update of a newly
// active child, the flip-book's choice over time, the level-of-detail choice by
// camera distance, and indices and range tables a file makes too short or too long.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/NiAlphaAccumulator.h"
#include "engine/core/NiBSPNode.h"
#include "engine/core/NiBillboardNode.h"
#include "engine/core/NiClusterAccumulator.h"
#include "engine/core/NiCollision.h"
#include "engine/core/NiCollisionSwitch.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiFltAnimationNode.h"
#include "engine/core/NiLODNode.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiSortAdjustNode.h"
#include "engine/core/NiSwitchNode.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/core/tests/NiTestClasses.h"

namespace {

// Each test gets its own stream and camera, but the three logs are shared by the whole program, so
// a test may compare a whole log only because the set-up emptied it first.
class NiSwitchNodeTest : public ::testing::Test {
protected:
    // The classes must be registered before a test loads a file, since a stream makes its objects
    // by class name. The camera is ticked once so that its world transform is current before the
    // first display; tests that move it must tick it again.
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        DisplayLog().clear();
        OrderLog().clear();
        CollisionLog().clear();
        camera->Tick(0.0f);
    }
    // Reads into the fixture's one stream, from which the test then takes the top-level object.
    // The error code and text are asked of NiStream itself, so they have to be read before another
    // load.
    bool Load(const std::vector<uint8_t>& bytes) { return stream.ReadFromMemory(bytes.data(), uint32_t(bytes.size())); }

    NiStream stream;
    // No culling planes: every displayed child reaches the log.
    NiRefPtr<TestCamera> camera = new TestCamera;
};

// Children named c0, c1, ... with unit bounds 10 apart along x.
template <class Node>
NiRefPtr<Node> WithChildren(uint32_t count)
{
    // The leaves are as far apart as their index times 10, all with radius 1, so the bound alone
    // tells which child an update used: c0 gives centre x = 0, c1 gives x = 10.
    NiRefPtr<Node> node = new Node;
    node->AssignName("switch");
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = "c" + std::to_string(i);
        node->AddChild(new TestLeaf(name.c_str(), NiEnclosingSphere(NiVec3(10.0f * float(i), 0, 0), 1)));
    }
    return node;
}

// Displays the node and returns what this one call drew. The log is copied out, so a later call
// does not change an earlier result. The order log is left alone, which lets a test see updates
// that the display itself caused. On a level-of-detail node the display also makes the choice, so
// some tests call this only for that effect.
std::vector<std::string> Shown(NiNode* node, NiCamera* camera)
{
    DisplayLog().clear();
    node->Display(camera);
    return DisplayLog();
}

}  // namespace

// ---- Switch ---------------------------------------------------------------------------

TEST_F(NiSwitchNodeTest, IndexZeroBoundsAndDrawsTheFirstChildOnly)
{
    // A new switch has no active child and updates only the active one; the steps below rely on
    // both defaults.
    NiRefPtr<NiSwitchNode> node = WithChildren<NiSwitchNode>(2);
    EXPECT_EQ(node->Index(), -1);
    EXPECT_TRUE(node->UpdateOnlyActive());
    node->SetIndex(0);
    node->Tick(0.0f);
    EXPECT_TRUE(node->IsVisual());
    EXPECT_TRUE(node->WorldBound().Equals(NiEnclosingSphere(NiVec3(0, 0, 0), 1)));
    EXPECT_EQ(Shown(node.Get(), camera.Get()), (std::vector<std::string>{"c0"}));

    // The second child was never updated: its bound is still the zero sphere.
    node->SetIndex(1);
    // Only the bound is computed here, without a tick, so it is taken from c1 as it stands. The
    // tick that follows updates c1 first and then gives its real sphere.
    node->ComputeWorldBound();
    EXPECT_TRUE(node->WorldBound().Equals(NiEnclosingSphere()));
    node->Tick(0.0f);
    EXPECT_TRUE(node->WorldBound().Equals(NiEnclosingSphere(NiVec3(10, 0, 0), 1)));
    // Without update-only-active the bound is the node's merge of both.
    node->SetUpdateOnlyActive(false);
    node->Tick(0.0f);
    // The two spheres reach from x = -1 to x = 11 together, which makes a centre of 5 and a radius
    // of 6.
    EXPECT_NEAR(node->WorldBound().m_kCenter.x, 5.0f, 1e-5f);
    EXPECT_NEAR(node->WorldBound().m_fRadius, 6.0f, 1e-5f);
    // The flag widens the update and the bound, not the drawing: c1 is still the only child shown.
    EXPECT_EQ(Shown(node.Get(), camera.Get()), (std::vector<std::string>{"c1"}));
}

TEST_F(NiSwitchNodeTest, IndexMinusOneRunsNoControllersAndKeepsItsTransform)
{
    NiRefPtr<NiSwitchNode> node = WithChildren<NiSwitchNode>(1);
    // The local translation is the probe for the transform: while the index is -1 the tick returns
    // before it reaches the world transform, which stays at the origin.
    node->SetLocalTranslate(NiVec3(5, 0, 0));
    NiRefPtr<TestOrderController> own = new TestOrderController("switch");
    own->BindTarget(node.Get());
    NiRefPtr<TestOrderController> child = new TestOrderController("child");
    child->BindTarget(node->ChildAt(0));

    // Neither the switch's own controller nor the child's may run here, although both are bound to
    // live targets.
    node->Tick(1.0f);
    EXPECT_TRUE(OrderLog().empty());
    EXPECT_TRUE(node->WorldTranslate() == NiVec3(0, 0, 0));
    EXPECT_TRUE(Shown(node.Get(), camera.Get()).empty());

    node->SetIndex(0);
    node->Tick(1.0f);
    // The same time is used again, yet both controllers run, because the first tick never reached
    // them. The node's own controller comes before its child's.
    EXPECT_EQ(OrderLog(), (std::vector<std::string>{"switch", "child"}));
    EXPECT_TRUE(node->WorldTranslate() == NiVec3(5, 0, 0));
}

TEST_F(NiSwitchNodeTest, AChildMadeActiveBetweenUpdatesIsTickedOnceWithTheLastTimeWhenFirstDrawn)
{
    NiRefPtr<NiSwitchNode> node = WithChildren<NiSwitchNode>(2);
    NiRefPtr<TestOrderController> second = new TestOrderController("c1");
    second->BindTarget(node->ChildAt(1));
    node->SetIndex(0);
    // The controller sits on c1, so an empty log shows that the inactive child was left out. The
    // tick raises the revision from 1 to 2 and stamps only the child it updated with that number.
    node->Tick(2.5f);
    EXPECT_TRUE(OrderLog().empty());
    EXPECT_EQ(node->Revision(), 2u);
    EXPECT_EQ(node->ChildStamp(0), 2u);

    // From here c1 is stale: its stamp differs from the revision 2. The display notices this,
    // ticks c1 with the remembered time 2.5, and stamps it, so that the second display finds both
    // numbers equal and does nothing more.
    node->SetIndex(1);
    EXPECT_EQ(Shown(node.Get(), camera.Get()), (std::vector<std::string>{"c1"}));
    EXPECT_EQ(OrderLog(), (std::vector<std::string>{"c1"}));
    EXPECT_FLOAT_EQ(second->lastTime, 2.5f);
    EXPECT_EQ(node->ChildStamp(1), 2u);
    // Up to date now: drawn again without another update.
    Shown(node.Get(), camera.Get());
    EXPECT_EQ(OrderLog().size(), 1u);

    // A child operation starts the revisions again and gives a new slot no stamp.
    node->AddChild(new TestLeaf("c2"));
    // Revisions start at 1 and an unstamped slot holds 0, so a new child can't pass for an updated
    // one.
    EXPECT_EQ(node->Revision(), 1u);
    EXPECT_EQ(node->ChildStamp(2), 0u);
    // Taking a child out also clears its slot's stamp; otherwise a child put there later could
    // look current without ever having been updated.
    NiRefPtr<NiAVObject> taken = node->TakeChildAt(1);
    EXPECT_EQ(node->ChildStamp(1), 0u);
}

TEST_F(NiSwitchNodeTest, ProbesAndPicksAskTheActiveChildOnly)
{
    NiRefPtr<NiSwitchNode> node = WithChildren<NiSwitchNode>(2);
    node->SetIndex(1);
    node->Tick(0.0f);
    // The other object lies exactly on c1 and is set to answer yes, so a false result could only
    // come from the switch. Both objects are ticked before the probe to have their world bounds in
    // place.
    NiRefPtr<TestLeaf> other = new TestLeaf("other", NiEnclosingSphere(NiVec3(10, 0, 0), 1));
    other->probeAnswer = true;
    other->reportAnswer = 1;
    other->Tick(0.0f);
    NiCollisionSide own{node.Get(), node.Get(), -1, 1};
    NiCollisionSide side{other.Get(), other.Get(), -1, 1};
    // The other side is asked, sides exchanged, against the active child.
    EXPECT_TRUE(node->ProbeContact(0.0f, own, side));
    EXPECT_EQ(node->ReportContacts(0.0f, own, side), 1);
    // One entry comes from the probe and one from the report. Had the switch asked c0 as well,
    // there would be more entries.
    EXPECT_EQ(CollisionLog(), (std::vector<std::string>{"other>c1", "other>c1"}));

    NiPickQuery query;
    query.intersectionKind = 1;
    // The ray runs down the z axis at x = 10, through the centre of c1. With c0 active below, the
    // same ray passes 10 away from a sphere of radius 1 and has to miss.
    EXPECT_TRUE(node->PickWithRay(NiVec3(10, 0, 10), NiVec3(0, 0, -1), query));
    ASSERT_EQ(query.results.Count(), 1u);
    EXPECT_EQ(query.latest->object.Get(), node->ChildAt(1));
    NiPickQuery missed;
    missed.intersectionKind = 1;
    node->SetIndex(0);
    node->Tick(0.0f);
    EXPECT_FALSE(node->PickWithRay(NiVec3(10, 0, 10), NiVec3(0, 0, -1), missed));
}

TEST_F(NiSwitchNodeTest, AnIndexPastTheChildrenLoadsDrawsAndPicksNothingAndSavesBack)
{
    NiRefPtr<NiSwitchNode> built = WithChildren<NiSwitchNode>(2);
    // With two children the valid indices are 0 and 1, so 2 is the first one past the end and 5
    // lies well beyond it.
    for (int32_t index : {5, 2}) {
        built->SetIndex(index);
        const std::vector<uint8_t> bytes = SaveToBytes(built.Get());
        ASSERT_TRUE(Load(bytes)) << NiStream::LastErrorText();
        NiRefPtr<NiSwitchNode> node = NiKindCast<NiSwitchNode>(stream.TopLevelAt(0));
        ASSERT_TRUE(node);
        // The index is kept as the file gave it and not clamped to the children. That is why
        // saving again gives the same bytes, and why each use of the index has to go through a
        // range check.
        EXPECT_EQ(node->Index(), index);
        EXPECT_EQ(SaveToBytes(node.Get()), bytes);
        EXPECT_EQ(node->ActiveChild(), nullptr);
        node->Tick(0.0f);
        node->ComputeWorldBound();
        EXPECT_FALSE(node->IsVisual());
        EXPECT_TRUE(Shown(node.Get(), camera.Get()).empty());
        // The ray is aimed at the place of c0, so the miss comes from having no active child.
        NiPickQuery query;
        query.intersectionKind = 1;
        EXPECT_FALSE(node->PickWithRay(NiVec3(0, 0, 10), NiVec3(0, 0, -1), query));
        NiCollisionSide own{node.Get(), node.Get(), -1, 1};
        NiCollisionSide side{node->ChildAt(0), node->ChildAt(0), -1, 1};
        EXPECT_FALSE(node->ProbeContact(0.0f, own, side));
        // None of the passes above may have corrected the stored index on the way.
        EXPECT_EQ(node->Index(), index);
    }
}

// ---- Flip-book -----------------------------------------------------------------------------

struct FlipCase {
    bool bounce;
    float time;
    int32_t shown;
};

// Takes its set-up from the switch fixture, so every row of the table starts with empty logs and a
// fresh camera.
class NiFlipBookTableTest : public NiSwitchNodeTest, public ::testing::WithParamInterface<FlipCase> {};

// Four children, period 2. Without bounce: trunc(u / 2 x 4) with u = fmod(t, 2)
// made positive; with bounce u folds back past 1 and the slot is trunc(4 u).
INSTANTIATE_TEST_SUITE_P(FourChildrenPeriodTwo, NiFlipBookTableTest,
                         ::testing::Values(FlipCase{false, 1.1f, 2},   // 2.2
                                           FlipCase{false, -0.5f, 3},  // u = 1.5: 3.0
                                           FlipCase{false, 2.0f, 0},   // u = 0
                                           FlipCase{false, 3.99f, 3},  // u = 1.99: 3.98
                                           FlipCase{true, 0.9f, 3},    // 3.6
                                           FlipCase{true, 1.5f, 2},    // u becomes 0.5: 2.0
                                           FlipCase{true, 1.0f, 3},    // 4.0 is past the end: the last
                                           FlipCase{true, -0.25f, 1}));  // u = 1.75, folded 0.25: 1.0

TEST_P(NiFlipBookTableTest, ShowsTheChildOfTheTime)
{
    const FlipCase& c = GetParam();
    NiRefPtr<NiFltAnimationNode> node = WithChildren<NiFltAnimationNode>(4);
    node->SetPeriod(2.0f);
    node->SetBounce(c.bounce);
    EXPECT_EQ(node->IndexAtTime(c.time), c.shown);
    // The tick stores the time and the display chooses the child from it. The index reads -1 after
    // both, so the choice is not left behind in the node; code that wants it must call
    // IndexAtTime.
    node->Tick(c.time);
    EXPECT_EQ(node->Index(), -1);
    EXPECT_EQ(Shown(node.Get(), camera.Get()), (std::vector<std::string>{"c" + std::to_string(c.shown)}));
    EXPECT_EQ(node->Index(), -1);
}

TEST_F(NiSwitchNodeTest, AFlipBookWithoutChildrenOrPeriodChoosesNothing)
{
    // An empty flip-book has no slot to choose, whatever its period.
    NiRefPtr<NiFltAnimationNode> empty = WithChildren<NiFltAnimationNode>(0);
    EXPECT_EQ(empty->IndexAtTime(0.5f), -1);
    NiRefPtr<NiFltAnimationNode> node = WithChildren<NiFltAnimationNode>(4);
    // A period of 0 would make the fmod of the time undefined, and a negative one gives no usable
    // cycle, so both choose -1 and the display draws nothing.
    for (float period : {0.0f, -1.0f}) {
        node->SetPeriod(period);
        EXPECT_EQ(node->IndexAtTime(0.5f), -1);
        node->Tick(0.5f);
        EXPECT_TRUE(Shown(node.Get(), camera.Get()).empty());
    }
}

TEST_F(NiSwitchNodeTest, AFlipBookFollowsItsOwnTransformAndBoundsTheChildOfTheTime)
{
    NiRefPtr<NiFltAnimationNode> node = WithChildren<NiFltAnimationNode>(2);
    node->SetLocalTranslate(NiVec3(0, 3, 0));
    // The default period is 1 without bounce: 0.75 / 1 x 2 = 1.5, cut to index 1.
    node->Tick(0.75f);  // period 1: the second child
    EXPECT_TRUE(node->WorldTranslate() == NiVec3(0, 3, 0));
    // The 10 along x comes from the leaf's own sphere and the 3 along y from the node. The leaf
    // has no translation of its own, so its world translation below equals the node's.
    EXPECT_TRUE(node->WorldBound().Equals(NiEnclosingSphere(NiVec3(10, 3, 0), 1)));
    EXPECT_TRUE(node->ChildAt(1)->WorldTranslate() == NiVec3(0, 3, 0));
}

// ---- Level of detail ------------------------------------------------------------------------

TEST_F(NiSwitchNodeTest, LevelOfDetailPicksTheHighestMatchingRange)
{
    NiRefPtr<NiLODNode> node = WithChildren<NiLODNode>(3);
    // Unlike a plain switch, a level-of-detail node starts with index 0 and not -1.
    EXPECT_EQ(node->Index(), 0);
    node->SetLevelRange(0, 0, 10);
    node->SetLevelRange(1, 5, 20);
    node->SetLevelRange(2, 8, 30);
    // The tick turns the model ranges into the world ranges that the display compares with, so it
    // must follow the calls that set them.
    node->Tick(0.0f);
    // The camera on the z axis at the distance; the ranges overlap on [5, 10) and [8, 20).
    const struct {
        float distance;
        int32_t index;
    } cases[] = {{3, 0}, {6, 1}, {9, 2}, {10, 2}, {25, 2}, {30, -1}, {40, -1}};
    for (const auto& c : cases) {
        camera->SetLocalTranslate(NiVec3(0, 0, c.distance));
        camera->Tick(0.0f);
        const std::vector<std::string> shown = Shown(node.Get(), camera.Get());
        // The index is read after the display, because it is the display that measures the
        // distance and stores the choice.
        EXPECT_EQ(node->Index(), c.index) << c.distance;
        EXPECT_EQ(shown.size(), c.index < 0 ? 0u : 1u) << c.distance;
    }
}

TEST_F(NiSwitchNodeTest, LODAdjustWorldScaleAndCentreScaleTheDistance)
{
    NiRefPtr<NiLODNode> node = WithChildren<NiLODNode>(2);
    node->SetLevelRange(0, 0, 5);
    node->SetLevelRange(1, 5, 10);
    node->Tick(0.0f);
    camera->SetLocalTranslate(NiVec3(0, 0, 3));
    camera->Tick(0.0f);
    Shown(node.Get(), camera.Get());
    EXPECT_EQ(node->Index(), 0);
    camera->SetLODAdjust(2.0f);  // 3 counts as 6
    Shown(node.Get(), camera.Get());
    EXPECT_EQ(node->Index(), 1);

    // Scale 2 doubles the ranges: 6 falls in [0, 10).
    node->SetLocalScale(2.0f);
    node->Tick(0.0f);
    // The range limits are stored squared, so distances can be compared without a square root: far
    // 10 x scale 2 = 20, and 20 x 20 = 400.
    EXPECT_FLOAT_EQ(node->RangeAt(1).m_fWorldFarSquared, 400.0f);
    Shown(node.Get(), camera.Get());
    EXPECT_EQ(node->Index(), 0);

    // A centre (0, 0, 2) in model space lies at (0, 0, 4) in the world: distance 1, as 2.
    node->SetCenter(NiVec3(0, 0, 2));
    node->Tick(0.0f);
    EXPECT_TRUE(node->WorldCenter() == NiVec3(0, 0, 4));
    // Level 1 now covers 10 to 20 in the world, and 14 falls in it. Measured from the node's
    // origin instead of its centre, the distance would be 11, as 22, and no level would match.
    camera->SetLocalTranslate(NiVec3(0, 0, 3 + 8));  // 7 away, as 14: past level 0's far of 10
    camera->Tick(0.0f);
    Shown(node.Get(), camera.Get());
    EXPECT_EQ(node->Index(), 1);
}

TEST_F(NiSwitchNodeTest, ALevelOfDetailShowingNothingStillFollowsItsParent)
{
    NiRefPtr<NiNode> root = new NiNode;
    NiRefPtr<NiLODNode> node = WithChildren<NiLODNode>(1);
    node->SetLevelRange(0, 0, 10);
    root->AddChild(node.Get());
    root->Tick(0.0f);
    camera->SetLocalTranslate(NiVec3(0, 0, 50));
    camera->Tick(0.0f);
    // 50 is past the far end of 10, so the display leaves the index at -1. At that index a plain
    // switch skips its update; this node must not, or it could never come back into range.
    EXPECT_TRUE(Shown(node.Get(), camera.Get()).empty());
    EXPECT_EQ(node->Index(), -1);
    // The parent carries the node to the camera: the update moves its centre and
    // bound although no level is shown, and the next display shows level 0.
    root->SetLocalTranslate(NiVec3(0, 0, 45));
    // The camera stays at 50 and the centre moves to 45, so the distance is 5 and falls in [0, 10)
    // again.
    root->Tick(1.0f);
    EXPECT_TRUE(node->WorldCenter() == NiVec3(0, 0, 45));
    EXPECT_TRUE(node->IsVisual());
    EXPECT_TRUE(node->WorldBound().Equals(NiEnclosingSphere(NiVec3(0, 0, 45), 1)));
    EXPECT_EQ(Shown(node.Get(), camera.Get()), (std::vector<std::string>{"c0"}));
    EXPECT_EQ(node->Index(), 0);
}

TEST_F(NiSwitchNodeTest, AFileOfThreeChildrenAndOneRangeStaysInTheTable)
{
    NiRefPtr<NiLODNode> built = WithChildren<NiLODNode>(3);
    // Only level 0 gets a range, so children 1 and 2 have no entry in the table. Whatever walks
    // the ranges must stop at the range count and not at the child count.
    built->SetLevelRange(0, 0, 100);
    ASSERT_EQ(built->RangeCount(), 1u);
    const std::vector<uint8_t> bytes = SaveToBytes(built.Get());
    ASSERT_TRUE(Load(bytes)) << NiStream::LastErrorText();
    NiRefPtr<NiLODNode> node = NiKindCast<NiLODNode>(stream.TopLevelAt(0));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->RangeCount(), 1u);
    EXPECT_EQ(node->ChildEndIndex(), 3u);
    EXPECT_TRUE(node->IsSameAs(built.Get()));
    node->SetLocalScale(2.0f);
    node->Tick(0.0f);
    // Far 100 at scale 2 is 200, squared 40000.
    EXPECT_FLOAT_EQ(node->RangeAt(0).m_fWorldFarSquared, 40000.0f);
    // 50 lies inside the one range and 500 outside. The second case also shows that a child
    // without a range is not chosen as a fallback.
    for (float distance : {50.0f, 500.0f}) {
        camera->SetLocalTranslate(NiVec3(0, 0, distance));
        camera->Tick(0.0f);
        Shown(node.Get(), camera.Get());
        EXPECT_EQ(node->Index(), distance < 200.0f ? 0 : -1);
    }
}

TEST_F(NiSwitchNodeTest, ARangeCountTheFileCannotBackFailsTheLoad)
{
    NiRefPtr<NiLODNode> built = WithChildren<NiLODNode>(0);
    std::vector<uint8_t> bytes = SaveToBytes(built.Get());
    // The record ends with the count and one range (near, far); the root list follows.
    const size_t countAt = bytes.size() - 8 - 8 - 4;
    // With 2 the second range would use up the root list's 8 bytes. The large counts wrap when
    // multiplied by the 8 bytes of a range in 32 bits: 0x40000000 x 8 and 0x80000000 x 8 both
    // become 0, so a size check done that way would let them pass.
    for (uint32_t count : {2u, 0x40000000u, 0x80000000u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> bad = bytes;
        for (int i = 0; i < 4; ++i) {
            // The count is written over in little-endian order, lowest byte first.
            bad[countAt + size_t(i)] = uint8_t(count >> (8 * i));
        }
        EXPECT_FALSE(Load(bad)) << count;
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord) << count;
    }
}

// ---- The node fixture -------------------------------------------------------------------------

namespace {

// Returns the node it was given, so that a new node can be named inside the AddChild call.
NiNode* Named(NiNode* node, const char* name)
{
    node->AssignName(name);
    return node;
}

// Every node class of this file and the last, with registered classes only (for
// the scene-file seeds): each holds plain nodes, a switch an index past its
// children, a LOD node more children than ranges, both accumulators.
NiRefPtr<NiNode> EveryNodeClassTree()
{
    NiRefPtr<NiNode> root = new NiNode;
    root->AssignName("nodes");
    // The nodes are held by plain pointers only until the loop below adds them to the root, whose
    // references then keep them alive.
    auto* choice = new NiSwitchNode;
    choice->SetIndex(5);
    auto* flip = new NiFltAnimationNode;
    flip->SetPeriod(0.5f);
    flip->SetBounce(true);
    auto* detail = new NiLODNode;
    detail->SetCenter(NiVec3(0, 0, 1));
    detail->SetLevelRange(0, 0, 10);
    auto* board = new NiBillboardNode;
    board->SetMode(NiBillboardNode::ALWAYS_FACE_CAMERA_Z);
    auto* split = new NiBSPNode;
    split->SetModelPlane(NiSurfacePlane(NiVec3(0, 1, 0), -1.0f));
    auto* collision = new NiCollisionSwitch;
    collision->SetPropagate(false);
    auto* clustered = new NiSortAdjustNode;
    clustered->SetSortingMode(NiSortAdjustNode::SORTING_SUBSORT);
    clustered->SetAccumulator(new NiClusterAccumulator);
    auto* blended = new NiSortAdjustNode;
    blended->SetSortingMode(NiSortAdjustNode::SORTING_OFF);
    blended->SetAccumulator(new NiAlphaAccumulator);
    // The order here fixes the child slots under the root: the test below finds the cluster-sorted
    // node in slot 6.
    NiNode* all[] = {choice, flip, detail, board, split, collision, clustered, blended};
    for (NiNode* n : all) {
        n->AddChild(Named(new NiNode, "a"));
        n->AddChild(Named(new NiNode, "b"));
        root->AddChild(n);
    }
    // The third child is what puts the detail node beyond its single range.
    detail->AddChild(Named(new NiNode, "c"));
    return root;
}

}  // namespace

TEST_F(NiSwitchNodeTest, TheNodeFixtureIsWhatTheCodeBuildsAndEveryCutOfItFails)
{
    NiRefPtr<NiNode> tree = EveryNodeClassTree();
    // These bytes serve every step: the comparison with the stored fixture, the load and save
    // round trip, and the cuts at the end. A change in the record layout or in the tree above
    // therefore needs a new fixture.
    const std::vector<uint8_t> bytes = SaveToBytes(tree.Get());
    EXPECT_TRUE(FixtureMatches("switch-and-sort-nodes.nif", bytes));
    ASSERT_TRUE(Load(bytes)) << NiStream::LastErrorText();
    NiRefPtr<NiNode> loaded = NiKindCast<NiNode>(stream.TopLevelAt(0));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsSameAs(tree.Get()));
    EXPECT_EQ(SaveToBytes(loaded.Get()), bytes);
    // The loaded tree runs its passes.
    loaded->Tick(0.25f);
    camera->SetScene(loaded.Get());
    loaded->Display(camera.Get());

    // A copy that keeps the names is equal too, accumulators and all.
    const uint32_t nameMode = NiObjectNET::NameCopyMode;
    NiObjectNET::NameCopyMode = 1;
    NiRefPtr<NiObject> copy = tree->Duplicate();
    NiObjectNET::NameCopyMode = nameMode;
    EXPECT_TRUE(copy->IsSameAs(tree.Get()));
    auto* sorted = NiKindCast<NiSortAdjustNode>(NiKindCast<NiNode>(copy.Get())->ChildAt(6));
    ASSERT_NE(sorted, nullptr);
    // The null check has to come first, since a missing accumulator would also differ from the
    // original's and pass the next line. The copy must own an accumulator of its own, not share
    // the one of the source tree.
    ASSERT_NE(sorted->Accumulator(), nullptr);
    EXPECT_NE(sorted->Accumulator(), NiKindCast<NiSortAdjustNode>(tree->ChildAt(6))->Accumulator());

    // Every file cut short inside the records fails with code 6.
    const size_t headerEnd = std::string("VorlixCore File Format, Version 4.0.0.2\n").size() + 8;
    // The first cut leaves the header without any record and the last lacks a single byte. The
    // assertions stop at the first bad cut, so one fault doesn't print a message for every length.
    for (size_t cut = headerEnd; cut < bytes.size(); ++cut) {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        ASSERT_FALSE(Load(part)) << cut;
        ASSERT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord) << cut << " " << NiStream::LastErrorText();
    }
}

TEST_F(NiSwitchNodeTest, ViewerLinesNameTheIndexPeriodAndRanges)
{
    NiRefPtr<NiLODNode> node = WithChildren<NiLODNode>(1);
    node->SetLevelRange(0, 1, 2);
    node->SetLocalScale(3.0f);
    // The world values in the range line exist only after an update: near 1 x 3 = 3, squared 9,
    // and far 2 x 3 = 6, squared 36.
    node->Tick(0.0f);
    const std::vector<std::string> lines = DebugLines(*node);
    for (const char* line : {"m_iIndex = 0", "m_bUpdateOnlyActive = true", "m_kCenter = (0,0,0)",
                             "range[0] = N=1,WN^2=9,F=2,WF^2=36"}) {
        // Each line is looked up on its own, so other lines and their order don't matter.
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    NiRefPtr<NiFltAnimationNode> flip = new NiFltAnimationNode;
    const std::vector<std::string> flipLines = DebugLines(*flip);
    for (const char* line : {"m_fPeriod = 1", "m_bBounce = false"}) {
        EXPECT_NE(std::find(flipLines.begin(), flipLines.end(), line), flipLines.end()) << line;
    }
}
