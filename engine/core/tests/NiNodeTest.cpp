/*
 * Exercises scene nodes and the object base below them on small hand-built trees, comparing the
 * results with worked numbers. A tick carries transforms down from parent to child and merged
 * bounds back up; display, collision and picking then read those world values, so the tests tick
 * before they ask. Test leaves, controllers and cameras record what happens to them, and the
 * shared display, order and collision logs show both which objects were reached and in what order.
 * The fixture empties those logs before a test and resets process-wide settings after it. Parents
 * hold their children by counted reference, so raw child pointers stay valid only while a parent
 * or a NiRefPtr keeps the object.
 */
#include "engine/core/NiNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiAmbientLight.h"
#include "engine/core/NiCollision.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiFogProperty.h"
#include "engine/core/NiPointLight.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiZBufferProperty.h"
#include "engine/core/tests/NiSceneTestClasses.h"

namespace {

// +90 degrees about z for column vectors: x -> y.
const NiMat33 kRz90{0, -1, 0, 1, 0, 0, 0, 0, 1};
// +90 degrees about x: y -> z.
const NiMat33 kRx90{1, 0, 0, 0, 0, -1, 0, 1, 0};

void ExpectVec(const NiVec3& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The new node is not yet held by anyone: its count becomes 1 only when a NiRefPtr or a parent
// takes it. The caller has to hand it to one of them.
NiNode* MakeNode(const char* name)
{
    auto* node = new NiNode;
    node->AssignName(name);
    return node;
}

// Gives each test registered classes, empty logs and default global settings, so that the tests do
// not depend on the order they run in.
class NiNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        // The logs are shared by the whole program. Names left over from an earlier test would
        // appear in front of the ones a test compares.
        DisplayLog().clear();
        OrderLog().clear();
        CollisionLog().clear();
    }
    void TearDown() override
    {
        // These settings are static and outlive the test that changed them. Resetting them here
        // and not at the end of the tests matters because an ASSERT returns from the test body
        // early, while TearDown still runs.
        NiAVObject::SetCullDebugCamera(nullptr);
        NiObjectNET::NameCopyMode = 0;
        NiHitVolume::ClearAll();
    }
};

}  // namespace

// ---- Transforms and bounds ------------------------------------------------------

TEST_F(NiNodeTest, AnObjectWithoutParentTakesItsLocalTransform)
{
    NiRefPtr<TestLeaf> leaf = new TestLeaf("leaf", NiEnclosingSphere(NiVec3(1, 0, 0), 2));
    leaf->SetLocalRotate(kRz90);
    leaf->SetLocalTranslate(NiVec3(5, 6, 7));
    leaf->SetLocalScale(3);
    leaf->SetLocalVelocity(NiVec3(1, 2, 3));
    leaf->Tick(0.0f);
    EXPECT_TRUE(leaf->WorldRotate().Equals(kRz90));
    EXPECT_EQ(leaf->WorldTranslate(), NiVec3(5, 6, 7));
    EXPECT_EQ(leaf->WorldScale(), 3.0f);
    EXPECT_EQ(leaf->WorldVelocity(), NiVec3(1, 2, 3));
    // The bound centre goes through the whole transform: (1,0,0) turns to (0,1,0), scales to
    // (0,3,0) and moves to (5,9,7). The radius takes the scale alone, 2 x 3.
    ExpectVec(leaf->WorldBound().m_kCenter, 5, 9, 7);
    EXPECT_FLOAT_EQ(leaf->WorldBound().m_fRadius, 6);
}

