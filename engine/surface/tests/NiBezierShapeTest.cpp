/*
 * Checks single patches from the basis weights up to the triangles they are drawn with.
 * ComputeBasis fills the patch's weight arrays for one (u, v), PointAt and NormalAt give the
 * surface there, and a tessellation level sets the grid of output vertices and triangles. Expected
 * values come from closed formulas, from the definition of the Bernstein polynomials or from
 * central differences. The rebuild tests follow the revision number and the block addresses, and
 * the grid cache test covers a stamp shared through a single instance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/surface/tests/NiSurfaceTestSupport.h"

namespace {

using Triangles = std::vector<uint16_t>;

// Three indices make a triangle. The count must not exceed the patch's own triangle count, or the
// copy would read past the end of the index block.
Triangles FirstTriangles(const NiBezierPatch& patch, uint32_t count)
{
    return Triangles(patch.OutputTriangles(), patch.OutputTriangles() + 3 * count);
}

// The flag is set before the points are given, because the patch is built as soon as it has them.
// Tests that read normals or the U and V weights ask for normals; the others leave them out.
template <class T>
NiRefPtr<Open<T>> Made(const std::vector<NiVec3>& points, bool normals = false)
{
    NiRefPtr<Open<T>> patch = new Open<T>;
    if (normals) {
        patch->SetFlags(uint16_t(patch->Flags() | NiBezierPatch::kNormalsWantedFlag));
    }
    patch->Give(points);
    return patch;
}

}  // namespace

// Controls at (i/d, j/d, 0) reproduce x = u, y = v; the raised point adds its basis
// weight to z. Triangle2 point 1 has weight 2uw: 0.5 at (0.5, 0), 2/9 at (1/3, 1/3).
// At (0.25, 0.25), z = 2u(1 - u - v) has slopes 2w - 2u = 0.5 and -2u = -0.5, so the
// normal is (1, 0, 0.5) x (0, 1, -0.5) = (-0.5, 0.5, 1) / sqrt(1.5).
TEST(NiBezierShapeTest, WorkedPointsOfEachDegree)
{
    auto t2 = Made<NiBezierTriangle2>(TriangleNet(2, {1}), true);
    EXPECT_TRUE(Near(t2->PointAt(0.5f, 0.0f), NiVec3(0.5f, 0.0f, 0.5f)));
    EXPECT_NEAR(t2->PointAt(1.0f / 3, 1.0f / 3).z, 2.0f / 9, 1e-5f);
    EXPECT_TRUE(Near(t2->NormalAt(0.25f, 0.25f), NiVec3(-0.4082f, 0.4082f, 0.8165f)));

    // Point 5 is (1, 1, 1): 6uvw = 6 x 0.5 x 0.25 x 0.25.
    auto t3 = Made<NiBezierTriangle3>(TriangleNet(3, {5}));
    // Points are numbered along u first, row after row in v. The rows of degree 3 hold 4, 3, 2 and
    // 1 points, so row 1 starts at 4 and point 5 has i = 1, j = 1, which leaves k = 1.
    EXPECT_TRUE(Near(t3->PointAt(0.5f, 0.25f), NiVec3(0.5f, 0.25f, 0.1875f)));
    // Point 7 is (2, 1, 1): 12u^2vw = 12 x 0.25 x 0.25 x 0.25.
    auto t4 = Made<NiBezierTriangle4>(TriangleNet(4, {7}));
    // The rows here hold 5, 4, 3, 2 and 1 points, so row 1 starts at 5 and point 7 has i = 2.
    EXPECT_TRUE(Near(t4->PointAt(0.5f, 0.25f), NiVec3(0.5f, 0.25f, 0.1875f)));

    // The centre point weighs B1(0.5)^2 = 0.25, and both its slopes are 0 there.
    auto r2 = Made<NiBezierRectangle2>(RectangleNet(2, {4}), true);
    EXPECT_TRUE(Near(r2->PointAt(0.5f, 0.5f), NiVec3(0.5f, 0.5f, 0.25f)));
    EXPECT_TRUE(Near(r2->NormalAt(0.5f, 0.5f), NiVec3(0, 0, 1)));
    // The inner four weigh (B1 + B2)(u) (B1 + B2)(v): 0.75^2, and 0.5625 x 0.75.
    auto r3 = Made<NiBezierRectangle3>(RectangleNet(3, {5, 6, 9, 10}));
    EXPECT_NEAR(r3->PointAt(0.5f, 0.5f).z, 0.5625f, 1e-5f);
    EXPECT_NEAR(r3->PointAt(0.25f, 0.5f).z, 0.421875f, 1e-5f);
}

// At (0, 0) w is 1, so w^2 is 1 and each other weight has a factor u or v that is 0. The
// comparison is exact: the surface must start on its corner point without rounding.
TEST(NiBezierShapeTest, ADegreeTwoTriangleHasWeightOneAtCornerZero)
{
    auto t2 = Made<NiBezierTriangle2>(TriangleNet(2));
    t2->ComputeBasis(0.0f, 0.0f);
    EXPECT_EQ(std::vector<float>(t2->BasisWeights(), t2->BasisWeights() + 6),
              (std::vector<float>{1, 0, 0, 0, 0, 0}));
}

TEST(NiBezierShapeTest, UniformTrianglesByLevel)
{
    auto t = Made<NiBezierTriangle3>(TriangleNet(3, {5}));
    EXPECT_EQ(t->OutputVertexCount(), 3);
    EXPECT_EQ(FirstTriangles(*t, t->OutputTriangleCount()), (Triangles{0, 1, 2}));

    t->SetTessellationLevel(1);
    EXPECT_EQ(t->TessellationLevel(), 1);
    EXPECT_EQ(t->OutputVertexCount(), 6);
    // The vertex rows hold 3, 2 and 1 vertices: 0 1 2, then 3 4, then 5. Within a row the upright
    // triangle 0 1 3 alternates with the inverted 1 4 3, and both turn the same way.
    EXPECT_EQ(FirstTriangles(*t, t->OutputTriangleCount()), (Triangles{0, 1, 3, 1, 4, 3, 1, 2, 4, 3, 4, 5}));

    t->SetTessellationLevel(7);
    // Level 7 cuts each side into 128: 129 x 130 / 2 = 8385 vertices and 128 x 128 = 16384
    // triangles.
    EXPECT_EQ(t->OutputVertexCount(), 8385);
    EXPECT_EQ(t->OutputTriangleCount(), 16384);
    EXPECT_EQ(t->ModelData()->ActiveVertexCount(), 8385);
    EXPECT_EQ(t->ModelData()->ActiveTriangleCount(), 16384);

    for (uint8_t level = 0; level <= 7; ++level) {
        auto flat = Made<NiBezierTriangle2>(TriangleNet(2));
        flat->SetTessellationLevel(level);
        const uint32_t n = 1u << level;
        EXPECT_EQ(flat->OutputVertexCount(), (n + 1) * (n + 2) / 2) << int(level);
        EXPECT_EQ(flat->OutputTriangleCount(), n * n) << int(level);
        EXPECT_TRUE(AllCounterClockwise(*flat)) << int(level);
    }
}

TEST(NiBezierShapeTest, UniformRectanglesByLevel)
{
    auto r = Made<NiBezierRectangle2>(RectangleNet(2, {4}));
    EXPECT_EQ(r->OutputVertexCount(), 4);
    EXPECT_EQ(FirstTriangles(*r, r->OutputTriangleCount()), (Triangles{0, 1, 2, 1, 3, 2}));
    // The corners are control points 0, 2, 6 and 8.
    const NiVec3* p = r->OutputPositions();
    // Control point 4 is raised, yet all four corners stay at z = 0, since its weight is 0 there.
    EXPECT_EQ(p[0], NiVec3(0, 0, 0));
    EXPECT_EQ(p[1], NiVec3(1, 0, 0));
    EXPECT_EQ(p[2], NiVec3(0, 1, 0));
    EXPECT_EQ(p[3], NiVec3(1, 1, 0));

    r->SetTessellationLevel(1);
    EXPECT_EQ(r->OutputVertexCount(), 9);
    EXPECT_EQ(r->OutputTriangleCount(), 8);
    EXPECT_EQ(FirstTriangles(*r, 2), (Triangles{0, 1, 3, 1, 4, 3}));

    r->SetTessellationLevel(6);
    // Level 6 cuts each side into 64: 65 x 65 = 4225 vertices and 2 x 64 x 64 = 8192 triangles.
    EXPECT_EQ(r->OutputVertexCount(), 4225);
    EXPECT_EQ(r->OutputTriangleCount(), 8192);

    for (uint8_t level = 0; level <= 6; ++level) {
        // A plane tilted in z stays on its plane z = x / 2.
        std::vector<NiVec3> net = RectangleNet(2);
        for (NiVec3& q : net) {
            q.z = q.x / 2;
        }
        auto flat = Made<NiBezierRectangle2>(net);
        flat->SetTessellationLevel(level);
        EXPECT_TRUE(AllCounterClockwise(*flat)) << int(level);
        for (uint16_t i = 0; i < flat->OutputVertexCount(); ++i) {
            EXPECT_NEAR(flat->OutputPositions()[i].z, flat->OutputPositions()[i].x / 2, 1e-6f);
        }
    }
}

TEST(NiBezierShapeTest, ASameOrTooHighLevelChangesNothing)
{
    auto t = Made<NiBezierTriangle2>(TriangleNet(2));
    t->SetTessellationLevel(2);
    const uint16_t revision = t->ModelData()->Revision();
    const NiVec3* positions = t->OutputPositions();
    t->SetTessellationLevel(2);
    // 8 is above a triangle's maximum of 7. The unchanged block address shows that the refused
    // calls did not rebuild, not even into equal values.
    t->SetTessellationLevel(8);
    EXPECT_EQ(t->TessellationLevel(), 2);
    EXPECT_EQ(t->ModelData()->Revision(), revision);
    EXPECT_EQ(t->OutputPositions(), positions);

    auto r = Made<NiBezierRectangle3>(RectangleNet(3));
    r->SetTessellationLevel(7);
    EXPECT_EQ(r->TessellationLevel(), 0);
    EXPECT_EQ(r->OutputVertexCount(), 4);
    // Even a direct rebuild is kept to the maximum, whose indices fit 16 bits.
    r->Retessellate(200);
    // 4225 is the level 6 count. Level 7 would need 2 x 128 x 128 x 3 = 98304 indices, more than
    // 16 bits can count, while level 6 needs 24576.
    EXPECT_EQ(r->OutputVertexCount(), 4225);
}

TEST(NiBezierShapeTest, ARebuildReplacesTheBlocksAndRaisesTheRevisionWrappingTo1)
{
    auto t = Made<NiBezierTriangle2>(TriangleNet(2));
    NiTriShapeDynamicData* data = t->ModelData();
    ASSERT_NE(data, nullptr);
    // The model data points at the patch's output blocks and holds no copy, so each rebuild has to
    // hand it the new addresses. The data object itself stays the same.
    EXPECT_EQ(data->Vertices(), t->OutputPositions());
    EXPECT_EQ(data->TriList(), t->OutputTriangles());
    EXPECT_EQ(data->Revision(), 0);
    t->SetTessellationLevel(1);
    EXPECT_EQ(t->ModelData(), data);
    EXPECT_EQ(data->Revision(), 1);
    EXPECT_EQ(data->VertexCount(), 6);
    EXPECT_EQ(data->Vertices(), t->OutputPositions());
    // The level alternates between 0 and 1, so each call is a real change and raises the revision
    // by one. It starts at 1 and 65534 calls take it to 65535, ending on level 1; the next change
    // skips 0 and gives 1.
    for (uint32_t i = 1; i < 65535; ++i) {
        t->SetTessellationLevel(uint8_t((i + 1) % 2));
    }
    EXPECT_EQ(data->Revision(), 65535);
    t->SetTessellationLevel(0);
    EXPECT_EQ(data->Revision(), 1);
}

TEST(NiBezierShapeTest, TheAdaptiveFlagRebuildsOnlyWhenItChanges)
{
    auto t = Made<NiBezierTriangle2>(TriangleNet(2));
    t->SetTessellationLevel(1);
    const uint16_t revision = t->ModelData()->Revision();
    t->SetAdaptive(false);
    EXPECT_EQ(t->ModelData()->Revision(), revision);
    t->SetAdaptive(true);
    EXPECT_TRUE(t->IsAdaptive());
    EXPECT_EQ(t->ModelData()->Revision(), revision + 1);
    // Adaptive tessellates on the uniform grid for now.
    EXPECT_EQ(t->OutputVertexCount(), 6);
    t->SetAdaptive(true);
    EXPECT_EQ(t->ModelData()->Revision(), revision + 1);
}

TEST(NiBezierShapeTest, TheGridCacheStampSkipsZero)
{
    // The cache is one shared instance, so its stamp may have any value left by earlier tests. The
    // test compares with the stamp it finds and assumes no fixed start.
    NiPatchGridCache& cache = NiPatchGridCache::Get();
    cache.Record(12, 34);
    EXPECT_TRUE(cache.IsCurrent(12));
    EXPECT_EQ(cache.Vertex(12), 34);
    const uint16_t start = cache.Stamp();
    ASSERT_NE(start, 0);
    for (uint32_t i = 0; i < 65535; ++i) {
        // A new stamp makes the recorded entry stale without touching it, which the first step
        // checks.
        cache.NewStamp();
        ASSERT_NE(cache.Stamp(), 0);
        if (i == 0) {
            EXPECT_FALSE(cache.IsCurrent(12));
        }
    }
    // 65535 steps over the stamps 1 to 65535 come back to the start.
    EXPECT_EQ(cache.Stamp(), start);
}

namespace {

// The Bernstein weight d! / (i! j! k!) u^i v^j w^k from its definition.
float Multinomial(uint32_t d, uint32_t i, uint32_t j, float u, float v)
{
    auto fact = [](uint32_t x) {
        float f = 1.0f;
        for (uint32_t y = 2; y <= x; ++y) {
            f *= float(y);
        }
        return f;
    };
    const uint32_t k = d - i - j;
    return fact(d) / (fact(i) * fact(j) * fact(k)) * std::pow(u, float(i)) * std::pow(v, float(j)) *
           std::pow(1.0f - u - v, float(k));
}

template <class T>
void CheckTriangleBasis(uint32_t d)
{
    auto patch = Made<T>(TriangleNet(d), true);
    // The point is inside the triangle, with w = 0.25, and so are its four neighbours at distance
    // h. Dividing by 2h = 0.002 magnifies float rounding 500 times, so the slopes get a wider
    // tolerance than the weights.
    const float u = 0.3f, v = 0.45f, h = 1e-3f;
    std::vector<float> plusU, minusU, plusV, minusV;
    auto weights = [&](float a, float b) {
        patch->ComputeBasis(a, b);
        // The weights are copied out because the next ComputeBasis call overwrites the patch's
        // arrays.
        return std::vector<float>(patch->BasisWeights(), patch->BasisWeights() + patch->ControlPointCount());
    };
    plusU = weights(u + h, v);
    minusU = weights(u - h, v);
    plusV = weights(u, v + h);
    minusV = weights(u, v - h);
    // The arrays still hold the weights at (u, v - h), so the basis is computed once more at the
    // point itself before it is compared.
    patch->ComputeBasis(u, v);
    uint32_t index = 0;
    for (uint32_t j = 0; j <= d; ++j) {
        for (uint32_t i = 0; i + j <= d; ++i, ++index) {
            EXPECT_NEAR(patch->BasisWeights()[index], Multinomial(d, i, j, u, v), 1e-5f) << d << " " << index;
            // Central differences of the weights themselves.
            EXPECT_NEAR(patch->BasisWeightsU()[index], (plusU[index] - minusU[index]) / (2 * h), 2e-3f) << index;
            EXPECT_NEAR(patch->BasisWeightsV()[index], (plusV[index] - minusV[index]) / (2 * h), 2e-3f) << index;
        }
    }
}

}  // namespace

TEST(NiBezierShapeTest, TriangleWeightsAreTheBernsteinPolynomialsAndTheirDerivatives)
{
    CheckTriangleBasis<NiBezierTriangle2>(2);
    CheckTriangleBasis<NiBezierTriangle3>(3);
    CheckTriangleBasis<NiBezierTriangle4>(4);
    // Degree 2 along u, as written out: -2w, 2w - 2u, 2u, -2v, 2v, 0 at (0.3, 0.45).
    auto t2 = Made<NiBezierTriangle2>(TriangleNet(2), true);
    t2->ComputeBasis(0.3f, 0.45f);
    const float w = 0.25f;
    // With w = 1 - u - v, the slope of w along u is -1: w^2 gives -2w and 2uw gives 2w - 2u. The
    // last weight, v^2, does not depend on u, hence the 0.
    const float expected[6] = {-2 * w, 2 * w - 0.6f, 0.6f, -0.9f, 0.9f, 0.0f};
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(t2->BasisWeightsU()[k], expected[k], 1e-5f) << k;
    }
}

TEST(NiBezierShapeTest, RectangleWeightsAreTensorProductsAndTheirDerivatives)
{
    auto r3 = Made<NiBezierRectangle3>(RectangleNet(3), true);
    const float u = 0.2f, v = 0.7f;
    auto b = [](int i, float t) {
        const float s = 1 - t;
        const float values[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
        return values[i];
    };
    auto db = [](int i, float t) {
        const float s = 1 - t;
        const float values[4] = {-3 * s * s, 3 * s * s - 6 * t * s, 6 * t * s - 3 * t * t, 3 * t * t};
        return values[i];
    };
    r3->ComputeBasis(u, v);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            // Index 4j + i runs along u first, as in the net. Each slope differentiates one factor
            // only: the U weights take db in u and leave b in v as it is, and the V weights do the
            // reverse.
            EXPECT_NEAR(r3->BasisWeights()[4 * j + i], b(i, u) * b(j, v), 1e-6f);
            EXPECT_NEAR(r3->BasisWeightsU()[4 * j + i], db(i, u) * b(j, v), 1e-5f);
            EXPECT_NEAR(r3->BasisWeightsV()[4 * j + i], b(i, u) * db(j, v), 1e-5f);
        }
    }
}
