#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/surface/NiBezierPatch.h"


#include "engine/core/NiCollision.h"
#include "engine/surface/tests/NiSurfaceTestSupport.h"

namespace {

// A level-0 rectangle folded up: corners (0, 0, 0), (1, 0, 0), (0, 1, 0) and the
// far corner raised onto (0, 0, 1), so its second triangle lies on x + y + z = 1
// above the first.
NiRefPtr<Open<NiBezierRectangle2>> Folded()
{
    std::vector<NiVec3> net = RectangleNet(2);
    net[8] = NiVec3(0, 0, 1);
    net[5] = NiVec3(0.5f, 0, 0.5f);
    net[7] = NiVec3(0, 0.5f, 0.5f);
    net[4] = NiVec3(0.25f, 0.25f, 0.25f);
    NiRefPtr<Open<NiBezierRectangle2>> patch = new Open<NiBezierRectangle2>;
    patch->Give(net, {}, {NiFloatRgba(1, 0, 0, 1), {}, {}, {}, {}, {}, {}, {}, NiFloatRgba(0, 0, 1, 1)});
    patch->Tick(0.0f);
    return patch;
}

const NiVec3 kDown(0, 0, -1);

}  // namespace

TEST(NiSurfacePickTest, ABoundOnlyPickRecordsThePatchOnce)
{
    NiRefPtr<Open<NiBezierRectangle2>> patch = Folded();
    NiPickQuery query;
    EXPECT_TRUE(patch->PickWithRay(NiVec3(0.2f, 0.2f, 5), kDown, query));
    ASSERT_EQ(query.results.EndIndex(), 1u);
    EXPECT_EQ(query.results.At(0)->object.Get(), patch.Get());
    EXPECT_EQ(query.latest, query.results.At(0));
    // A ray past the bound records nothing.
    NiPickQuery miss;
    EXPECT_FALSE(patch->PickWithRay(NiVec3(9, 9, 5), kDown, miss));
    EXPECT_EQ(miss.results.EndIndex(), 0u);
}

TEST(NiSurfacePickTest, ARayThroughAFoldedPatchRecordsBothTriangles)
{
    NiRefPtr<Open<NiBezierRectangle2>> patch = Folded();
    patch->SetLocalTranslate(NiVec3(10, 0, 0));
    patch->Tick(0.0f);
    NiPickQuery query;
    query.intersectionKind = 1;
    query.returnColor = 1;
    ASSERT_TRUE(patch->PickWithRay(NiVec3(10.2f, 0.2f, 5), kDown, query));
    ASSERT_EQ(query.results.EndIndex(), 2u);
    // Triangle 0 (0, 1, 2) on z = 0 at distance 5; triangle 1 (1, 3, 2) on x + y + z
    // = 1 at z = 0.6, distance 4.4. Points come back in world space.
    const NiPickResult* low = query.results.At(0);
    const NiPickResult* high = query.results.At(1);
    EXPECT_EQ(low->triangle, 0);
    EXPECT_NEAR(low->distance, 5.0f, 1e-5f);
    EXPECT_TRUE(Near(low->point, NiVec3(10.2f, 0.2f, 0)));
    EXPECT_EQ(high->triangle, 1);
    EXPECT_EQ((std::vector<uint16_t>{high->vertex0, high->vertex1, high->vertex2}), (std::vector<uint16_t>{1, 3, 2}));
    EXPECT_NEAR(high->distance, 4.4f, 1e-5f);
    EXPECT_TRUE(Near(high->point, NiVec3(10.2f, 0.2f, 0.6f)));
    // Corner 0 is red, the far corner (vertex 3) blue: at (0.2, 0.2, 0) the first
    // triangle weighs corner 0 by 1 - 0.2 - 0.2.
    EXPECT_NEAR(low->color.r, 0.6f, 1e-5f);
    EXPECT_NEAR(low->color.b, 0.0f, 1e-5f);
    EXPECT_EQ(query.latest, high);
}

TEST(NiSurfacePickTest, NormalsAreUnitFaceNormalsOrZeroForADegenerateFace)
{
    NiRefPtr<Open<NiBezierRectangle2>> patch = Folded();
    NiPickQuery query;
    query.intersectionKind = 1;
    query.returnNormal = 1;
    ASSERT_TRUE(patch->PickWithRay(NiVec3(0.2f, 0.2f, 5), kDown, query));
    EXPECT_TRUE(Near(query.results.At(0)->normal, NiVec3(0, 0, 1)));
    // Triangle 1 runs (1, 0, 0) -> (0, 0, 1) -> (0, 1, 0): its face normal points down the fold.
    const float third = 1.0f / std::sqrt(3.0f);
    EXPECT_TRUE(Near(query.results.At(1)->normal, NiVec3(-third, -third, -third)));

    // The bottom row collapsed onto the origin: along it the u tangent is zero, so
    // the vertex normals there are zero. A ray through that corner meets triangle 1
    // (1, 3, 2) at its first vertex, and the smooth normal there has no length.
    // (A face too small for a normal is missed by the ray test itself.)
    std::vector<NiVec3> net = RectangleNet(2);
    net[0] = net[1] = net[2] = NiVec3::ZERO;
    NiRefPtr<Open<NiBezierRectangle2>> collapsed = new Open<NiBezierRectangle2>;
    collapsed->SetFlags(uint16_t(collapsed->Flags() | NiBezierPatch::kNormalsWantedFlag));
    collapsed->Give(net);
    collapsed->Tick(0.0f);
    ASSERT_EQ(collapsed->OutputNormals()[1], NiVec3::ZERO);
    NiPickQuery smooth;
    smooth.intersectionKind = 1;
    smooth.returnNormal = 1;
    smooth.smoothNormal = 1;
    ASSERT_TRUE(collapsed->PickWithRay(NiVec3(0, 0, 5), kDown, smooth));
    ASSERT_EQ(smooth.results.EndIndex(), 1u);
    EXPECT_EQ(smooth.results.At(0)->triangle, 1);
    EXPECT_EQ(smooth.results.At(0)->normal, NiVec3::ZERO);
    // Elsewhere the smooth normal is the interpolated unit normal, up the flat patch.
    NiPickQuery inside;
    inside.intersectionKind = 1;
    inside.returnNormal = 1;
    inside.smoothNormal = 1;
    ASSERT_TRUE(collapsed->PickWithRay(NiVec3(0.2f, 0.9f, 5), kDown, inside));
    EXPECT_TRUE(Near(inside.results.At(0)->normal, NiVec3(0, 0, 1)));
}

TEST(NiSurfacePickTest, CulledAndZeroScalePatchesAreNotHit)
{
    NiRefPtr<Open<NiBezierRectangle2>> patch = Folded();
    patch->MarkCulledByApp(true);
    NiPickQuery query;
    EXPECT_FALSE(patch->PickWithRay(NiVec3(0.2f, 0.2f, 5), kDown, query));
    query.skipAppCulled = 0;
    EXPECT_TRUE(patch->PickWithRay(NiVec3(0.2f, 0.2f, 5), kDown, query));

    NiRefPtr<Open<NiBezierRectangle2>> flat = Folded();
    flat->SetLocalScale(0.0f);
    flat->Tick(0.0f);
    NiPickQuery triangles;
    triangles.intersectionKind = 1;
    // The ray passes the point the patch shrank to.
    EXPECT_FALSE(flat->PickWithRay(NiVec3(0, 0, 5), kDown, triangles));
    EXPECT_EQ(triangles.results.EndIndex(), 0u);
}

