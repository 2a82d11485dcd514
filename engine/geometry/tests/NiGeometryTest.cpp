#include "engine/geometry/NiGeometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/NiAmbientLight.h"
#include "engine/core/NiNode.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriStrip.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/geometry/NiTriangles.h"
#include "engine/geometry/tests/NiGeometryTestSupport.h"

namespace {

// Two points with normals along x and z.
NiTriShapeData* TwoPoints()
{
    return new NiTriShapeData(2, Block<NiVec3>({NiVec3(1, 0, 0), NiVec3(0, 0, 0)}),
                              Block<NiVec3>({NiVec3(1, 0, 0), NiVec3(0, 0, 1)}), nullptr, nullptr, 0, nullptr);
}

}  // namespace

TEST(NiGeometryTest, ApplyTransformMovesTheSharedDataForBothSharers)
{
    NiRefPtr<NiTriShapeData> data = TwoPoints();
    NiRefPtr<NiTriShape> a = new NiTriShape(data.Get());
    NiRefPtr<NiTriShape> b = new NiTriShape(data.Get());
    // A quarter turn about z (x goes to y), then up 5: (1,0,0) -> (0,1,5). Normals
    // turn with the rotation (its inverse transpose is itself): x -> y, z stays.
    const NiMat33 quarter(0, -1, 0, 1, 0, 0, 0, 0, 1);
    a->ApplyTransform(quarter, NiVec3(0, 0, 5), false);
    EXPECT_TRUE(Near(b->ModelVertices()[0], NiVec3(0, 1, 5)));
    EXPECT_TRUE(Near(b->ModelVertices()[1], NiVec3(0, 0, 5)));
    EXPECT_TRUE(Near(b->ModelNormals()[0], NiVec3(0, 1, 0)));
    EXPECT_TRUE(Near(b->ModelNormals()[1], NiVec3(0, 0, 1)));
    EXPECT_TRUE(Near(data->Bound().m_kCenter, NiVec3(0, 0.5f, 5)));
    EXPECT_EQ(data->Revision(), 1);
}

TEST(NiGeometryTest, ApplyTransformInTheParentFrameGoesThroughTheLocalTransform)
{
    NiRefPtr<NiTriShapeData> data = TwoPoints();
    NiRefPtr<NiTriShape> a = new NiTriShape(data.Get());
    NiRefPtr<NiTriShape> b = new NiTriShape(data.Get());
    a->SetLocalTranslate(NiVec3(10, 0, 0));
    a->SetLocalScale(2.0f);
    a->KeepWorldVertices();
    a->Tick(0.0f);
    a->RefreshWorldVertices();
    // World of vertex 0: 2 x (1,0,0) + (10,0,0).
    EXPECT_TRUE(Near(a->WorldVertices()[0], NiVec3(12, 0, 0)));

    // A shift by (2,0,0) in the parent's frame is (1,0,0) in model space at scale 2.
    a->ApplyTransform(NiMat33::IDENTITY, NiVec3(2, 0, 0), true);
    EXPECT_TRUE(Near(b->ModelVertices()[0], NiVec3(2, 0, 0)));
    a->RefreshWorldVertices();
    EXPECT_TRUE(Near(a->WorldVertices()[0], NiVec3(14, 0, 0)));
}

TEST(NiGeometryTest, SetModelDataResizesKeptWorldArraysAndRefreshesThem)
{
    NiRefPtr<NiTriShape> shape = new NiTriShape(TwoPoints());
    shape->SetLocalTranslate(NiVec3(0, 0, 1));
    shape->Tick(0.0f);
    shape->KeepWorldVertices();
    shape->KeepWorldNormals();
    NiRefPtr<NiTriShapeData> three = new NiTriShapeData(
        3, Block<NiVec3>({NiVec3(1, 1, 1), NiVec3(2, 2, 2), NiVec3(3, 3, 3)}), nullptr, nullptr, nullptr, 0, nullptr);
    shape->SetModelData(three.Get());
    EXPECT_EQ(shape->ModelData(), three.Get());
    EXPECT_TRUE(Near(shape->WorldVertices()[2], NiVec3(3, 3, 4)));
    shape->SetModelData(nullptr);
    EXPECT_EQ(shape->ModelData(), three.Get());
    shape->DropWorldVertices();
    EXPECT_EQ(shape->WorldVertices(), nullptr);
}

