// Triangle geometry's collision and pick operations: the ray-triangle routine,
// picks by triangles and by tree, and the probe and report paths chosen by the
// propagation modes, seen through counting hit-volume hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/NiCollision.h"
#include "engine/core/NiHitVolume.h"
#include "engine/core/NiNode.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/geometry/NiBoxTree.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriStrip.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/geometry/tests/NiCollisionTestSupport.h"
#include "fuzz/FuzzSceneCollision.h"

namespace {

const NiVec3 kDown(0, 0, -1);

TEST(NiRayTriangleHit, Cases)
{
    // The triangle (0,0,0) (1,0,0) (0,1,0) faces +z; the weights are the point's
    // x and y (edges e1 = x, e2 = y are orthogonal, so det = 1).
    const NiVec3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
    struct Case {
        const char* name;
        NiVec3 origin;
        NiVec3 direction;
        NiVec3 q0, q1, q2;
        bool cull;
        bool hit;
        float distance, w1, w2;
    };
    const Case cases[] = {
        {"inside", {0.25f, 0.25f, 1}, kDown, p0, p1, p2, false, true, 1, 0.25f, 0.25f},
        {"inside, facing the ray, culled", {0.25f, 0.25f, 2}, kDown, p0, p1, p2, true, true, 2, 0.25f, 0.25f},
        {"on the long edge (w1 + w2 = det)", {0.5f, 0.5f, 1}, kDown, p0, p1, p2, false, true, 1, 0.5f, 0.5f},
        {"on an edge (w2 = 0)", {0.5f, 0, 1}, kDown, p0, p1, p2, false, true, 1, 0.5f, 0},
        {"outside", {0.75f, 0.75f, 1}, kDown, p0, p1, p2, false, false, 0, 0, 0},
        {"parallel", {0.25f, 0.25f, 1}, {1, 0, 0}, p0, p1, p2, false, false, 0, 0, 0},
        {"behind the origin", {0.25f, 0.25f, -1}, kDown, p0, p1, p2, false, false, 0, 0, 0},
        {"from behind, not culled", {0.25f, 0.25f, -1}, {0, 0, 1}, p0, p1, p2, false, true, 1, 0.25f, 0.25f},
        {"from behind, culled", {0.25f, 0.25f, -1}, {0, 0, 1}, p0, p1, p2, true, false, 0, 0, 0},
        {"collinear corners", {0.5f, 0, 1}, kDown, p0, p1, {2, 0, 0}, false, false, 0, 0, 0},
        // e1 . e2 = 2, |e1|^2 = 1, |e2|^2 = 4.000001: det about 2.5e-7 < 1e-5.
        {"sliver below the determinant limit", {1, 0.0004f, 1}, kDown, p0, p1, {2, 0.001f, 0}, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        NiVec3 point;
        float distance = -1, w1 = -1, w2 = -1;
        const bool hit =
            NiTriBasedGeom::RayTriangleHit(c.origin, c.direction, c.q0, c.q1, c.q2, c.cull, point, distance, w1, w2);
        EXPECT_EQ(hit, c.hit) << c.name;
        if (hit && c.hit) {
            EXPECT_FLOAT_EQ(distance, c.distance) << c.name;
            EXPECT_NEAR(w1, c.w1, 1e-6f) << c.name;
            EXPECT_NEAR(w2, c.w2, 1e-6f) << c.name;
            EXPECT_TRUE(Near(point, c.origin.Add(c.direction.Scale(c.distance)), 1e-6f)) << c.name;
        }
    }
}

// The unit quad (0,0)-(1,1) with triangles (0,1,2) and (0,2,3), texture
// coordinates equal to the corners' x and y, four colours and four normals.
NiTriShape* MakeDressedQuad()
{
    auto* shape = new NiTriShape(
        4, SquareCorners(),
        Block<NiVec3>({NiVec3(0, 0, 1), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1)}),
        Block<NiFloatRgba>({NiFloatRgba(1, 0, 0, 1), NiFloatRgba(0, 1, 0, 1), NiFloatRgba(0, 0, 1, 1),
                            NiFloatRgba(1, 1, 1, 1)}),
        Block<NiVec2>({NiVec2(0, 0), NiVec2(1, 0), NiVec2(1, 1), NiVec2(0, 1)}), 2, Indices({0, 1, 2, 0, 2, 3}));
    return shape;
}

TEST(NiTriBasedGeomPick, BoundsOnlyGivesOneUntestedEntry)
{
    NiRefPtr<NiTriShape> quad = MakeQuad(1, 0);
    NiPickQuery query;
    query.intersectionKind = 0;
    // Along the quad's plane: it meets the bound but no triangle.
    EXPECT_TRUE(quad->PickWithRay(NiVec3(-5, 0, 0), NiVec3(1, 0, 0), query));
    ASSERT_EQ(query.results.Count(), 1u);
    EXPECT_EQ(query.results.At(0)->object.Get(), quad.Get());
    EXPECT_EQ(query.latest, query.results.At(0));
    EXPECT_EQ(query.results.At(0)->distance, 0.0f);
    EXPECT_EQ(query.results.At(0)->color.a, 0.0f);  // as constructed
}

TEST(NiTriBasedGeomPick, SkipsAppCulledAndMissedBounds)
{
    NiRefPtr<NiTriShape> quad = MakeQuad(1, 0);
    NiPickQuery query;
    query.intersectionKind = 0;
    EXPECT_FALSE(quad->PickWithRay(NiVec3(-5, 5, 0), NiVec3(1, 0, 0), query));
    quad->MarkCulledByApp(true);
    EXPECT_FALSE(quad->PickWithRay(NiVec3(0, 0, 5), kDown, query));
    query.skipAppCulled = 0;
    EXPECT_TRUE(quad->PickWithRay(NiVec3(0, 0, 5), kDown, query));
}

TEST(NiTriBasedGeomPick, InterpolatesInModelAndWorldResults)
{
    // Model hit (0.75, 0.25) on triangle (0,1,2): p0 (0,0), p1 (1,0), p2 (1,1);
    // h = 0.5 e1 + 0.25 e2, so w1 = 0.5, w2 = 0.25 and w0 = 0.25.
    // The object is turned 90 degrees about z ((x, y) -> (-y, x)) and moved by (10, 0, 0).
    NiRefPtr<NiTriShape> quad = MakeDressedQuad();
    NiMat33 turn;
    turn.SetColumns(NiVec3(0, 1, 0), NiVec3(-1, 0, 0), NiVec3(0, 0, 1));
    quad->SetLocalRotate(turn);
    quad->SetLocalTranslate(NiVec3(10, 0, 0));
    quad->Tick(0.0f);
    for (uint32_t kind : {0u, 1u}) {
        for (uint8_t smooth : {uint8_t(0), uint8_t(1)}) {
            NiPickQuery query;
            query.intersectionKind = 1;
            query.coordinateKind = kind;
            query.returnTexture = query.returnNormal = query.returnColor = 1;
            query.smoothNormal = smooth;
            EXPECT_TRUE(quad->PickWithRay(NiVec3(9.75f, 0.75f, 1), kDown, query));
            ASSERT_EQ(query.results.Count(), 1u);
            const NiPickResult& r = *query.results.At(0);
            EXPECT_EQ(r.triangle, 0);
            EXPECT_EQ(r.vertex0 * 100 + r.vertex1 * 10 + r.vertex2, 12);
            EXPECT_NEAR(r.distance, 1.0f, 1e-5f);
            EXPECT_TRUE(Near(r.point, kind == 1 ? NiVec3(9.75f, 0.75f, 0) : NiVec3(0.75f, 0.25f, 0), 1e-5f));
            EXPECT_NEAR(r.textureCoordinate.x, 0.75f, 1e-5f);
            EXPECT_NEAR(r.textureCoordinate.y, 0.25f, 1e-5f);
            // 0.25 red + 0.5 green + 0.25 blue.
            EXPECT_NEAR(r.color.r, 0.25f, 1e-5f);
            EXPECT_NEAR(r.color.g, 0.5f, 1e-5f);
            EXPECT_NEAR(r.color.b, 0.25f, 1e-5f);
            EXPECT_NEAR(r.color.a, 1.0f, 1e-5f);
            // Smooth: 0.25 (0,0,1) + 0.5 (1,0,0) + 0.25 (0,1,0), over its length sqrt(0.375).
            const NiVec3 model = smooth ? NiVec3(0.81650f, 0.40825f, 0.40825f) : NiVec3(0, 0, 1);
            EXPECT_TRUE(Near(r.normal, kind == 1 ? turn.MulVec(model) : model, 1e-4f));
        }
    }
}

TEST(NiTriBasedGeomPick, DefaultsWhenNothingIsAskedFor)
{
    NiRefPtr<NiTriShape> quad = MakeDressedQuad();
    quad->Tick(0.0f);
    NiPickQuery query;
    query.intersectionKind = 1;
    EXPECT_TRUE(quad->PickWithRay(NiVec3(0.75f, 0.25f, 1), kDown, query));
    ASSERT_EQ(query.results.Count(), 1u);
    const NiPickResult& r = *query.results.At(0);
    EXPECT_EQ(r.normal, NiVec3::ZERO);
    EXPECT_EQ(r.textureCoordinate.x, 0.0f);
    EXPECT_EQ(r.color.r + r.color.g + r.color.b + r.color.a, 4.0f);
}

TEST(NiTriBasedGeomPick, ScaleTwoKeepsTheWorldDistance)
{
    // Scaled by 2 the quad covers (-2,-2)..(2,2); the world ray from height 4 meets it at 4.
    NiRefPtr<NiTriShape> quad = MakeQuad(1, 0);
    quad->SetLocalScale(2.0f);
    quad->Tick(0.0f);
    NiPickQuery query;
    query.intersectionKind = 1;
    EXPECT_TRUE(quad->PickWithRay(NiVec3(1.5f, -0.5f, 4), kDown, query));
    ASSERT_EQ(query.results.Count(), 1u);
    EXPECT_NEAR(query.results.At(0)->distance, 4.0f, 1e-5f);
    EXPECT_TRUE(Near(query.results.At(0)->point, NiVec3(1.5f, -0.5f, 0), 1e-5f));
}

TEST(NiTriBasedGeomPick, CullingAndFirstHit)
{
    NiRefPtr<NiTriShape> quad = MakeQuad(1, 0);
    NiPickQuery query;
    query.intersectionKind = 1;
    query.backFaceCull = 1;
    EXPECT_FALSE(quad->PickWithRay(NiVec3(0.5f, -0.5f, -3), NiVec3(0, 0, 1), query));
    EXPECT_TRUE(quad->PickWithRay(NiVec3(0.5f, -0.5f, 3), kDown, query));
    // The diagonal is shared: without first-hit-only both triangles answer.
    query.ClearResults();
    EXPECT_TRUE(quad->PickWithRay(NiVec3(0.25f, 0.25f, 3), kDown, query));
    EXPECT_EQ(query.results.Count(), 2u);
    query.ClearResults();
    query.firstHitOnly = 1;
    EXPECT_TRUE(quad->PickWithRay(NiVec3(0.25f, 0.25f, 3), kDown, query));
    EXPECT_EQ(query.results.Count(), 1u);
}

TEST(NiTriBasedGeomPick, ByTreeInWorldSpace)
{
    NiRefPtr<NiTriShape> quad = MakeQuad(1, 0);
    quad->SetLocalTranslate(NiVec3(0, 0, 2));
    quad->Tick(0.0f);
    NiPickQuery query;
    query.intersectionKind = 1;
    query.useBoxTree = 1;
    query.coordinateKind = 0;  // the tree answers in world space all the same
    query.returnNormal = 1;
    EXPECT_TRUE(quad->PickWithRay(NiVec3(0.5f, -0.5f, 5), kDown, query));
    ASSERT_NE(quad->CollisionRoot(), nullptr);
    ASSERT_EQ(query.results.Count(), 1u);
    EXPECT_TRUE(Near(query.results.At(0)->point, NiVec3(0.5f, -0.5f, 2), 1e-5f));
    EXPECT_NEAR(query.results.At(0)->distance, 3.0f, 1e-5f);
    EXPECT_TRUE(Near(query.results.At(0)->normal, NiVec3(0, 0, 1), 1e-5f));
    // Moved on: the tree follows the new transform.
    query.ClearResults();
    quad->SetLocalTranslate(NiVec3(0, 0, -1));
    quad->Tick(0.0f);
    EXPECT_TRUE(quad->PickWithRay(NiVec3(0.5f, -0.5f, 5), kDown, query));
    ASSERT_EQ(query.results.Count(), 1u);
    EXPECT_NEAR(query.results.At(0)->distance, 6.0f, 1e-5f);
}

// ---- Trees belong to their data -------------------------------------------------------

TEST(NiTriBasedGeomTree, BuiltOnceDroppedWithWorldVerticesAndData)
{
    NiRefPtr<NiTriShape> quad = MakeQuad(1, 0);
    quad->MakeCollisionTree(1);
    NiBoxTreeRoot* root = quad->CollisionRoot();
    ASSERT_NE(root, nullptr);
    quad->MakeCollisionTree(1);
    EXPECT_EQ(quad->CollisionRoot(), root);
    // The leaves point into the world positions: both go together.
    quad->DropWorldVertices();
    EXPECT_EQ(quad->CollisionRoot(), nullptr);
    quad->MakeCollisionTree(1);
    ASSERT_NE(quad->CollisionRoot(), nullptr);
    NiRefPtr<NiTriShape> other = MakeQuad(2, 0);
    quad->SetModelData(other->ModelData());
    EXPECT_EQ(quad->CollisionRoot(), nullptr);
}

TEST(NiTriBasedGeomTree, CopiesGetTheirOwnTree)
{
    NiRefPtr<NiTriShape> quad = MakeQuad(1, 0);
    quad->MakeCollisionTree(3);
    NiRefPtr<NiTriShape> copy = NiKindCast<NiTriShape>(quad->Duplicate().Get());
    ASSERT_TRUE(copy);
    ASSERT_NE(copy->CollisionRoot(), nullptr);
    EXPECT_NE(copy->CollisionRoot(), quad->CollisionRoot());
}

TEST(NiTriBasedGeomTree, StripTreeNeverTakesMoreThanItsList)
{
    // Four vertices make two strip triangles; a count of 5 in the data is cut to 2,
    // and two vertices make none (no tree).
    auto* data = new NiTriStripData(4, SquareCorners(), nullptr, nullptr, nullptr);
    data->SetTriangleCount(5);
    NiRefPtr<NiTriStrip> strip = new NiTriStrip(data);
    strip->MakeCollisionTree(1);
    ASSERT_NE(strip->CollisionRoot(), nullptr);
    EXPECT_FALSE(strip->CollisionRoot()->Tree()->IsLeaf());
    EXPECT_TRUE(strip->CollisionRoot()->Tree()->Left()->IsLeaf());
    EXPECT_TRUE(strip->CollisionRoot()->Tree()->Right()->IsLeaf());
    auto* thinData = new NiTriStripData(2, Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0)}), nullptr, nullptr, nullptr);
    thinData->SetTriangleCount(3);
    NiRefPtr<NiTriStrip> thin = new NiTriStrip(thinData);
    thin->MakeCollisionTree(1);
    EXPECT_EQ(thin->CollisionRoot(), nullptr);
}

