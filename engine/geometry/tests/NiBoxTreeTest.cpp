// Moving triangle pairs, the box routines, tree building and the three tree
// queries; random meshes checked against all pairs and against every triangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/core/NiCollision.h"
#include "engine/geometry/NiBoxTree.h"
#include "engine/geometry/NiTriPairRecord.h"
#include "engine/geometry/tests/NiCollisionTestSupport.h"

namespace {

// ---- Triangle pairs ------------------------------------------------------------------

struct PairCase {
    const char* name;
    NiVec3 p[3];
    NiVec3 velocityA;
    NiVec3 q[3];
    NiVec3 velocityB;
    float step;
    bool overlaps;
    float time = 0;
    NiVec3 point{};
};

TEST(NiTriPairRecord, Cases)
{
    const NiVec3 unit[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const NiVec3 zero(0, 0, 0);
    const PairCase cases[] = {
        // Apart on nA at the start, B moving further up.
        {"moving apart", {unit[0], unit[1], unit[2]}, zero, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {0, 0, 1}, 1, false},
        // Planes meet at t = 1 / 2; in-plane the copies coincide, q0 lies on A's corner p0.
        {"face to face, B vertex on A", {unit[0], unit[1], unit[2]}, zero, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
         {0, 0, -2}, 1, true, 0.5f, {0, 0, 0}},
        // Same plane, no motion along the normal: tested in place.
        {"same plane, far apart", {unit[0], unit[1], unit[2]}, zero, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, zero, 1,
         false},
        // Same plane overlapping: time 0; |nB|^2 = |nA|^2 takes A's centroid.
        {"same plane, overlapping", {unit[0], unit[1], unit[2]}, zero, {{0.2f, 0.2f, 0}, {1.2f, 0.2f, 0}, {0.2f, 1.2f, 0}},
         zero, 1, true, 0, {0.33333334f, 0.33333334f, 0}},
        // B stands through A: nB = (0, 0.4, 0), |nB|^2 = 0.16 < 1: B's centroid.
        {"crossing at the start", {unit[0], unit[1], unit[2]}, zero,
         {{0.2f, 0.2f, -0.5f}, {0.2f, 0.2f, 0.5f}, {0.6f, 0.2f, 0}}, zero, 1, true, 0, {1.0f / 3, 0.2f, 0}},
        // A's lowest vertex (0,0,1) falls at speed 2 onto B's face: 1 / 2 at the origin.
        {"vertex of A onto B's face", {{0, 0, 1}, {1, 0, 2}, {0, 1, 2}}, {0, 0, -2},
         {{-5, -5, 0}, {5, -5, 0}, {0, 5, 0}}, zero, 1, true, 0.5f, {0, 0, 0}},
        // A's lower edge (0,0,1)-(1,0,1) lands inside B's face: a0 at t = 1 / 2.
        {"edge of A onto B's face", {{0, 0, 1}, {1, 0, 1}, {0.5f, 0, 2}}, {0, 0, -2},
         {{-5, -5, 0}, {5, -5, 0}, {0, 5, 0}}, zero, 1, true, 0.5f, {0, 0, 0}},
        // A lies wholly inside B, face to face: p0 at the contact time.
        {"A inside B, face to face", {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {0, 0, -2},
         {{-5, -5, 0}, {5, -5, 0}, {0, 5, 0}}, zero, 1, true, 0.5f, {0, 0, 0}},
        // Too slow: B gets only half way down in the step.
        {"too slow", {unit[0], unit[1], unit[2]}, zero, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {0, 0, -0.5f}, 1, false},
        // B passes through A within the step and comes out below.
        {"passing through", {unit[0], unit[1], unit[2]}, zero, {{0.1f, 0.1f, 1}, {0.5f, 0.1f, 1}, {0.1f, 0.5f, 1}},
         {0, 0, -4}, 1, true, 0.25f, {0.1f, 0.1f, 0}},
    };
    for (const PairCase& c : cases) {
        NiTriPairRecord pair;
        pair.Build(&c.p[0], &c.p[1], &c.p[2], &c.velocityA, &c.q[0], &c.q[1], &c.q[2], &c.velocityB);
        EXPECT_EQ(pair.Overlaps(c.step), c.overlaps) << c.name;
        float time = -1;
        NiVec3 point, normalA, normalB;
        pair.Build(&c.p[0], &c.p[1], &c.p[2], &c.velocityA, &c.q[0], &c.q[1], &c.q[2], &c.velocityB);
        const bool found = pair.FindContact(c.step, time, point, true, normalA, normalB);
        EXPECT_EQ(found, c.overlaps) << c.name;
        if (found && c.overlaps) {
            EXPECT_NEAR(time, c.time, 1e-5f) << c.name;
            EXPECT_TRUE(Near(point, c.point, 1e-4f)) << c.name << " " << point.x << " " << point.y << " " << point.z;
            EXPECT_NEAR(normalA.Length(), 1.0, 1e-5) << c.name;
            EXPECT_NEAR(normalB.Length(), 1.0, 1e-5) << c.name;
        }
    }
}

TEST(NiTriPairRecord, TiltEitherSideOfTheParallelLimit)
{
    // nA = (0,0,1); B is tilted about x by s, so |nA x nB|^2 = s^2: 1e-6 is taken as
    // parallel (in-plane axes at the meeting moment), 1e-4 as crossing (edge axes).
    // Either way B's lowest corners reach A's plane at z 0.5 / speed 1 = 0.5.
    const NiVec3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const NiVec3 zero(0, 0, 0);
    for (float s : {0.001f, 0.01f}) {
        const NiVec3 q[3] = {{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f + s}};
        const NiVec3 down(0, 0, -1);
        NiTriPairRecord pair;
        pair.Build(&p[0], &p[1], &p[2], &zero, &q[0], &q[1], &q[2], &down);
        float time = 0;
        NiVec3 point, na, nb;
        ASSERT_TRUE(pair.FindContact(1, time, point, false, na, nb)) << s;
        EXPECT_NEAR(time, 0.5f, 1e-5f) << s;
    }
}

// ---- Box routines -------------------------------------------------------------------------------

NiOrientedBox AxisBox(const NiVec3& centre, float e0, float e1, float e2)
{
    NiOrientedBox box;
    box.centre = centre;
    box.axis[0] = NiVec3(1, 0, 0);
    box.axis[1] = NiVec3(0, 1, 0);
    box.axis[2] = NiVec3(0, 0, 1);
    box.extent[0] = e0;
    box.extent[1] = e1;
    box.extent[2] = e2;
    return box;
}

// A root over one triangle: its tree is a leaf, whose world box the tests set.
struct OneLeaf {
    NiVec3 model[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    NiVec3 world[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    uint16_t list[3] = {0, 1, 2};
    NiBoxTreeRoot root{1, list, model, world, 1};
    NiBoxTreeNode& node() { return *root.Tree(); }
};

TEST(NiBoxTreeBoxes, BoxesMeet)
{
    struct Case {
        const char* name;
        NiOrientedBox b;
        NiVec3 velocityB;
        bool meet;
    };
    NiOrientedBox turned = AxisBox(NiVec3(2.3f, 0, 0), 1, 1, 1);
    turned.axis[0] = NiVec3(0.70710677f, 0.70710677f, 0);
    turned.axis[1] = NiVec3(-0.70710677f, 0.70710677f, 0);
    NiOrientedBox turnedFar = turned;
    turnedFar.centre = NiVec3(2.5f, 0, 0);  // beyond 1 + sqrt 2 on A's x axis
    const Case cases[] = {
        {"touching exactly", AxisBox(NiVec3(2, 0, 0), 1, 1, 1), NiVec3(), true},
        {"apart", AxisBox(NiVec3(2.5f, 0, 0), 1, 1, 1), NiVec3(), false},
        {"passing through in the step", AxisBox(NiVec3(5, 0, 0), 1, 1, 1), NiVec3(-10, 0, 0), true},
        {"closing but short", AxisBox(NiVec3(5, 0, 0), 1, 1, 1), NiVec3(-2, 0, 0), false},
        {"moving apart", AxisBox(NiVec3(3, 0, 0), 1, 1, 1), NiVec3(1, 0, 0), false},
        {"turned, overlapping", turned, NiVec3(), true},
        {"turned, apart", turnedFar, NiVec3(), false},
    };
    for (const Case& c : cases) {
        OneLeaf a;
        OneLeaf b;
        a.node().SetWorldBox(AxisBox(NiVec3(), 1, 1, 1));
        b.node().SetWorldBox(c.b);
        a.root.SetStep(1);
        b.root.SetVelocity(c.velocityB);
        EXPECT_EQ(a.node().BoxesMeet(b.node()), c.meet) << c.name;
    }
}

TEST(NiBoxTreeBoxes, FirstContact)
{
    // B at x = 5 closing at 2 per second on A (half-extents 1): the gap 3 closes at
    // t = 1.5, on B's face x = 1 (its centre moved to 2, less its extent).
    OneLeaf a;
    OneLeaf b;
    a.node().SetWorldBox(AxisBox(NiVec3(), 1, 1, 1));
    b.node().SetWorldBox(AxisBox(NiVec3(5, 0, 0), 1, 1, 1));
    a.root.SetStep(2);
    b.root.SetVelocity(NiVec3(-2, 0, 0));
    float time = -1;
    NiVec3 point;
    ASSERT_TRUE(a.node().FirstContact(b.node(), time, point));
    EXPECT_NEAR(time, 1.5f, 1e-6f);
    EXPECT_TRUE(Near(point, NiVec3(1, 0, 0), 1e-5f));
    // Already overlapping: time 0 at the middle of the centres.
    b.node().SetWorldBox(AxisBox(NiVec3(1, 1, 0), 1, 1, 1));
    ASSERT_TRUE(a.node().FirstContact(b.node(), time, point));
    EXPECT_EQ(time, 0.0f);
    EXPECT_TRUE(Near(point, NiVec3(0.5f, 0.5f, 0), 1e-6f));
    // Too far for the step.
    b.node().SetWorldBox(AxisBox(NiVec3(9, 0, 0), 1, 1, 1));
    EXPECT_FALSE(a.node().FirstContact(b.node(), time, point));
}

TEST(NiBoxTreeBoxes, NormalsAndRays)
{
    OneLeaf leaf;
    NiBoxTreeNode& n = leaf.node();
    NiVec3 normal;
    n.SetWorldBox(AxisBox(NiVec3(), 1, 1, 0));  // flat: its thin axis
    n.BoxNormalAt(NiVec3(0.5f, 0.5f, 0), normal);
    EXPECT_EQ(normal, NiVec3(0, 0, 1));
    n.SetWorldBox(AxisBox(NiVec3(), 0, 0, 0));  // a point: axis 0
    n.BoxNormalAt(NiVec3(1, 1, 1), normal);
    EXPECT_EQ(normal, NiVec3(1, 0, 0));
    n.SetWorldBox(AxisBox(NiVec3(), 1, 2, 3));  // the ellipsoid's gradient at (1,0,0)
    n.BoxNormalAt(NiVec3(1, 0, 0), normal);
    EXPECT_TRUE(Near(normal, NiVec3(1, 0, 0), 1e-6f));
    n.BoxNormalAt(NiVec3(0, 0, 0), normal);
    EXPECT_EQ(normal, NiVec3::ZERO);
    NiOrientedBox turned = AxisBox(NiVec3(), 1, 1, 1);
    turned.axis[0] = NiVec3(0, 1, 0);
    turned.axis[1] = NiVec3(-1, 0, 0);
    n.SetWorldBox(turned);  // world axis 0 is y: a point on +y answers +y in world terms
    n.BoxNormalAt(NiVec3(0, 1, 0), normal);
    EXPECT_TRUE(Near(normal, NiVec3(0, 1, 0), 1e-6f));

    n.SetWorldBox(AxisBox(NiVec3(), 1, 1, 1));
    EXPECT_FALSE(n.RayMeetsBox(NiVec3(0, 5, 0), NiVec3(1, 0, 0)));  // parallel, outside the y slab
    EXPECT_TRUE(n.RayMeetsBox(NiVec3(0, 0, 0), NiVec3(1, 0, 0)));   // from inside
    EXPECT_TRUE(n.RayMeetsBox(NiVec3(-5, 0.5f, 0), NiVec3(1, 0, 0)));
    EXPECT_FALSE(n.RayMeetsBox(NiVec3(-5, 0, 0), NiVec3(-1, 0, 0)));  // the box is behind
    EXPECT_FALSE(n.RayMeetsBox(NiVec3(-5, 0, 0), NiVec3(1, 1, 0)));   // passes beside it
}

TEST(NiBoxTreeBoxes, RefreshCarriesTheModelBox)
{
    OneLeaf leaf;
    NiXform xform;
    xform.m_kRotate.SetColumns(NiVec3(0, 1, 0), NiVec3(-1, 0, 0), NiVec3(0, 0, 1));
    xform.m_kTranslate = NiVec3(10, 0, 0);
    xform.m_fScale = 2;
    leaf.node().RefreshWorldBox(xform);
    const NiOrientedBox& m = leaf.node().ModelBox();
    const NiOrientedBox& w = leaf.node().WorldBox();
    EXPECT_TRUE(Near(w.centre, xform.m_kRotate.MulVec(m.centre).Scale(2).Add(NiVec3(10, 0, 0)), 1e-6f));
    EXPECT_TRUE(Near(w.axis[0], NiVec3(0, 1, 0), 1e-6f));  // model axis 0 is x (p1 - p0)
    EXPECT_FLOAT_EQ(w.extent[0], 2 * m.extent[0]);
}

// ---- Building ------------------------------------------------------------------------------------

int CountLeaves(const NiBoxTreeNode* node, int& inner, int& childless)
{
    if (node == nullptr) {
        return 0;
    }
    if (node->IsLeaf()) {
        return 1;
    }
    ++inner;
    if (node->Left() == nullptr && node->Right() == nullptr) {
        ++childless;
    }
    return CountLeaves(node->Left(), inner, childless) + CountLeaves(node->Right(), inner, childless);
}

TEST(NiBoxTreeBuild, LeafBoxOfATriangle)
{
    // (0,0,0) (2,0,0) (0,1,0): centroid (2/3, 1/3, 0); axes x, y, z. Relative to the
    // centroid the corners span x -2/3..4/3 and y -1/3..2/3: half-extents 1 and 0.5,
    // and the centre moves by the middles (1/3, 1/6) to (1, 0.5, 0).
    NiVec3 model[3] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}};
    uint16_t list[3] = {0, 1, 2};
    NiBoxTreeRoot root(1, list, model, model, 1);
    ASSERT_TRUE(root.Tree()->IsLeaf());
    const NiOrientedBox& box = root.Tree()->ModelBox();
    EXPECT_TRUE(Near(box.axis[0], NiVec3(1, 0, 0), 1e-6f));
    EXPECT_TRUE(Near(box.axis[1], NiVec3(0, 1, 0), 1e-6f));
    EXPECT_TRUE(Near(box.axis[2], NiVec3(0, 0, 1), 1e-6f));
    EXPECT_NEAR(box.extent[0], 1.0f, 1e-6f);
    EXPECT_NEAR(box.extent[1], 0.5f, 1e-6f);
    EXPECT_NEAR(box.extent[2], 0.0f, 1e-6f);
    EXPECT_TRUE(Near(box.centre, NiVec3(1, 0.5f, 0), 1e-6f));
    // A triangle with two equal corners: zero axes, still a leaf.
    NiVec3 flat[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    NiBoxTreeRoot point(1, list, flat, flat, 1);
    ASSERT_TRUE(point.Tree()->IsLeaf());
    EXPECT_EQ(point.Tree()->ModelBox().axis[0], NiVec3::ZERO);
    EXPECT_EQ(point.Tree()->ModelBox().axis[2], NiVec3::ZERO);
}

TEST(NiBoxTreeBuild, LeafParameter)
{
    NiRefPtr<NiTriShape> grid = MakeGrid(5, 5, 32);  // 32 triangles
    const NiVec3* model = grid->ModelData()->Vertices();
    std::vector<uint16_t> list;
    const uint16_t count = grid->CollisionTriangleList(list);
    struct Case {
        int32_t parameter;
        int leaves;
        bool topChildless;
    };
    for (const Case& c : {Case{1, 32, false}, Case{0, 32, false}, Case{100, 0, true}}) {
        NiBoxTreeRoot root(count, list.data(), model, grid->ModelData()->Vertices(), c.parameter);
        int inner = 0;
        int childless = 0;
        EXPECT_EQ(CountLeaves(root.Tree(), inner, childless), c.leaves) << c.parameter;
        EXPECT_EQ(root.Tree()->Left() == nullptr, c.topChildless) << c.parameter;
        if (c.parameter <= 1) {
            EXPECT_EQ(childless, 0);
            EXPECT_EQ(inner, 31);  // a full binary tree over 32 leaves
        }
    }
}

TEST(NiBoxTreeBuild, EqualCentroidsAreCutInTheMiddle)
{
    // Three copies of one triangle: no axis parts them, so [0, 2] is cut at 1:
    // an inner node over the first two and a leaf for the third.
    NiVec3 model[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    uint16_t list[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    NiBoxTreeRoot root(3, list, model, model, 1);
    ASSERT_FALSE(root.Tree()->IsLeaf());
    EXPECT_FALSE(root.Tree()->Left()->IsLeaf());
    EXPECT_TRUE(root.Tree()->Right()->IsLeaf());
}

TEST(NiBoxTreeBuild, TrianglesWithoutAreaGetAFiniteBox)
{
    NiVec3 model[4] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}};
    uint16_t list[6] = {0, 1, 2, 1, 2, 3};
    NiBoxTreeRoot root(2, list, model, model, 1);
    const NiOrientedBox& box = root.Tree()->ModelBox();
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isfinite(box.extent[k]));
    }
    EXPECT_TRUE(Near(box.centre, NiVec3(3, 0, 0), 1e-5f));
}

// ---- Queries -------------------------------------------------------------------------------------

TEST(NiBoxTreeQuery, RootRefusesItselfAndCountsChanges)
{
    NiRefPtr<NiTriShape> quad = MakeQuad(1, 0);
    quad->MakeCollisionTree(1);
    NiBoxTreeRoot* root = quad->CollisionRoot();
    EXPECT_FALSE(root->TestOverlap(root, -1, -1));
    EXPECT_EQ(root->ChangeCount(), 0u);
    NiXform moved;
    moved.m_kTranslate = NiVec3(1, 0, 0);
    root->SetTransform(moved);
    root->SetTransform(moved);
    EXPECT_EQ(root->ChangeCount(), 1u);
    EXPECT_TRUE(root->WorldBoxesStale());
}

// Two quads side by side, the second moved in x; with the leaf parameter over the
// triangle count each tree is one childless box.
struct TwoTrees {
    NiRefPtr<NiTriShape> a = MakeQuad(1, 0);
    NiRefPtr<NiTriShape> b = MakeQuad(1, 0);
    void Place(const NiVec3& offset, int32_t leaf)
    {
        b->SetLocalTranslate(offset);
        b->Tick(0.0f);
        a->KeepWorldVertices();
        b->KeepWorldVertices();
        a->RefreshWorldVertices();
        b->RefreshWorldVertices();
        a->MakeCollisionTree(leaf);
        b->MakeCollisionTree(leaf);
        for (NiTriShape* s : {a.Get(), b.Get()}) {
            s->CollisionRoot()->SetTransform(s->WorldXform());
            s->CollisionRoot()->SetStep(0.1f);
        }
    }
};

TEST(NiBoxTreeQuery, DepthsChooseBoxesOrTriangles)
{
    // Coplanar quads (half-size 1) shifted by 1.5 overlap in a strip: the top boxes
    // and leaf boxes meet. Shifted by 5 nothing meets (a fitted box of a square may
    // lie diagonally, up to sqrt 2 from the centre, so a smaller gap is not enough).
    TwoTrees t;
    t.Place(NiVec3(1.5f, 0, 0), 1);
    EXPECT_TRUE(t.a->CollisionRoot()->TestOverlap(t.b->CollisionRoot(), 0, 0));
    EXPECT_TRUE(t.a->CollisionRoot()->TestOverlap(t.b->CollisionRoot(), -1, -1));
    TwoTrees apart;
    apart.Place(NiVec3(5, 0, 0), 1);
    EXPECT_FALSE(apart.a->CollisionRoot()->TestOverlap(apart.b->CollisionRoot(), 0, 0));
    EXPECT_FALSE(apart.a->CollisionRoot()->TestOverlap(apart.b->CollisionRoot(), -1, -1));
}

TEST(NiBoxTreeQuery, ChildlessBoxStandsForItsTriangles)
{
    // Leaf parameter 9 over 2 triangles: one box each; their overlap is a hit.
    TwoTrees t;
    t.Place(NiVec3(1.5f, 0, 0), 9);
    EXPECT_EQ(t.a->CollisionRoot()->Tree()->Left(), nullptr);
    EXPECT_TRUE(t.a->CollisionRoot()->TestOverlap(t.b->CollisionRoot(), -1, -1));
}

int g_contacts = 0;
NiCollisionRecord g_contact;
int32_t Keep(NiCollisionRecord& record)
{
    ++g_contacts;
    g_contact = record;
    return 1;
}

TEST(NiBoxTreeQuery, ContactsByBoxesAndByTriangles)
{
    // Coplanar quads overlapping, still: depth 0 gives the box contact at the middle
    // of the two top centres; depth -1 a triangle contact at time 0.
    TwoTrees t;
    t.Place(NiVec3(1.5f, 0, 0), 1);
    t.a->SetCollideCallback(Keep);
    g_contacts = 0;
    EXPECT_EQ(t.a->CollisionRoot()->FindContacts(t.b->CollisionRoot(), t.a.Get(), t.b.Get(), t.a.Get(), t.b.Get(), 0,
                                                 0),
              1);
    EXPECT_EQ(g_contacts, 1);
    EXPECT_TRUE(Near(g_contact.point, NiVec3(0.75f, 0, 0), 1e-4f));
    EXPECT_EQ(g_contact.currentA, t.a.Get());
    g_contacts = 0;
    EXPECT_EQ(t.a->CollisionRoot()->FindContacts(t.b->CollisionRoot(), t.a.Get(), t.b.Get(), t.a.Get(), t.b.Get(), -1,
                                                 -1),
              1);
    EXPECT_EQ(g_contacts, 1);
    EXPECT_EQ(g_contact.time, 0.0f);
    EXPECT_TRUE(Near(g_contact.normalA, NiVec3(0, 0, 1), 1e-5f) || Near(g_contact.normalA, NiVec3(0, 0, -1), 1e-5f));
}

TEST(NiBoxTreeSweep, EdgeInThePlaneAtTheStart)
{
    // The moving triangle's edge 0-1 lies in the still triangle's plane with e0 inside.
    const NiVec3 b[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    const NiVec3 e[3] = {{1, 1, 0}, {2, 1, 0}, {1, 1, 1}};
    const NiVec3* still[3] = {&b[0], &b[1], &b[2]};
    const NiVec3* edges[3] = {&e[0], &e[1], &e[2]};
    float time = -1;
    NiVec3 point;
    ASSERT_TRUE(NiSweepEdgesAgainstTriangle(edges, NiVec3(0, 0, -1), still, 1, time, point));
    EXPECT_EQ(time, 0.0f);
    EXPECT_TRUE(Near(point, NiVec3(1, 1, 0), 1e-6f));
}

TEST(NiBoxTreeSweep, ClippedAtTheFirstNegativeWeightOnly)
{
    // Still triangle b0 (0,0,0), b1 (1,0,0), b2 (0,1,0): the weights of (x, y) are
    // w0 = 1 - x - y, w1 = x, w2 = y. The edge lands (t = 1) from (-1,-1) to (0.5,-1):
    // P1 has w1 = w2 = -1; w1 is clipped, and w2 stays -1 there, so nothing. The
    // other edges (to (-1,-1) higher up) land outside altogether.
    const NiVec3 b[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const NiVec3 e[3] = {{-1, -1, 1}, {0.5f, -1, 1}, {-1, -1, 1.5f}};
    const NiVec3* still[3] = {&b[0], &b[1], &b[2]};
    const NiVec3* edges[3] = {&e[0], &e[1], &e[2]};
    float time = -1;
    NiVec3 point;
    EXPECT_FALSE(NiSweepEdgesAgainstTriangle(edges, NiVec3(0, 0, -1), still, 2, time, point));
    // Landing from (0.25, 0.25) to (0.5, 0.25) it is inside at P1: (0.25, 0.25) at t = 1.
    const NiVec3 f[3] = {{0.25f, 0.25f, 1}, {0.5f, 0.25f, 1}, {0.25f, 0.25f, 1.5f}};
    const NiVec3* inside[3] = {&f[0], &f[1], &f[2]};
    ASSERT_TRUE(NiSweepEdgesAgainstTriangle(inside, NiVec3(0, 0, -1), still, 2, time, point));
    EXPECT_NEAR(time, 1.0f, 1e-6f);
    EXPECT_TRUE(Near(point, NiVec3(0.25f, 0.25f, 0), 1e-6f));
    // A still triangle without area yields nothing.
    const NiVec3 line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const NiVec3* flat[3] = {&line[0], &line[1], &line[2]};
    EXPECT_FALSE(NiSweepEdgesAgainstTriangle(inside, NiVec3(0, 0, -1), flat, 2, time, point));
}

TEST(NiBoxTreeQuery, EqualTimesReportTheContactOfAsEdges)
{
    // Coplanar, overlapping, still. A's edges: 0-1 and 0-2 start outside B; 1-2
    // enters it where B's w2 turns 0, at 0.8 (1,0) + 0.2 (0,1) = (0.8, 0.2), time 0.
    // B's edges: 0-1 starts inside A at (0.2, 0.2), time 0. Equal times: A's point.
    NiVec3 a[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    NiVec3 b[3] = {{0.2f, 0.2f, 0}, {1.2f, 0.2f, 0}, {0.2f, 1.2f, 0}};
    uint16_t list[3] = {0, 1, 2};
    NiBoxTreeRoot rootA(1, list, a, a, 1);
    NiBoxTreeRoot rootB(1, list, b, b, 1);
    rootA.SetStep(1);
    NiRefPtr<NiTriShape> owner = MakeQuad(1, 0);
    owner->SetCollideCallback(Keep);
    g_contacts = 0;
    auto* leafA = static_cast<NiBoxTreeLeaf*>(rootA.Tree());
    auto* leafB = static_cast<NiBoxTreeLeaf*>(rootB.Tree());
    EXPECT_EQ(leafA->TriangleContact(*leafB, owner.Get(), nullptr, owner.Get(), nullptr), 1);
    EXPECT_EQ(g_contacts, 1);
    EXPECT_EQ(g_contact.time, 0.0f);
    EXPECT_TRUE(Near(g_contact.point, NiVec3(0.8f, 0.2f, 0), 1e-5f));
    // Leaf boxes that overlap answer the overlap test without a triangle test.
    EXPECT_TRUE(rootA.TestOverlap(&rootB, -1, -1));
}

// ---- Random meshes --------------------------------------------------------------------------------


TEST(NiBoxTreeRandom, TreesNeverMissAnOverlapThatPairsFind)
{
    std::mt19937 random(1234);
    int overlapping = 0;
    for (int round = 0; round < 60; ++round) {
        NiRefPtr<NiTriShape> a = MakeSoup(random, 25, 3, 0.6f, NiVec3());
        NiRefPtr<NiTriShape> b = MakeSoup(random, 25, 3, 0.6f, NiVec3(1.5f, 0, 0));
        const bool pairs = ProbeInMode(a.Get(), b.Get(), NiAVObject::USE_TRIANGLES);
        const bool trees = ProbeInMode(a.Get(), b.Get(), NiAVObject::USE_OBBS);
        overlapping += pairs ? 1 : 0;
        EXPECT_TRUE(!pairs || trees) << "round " << round;
    }
    EXPECT_GT(overlapping, 10);  // the soups are dense enough to meet often
}

TEST(NiBoxTreeRandom, TreePickFindsExactlyTheHitTriangles)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<float> spread(-1, 1);
    size_t hits = 0;
    for (int round = 0; round < 20; ++round) {
        NiRefPtr<NiTriShape> mesh = MakeSoup(random, 400, 3, 1.0f, NiVec3());
        mesh->SetLocalTranslate(NiVec3(spread(random), spread(random), spread(random)));
        mesh->SetLocalScale(1.5f);
        mesh->Tick(0.0f);
        mesh->StoreCollideMode(NiAVObject::USE_OBBS);
        const NiVec3 origin(spread(random) * 2 + 2.25f, spread(random) * 2 + 2.25f, 10);
        const NiVec3 direction(spread(random) * 0.05f, spread(random) * 0.05f, -1);
        NiPickQuery query;
        query.intersectionKind = 1;
        query.useBoxTree = 1;
        mesh->PickWithRay(origin, direction, query);
        std::vector<float> byTree;
        for (uint32_t i = 0; i < query.results.EndIndex(); ++i) {
            byTree.push_back(query.results.At(i)->distance);
        }
        if (!mesh->RayMeetsWorldBound(origin, direction)) {
            EXPECT_TRUE(byTree.empty());
            continue;
        }
        std::vector<float> byLoop;
        for (uint16_t t = 0; t < 400; ++t) {
            NiVec3 *p0, *p1, *p2;
            mesh->WorldTriangle(t, p0, p1, p2);
            NiVec3 point;
            float distance, w1, w2;
            if (NiTriBasedGeom::RayTriangleHit(origin, direction, *p0, *p1, *p2, false, point, distance, w1, w2)) {
                byLoop.push_back(distance);
            }
        }
        hits += byLoop.size();
        std::sort(byTree.begin(), byTree.end());
        std::sort(byLoop.begin(), byLoop.end());
        EXPECT_EQ(byTree, byLoop) << "round " << round;
    }
    EXPECT_GT(hits, 20u);  // dense enough that the rays meet many triangles
}

TEST(NiBoxTreeRandom, LargestMeshBuildsAndAnswers)
{
    // 65,535 triangles over a 255 x 257 grid, and a second one just above it.
    NiRefPtr<NiTriShape> a = MakeGrid(255, 257, 65535);
    NiRefPtr<NiTriShape> b = MakeGrid(255, 257, 65535, 0.0f);
    b->SetLocalTranslate(NiVec3(100.25f, 100.25f, 0));
    b->Tick(0.0f);
    ASSERT_EQ(NiKindCast<NiTriBasedGeomData>(a->ModelData())->TriangleCount(), 65535);
    EXPECT_TRUE(ProbeInMode(a.Get(), b.Get(), NiAVObject::USE_OBBS));
    NiPickQuery query;
    query.intersectionKind = 1;
    query.useBoxTree = 1;
    EXPECT_TRUE(a->PickWithRay(NiVec3(10.3f, 20.6f, 5), NiVec3(0, 0, -1), query));
    EXPECT_EQ(query.results.Count(), 1u);
    // A long thin strip of slivers: a deep tree, built and walked without recursion.
    NiRefPtr<NiTriShape> thin = MakeGrid(32767, 2, 65535);
    EXPECT_TRUE(ProbeInMode(thin.Get(), a.Get(), NiAVObject::USE_OBBS));
}

}  // namespace