TEST(NiGeometryTest, TheEffectListCacheKeepsTheSetItShares)
{
    // A set of one light, unlike whatever an earlier test left in the cache.
    NiRefPtr<NiAmbientLight> light = new NiAmbientLight;
    NiRefPtr<NiTriShape> first = new NiTriShape(TwoPoints());
    NiEffectListSet* shared = new NiEffectListSet;
    shared->AddEffect(light.Get());
    first->ApplyEffectLists(shared);
    EXPECT_EQ(NiGeometry::CachedEffectLists(), shared);
    // The cache outlives the geometry that put the set there (the sanitizers see a
    // set freed under it).
    first = nullptr;
    NiRefPtr<NiTriShape> second = new NiTriShape(TwoPoints());
    NiRefPtr<NiEffectListSet> equal = new NiEffectListSet;
    equal->AddEffect(light.Get());
    second->ApplyEffectLists(equal.Get());
    EXPECT_EQ(second->HeldEffectLists(), shared);
    second->ApplyEffectLists(nullptr);
    EXPECT_EQ(second->HeldEffectLists(), nullptr);
    // An unequal set takes the cache's place (the light goes before the cached set).
    NiRefPtr<NiEffectListSet> empty = new NiEffectListSet;
    second->ApplyEffectLists(empty.Get());
    EXPECT_EQ(NiGeometry::CachedEffectLists(), empty.Get());
}