TEST(NiTriBasedGeomTree, TrianglesNamingMissingVerticesAreLeftOut)
{
    NiRefPtr<NiTriShape> shape =
        new NiTriShape(3, Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)}), nullptr, nullptr,
                       nullptr, 2, Indices({0, 1, 2, 0, 1, 9}));
    shape->MakeCollisionTree(1);
    ASSERT_NE(shape->CollisionRoot(), nullptr);
    EXPECT_TRUE(shape->CollisionRoot()->Tree()->IsLeaf());  // one triangle kept
}

// ---- Mode tables ------------------------------------------------------------------------------

struct Counts {
    int points = 0;     // points hook: a volume made from the model positions
    int spheres = 0;    // sphere hook: a volume for a bounding sphere
    int pairs = 0;      // volume pair tests and contacts
    int triangles = 0;  // volume-triangle tests and contacts
    int callbacks = 0;
};
Counts g_counts;

std::unique_ptr<NiHitVolume> CountPoints(uint16_t, const NiVec3*)
{
    ++g_counts.points;
    return std::make_unique<TestSphereVolume>(NiEnclosingSphere(NiVec3(0, 0, 0), 5));
}
std::unique_ptr<NiHitVolume> CountSphere(float, const NiEnclosingSphere& sphere)
{
    ++g_counts.spheres;
    return std::make_unique<TestSphereVolume>(sphere);
}
bool CountPair(float, const NiHitVolume&, const NiVec3&, const NiHitVolume&, const NiVec3&)
{
    ++g_counts.pairs;
    return true;
}
bool CountPairContact(float, const NiHitVolume&, const NiVec3&, const NiHitVolume&, const NiVec3&, float& time,
                      NiVec3& point, bool, NiVec3& normalA, NiVec3& normalB)
{
    ++g_counts.pairs;
    time = 0.5f;
    point = NiVec3(1, 2, 3);
    normalA = NiVec3(1, 0, 0);
    normalB = NiVec3(0, 1, 0);
    return true;
}
bool CountTriangle(float, const NiHitVolume&, const NiVec3&, const NiVec3&, const NiVec3&, const NiVec3&,
                   const NiVec3&)
{
    ++g_counts.triangles;
    return true;
}
bool CountTriangleContact(float, const NiHitVolume&, const NiVec3&, const NiVec3&, const NiVec3&, const NiVec3&,
                          const NiVec3&, float& time, NiVec3& point, bool, NiVec3& atVolume, NiVec3& atTriangle)
{
    ++g_counts.triangles;
    time = 0.25f;
    point = NiVec3(0, 0, 0);
    atVolume = NiVec3(0, 0, 7);
    atTriangle = NiVec3(0, 0, -7);
    return true;
}
NiCollisionRecord g_lastRecord;
int32_t Handle(NiCollisionRecord& record)
{
    ++g_counts.callbacks;
    g_lastRecord = record;
    return 1;
}

class NiCollisionModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiHitVolume::ClearAll();
        NiHitVolume::SetPointsHook(CountPoints);
        NiHitVolume::SetSphereHook(CountSphere);
        NiHitVolume::SetPairTest(TestSphereVolume::kKind, TestSphereVolume::kKind, CountPair);
        NiHitVolume::SetPairContact(TestSphereVolume::kKind, TestSphereVolume::kKind, CountPairContact);
        NiHitVolume::SetTriangleTest(TestSphereVolume::kKind, CountTriangle);
        NiHitVolume::SetTriangleContact(TestSphereVolume::kKind, CountTriangleContact);
        g_counts = {};
    }
    void TearDown() override { NiHitVolume::ClearAll(); }
};

// The cell's answer and what it used.
struct Cell {
    uint16_t modeA, modeB;
    int answer;  // probe: 1 true / 0 false; report: the 32-bit answer
    int points, spheres, pairs, triangles;
    bool trees;
};

void ExpectCell(const Cell& cell, int answer, const Counts& c, bool trees, const char* table)
{
    SCOPED_TRACE(::testing::Message() << table << " cell (" << cell.modeA << ", " << cell.modeB << ")");
    EXPECT_EQ(answer, cell.answer);
    EXPECT_EQ(c.points, cell.points);
    EXPECT_EQ(c.spheres, cell.spheres);
    EXPECT_EQ(c.pairs, cell.pairs);
    EXPECT_EQ(c.triangles, cell.triangles);
    EXPECT_EQ(trees, cell.trees);
}