TEST_F(NiNodeTest, ATreeTicksToWorkedTransformsAndBounds)
{
    // root: rotated +90 about z, at (1,2,3), scale 2, moving (1,0,0)
    //   child: at (1,0,0), scale 3, moving (0,1,0)
    //     leaf1: at (0,0,1), model bound centre (1,0,0) radius 1
    //   leaf2: model bound centre 0 radius 1
    NiRefPtr<NiNode> root = MakeNode("root");
    root->SetLocalRotate(kRz90);
    root->SetLocalTranslate(NiVec3(1, 2, 3));
    root->SetLocalScale(2);
    root->SetLocalVelocity(NiVec3(1, 0, 0));
    NiNode* child = MakeNode("child");
    child->SetLocalTranslate(NiVec3(1, 0, 0));
    child->SetLocalScale(3);
    child->SetLocalVelocity(NiVec3(0, 1, 0));
    auto* leaf1 = new TestLeaf("leaf1", NiEnclosingSphere(NiVec3(1, 0, 0), 1));
    leaf1->SetLocalTranslate(NiVec3(0, 0, 1));
    auto* leaf2 = new TestLeaf("leaf2", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
    // The order of these calls fixes the slots, and with them the order in which the root merges
    // the bounds below.
    root->AddChild(child);
    root->AddChild(leaf2);
    child->AddChild(leaf1);

    root->Tick(0.0f);

    // Child: scale 2 x 3; translate (1,2,3) + 2 Rz (1,0,0); velocity (1,0,0) + Rz (0,1,0), unscaled.
    EXPECT_FLOAT_EQ(child->WorldScale(), 6);
    EXPECT_TRUE(child->WorldRotate().Equals(kRz90));
    ExpectVec(child->WorldTranslate(), 1, 4, 3);
    // The child's (0,1,0) turns to (-1,0,0) and cancels the root's (1,0,0). Had the scale of 2
    // been applied to it, the sum would be (-1,0,0).
    ExpectVec(child->WorldVelocity(), 0, 0, 0);
    // Leaf 1: (1,4,3) + 6 Rz (0,0,1) = (1,4,9); bound centre (1,4,9) + 6 Rz (1,0,0), radius 6.
    ExpectVec(leaf1->WorldTranslate(), 1, 4, 9);
    ExpectVec(leaf1->WorldBound().m_kCenter, 1, 10, 9);
    EXPECT_FLOAT_EQ(leaf1->WorldBound().m_fRadius, 6);
    ExpectVec(leaf1->WorldVelocity(), 0, 0, 0);
    // The child node's bound is its one visual child's.
    EXPECT_TRUE(child->WorldBound().Equals(leaf1->WorldBound()));
    // Leaf 2: centre (1,2,3), radius 2. The root merges child first, then leaf 2:
    // centres 10 apart, so radius (6 + 2 + 10) / 2 and the centre 0.7 of the way
    // from leaf 2 to the child.
    ExpectVec(leaf2->WorldBound().m_kCenter, 1, 2, 3);
    EXPECT_FLOAT_EQ(leaf2->WorldBound().m_fRadius, 2);
    ExpectVec(root->WorldBound().m_kCenter, 1, 7.6f, 7.2f, 1e-4f);
    EXPECT_NEAR(root->WorldBound().m_fRadius, 9.0f, 1e-4f);
    EXPECT_TRUE(root->IsVisual());

    // A tick of one leaf carries its new bound up to the root.
    leaf1->SetLocalTranslate(NiVec3(0, 0, 2));
    // Only the leaf is ticked. Its new place is (1,4,3) + 6 x (0,0,2) = (1,4,15), with the bound
    // centre 6 further along y; the parents' transforms are taken as they stand.
    leaf1->Tick(0.0f);
    ExpectVec(leaf1->WorldBound().m_kCenter, 1, 10, 15);
    EXPECT_TRUE(child->WorldBound().Equals(leaf1->WorldBound()));
    NiEnclosingSphere expected = leaf1->WorldBound();
    expected.Merge(leaf2->WorldBound());
    // Exact equality is possible because the expected sphere is merged in the root's own order,
    // child first and then leaf 2. The other order could round differently.
    EXPECT_TRUE(root->WorldBound().Equals(expected));
}

TEST_F(NiNodeTest, ControllersRunBeforeTheTransformTheyDrive)
{
    NiRefPtr<NiNode> root = MakeNode("root");
    root->SetLocalScale(2);
    auto* leaf = new TestLeaf("leaf");
    root->AddChild(leaf);
    NiRefPtr<NiZBufferProperty> property = new NiZBufferProperty;
    leaf->AddProperty(property.Get());
    NiRefPtr<TestOrderController> own = new TestOrderController("leaf");
    // Makes this controller write the leaf's local translation from the tick time, so that the
    // position checked at the end shows when it ran.
    own->drivesTranslate = true;
    own->BindTarget(leaf);
    NiRefPtr<TestOrderController> onProperty = new TestOrderController("property");
    onProperty->BindTarget(property.Get());
    NiRefPtr<TestOrderController> onRoot = new TestOrderController("root");
    onRoot->BindTarget(root.Get());

    root->Tick(1.5f);
    // They were bound in the order leaf, property, root but run root, property, leaf: a parent
    // before its children, and the controllers of an object's properties before its own. Code that
    // adds a controller cannot rely on binding order across objects.
    EXPECT_EQ(OrderLog(), (std::vector<std::string>{"root", "property", "leaf"}));
    ExpectVec(leaf->WorldTranslate(), 3, 0, 0);  // 2 x (1.5, 0, 0), composed after the controller moved it
}

TEST_F(NiNodeTest, ANodeWithoutVisualChildrenKeepsItsBoundAndIsSkipped)
{
    NiRefPtr<NiNode> root = MakeNode("root");
    NiNode* empty = MakeNode("empty");
    // A child that is itself a node without leaves does not make its parent visual; there must be
    // something to show further down.
    empty->AddChild(MakeNode("inner"));
    auto* leaf = new TestLeaf("leaf", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
    root->AddChild(empty);
    root->AddChild(leaf);
    root->Tick(0.0f);
    EXPECT_FALSE(empty->IsVisual());
    EXPECT_TRUE(root->IsVisual());
    EXPECT_TRUE(root->WorldBound().Equals(leaf->WorldBound()));  // the empty node contributes nothing
    EXPECT_EQ(empty->WorldBound().m_fRadius, 0.0f);                // its bound stays as it was

    // The pointer handed back is dropped at once, and with it the leaf, which only the root was
    // holding. The raw pointer must not be used after this line.
    root->TakeChild(leaf);
    // Recomputes the bound from the children without a full tick. With no visual child left the
    // visual flag falls, but there is nothing to merge, so the old sphere stays.
    root->ComputeWorldBound();
    EXPECT_FALSE(root->IsVisual());
    EXPECT_FLOAT_EQ(root->WorldBound().m_fRadius, 1.0f);  // the previous bound is kept

    TestCamera camera;
    // One visual child is enough to bring the flag back at the next computation, even though this
    // leaf has not been ticked.
    root->AddChild(new TestLeaf("hidden"));
    root->ComputeWorldBound();
    EXPECT_TRUE(root->IsVisual());
    // This camera has no planes and so culls nothing; the empty log comes from the node having
    // nothing visual below it.
    empty->CullThenDisplay(&camera);
    EXPECT_TRUE(DisplayLog().empty());
}

TEST_F(NiNodeTest, ApplyTransformIsCarriedIntoTheNodesFrame)
{
    NiRefPtr<NiNode> node = MakeNode("node");
    node->SetLocalRotate(kRz90);
    node->SetLocalTranslate(NiVec3(1, 2, 3));
    node->SetLocalScale(2);
    auto* leaf = new TestLeaf("leaf");
    node->AddChild(leaf);
    // Leaves empty slots after the leaf, so the walk over the children has to pass over null
    // entries.
    node->PutChildAt(3, nullptr);

    // R' = L^T (R L): a turn about x seen through Rz is a turn about y with rows
    // (0,0,-1), (0,1,0), (1,0,0). T' = L^T ((R t + T) - t) / s = (-2.5, 0, 0).
    node->ApplyTransform(kRx90, NiVec3(0, 0, 1), true);
    EXPECT_EQ(leaf->applied, 1);
    EXPECT_TRUE(leaf->appliedRotate.Equals(NiMat33(0, 0, -1, 0, 1, 0, 1, 0, 0)));
    // Traced: the turn about x takes the node's (1,2,3) to (1,-3,2), adding (0,0,1) gives
    // (1,-3,3), and subtracting (1,2,3) leaves (0,-5,0). Turned back by the node's rotation that
    // is (-5,0,0), and half of it is (-2.5,0,0).
    ExpectVec(leaf->appliedTranslate, -2.5f, 0, 0);
    // Already in the node's frame: passed on as it is.
    node->ApplyTransform(kRx90, NiVec3(0, 0, 1), false);
    EXPECT_TRUE(leaf->appliedRotate.Equals(kRx90));
    EXPECT_EQ(leaf->appliedTranslate, NiVec3(0, 0, 1));
    EXPECT_TRUE(node->LocalRotate().Equals(kRz90));  // the node's own transform never changes
}

// ---- Children ------------------------------------------------------------------------

TEST_F(NiNodeTest, ChildSlotsKeepTheirIndices)
{
    NiRefPtr<NiNode> node = MakeNode("node");
    auto* a = new TestLeaf("a");
    auto* b = new TestLeaf("b");
    auto* c = new TestLeaf("c");
    node->AddChild(a);
    node->AddChild(b);
    node->AddChild(c);
    // Holding the result keeps b alive after it has left the node. The test goes on moving b in
    // and out, which would otherwise use a freed object.
    NiRefPtr<NiAVObject> taken = node->TakeChild(b);
    EXPECT_EQ(taken.Get(), b);
    EXPECT_EQ(b->Parent(), nullptr);
    EXPECT_EQ(node->ChildAt(2), c);  // slots never move
    // The end index is one past the last used slot, not the number of children: c still sits in
    // slot 2 while slot 1 is empty.
    EXPECT_EQ(node->ChildEndIndex(), 3u);

    auto* d = new TestLeaf("d");
    // With true the first empty slot is used, here 1, so the end index does not grow.
    node->AddChild(d, true);  // fills the gap
    EXPECT_EQ(node->ChildAt(1), d);
    node->AddChild(b, false);  // always at the end
    EXPECT_EQ(node->ChildAt(3), b);
    EXPECT_EQ(b->Parent(), node.Get());

    NiRefPtr<NiAVObject> last = node->TakeChildAt(3);
    EXPECT_EQ(last.Get(), b);
    EXPECT_EQ(node->ChildEndIndex(), 3u);
    // Slot 3 is now the end index and 99 lies far beyond it. Both give an empty pointer, as does
    // asking for a child that is no longer there.
    EXPECT_FALSE(node->TakeChildAt(3));
    EXPECT_FALSE(node->TakeChildAt(99));
    EXPECT_FALSE(node->TakeChild(b));

    // Past the end: the slots in between stay empty and count in the end index.
    NiRefPtr<NiAVObject> none = node->PutChildAt(6, b);
    EXPECT_FALSE(none);
    EXPECT_EQ(node->ChildEndIndex(), 7u);
    // Four children, a, d, c and b, in slots 0, 1, 2 and 6. Loops over the slots must run to the
    // end index and skip the empty ones; the count would stop them too soon.
    EXPECT_EQ(node->ChildCount(), 4u);
    EXPECT_EQ(node->ChildAt(4), nullptr);
    // Below it: the displaced child comes back without a parent.
    NiRefPtr<NiAVObject> displaced = node->PutChildAt(0, b);
    EXPECT_EQ(displaced.Get(), a);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(node->ChildAt(0), b);
    EXPECT_EQ(node->ChildAt(6), nullptr);  // b left its old slot
    // Moving b from slot 6 to slot 0 within the same node does not list it twice, and a has gone,
    // so b, d and c remain.
    EXPECT_EQ(node->ChildCount(), 3u);
}

TEST_F(NiNodeTest, AChildMovedToAnotherNodeLeavesTheFirst)
{
    // Taken before the scope below opens. The pointers declared inside must be gone before the
    // final comparison, which is why the scope is there.
    const uint32_t live = NiRefObject::LiveObjectCount();
    {
        NiRefPtr<NiNode> first = MakeNode("first");
        NiRefPtr<NiNode> second = MakeNode("second");
        auto* child = new TestLeaf("child");
        first->AddChild(child);
        ASSERT_EQ(child->RefCount(), 1u);  // only the first node holds it
        second->AddChild(child);
        // The reference passes from one node to the other. If the first let go before the second
        // took hold, the count would fall to 0 and the child would be destroyed on the way.
        EXPECT_EQ(child->RefCount(), 1u);
        EXPECT_EQ(child->Parent(), second.Get());
        EXPECT_EQ(first->ChildCount(), 0u);
        EXPECT_EQ(second->ChildAt(0), child);

        auto* other = new TestLeaf("other");
        first->AddChild(other);
        // The displaced child comes back in a pointer that is dropped here, so it is destroyed;
        // nothing else was holding it.
        second->PutChildAt(0, other);  // displaces child, takes other from first
        EXPECT_EQ(first->ChildCount(), 0u);
        EXPECT_EQ(other->Parent(), second.Get());

        // Leaving for no parent releases what only the parent held.
        NiRefPtr<TestLeaf> held = new TestLeaf("held");
        second->AddChild(held.Get());
        // With null as the new parent the object only leaves its old one. The local pointer keeps
        // it alive, so the count of 1 below is that pointer's alone.
        held->LeaveParent(nullptr);
        EXPECT_EQ(held->Parent(), nullptr);
        EXPECT_EQ(held->RefCount(), 1u);
        EXPECT_EQ(second->ChildCount(), 1u);
    }
    // A reference too many leaves an object behind and raises the count, so this catches leaks
    // from any of the moves above.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), live);
}

TEST_F(NiNodeTest, ANodeIsNeverItsOwnAncestor)
{
    NiRefPtr<NiNode> root = MakeNode("root");
    NiNode* middle = MakeNode("middle");
    NiNode* bottom = MakeNode("bottom");
    root->AddChild(middle);
    middle->AddChild(bottom);

    // The node itself, its grandparent and its parent are refused in turn. A ring of parents would
    // hold references to itself and so never be freed, and a walk down the tree would not end.
    root->AddChild(root.Get());
    bottom->AddChild(root.Get());
    bottom->AddChild(middle, true);
    EXPECT_FALSE(bottom->PutChildAt(0, middle));
    EXPECT_FALSE(middle->PutChildAt(5, root.Get()));
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(middle->Parent(), root.Get());
    EXPECT_EQ(bottom->ChildEndIndex(), 0u);
    // The refused put into slot 5 has not lengthened the list: the ancestor check comes before any
    // slot is made.
    EXPECT_EQ(middle->ChildEndIndex(), 1u);
    EXPECT_EQ(root->ChildEndIndex(), 1u);
    EXPECT_EQ(root->FindByName("nothing"), nullptr);  // the search ends

    // Moving a subtree below its own descendant is refused too; a sibling branch is fine.
    NiNode* side = MakeNode("side");
    root->AddChild(side);
    // Allowed, since side is not below middle. The move also takes middle out of the root's slot,
    // as between any two parents.
    side->AddChild(middle);
    EXPECT_EQ(middle->Parent(), side);
}

// ---- Name search ----------------------------------------------------------------------

TEST_F(NiNodeTest, FindByNameSearchesDepthFirstInIndexOrder)
{
    NiRefPtr<NiNode> root = MakeNode("root");
    NiNode* first = MakeNode("first");
    // Has no name at all, so the search has to compare safely against a missing name and still go
    // on to the children below it.
    NiNode* unnamed = new NiNode;
    auto* deep = new TestLeaf("target");
    auto* shallow = new TestLeaf("target");
    root->AddChild(first);
    root->AddChild(shallow);
    first->AddChild(unnamed);
    unnamed->AddChild(deep);
    NiRefPtr<NiAVObject> out = root->PutChildAt(0, nullptr);  // out and back in: the same slot
    root->PutChildAt(0, first);

    // The match in slot 0 lies two levels deeper than the one in slot 1 and still wins. With a
    // name used twice, slot order decides.
    EXPECT_EQ(root->FindByName("target"), deep);  // the first branch's match, not the shallowest
    EXPECT_EQ(root->FindByName("root"), root.Get());
    EXPECT_EQ(root->FindByName("first"), first);
    EXPECT_EQ(root->FindByName("Target"), nullptr);  // byte for byte
    EXPECT_EQ(root->FindByName(nullptr), nullptr);
    // Neither null nor the empty string matches, although the tree contains an unnamed node.
    EXPECT_EQ(root->FindByName(""), nullptr);
    EXPECT_EQ(shallow->FindByName("target"), shallow);
    EXPECT_EQ(unnamed->FindByName("target"), deep);
}

TEST_F(NiNodeTest, NodePathsRunFromTheObjectToTheRoot)
{
    NiRefPtr<NiNode> root = MakeNode("root");
    NiNode* middle = new NiNode;
    auto* leaf = new TestLeaf("leaf");
    root->AddChild(middle);
    middle->AddChild(leaf);
    char path[300];
    // Names are written from the object upwards, each followed by a colon. An object without a
    // name appears as NULL and does not end the path.
    GetNodePath(leaf, path, sizeof(path));
    EXPECT_STREQ(path, "leaf:NULL:root:");
    GetNodePath(nullptr, path, sizeof(path));
    EXPECT_STREQ(path, "NOOBJECT");
    char small[8];
    // Filled with a non-zero byte, so that a missing terminator would show in the comparison
    // below.
    std::memset(small, 'x', sizeof(small));
    GetNodePath(leaf, small, sizeof(small));
    // Eight bytes hold seven characters and the terminator. The path is cut in the middle of a
    // name and not at a colon.
    EXPECT_STREQ(small, "leaf:NU");
}

// ---- Properties -------------------------------------------------------------------------

TEST_F(NiNodeTest, PropertiesAreInheritedKindByKind)
{
    NiRefPtr<NiNode> root = MakeNode("root");
    NiNode* a = MakeNode("a");
    NiNode* b = MakeNode("b");
    auto* l1 = new TestLeaf("l1");
    auto* l2 = new TestLeaf("l2");
    auto* l3 = new TestLeaf("l3");
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(l3);
    a->AddChild(l1);
    b->AddChild(l2);
    NiRefPtr<NiZBufferProperty> rootZ = new NiZBufferProperty;
    NiRefPtr<NiZBufferProperty> ownZ = new NiZBufferProperty;
    NiRefPtr<NiFogProperty> fog = new NiFogProperty;
    // Changing a property list does not touch the tables the leaves hold; the rebuild below hands
    // them out.
    root->AddProperty(rootZ.Get());
    b->AddProperty(ownZ.Get());
    l2->AddProperty(fog.Get());

    root->RebuildPropertyTable();
    ASSERT_TRUE(l1->table && l2->table && l3->table);
    EXPECT_EQ(l1->table->ZBuffer(), rootZ.Get());
    // The same table object, not an equal one: l1 sits two levels down and l3 directly under the
    // root. A table must therefore not be changed through one leaf, as the others would see it.
    EXPECT_EQ(l1->table.Get(), l3->table.Get());  // objects without properties share the table above
    EXPECT_EQ(l2->table->ZBuffer(), ownZ.Get());   // the nearer property wins in its subtree
    EXPECT_EQ(l2->table->Fog(), fog.Get());
    // Kinds nobody above has set are filled with the shared default property, so a reader of the
    // table gets a property for them and not null.
    EXPECT_EQ(l1->table->Fog(), NiPropertyTable::DefaultProperty(NiProperty::FOG));
    EXPECT_EQ(l1->table->Alpha(), NiPropertyTable::DefaultProperty(NiProperty::ALPHA));

    // Rebuilding one subtree starts from what is inherited above it.
    l2->table = nullptr;
    b->RebuildPropertyTable();
    ASSERT_TRUE(l2->table);
    EXPECT_EQ(l2->table->ZBuffer(), ownZ.Get());
    EXPECT_EQ(l2->table->Fog(), fog.Get());
    // Leaves b without a depth property of its own. The table of l2 still names the old one until
    // the rebuild on the next line.
    b->TakeProperty(NiProperty::ZBUFFER);
    b->RebuildPropertyTable();
    // The root was not rebuilt, yet its property is found: the rebuild gathers what lies above b
    // before it goes down.
    EXPECT_EQ(l2->table->ZBuffer(), rootZ.Get());
}

TEST_F(NiNodeTest, OfTwoPropertiesOfAKindTheEarlierAddedIsInForce)
{
    NiRefPtr<TestLeaf> leaf = new TestLeaf("leaf");
    NiRefPtr<NiZBufferProperty> earlier = new NiZBufferProperty;
    NiRefPtr<NiZBufferProperty> later = new NiZBufferProperty;
    leaf->AddProperty(earlier.Get());
    leaf->AddProperty(later.Get());
    leaf->AddProperty(nullptr);
    // The null is ignored, so the list holds two entries, both of the same kind.
    EXPECT_EQ(leaf->Properties().Count(), 2u);
    // FindProperty answers the later of the two, while the table built below ends up with the
    // earlier. With two of a kind, the property found on the object is not the one in force.
    EXPECT_EQ(leaf->FindProperty(NiProperty::ZBUFFER), later.Get());
    EXPECT_EQ(leaf->FindProperty(-1), nullptr);
    // Numbers outside the kinds answer null, the same as a kind the leaf does not have.
    EXPECT_EQ(leaf->FindProperty(12), nullptr);
    EXPECT_EQ(leaf->FindProperty(NiProperty::FOG), nullptr);
    NiRefPtr<NiPropertyTable> above = new NiPropertyTable;
    NiRefPtr<NiPropertyTable> table = leaf->OverlayOwnProperties(above.Get(), true);
    EXPECT_EQ(table->ZBuffer(), earlier.Get());
    EXPECT_EQ(above->ZBuffer(), NiPropertyTable::DefaultProperty(NiProperty::ZBUFFER));  // copied, not changed

    // Takes out the later one, the same that FindProperty answers. The earlier stays in the list.
    NiRefPtr<NiProperty> taken = leaf->TakeProperty(NiProperty::ZBUFFER);
    EXPECT_EQ(taken.Get(), later.Get());
    EXPECT_EQ(leaf->Properties().Count(), 1u);
    EXPECT_FALSE(leaf->TakeProperty(NiProperty::FOG));
}

// ---- Culling and display -------------------------------------------------------------

TEST_F(NiNodeTest, APlaneAnObjectLiesInsideIsNotTestedBelowIt)
{
    TestCamera camera;
    // A point is inside where its dot product with the normal is at least the constant. The second
    // plane is thus -x >= -5.
    camera.AddPlane(NiVec3(1, 0, 0), -10);  // x >= -10
    camera.AddPlane(NiVec3(-1, 0, 0), -5);  // x <= 5
    NiRefPtr<NiNode> root = MakeNode("root");
    auto* inside = new TestLeaf("inside", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
    auto* outside = new TestLeaf("outside", NiEnclosingSphere(NiVec3(8, 0, 0), 1));
    // Not counted in the root's bound, and left of plane 0: only a test of plane 0
    // would cull it, and the root has that plane wholly inside.
    auto* ghost = new TestLeaf("ghost", NiEnclosingSphere(NiVec3(-20, 0, 0), 1));
    // Keeps the sphere at -20 out of the root's bound; it is still displayed when the walk reaches
    // it.
    ghost->visual = false;
    root->AddChild(inside);
    root->AddChild(outside);
    root->AddChild(ghost);
    root->Tick(0.0f);
    // Spheres of radius 1 at 0 and 8 merge to radius (1 + 1 + 8) / 2 = 5 around 4. This spans -1
    // to 9: wholly inside plane 0, but across plane 1.
    ASSERT_TRUE(root->WorldBound().Equals(NiEnclosingSphere(NiVec3(4, 0, 0), 5)));

    // Another object above has plane 1 settled already: it stays so afterwards.
    camera.culling.SetMasked(1, true);
    root->CullThenDisplay(&camera);
    // No plane is left to test below the root: it settles plane 0 itself, and plane 1 was masked
    // beforehand. So even the leaf at 8 and the one at -20 are shown.
    EXPECT_EQ(DisplayLog(), (std::vector<std::string>{"inside", "outside", "ghost"}));
    EXPECT_FALSE(camera.culling.IsMasked(0));  // restored
    // The walk must put back the mask it found, not clear it; an object further up may still rely
    // on the bit for its other children.
    EXPECT_TRUE(camera.culling.IsMasked(1));

    DisplayLog().clear();
    camera.culling.ClearMask();
    // Now plane 1 is tested. The root crosses it, so its leaves are tested too, while plane 0 is
    // still settled at the root and keeps the ghost on show.
    root->CullThenDisplay(&camera);
    EXPECT_EQ(DisplayLog(), (std::vector<std::string>{"inside", "ghost"}));  // x <= 5 culls the one at 8
    DisplayLog().clear();
    ghost->CullThenDisplay(&camera);
    // Displayed directly, the ghost has no parent that settled plane 0, and it is culled. The mask
    // must also be restored on this early way out.
    EXPECT_TRUE(DisplayLog().empty());
    EXPECT_FALSE(camera.culling.IsMasked(0));
    EXPECT_FALSE(camera.culling.IsMasked(1));
}

TEST_F(NiNodeTest, AnAppCulledObjectIsNeitherShownNorTested)
{
    TestCamera camera;
    camera.AddPlane(NiVec3(1, 0, 0), -10);
    NiRefPtr<NiNode> root = MakeNode("root");
    auto* leaf = new TestLeaf("leaf", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
    root->AddChild(leaf);
    root->Tick(0.0f);
    leaf->MarkCulledByApp(true);
    EXPECT_TRUE(leaf->CulledByApp());
    root->CullThenDisplay(&camera);
    EXPECT_TRUE(DisplayLog().empty());
    // The roles are exchanged: the leaf is free again, but the flag on the root hides everything
    // below it.
    root->MarkCulledByApp(true);
    leaf->MarkCulledByApp(false);
    camera.culling.ClearMask();
    root->CullThenDisplay(&camera);
    EXPECT_TRUE(DisplayLog().empty());
    // The root would lie wholly inside the plane, so a test that left its mark would show here.
    EXPECT_FALSE(camera.culling.IsMasked(0));
    // Without a camera, or a camera without planes, nothing is culled.
    root->MarkCulledByApp(false);
    root->CullThenDisplay(nullptr);
    TestCamera noPlanes;
    root->CullThenDisplay(&noPlanes);
    // One entry from the pass without a camera and one from the pass with a camera that has no
    // planes.
    EXPECT_EQ(DisplayLog(), (std::vector<std::string>{"leaf", "leaf"}));
}

TEST_F(NiNodeTest, TheCullDebugCameraShowsWhatItWouldCullUntextured)
{
    TestCamera camera;
    // The displaying camera sees both leaves, so any difference between them comes from the debug
    // camera.
    camera.AddPlane(NiVec3(1, 0, 0), -100);
    NiRefPtr<TestCamera> debug = new TestCamera;
    debug->AddPlane(NiVec3(-1, 0, 0), 0);  // x <= 0
    NiRefPtr<NiNode> root = MakeNode("root");
    auto* left = new TestLeaf("left", NiEnclosingSphere(NiVec3(-5, 0, 0), 1));
    auto* right = new TestLeaf("right", NiEnclosingSphere(NiVec3(5, 0, 0), 1));
    root->AddChild(left);
    root->AddChild(right);
    // One property shared by both leaves. Taking it off one for display must not change how the
    // other is drawn.
    NiRefPtr<TestTexturing> texturing = new TestTexturing;
    left->AddProperty(texturing.Get());
    right->AddProperty(texturing.Get());
    root->Tick(0.0f);
    root->RebuildPropertyTable();

    NiAVObject::SetCullDebugCamera(debug.Get());
    // Marks the debug camera's only plane as settled. If the test respected that, the right leaf
    // would pass and keep its texture; so the mask must be set aside during the test and put back
    // afterwards.
    debug->culling.SetMasked(0, true);
    root->CullThenDisplay(&camera);
    EXPECT_EQ(DisplayLog(), (std::vector<std::string>{"left", "right untextured"}));
    // The debug camera is not part of the displayed tree, so its world data has to be brought up
    // to date before its planes are used.
    EXPECT_GT(debug->worldUpdates, 0);
    EXPECT_TRUE(debug->culling.IsMasked(0));  // its mask is as it was
    EXPECT_EQ(right->FindProperty(NiProperty::TEXTURING), texturing.Get());  // put back
    // Both places must be restored, the object's property list and the table it draws with; either
    // alone would leave them disagreeing.
    EXPECT_EQ(right->table->Texturing(), texturing.Get());

    NiAVObject::SetCullDebugCamera(nullptr);
    DisplayLog().clear();
    root->CullThenDisplay(&camera);
    EXPECT_EQ(DisplayLog(), (std::vector<std::string>{"left", "right"}));
}

// ---- Copies ------------------------------------------------------------------------------

TEST_F(NiNodeTest, ACloneKeepsItsSlotIndicesAndPointsAtItsOwnCopies)
{
    NiRefPtr<NiNode> root = MakeNode("root");
    NiNode* a = MakeNode("a");
    auto* light = new NiPointLight;
    light->AssignName("light");
    auto* shape = new TestLeaf("shape", NiEnclosingSphere(NiVec3(1, 2, 3), 4));
    root->PutChildAt(0, a);
    root->PutChildAt(2, light);
    // A null put past the last child still lengthens the list to 5, and the clone has to repeat
    // that length.
    root->PutChildAt(4, nullptr);  // an empty slot at the end
    a->PutChildAt(1, shape);
    // Listed as an effect but not a child anywhere in the tree, unlike the light, which sits in
    // the root's slot 2.
    NiRefPtr<NiPointLight> outsider = new NiPointLight;
    a->AttachEffect(outsider.Get());
    a->AttachEffect(light);
    a->AttachEffect(light);  // listed once
    EXPECT_EQ(a->Effects().Count(), 2u);
    NiRefPtr<NiZBufferProperty> shared = new NiZBufferProperty;
    shared->SetZBufferTest(true);
    root->AddProperty(shared.Get());
    shape->AddProperty(shared.Get());
    shape->SetModelHitVolume(std::make_unique<TestSphereVolume>(NiEnclosingSphere(NiVec3(0, 0, 0), 2)));
    NiRefPtr<TestOrderController> controller = new TestOrderController("spin");
    controller->BindTarget(shape);

    // Makes the copies carry their source's name, which the name check further down needs. The
    // fixture sets it back to 0.
    NiObjectNET::NameCopyMode = 1;
    // Copies the whole tree, then redirects links between copied objects to the copies. Links that
    // lead out of the tree go on pointing at the original object.
    NiRefPtr<NiObject> made = root->Duplicate();
    NiNode* copy = NiKindCast<NiNode>(made.Get());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, root.Get());
    EXPECT_TRUE(copy->IsSameAs(root.Get()));
    EXPECT_EQ(copy->ChildEndIndex(), 5u);
    EXPECT_EQ(copy->ChildAt(1), nullptr);
    EXPECT_EQ(copy->ChildAt(3), nullptr);
    // Slot 0 is reached through a checked cast, and the ASSERT after it stops the test before a
    // null pointer could be followed.
    auto* copyA = NiKindCast<NiNode>(copy->ChildAt(0));
    ASSERT_NE(copyA, nullptr);
    EXPECT_NE(copyA, a);
    EXPECT_EQ(copyA->Parent(), copy);
    EXPECT_EQ(copyA->ChildEndIndex(), 2u);
    auto* copyShape = NiKindCast<TestLeaf>(copyA->ChildAt(1));
    ASSERT_NE(copyShape, nullptr);
    EXPECT_STREQ(copyShape->Name(), "shape");
    EXPECT_TRUE(copyShape->modelBound.Equals(shape->modelBound));
    ASSERT_NE(copyShape->ModelHitVolume(), nullptr);
    // Each object owns its hit volume by unique pointer, so the clone needs a separate one; its
    // world volume must exist as well.
    EXPECT_NE(copyShape->ModelHitVolume(), shape->ModelHitVolume());
    EXPECT_NE(copyShape->WorldHitVolume(), nullptr);

    // A property shared in the source is one copy shared in the clone.
    NiProperty* copiedShared = copy->FindProperty(NiProperty::ZBUFFER);
    // Compared with the source first: the clone could otherwise pass the sharing check below
    // simply by pointing at the original property.
    EXPECT_NE(copiedShared, shared.Get());
    EXPECT_EQ(copyShape->FindProperty(NiProperty::ZBUFFER), copiedShared);
    // The effect copied along is pointed at; the one outside stays the same.
    std::vector<NiAVObject*> effects;
    for (NiAVObject* e : copyA->Effects()) {
        effects.push_back(e);
    }
    // Checked before the elements are read. The order of the effects is that of the source: the
    // light first, then the one outside would be wrong only if the list were turned round.
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0], copy->ChildAt(2));
    EXPECT_EQ(effects[1], outsider.Get());
    // The controller drives the copy.
    ASSERT_NE(copyShape->ControllerHead(), nullptr);
    EXPECT_EQ(copyShape->ControllerHead()->Target(), copyShape);

    // World data come from the next update.
    copy->Tick(0.0f);
    EXPECT_TRUE(copyShape->WorldBound().Equals(NiEnclosingSphere(NiVec3(1, 2, 3), 4)));
}

// ---- Collision and picking -------------------------------------------------------------

TEST_F(NiNodeTest, RaysMeetBoundsFromInsideAndFromInFront)
{
    // Lives on the stack, so no NiRefPtr may take hold of it: dropping the last reference would
    // free memory that was not allocated.
    TestLeaf leaf("leaf", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
    leaf.Tick(0.0f);
    // The directions have unit length. For the grazing rays the closest distance to the centre is
    // simply y: 1 equals the radius and counts as a hit, 1.01 does not.
    const struct {
        NiVec3 origin, direction;
        bool meets;
    } cases[] = {
        {{1, 0, 0}, {1, 0, 0}, true},      // on the sphere, pointing away
        {{0, 0, 0}, {0, 1, 0}, true},      // inside
        {{5, 0, 0}, {1, 0, 0}, false},     // outside, pointing away
        {{5, 0, 0}, {-1, 0, 0}, true},     // straight at it
        {{5, 1, 0}, {-1, 0, 0}, true},     // grazing: touches
        {{5, 1.01f, 0}, {-1, 0, 0}, false},
        {{5, 0, 0}, {0, 1, 0}, false},     // across, square to the centre
    };
    for (const auto& c : cases) {
        EXPECT_EQ(leaf.RayMeetsWorldBound(c.origin, c.direction), c.meets)
            << c.origin.x << "," << c.origin.y << " dir " << c.direction.x << "," << c.direction.y;
    }
}

namespace {

// Copies the fields by value at the moment of the call. The record itself is changed between the
// two callbacks, so a kept pointer would show only its final state.
struct CallbackSeen {
    NiAVObject* reporterA;
    NiAVObject* reporterB;
    NiVec3 normalA;
};
// Callbacks are plain function pointers and cannot capture a test's locals, so what they see and
// answer goes through these globals. The fixture does not clear them; each test does so itself.
std::vector<CallbackSeen> g_kSeen;
int32_t g_iAnswer = 0;

int32_t RecordContact(NiCollisionRecord& record)
{
    g_kSeen.push_back({record.reporterA, record.reporterB, record.normalA});
    return g_iAnswer;
}

}  // namespace

TEST_F(NiNodeTest, BothCallbacksSeeThemselvesAsSideA)
{
    TestLeaf a("a");
    TestLeaf b("b");
    a.SetCollideCallback(&RecordContact);
    b.SetCollideCallback(&RecordContact);
    // Both answers are tried, because the second callback has to run even when the first has
    // answered 0.
    for (int32_t answer : {0, 1}) {
        g_kSeen.clear();
        g_iAnswer = answer;
        NiCollisionRecord record;
        record.reporterA = &a;
        record.reporterB = &b;
        record.normalA = NiVec3(1, 0, 0);
        record.normalB = NiVec3(-1, 0, 0);
        // With both callbacks giving the same answer, the combined result is true exactly for 1.
        EXPECT_EQ(NiAVObject::RunObjectCollideCallbacks(record), answer == 1);
        ASSERT_EQ(g_kSeen.size(), 2u);
        EXPECT_EQ(g_kSeen[0].reporterA, &a);
        EXPECT_EQ(g_kSeen[0].normalA, NiVec3(1, 0, 0));
        // For the second call the two sides are exchanged, so a callback can treat side A as its
        // own object whichever side it was registered on.
        EXPECT_EQ(g_kSeen[1].reporterA, &b);
        EXPECT_EQ(g_kSeen[1].reporterB, &a);
        EXPECT_EQ(g_kSeen[1].normalA, NiVec3(-1, 0, 0));
        EXPECT_EQ(record.reporterA, &a);  // exchanged back
        EXPECT_EQ(record.normalA, NiVec3(-1, 0, 0));  // the normals stay exchanged
    }
    b.SetCollideCallback(nullptr);
    g_kSeen.clear();
    NiCollisionRecord record{&a, &b, &a, &b, 0.0f, {}, {}, {}};
    // The answer is still 1 from the last pass of the loop. A side without a callback is passed
    // over and does not turn the result to false.
    EXPECT_TRUE(NiAVObject::RunObjectCollideCallbacks(record));
    EXPECT_EQ(g_kSeen.size(), 1u);
}

namespace {

std::vector<std::string> g_kPairCalls;

// The casts hold because this routine is registered only for the pair of TestSphereVolume kinds.
// It records the two radii in the order given and reports a hit whatever the positions are.
bool RecordPair(float, const NiHitVolume& a, const NiVec3&, const NiHitVolume& b, const NiVec3&)
{
    const auto& sa = static_cast<const TestSphereVolume&>(a);
    const auto& sb = static_cast<const TestSphereVolume&>(b);
    g_kPairCalls.push_back(std::to_string(int(sa.sphere.m_fRadius)) + "/" + std::to_string(int(sb.sphere.m_fRadius)));
    return true;
}

// The radius argument replaces the one in the sphere; only the centre comes from the bound.
std::unique_ptr<NiHitVolume> SphereFromBound(float radius, const NiEnclosingSphere& sphere)
{
    return std::make_unique<TestSphereVolume>(NiEnclosingSphere(sphere.m_kCenter, radius));
}

}  // namespace

TEST_F(NiNodeTest, TestHitUsesSpheresOrHitVolumes)
{
    NiRefPtr<TestLeaf> a = new TestLeaf("a", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
    NiRefPtr<TestLeaf> b = new TestLeaf("b", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
    b->SetLocalTranslate(NiVec3(5, 0, 0));
    b->SetLocalVelocity(NiVec3(-10, 0, 0));
    a->Tick(0.0f);
    b->Tick(0.0f);
    // Centres 5 apart with radii 1 and 1 leave a gap of 3. At speed 10 a step of 0.1 closes 1 of
    // it, a step of 0.5 closes 5.
    EXPECT_FALSE(a->TestHit(0.1f, b.Get()));  // 3 apart, closing 1 in the step
    EXPECT_TRUE(a->TestHit(0.5f, b.Get()));
    EXPECT_FALSE(a->TestHit(0.5f, nullptr));
    float time = -1;
    NiVec3 point, na, nb;
    EXPECT_TRUE(a->FindHit(0.5f, b.Get(), time, point, true, na, nb));
    // The gap of 3 closes at speed 10 after 0.3, counted from the start of the step.
    EXPECT_NEAR(time, 0.3f, 1e-5f);

    // With a volume on one side: the pair routine; the other side's volume comes from
    // the sphere hook, and without a hook there is none and no hit.
    a->SetModelHitVolume(std::make_unique<TestSphereVolume>(NiEnclosingSphere(NiVec3(0, 0, 0), 7)));
    // The spheres would meet, but once one side has a volume they no longer decide. With neither a
    // pair routine nor a hook the answer is false.
    EXPECT_FALSE(a->TestHit(0.5f, b.Get()));
    NiHitVolume::SetPairTest(TestSphereVolume::kKind, TestSphereVolume::kKind, &RecordPair);
    // The pair routine is there now, but b has no volume to give it, so it cannot be called yet.
    EXPECT_FALSE(a->TestHit(0.5f, b.Get()));
    NiHitVolume::SetSphereHook(&SphereFromBound);
    g_kPairCalls.clear();
    EXPECT_TRUE(a->TestHit(0.5f, b.Get()));
    // The radius 7 is a's own volume and 1 the one the hook made from b's bound. The order shows
    // that the asking object is passed first.
    EXPECT_EQ(g_kPairCalls, (std::vector<std::string>{"7/1"}));
    a->SetModelHitVolume(nullptr);
    // Clearing the model volume must clear the world volume too; a stale one would keep the pair
    // routine in use.
    EXPECT_EQ(a->WorldHitVolume(), nullptr);
}

TEST_F(NiNodeTest, CollisionRecursionFollowsThePropagationModes)
{
    // Ticks before building the side, because the probe reads world bounds and the children were
    // only just added.
    auto makeSide = [](NiNode* root) {
        root->Tick(0.0f);
        return NiCollisionSide{root, root, -1, 1};
    };
    // The calls column lists who probed whom. USE_OBBS hands the question to A's children one by
    // one; two sides at PROPAGATE_NONE answer from the bounds alone; a side that stops while the
    // other goes on leaves the probing to the other, written B>A. The test leaves answer false
    // unless told otherwise.
    const struct {
        uint16_t ownMode, otherMode;
        bool overlap;
        std::vector<std::string> calls;
        bool answer;
    } cases[] = {
        {NiAVObject::USE_OBBS, NiAVObject::PROPAGATE_NONE, true, {"a1>B", "a2>B"}, false},
        {NiAVObject::USE_TRIANGLES, NiAVObject::PROPAGATE_NONE, false, {}, false},
        {NiAVObject::PROPAGATE_NONE, NiAVObject::PROPAGATE_NONE, true, {}, true},
        {NiAVObject::PROPAGATE_NONE, NiAVObject::CONTINUE, true, {}, true},
        {NiAVObject::PROPAGATE_NONE, NiAVObject::USE_OBBS, true, {"B>A"}, false},
        {NiAVObject::CONTINUE, NiAVObject::USE_OBBS, true, {"B>A"}, false},  // no child nodes to go on with
        {NiAVObject::CONTINUE, NiAVObject::PROPAGATE_NONE, false, {}, false},
    };
    for (const auto& c : cases) {
        CollisionLog().clear();
        NiRefPtr<NiNode> a = MakeNode("A");
        a->AddChild(new TestLeaf("a1", NiEnclosingSphere(NiVec3(0, 0, 0), 1)));
        a->AddChild(new TestLeaf("a2", NiEnclosingSphere(NiVec3(0, 0, 0), 1)));
        NiRefPtr<TestLeaf> b = new TestLeaf("B", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
        // All bounds have radius 1, so centres 1 apart overlap and centres 10 apart do not.
        b->SetLocalTranslate(NiVec3(c.overlap ? 1.0f : 10.0f, 0, 0));
        b->Tick(0.0f);
        a->StoreCollideMode(c.ownMode);
        b->StoreCollideMode(c.otherMode);
        NiCollisionSide own = makeSide(a.Get());
        NiCollisionSide other{b.Get(), b.Get(), -1, 1};
        // The modes are printed on failure, since the cases have no names of their own.
        EXPECT_EQ(a->ProbeContact(0.0f, own, other), c.answer) << c.ownMode << "/" << c.otherMode;
        EXPECT_EQ(CollisionLog(), c.calls) << c.ownMode << "/" << c.otherMode;
    }
}

TEST_F(NiNodeTest, ContinueDescendsIntoChildNodesOnly)
{
    NiRefPtr<NiNode> a = MakeNode("A");
    NiNode* inner = MakeNode("inner");
    inner->StoreCollideMode(NiAVObject::USE_OBBS);
    a->AddChild(inner);
    // A leaf directly under a CONTINUE node. Its name must not turn up in the log.
    a->AddChild(new TestLeaf("skipped", NiEnclosingSphere(NiVec3(0, 0, 0), 1)));
    inner->AddChild(new TestLeaf("a1", NiEnclosingSphere(NiVec3(0, 0, 0), 1)));
    a->StoreCollideMode(NiAVObject::CONTINUE);
    a->Tick(0.0f);
    NiRefPtr<TestLeaf> b = new TestLeaf("B", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
    b->StoreCollideMode(NiAVObject::PROPAGATE_NONE);
    b->Tick(0.0f);
    NiCollisionSide own{a.Get(), a.Get(), -1, 1};
    NiCollisionSide other{b.Get(), b.Get(), -1, 1};
    // The bounds meet: CONTINUE against NONE answers at once.
    EXPECT_TRUE(a->ProbeContact(0.0f, own, other));
    EXPECT_TRUE(CollisionLog().empty());

    // The inner node moves away without A's bound following: A's bound no longer
    // meets B, but CONTINUE still tries its child nodes (not its leaves).
    inner->SetLocalTranslate(NiVec3(-40, 0, 0));
    // Unlike Tick, this leaves the bounds above alone, so A keeps its old sphere around the origin
    // while inner has gone to -40.
    inner->TickSubtree(0.0f);
    b->SetLocalTranslate(NiVec3(-40, 0, 0));
    b->Tick(0.0f);
    // Makes sure the setup holds: if the outer bounds still met, the probe would answer before it
    // went down.
    ASSERT_FALSE(a->TestHit(0.0f, b.Get()));
    EXPECT_FALSE(a->ProbeContact(0.0f, own, other));
    // The way led from A into inner and from there, by inner's USE_OBBS, to its leaf. The leaf
    // directly under A was passed over.
    EXPECT_EQ(CollisionLog(), (std::vector<std::string>{"a1>B"}));
    inner->ChildAt(0)->StoreCollideMode(NiAVObject::USE_OBBS);
    // The cast is valid because slot 0 of inner holds the TestLeaf added above.
    static_cast<TestLeaf*>(inner->ChildAt(0))->probeAnswer = true;
    // A true answer from the leaf comes back through inner and A unchanged.
    EXPECT_TRUE(a->ProbeContact(0.0f, own, other));

    // CONTINUE on the other side is followed only into a node.
    CollisionLog().clear();
    a->StoreCollideMode(NiAVObject::USE_TRIANGLES);
    b->StoreCollideMode(NiAVObject::CONTINUE);
    // B is a leaf, so its CONTINUE has no child nodes to lead into; the answer is false without a
    // single probe.
    EXPECT_FALSE(a->ProbeContact(0.0f, own, other));
    EXPECT_TRUE(CollisionLog().empty());
}

TEST_F(NiNodeTest, ReportContactsRunsTheCallbacksForNodesThatStopThere)
{
    NiRefPtr<NiNode> a = MakeNode("A");
    a->AddChild(new TestLeaf("a1", NiEnclosingSphere(NiVec3(0, 0, 0), 1)));
    a->StoreCollideMode(NiAVObject::PROPAGATE_NONE);
    // Set on A only. The contact is recorded once, with A as side A.
    a->SetCollideCallback(&RecordContact);
    a->Tick(0.0f);
    NiRefPtr<TestLeaf> b = new TestLeaf("B", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
    b->SetLocalTranslate(NiVec3(1, 0, 0));
    b->StoreCollideMode(NiAVObject::PROPAGATE_NONE);
    b->Tick(0.0f);
    NiCollisionSide own{a.Get(), a.Get(), -1, 1};
    NiCollisionSide other{b.Get(), b.Get(), -1, 1};
    g_kSeen.clear();
    g_iAnswer = 1;
    // The spheres overlap from the start, centres 1 apart, so contact exists even for a step of
    // length 0. The return value is the callback's answer, as the 0 further down confirms.
    EXPECT_EQ(a->ReportContacts(0.0f, own, other), 1);
    ASSERT_EQ(g_kSeen.size(), 1u);
    EXPECT_EQ(g_kSeen[0].reporterA, a.Get());
    EXPECT_EQ(g_kSeen[0].reporterB, b.Get());
    g_iAnswer = 0;
    EXPECT_EQ(a->ReportContacts(0.0f, own, other), 0);
    // USE_OBBS: the children report instead.
    a->StoreCollideMode(NiAVObject::USE_OBBS);
    CollisionLog().clear();
    EXPECT_EQ(a->ReportContacts(0.0f, own, other), 0);
    // The report goes to a1 instead of stopping at A. The leaf answers 0 and that becomes the
    // result.
    EXPECT_EQ(CollisionLog(), (std::vector<std::string>{"a1>B"}));
}

TEST_F(NiNodeTest, PicksReportBoundsOrAskTheChildren)
{
    NiRefPtr<NiNode> root = MakeNode("root");
    // The ray runs down the z axis from 10 and passes through near at 0 and far at -10. The third
    // leaf, 30 units off in x, only widens the root's bound.
    auto* near = new TestLeaf("near", NiEnclosingSphere(NiVec3(0, 0, 0), 1));
    auto* far = new TestLeaf("far", NiEnclosingSphere(NiVec3(0, 0, -10), 1));
    auto* aside = new TestLeaf("aside", NiEnclosingSphere(NiVec3(30, 0, -5), 1));
    root->AddChild(near);
    root->AddChild(aside);
    root->AddChild(far);
    root->Tick(0.0f);
    const NiVec3 origin(0, 0, 10);
    const NiVec3 down(0, 0, -1);

    NiPickQuery bounds;
    bounds.intersectionKind = 0;
    EXPECT_TRUE(root->PickWithRay(origin, down, bounds));
    ASSERT_EQ(bounds.results.Count(), 1u);
    // With kind 0 a hit on the bound is the result itself: the root is reported and its children
    // are not asked.
    EXPECT_EQ(bounds.latest->object.Get(), root.Get());

    NiPickQuery all;
    all.intersectionKind = 1;
    EXPECT_TRUE(root->PickWithRay(origin, down, all));
    ASSERT_EQ(all.results.Count(), 2u);
    // The children report in turn, here in slot order with aside left out. The root itself is not
    // in the list.
    EXPECT_EQ(all.results.At(0)->object.Get(), near);
    EXPECT_EQ(all.results.At(1)->object.Get(), far);

    NiPickQuery first;
    first.intersectionKind = 1;
    first.firstHitOnly = 1;
    EXPECT_TRUE(root->PickWithRay(origin, down, first));
    // The search stops at the first hit, so the second leaf on the ray is not added.
    EXPECT_EQ(first.results.Count(), 1u);

    NiPickQuery culled;
    culled.intersectionKind = 1;
    root->MarkCulledByApp(true);
    EXPECT_FALSE(root->PickWithRay(origin, down, culled));
    // Skipping culled objects is on unless switched off, as the refusal just above shows.
    culled.skipAppCulled = 0;
    EXPECT_TRUE(root->PickWithRay(origin, down, culled));
    // At y = 100 the ray passes clear of the root's bound, and without meeting that no child is
    // asked.
    EXPECT_FALSE(root->PickWithRay(NiVec3(0, 100, 10), down, culled));
}

TEST_F(NiNodeTest, ViewerLinesShowTheVisualFlagAndTheEffects)
{
    NiRefPtr<NiNode> node = MakeNode("node");
    NiRefPtr<NiAmbientLight> effect = new NiAmbientLight;
    node->AttachEffect(effect.Get());
    NiRefPtr<NiZBufferProperty> z = new NiZBufferProperty;
    node->AddProperty(z.Get());
    node->StoreCollideMode(NiAVObject::CONTINUE);
    const std::vector<std::string> lines = DebugLines(*node);
    char effectLine[64];
    // The expected text is formatted with %p like the line under test, since the look of a pointer
    // differs between platforms.
    std::snprintf(effectLine, sizeof(effectLine), "effect[0] = %p", static_cast<const void*>(effect.Get()));
    char propertyLine[64];
    std::snprintf(propertyLine, sizeof(propertyLine), "NiZBufferProperty = %p", static_cast<const void*>(z.Get()));
    // The lines are indexed from the end, so a list that is too short must stop the test here.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 3], "--- NiNode ---");
    // The node has no children and has not been ticked, so this is the flag's starting value.
    EXPECT_EQ(lines[lines.size() - 2], "m_bVisual = true");
    EXPECT_EQ(lines.back(), effectLine);
    // Lines of the base classes come before the node's own block. They are only searched for, so
    // lines added there do not break this test, while lines added after the effects would.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "m_ePropagate = CONTINUE"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), propertyLine), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "--- NiAVObject ---"), lines.end());
    node->DetachEffect(effect.Get());
    // Detaching removes the entry from the list; the light itself stays alive through the local
    // pointer.
    EXPECT_TRUE(node->Effects().IsEmpty());
}