TEST(NiGeometryTest, TrianglesOfEachShapeAndTheirCollisionLists)
{
    // World triangles are null until world vertices are kept.
    NiRefPtr<NiTriStrip> strip = new NiTriStrip(new NiTriStripData(4, SquareCorners(), nullptr, nullptr, nullptr));
    NiVec3* p[3] = {};
    strip->WorldTriangle(1, p[0], p[1], p[2]);
    EXPECT_EQ(p[0], nullptr);
    strip->KeepWorldVertices();
    strip->WorldTriangle(1, p[0], p[1], p[2]);
    EXPECT_EQ(p[0], strip->WorldVertices() + 1);
    // Strip triangle 1 is (1, 2, 3) to read, (1, 3, 2) in the collision list.
    strip->ModelTriangle(1, p[0], p[1], p[2]);
    EXPECT_EQ(p[0], strip->ModelVertices() + 1);
    EXPECT_EQ(p[1], strip->ModelVertices() + 2);
    EXPECT_EQ(p[2], strip->ModelVertices() + 3);
    std::vector<uint16_t> list;
    EXPECT_EQ(strip->CollisionTriangleList(list), 2);
    EXPECT_EQ(list, (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    strip->ModelTriangle(2, p[0], p[1], p[2]);
    EXPECT_EQ(p[0], nullptr);

    NiRefPtr<NiTriStrip> tiny = new NiTriStrip(
        new NiTriStripData(2, Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0)}), nullptr, nullptr, nullptr));
    EXPECT_EQ(tiny->CollisionTriangleList(list), 0);
    EXPECT_TRUE(list.empty());

    NiRefPtr<NiTriangles> triangles = new NiTriangles(new NiTrianglesData(6, new NiVec3[6], nullptr, nullptr, nullptr));
    EXPECT_EQ(triangles->CollisionTriangleList(list), 2);
    EXPECT_EQ(list, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));

    NiRefPtr<NiTriStrips> strips = new NiTriStrips(new NiTriStripsData(4, SquareCorners(), nullptr, nullptr, nullptr,
                                                                       2, 1, Indices({4}), Indices({0, 1, 2, 3})));
    EXPECT_EQ(strips->CollisionTriangleList(list), 2);
    EXPECT_EQ(list, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));

    NiRefPtr<NiTriShape> shape = new NiTriShape(4, SquareCorners(), nullptr, nullptr, nullptr, 2, Indices({0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(shape->CollisionTriangleList(list), 2);
    EXPECT_EQ(list, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    shape->ModelTriangle(1, p[0], p[1], p[2]);
    EXPECT_EQ(p[2], shape->ModelVertices() + 3);
}

TEST(NiGeometryTest, CompareVerticesByMask)
{
    // Floats compare by their little-endian bytes: 1.0 (00 00 80 3F) sorts after
    // 2.0 (00 00 00 40) at the third byte; 0 (00 00 00 00) before 1.0 and 0.25 (00 00 80 3E).
    NiVec2* uv = Block<NiVec2>({NiVec2(0.5f, 0.5f), NiVec2(0.5f, 0.5f), NiVec2(0, 0), NiVec2(0, 0),
                                NiVec2(0, 0.25f), NiVec2(0, 0)});
    NiRefPtr<NiTriShape> shape = new NiTriShape(
        3, Block<NiVec3>({NiVec3(1, 0, 0), NiVec3(1, 0, 0), NiVec3(2, 0, 0)}),
        Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(0, 0, 1), NiVec3(0, 0, 0)}),
        Block<NiFloatRgba>({NiFloatRgba(1, 1, 1, 1), NiFloatRgba(1, 1, 1, 1), NiFloatRgba(1, 1, 1, 1)}), uv, 2, 0,
        nullptr);
    struct Case {
        uint16_t i;
        uint16_t j;
        uint32_t mask;
        int sign;
    };
    const Case cases[] = {
        {0, 1, 1, 0},   // equal positions
        {0, 2, 1, 1},   // 1.0 against 2.0 by bytes
        {0, 1, 2, -1},  // 0 against 1.0
        {0, 1, 3, -1},  // positions equal, normals decide
        {0, 1, 4, 0},   // equal colours
        {0, 1, 5, 0},
        {0, 1, 8, -1},  // set 0 equal, set 1: 0 against 0.25
        {1, 0, 8, 1},
        {0, 2, 8, 1},   // set 0 decides: 0.5 (00 00 00 3F) against 0
        {0, 1, 0, 0},   // nothing selected
    };
    for (const Case& c : cases) {
        const int32_t r = shape->CompareVertices(c.i, c.j, c.mask);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.i << " " << c.j << " mask " << c.mask;
    }
    // Without coordinates, mask 8 has nothing to compare.
    NiRefPtr<NiTriShape> plain = new NiTriShape(TwoPoints());
    EXPECT_EQ(plain->CompareVertices(0, 1, 8), 0);
}

TEST(NiGeometryTest, ReorderDroppingVertexZeroKeepsColoursAndCoordinatesWithTheirVertices)
{
    // Two coordinate sets; vertex v has position (v,0,0), colour (v,v,v,1), set s (v, s).
    NiVec2* uv = Block<NiVec2>({NiVec2(0, 0), NiVec2(1, 0), NiVec2(2, 0), NiVec2(0, 1), NiVec2(1, 1), NiVec2(2, 1)});
    NiRefPtr<NiTriShape> shape = new NiTriShape(
        3, Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(2, 0, 0)}), nullptr,
        Block<NiFloatRgba>({NiFloatRgba(0, 0, 0, 1), NiFloatRgba(1, 1, 1, 1), NiFloatRgba(2, 2, 2, 1)}), uv, 2, 0,
        nullptr);
    const uint32_t refused[3] = {NiTriShape::kDropVertex, 2, 0};
    EXPECT_FALSE(shape->ReorderVertices(2, refused));
    EXPECT_EQ(shape->ModelData()->VertexCount(), 3);

    // Vertex 0 goes, 1 and 2 swap places.
    const uint32_t map[3] = {NiTriShape::kDropVertex, 1, 0};
    ASSERT_TRUE(shape->ReorderVertices(2, map));
    const NiGeometryData& data = *shape->ModelData();
    EXPECT_EQ(data.VertexCount(), 2);
    EXPECT_EQ(data.TextureSetCount(), 2);
    EXPECT_EQ(data.Normals(), nullptr);
    const float expected[2] = {2, 1};
    for (int v = 0; v < 2; ++v) {
        const float old = expected[v];
        EXPECT_EQ(data.Vertices()[v], NiVec3(old, 0, 0)) << v;
        EXPECT_EQ(data.Colors()[v], NiFloatRgba(old, old, old, 1)) << v;
        EXPECT_EQ(data.TextureSet(0)[v], NiVec2(old, 0)) << v;
        EXPECT_EQ(data.TextureSet(1)[v], NiVec2(old, 1)) << v;
    }
}