// A at z = 0 and B half a unit above: the bounding spheres meet, the triangles
// and the leaf boxes do not. Without volumes the probe's first sphere test passes.
TEST_F(NiCollisionModes, ProbeBetweenTriangleGeometry)
{
    const Cell cells[] = {
        {0, 0, 1, 0, 0, 0, 0, false},  // spheres again
        {0, 1, 0, 0, 0, 0, 0, false},  // A has no volume: no volume against B's triangles
        {0, 2, 1, 1, 1, 1, 0, false},  // B's volume made; volumes: A's from its sphere
        {0, 3, 1, 0, 0, 0, 0, false},
        {1, 0, 0, 0, 0, 0, 0, false},  // B has no volume
        {1, 1, 0, 0, 0, 0, 0, false},  // triangle pairs: apart
        {1, 2, 1, 1, 0, 0, 1, false},  // B's volume made, against A's first triangle
        {1, 3, 1, 0, 0, 0, 0, false},
        {2, 0, 1, 1, 1, 1, 0, false},  // A's volume made; volumes
        {2, 1, 1, 1, 0, 0, 1, false},  // A's volume against B's first triangle
        {2, 2, 0, 0, 0, 0, 0, true},   // trees down to the leaves: apart
        {2, 3, 1, 0, 0, 0, 0, false},
        {3, 0, 1, 0, 0, 0, 0, false},
        {3, 1, 1, 0, 0, 0, 0, false},
        {3, 2, 1, 0, 0, 0, 0, false},
        {3, 3, 1, 0, 0, 0, 0, false},
    };
    for (const Cell& cell : cells) {
        NiRefPtr<NiTriShape> a = MakeQuad(1, 0);
        NiRefPtr<NiTriShape> b = MakeQuad(1, 0.5f);
        a->StoreCollideMode(cell.modeA);
        b->StoreCollideMode(cell.modeB);
        g_counts = {};
        NiCollisionSide own{a.Get(), a.Get(), -1, 1};
        NiCollisionSide other{b.Get(), b.Get(), -1, 1};
        const bool answer = a->ProbeContact(0.1f, own, other);
        ExpectCell(cell, answer ? 1 : 0, g_counts, a->CollisionRoot() && b->CollisionRoot(), "probe");
    }
}

TEST_F(NiCollisionModes, ProbeOfTouchingTrianglesByPairsAndTrees)
{
    // Two quads in the same plane, one shifted by half: triangles, trees and top boxes all meet.
    for (uint16_t mode : {uint16_t(1), uint16_t(2)}) {
        for (int32_t depth : {-1, 0}) {
            NiRefPtr<NiTriShape> a = MakeQuad(1, 0);
            NiRefPtr<NiTriShape> b = MakeQuad(1, 0);
            b->SetLocalTranslate(NiVec3(0.5f, 0.5f, 0));
            b->Tick(0.0f);
            a->StoreCollideMode(mode);
            b->StoreCollideMode(mode);
            NiCollisionSide own{a.Get(), a.Get(), depth, 1};
            NiCollisionSide other{b.Get(), b.Get(), depth, 1};
            EXPECT_TRUE(a->ProbeContact(0.1f, own, other)) << mode << " " << depth;
        }
    }
}

TEST_F(NiCollisionModes, ReportBetweenTriangleGeometry)
{
    // The same pair; A's callback answers 1, so any contact found gives 1. Spheres
    // that already overlap meet at time 0.
    const Cell cells[] = {
        {0, 0, 1, 0, 0, 0, 0, false},  // spheres: contact
        {0, 1, 0, 0, 0, 0, 0, false},  // A has no volume
        {0, 2, 1, 1, 1, 1, 0, false},  // B's volume made; volume contact
        {0, 3, 0, 0, 0, 0, 0, false},
        {1, 0, 0, 0, 0, 0, 0, false},
        {1, 1, 0, 0, 0, 0, 0, false},  // pairs: none
        {1, 2, 1, 1, 0, 0, 1, false},
        {1, 3, 0, 0, 0, 0, 0, false},
        {2, 0, 1, 1, 1, 1, 0, false},
        {2, 1, 1, 1, 0, 0, 1, false},
        {2, 2, 0, 0, 0, 0, 0, true},
        {2, 3, 0, 0, 0, 0, 0, false},
        {3, 0, 0, 0, 0, 0, 0, false},
        {3, 1, 0, 0, 0, 0, 0, false},
        {3, 2, 0, 0, 0, 0, 0, false},
        {3, 3, 0, 0, 0, 0, 0, false},
    };
    for (const Cell& cell : cells) {
        NiRefPtr<NiTriShape> a = MakeQuad(1, 0);
        NiRefPtr<NiTriShape> b = MakeQuad(1, 0.5f);
        a->StoreCollideMode(cell.modeA);
        b->StoreCollideMode(cell.modeB);
        a->SetCollideCallback(Handle);
        g_counts = {};
        NiCollisionSide own{a.Get(), a.Get(), -1, 1};
        NiCollisionSide other{b.Get(), b.Get(), -1, 1};
        const int32_t answer = a->ReportContacts(0.1f, own, other);
        ExpectCell(cell, answer, g_counts, a->CollisionRoot() && b->CollisionRoot(), "report");
        EXPECT_EQ(g_counts.callbacks, answer) << cell.modeA << cell.modeB;
    }
}

TEST_F(NiCollisionModes, VolumeContactNormalsStayWithTheirSides)
{
    // The hook gives (0,0,7) at the volume and (0,0,-7) at the triangle. The first
    // callback sees the record as A: A's normal in normalA.
    for (bool volumeOnA : {true, false}) {
        NiRefPtr<NiTriShape> a = MakeQuad(1, 0);
        NiRefPtr<NiTriShape> b = MakeQuad(1, 0.5f);
        a->StoreCollideMode(volumeOnA ? 2 : 1);
        b->StoreCollideMode(volumeOnA ? 1 : 2);
        a->SetCollideCallback(Handle);
        NiCollisionSide own{a.Get(), a.Get(), -1, 1};
        NiCollisionSide other{b.Get(), b.Get(), -1, 1};
        ASSERT_EQ(a->ReportContacts(0.1f, own, other), 1);
        EXPECT_EQ(g_lastRecord.normalA, volumeOnA ? NiVec3(0, 0, 7) : NiVec3(0, 0, -7));
        EXPECT_EQ(g_lastRecord.currentA, a.Get());
        EXPECT_FLOAT_EQ(g_lastRecord.time, 0.25f);
    }
}

TEST_F(NiCollisionModes, NodePartners)
{
    // B is a childless node (its bound a point at the origin, inside A's sphere).
    struct NodeCell {
        uint16_t modeA, modeB;
        bool probe;
        int points, spheres, pairs;
    };
    const NodeCell cells[] = {
        {0, 0, true, 0, 0, 0},  {1, 0, false, 0, 0, 0}, {2, 0, true, 1, 1, 1}, {3, 0, true, 0, 0, 0},
        {0, 1, false, 0, 0, 0}, {0, 2, false, 0, 0, 0}, {0, 3, true, 0, 0, 0}, {3, 3, true, 0, 0, 0},
    };
    for (const NodeCell& cell : cells) {
        SCOPED_TRACE(::testing::Message() << "node cell (" << cell.modeA << ", " << cell.modeB << ")");
        NiRefPtr<NiTriShape> a = MakeQuad(1, 0);
        NiRefPtr<NiNode> b = new NiNode;
        b->Tick(0.0f);
        a->StoreCollideMode(cell.modeA);
        b->StoreCollideMode(cell.modeB);
        g_counts = {};
        NiCollisionSide own{a.Get(), a.Get(), -1, 1};
        NiCollisionSide other{b.Get(), b.Get(), -1, 1};
        EXPECT_EQ(a->ProbeContact(0.1f, own, other), cell.probe);
        EXPECT_EQ(g_counts.points, cell.points);
        EXPECT_EQ(g_counts.spheres, cell.spheres);
        EXPECT_EQ(g_counts.pairs, cell.pairs);
    }
}

TEST_F(NiCollisionModes, NullPartner)
{
    NiRefPtr<NiTriShape> a = MakeQuad(1, 0);
    NiCollisionSide own{a.Get(), a.Get(), -1, 1};
    NiCollisionSide other{};
    EXPECT_TRUE(a->ProbeContact(0.1f, own, other));
    EXPECT_EQ(a->ReportContacts(0.1f, own, other), 0);
}

TEST_F(NiCollisionModes, MeshWithoutTrianglesHasNoTreeAndNoOverlap)
{
    NiRefPtr<NiTriShape> a = MakeQuad(1, 0);
    NiRefPtr<NiTriShape> empty =
        new NiTriShape(3, Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)}), nullptr, nullptr,
                       nullptr, 0, Indices({}));
    empty->Tick(0.0f);
    NiCollisionSide own{a.Get(), a.Get(), -1, 1};
    NiCollisionSide other{empty.Get(), empty.Get(), -1, 1};
    EXPECT_FALSE(a->ProbeContact(0.1f, own, other));
    EXPECT_EQ(a->ReportContacts(0.1f, own, other), 0);
    EXPECT_EQ(empty->CollisionRoot(), nullptr);
}

TEST(NiFuzzSceneCollision, RunsOverANodeOfMeshes)
{
    NiRefPtr<NiNode> node = new NiNode;
    node->AddChild(MakeQuad(1, 0));
    node->AddChild(MakeQuad(1, 0.25f));
    node->AddChild(new NiTriStrips);
    FuzzSceneCollision(node.Get());
    EXPECT_NE(NiKindCast<NiTriBasedGeom>(node->ChildAt(0))->CollisionRoot(), nullptr);
}

}  // namespace
