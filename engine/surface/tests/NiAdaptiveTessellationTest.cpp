#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/NiCamera.h"
#include "engine/core/NiNode.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/surface/tests/NiSurfaceTestSupport.h"

namespace {

using Triangles = std::vector<uint16_t>;

Triangles AllTriangles(const NiBezierPatch& patch)
{
    return Triangles(patch.OutputTriangles(), patch.OutputTriangles() + 3 * patch.OutputTriangleCount());
}

// Twice the covered area: flat nets put positions at the parameters, so a tiling
// without overlap covers exactly the domain.
float DoubleArea(const NiBezierPatch& patch)
{
    const NiVec3* p = patch.OutputPositions();
    const uint16_t* t = patch.OutputTriangles();
    float sum = 0.0f;
    for (uint32_t i = 0; i < patch.OutputTriangleCount(); ++i) {
        sum += p[t[3 * i + 1]].Subtract(p[t[3 * i]]).Cross(p[t[3 * i + 2]].Subtract(p[t[3 * i]])).z;
    }
    return sum;
}

template <class T>
NiRefPtr<Open<T>> Adaptive(const std::vector<NiVec3>& points, uint8_t level, NiCamera* camera = nullptr)
{
    NiRefPtr<Open<T>> patch = new Open<T>;
    patch->SetFlags(uint16_t(patch->Flags() | NiBezierPatch::kAdaptiveFlag));
    patch->UseCamera(camera);
    patch->Give(points, {}, {}, level);
    return patch;
}

bool Bit(const uint8_t* mask, uint32_t t)
{
    return ((mask[t / 8] >> (t % 8)) & 1u) != 0;
}

// A neighbour that only counts the questions it is asked.
class SpyTriangle : public Open<NiBezierTriangle2> {
public:
    bool SplitsEdge(uint16_t, uint16_t, uint8_t, uint8_t, uint8_t, int16_t) override
    {
        ++asks;
        return true;
    }
    int asks = 0;
};

// A camera 0.3 in front of the z = 0 plane above (0.1, 0.1), looking at it: every
// segment of the unit nets in view spans many pixels.
NiRefPtr<NiCamera> NearCamera(NiRecordingRenderer* renderer, float x = 0.1f, float y = 0.1f, float distance = 0.3f)
{
    NiRefPtr<NiCamera> camera = new NiCamera;
    camera->SetRenderer(renderer);
    camera->SetLocalTranslate(NiVec3(x, y, distance));
    camera->ComputeWorldXform();
    EXPECT_TRUE(camera->AimAt(NiVec3(x, y, 0.0f), NiVec3(0.0f, 1.0f, 0.0f)));
    return camera;
}

}  // namespace

TEST(NiAdaptiveTessellationTest, WithoutACameraATriangleSplitsExactlyToItsLevel)
{
    NiRefPtr<Open<NiBezierTriangle2>> patch = Adaptive<NiBezierTriangle2>(TriangleNet(2), 0);
    EXPECT_EQ(patch->OutputVertexCount(), 3);
    EXPECT_EQ(AllTriangles(*patch), (Triangles{0, 1, 2}));

    patch = Adaptive<NiBezierTriangle2>(TriangleNet(2), 1);
    ASSERT_EQ(patch->OutputVertexCount(), 6);
    // Corners, then the midpoints of edges 0, 1 and 2 as the root decides them.
    const NiVec3 expected[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0.5f, 0.5f, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(Near(patch->OutputPositions()[i], expected[i])) << i;
    }
    EXPECT_EQ(AllTriangles(*patch), (Triangles{0, 3, 4, 3, 1, 5, 4, 5, 2, 5, 4, 3}));
}

TEST(NiAdaptiveTessellationTest, WithoutACameraARectangleSplitsExactlyToItsLevel)
{
    NiRefPtr<Open<NiBezierRectangle2>> patch = Adaptive<NiBezierRectangle2>(RectangleNet(2), 0);
    EXPECT_EQ(patch->OutputVertexCount(), 4);
    EXPECT_EQ(AllTriangles(*patch), (Triangles{0, 3, 2, 0, 1, 3}));

    patch = Adaptive<NiBezierRectangle2>(RectangleNet(2), 1);
    ASSERT_EQ(patch->OutputVertexCount(), 9);
    // Corners, the centre (made with the first split edge), then bottom, left,
    // right and top midpoints.
    const NiVec3 expected[9] = {{0, 0, 0},    {1, 0, 0},    {0, 1, 0},    {1, 1, 0},   {0.5f, 0.5f, 0},
                                {0.5f, 0, 0}, {0, 0.5f, 0}, {1, 0.5f, 0}, {0.5f, 1, 0}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(Near(patch->OutputPositions()[i], expected[i])) << i;
    }
    // Quadrants at corners 0 and 2112 take the diagonal p0-p8, those at 32 and 2080 the other.
    EXPECT_EQ(AllTriangles(*patch),
              (Triangles{0, 4, 6, 0, 5, 4, 5, 1, 4, 1, 7, 4, 6, 4, 2, 4, 8, 2, 4, 3, 8, 4, 7, 3}));
}

TEST(NiAdaptiveTessellationTest, WithoutACameraEveryLevelMakesTheUniformCountsAndTilesTheDomain)
{
    for (uint8_t level = 0; level <= 7; ++level) {
        NiRefPtr<Open<NiBezierTriangle3>> patch = Adaptive<NiBezierTriangle3>(TriangleNet(3), level);
        const uint32_t n = 1u << level;
        EXPECT_EQ(patch->OutputVertexCount(), (n + 1) * (n + 2) / 2) << int(level);
        EXPECT_EQ(patch->OutputTriangleCount(), n * n) << int(level);
        EXPECT_TRUE(AllCounterClockwise(*patch)) << int(level);
        EXPECT_NEAR(DoubleArea(*patch), 1.0f, 1e-4f) << int(level);
    }
    for (uint8_t level = 0; level <= 6; ++level) {
        NiRefPtr<Open<NiBezierRectangle3>> patch = Adaptive<NiBezierRectangle3>(RectangleNet(3), level);
        const uint32_t n = 1u << level;
        EXPECT_EQ(patch->OutputVertexCount(), (n + 1) * (n + 1)) << int(level);
        EXPECT_EQ(patch->OutputTriangleCount(), 2 * n * n) << int(level);
        EXPECT_TRUE(AllCounterClockwise(*patch)) << int(level);
        EXPECT_NEAR(DoubleArea(*patch), 2.0f, 1e-4f) << int(level);
    }
    NiRefPtr<Open<NiBezierRectangle2>> finest = Adaptive<NiBezierRectangle2>(RectangleNet(2), 6);
    EXPECT_EQ(finest->OutputVertexCount(), 4225);
    EXPECT_EQ(finest->OutputTriangleCount(), 8192);
}

TEST(NiAdaptiveTessellationTest, MasksMarkOnlyVerticesAndTheParityFlipsEachPass)
{
    NiRefPtr<Open<NiBezierTriangle2>> triangle = Adaptive<NiBezierTriangle2>(TriangleNet(2), 1);
    for (uint32_t e = 0; e < 3; ++e) {
        // Corners and the level-1 midpoint carry vertices; the quarter points were
        // decided "no", which must not read as a vertex.
        EXPECT_TRUE(Bit(triangle->EdgeVertexMask(e), 0) && Bit(triangle->EdgeVertexMask(e), 64)) << e;
        EXPECT_TRUE(Bit(triangle->EdgeVertexMask(e), 128)) << e;
        EXPECT_FALSE(Bit(triangle->EdgeVertexMask(e), 32)) << e;
        EXPECT_FALSE(Bit(triangle->EdgeVertexMask(e), 96)) << e;
    }
    EXPECT_EQ(triangle->PassParity(), 1);
    triangle->Retessellate(1);
    EXPECT_EQ(triangle->PassParity(), 0);
    triangle->Retessellate(1);
    // Uniform from here: the parity stays 1, and the copy (tessellated uniformly) starts at 0.
    triangle->SetAdaptive(false);
    EXPECT_EQ(triangle->PassParity(), 1);
    NiRefPtr<NiObject> copy = triangle->MakeCopy();
    EXPECT_EQ(static_cast<NiBezierTriangle*>(copy.Get())->PassParity(), 0);

    NiRefPtr<Open<NiBezierRectangle2>> uniform = new Open<NiBezierRectangle2>;
    uniform->Give(RectangleNet(2), {}, {}, 2);
    for (uint32_t e = 0; e < 4; ++e) {
        for (uint32_t b = 0; b < NiBezierRectangle::kMaskBytes; ++b) {
            EXPECT_EQ(uniform->EdgeVertexMask(e)[b], 0) << e;  // zeroed before any adaptive pass
        }
    }
    NiRefPtr<Open<NiBezierRectangle2>> rectangle = Adaptive<NiBezierRectangle2>(RectangleNet(2), 1);
    for (uint32_t e = 0; e < 4; ++e) {
        EXPECT_TRUE(Bit(rectangle->EdgeVertexMask(e), 0) && Bit(rectangle->EdgeVertexMask(e), 32)) << e;
        EXPECT_TRUE(Bit(rectangle->EdgeVertexMask(e), 64)) << e;
        EXPECT_FALSE(Bit(rectangle->EdgeVertexMask(e), 16)) << e;
    }
    EXPECT_EQ(rectangle->PassParity(), 1);
    rectangle->Retessellate(1);
    EXPECT_EQ(rectangle->PassParity(), 0);
}

TEST(NiAdaptiveTessellationTest, TriangleCurvatureFollowsTheSecondDifferences)
{
    // Point 1 raised: the horizontal second difference is 2 (0, 0, -2), |A|^2 = 16
    // against |corner 1 - corner 0|^2 x 0.1 = 0.1: 16 D^2 > 0.1 for D = 1/8, not 1/16.
    NiRefPtr<Open<NiBezierTriangle2>> bent = Adaptive<NiBezierTriangle2>(TriangleNet(2, {1}), 0);
    struct Case {
        uint16_t c0, r0, c1, r1;
        bool yes;
    };
    const Case cases[] = {{0, 0, 16, 0, true},    {32, 32, 48, 32, true}, {0, 0, 8, 0, false},
                          {0, 0, 0, 16, false},   {0, 0, 0, 64, false},   {16, 0, 0, 16, false},
                          {64, 0, 0, 64, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(bent->EdgeNeedsSplit(c.c0, c.r0, c.c1, c.r1), c.yes) << c.c0 << "," << c.r0 << "-" << c.c1;
    }
    NiRefPtr<Open<NiBezierTriangle4>> flat = Adaptive<NiBezierTriangle4>(TriangleNet(4), 0);
    EXPECT_FALSE(flat->EdgeNeedsSplit(0, 0, 128, 0));
    EXPECT_FALSE(flat->EdgeNeedsSplit(0, 0, 0, 128));
    EXPECT_FALSE(flat->EdgeNeedsSplit(128, 0, 0, 128));
    // Tolerance 0.25: 16 x (1/8)^2 = 0.25 exactly, equal is no.
    bent->SetCurvatureTolerance(0.25f);
    EXPECT_FALSE(bent->EdgeNeedsSplit(0, 0, 16, 0));
    EXPECT_TRUE(bent->EdgeNeedsSplit(0, 0, 32, 0));
    std::vector<NiVec3> broken = TriangleNet(3);
    broken[5].z = std::numeric_limits<float>::quiet_NaN();
    NiRefPtr<Open<NiBezierTriangle3>> nan = Adaptive<NiBezierTriangle3>(broken, 0);
    EXPECT_FALSE(nan->EdgeNeedsSplit(0, 0, 128, 0));
}

TEST(NiAdaptiveTessellationTest, RectangleCurvatureFollowsTheIsoCurve)
{
    // Centre raised: at v = 1/2 the curve is (0, .5, 0), (.5, .5, .5), (1, .5, 0),
    // A = (0, 0, -2), |Q2 - Q0|^2 = 1: 4 D^2 > 0.1 for D = 1/4, not 1/8.
    NiRefPtr<Open<NiBezierRectangle2>> bent = Adaptive<NiBezierRectangle2>(RectangleNet(2, {4}), 0);
    EXPECT_TRUE(bent->EdgeNeedsSplit(0, 32, 16, 32));
    EXPECT_FALSE(bent->EdgeNeedsSplit(0, 32, 8, 32));
    EXPECT_TRUE(bent->EdgeNeedsSplit(32, 0, 32, 16));
    EXPECT_FALSE(bent->EdgeNeedsSplit(0, 0, 64, 0));
    EXPECT_FALSE(bent->EdgeNeedsSplit(0, 0, 0, 64));
    NiRefPtr<Open<NiBezierRectangle3>> flat = Adaptive<NiBezierRectangle3>(RectangleNet(3), 0);
    EXPECT_FALSE(flat->EdgeNeedsSplit(0, 32, 64, 32));
    std::vector<NiVec3> broken = RectangleNet(3);
    broken[5].x = std::numeric_limits<float>::quiet_NaN();
    NiRefPtr<Open<NiBezierRectangle3>> nan = Adaptive<NiBezierRectangle3>(broken, 0);
    EXPECT_FALSE(nan->EdgeNeedsSplit(0, 16, 64, 16));
}

TEST(NiAdaptiveTessellationTest, TriangleBalanceTestsTakeTheirShortcuts)
{
    NiRefPtr<NiNode> parent = new NiNode;
    NiRefPtr<Open<NiBezierTriangle2>> patch = Adaptive<NiBezierTriangle2>(TriangleNet(2), 0);
    NiRefPtr<SpyTriangle> spy = new SpyTriangle;
    parent->AddChild(patch.Get());
    parent->AddChild(spy.Get());
    patch->SetNeighbour(0, 1, 1);
    // Row 16 has bit 4 (g of a 16-step segment) set: a middle line.
    EXPECT_TRUE(patch->EdgeSplitAllowed(0, 16, 16, 16, 0, 0));
    // 32 steps at base 2 is an edge of a base-level grid triangle (row 64 has bit 5 clear).
    EXPECT_TRUE(patch->EdgeSplitAllowed(32, 64, 64, 64, 2, 0));
    // The same segment at base 0 must look across, and without a camera nothing is large.
    EXPECT_FALSE(patch->EdgeSplitAllowed(32, 64, 64, 64, 0, 0));
    // Bit 4 of column 0 is 0: side 1 differs and answers at once; side 0 looks across.
    EXPECT_TRUE(patch->MidlineSplitAllowed(0, 16, 16, 16, 0, 1));
    EXPECT_FALSE(patch->MidlineSplitAllowed(0, 16, 16, 16, 0, 0));
    // Row 0 right to left belongs to an inverted grid triangle: it looks above, not
    // at the neighbour; left to right it asks the neighbour, whose yes it returns.
    EXPECT_FALSE(patch->EdgeSplitAllowed(16, 0, 0, 0, 0, 0));
    EXPECT_EQ(spy->asks, 0);
    EXPECT_TRUE(patch->EdgeSplitAllowed(0, 0, 16, 0, 0, 0));
    EXPECT_EQ(spy->asks, 1);
}

TEST(NiAdaptiveTessellationTest, AnUnusableNeighbourIsAnOpenBorder)
{
    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    NiRefPtr<NiCamera> camera = NearCamera(renderer.Get());
    NiRefPtr<NiNode> parent = new NiNode;
    NiRefPtr<NiNode> notAPatch = new NiNode;
    NiRefPtr<Open<NiBezierTriangle2>> orphan = Adaptive<NiBezierTriangle2>(TriangleNet(2, {1}), 0);
    orphan->SetNeighbour(0, 0, 1);  // no parent at all
    EXPECT_TRUE(orphan->EdgeSplitAllowed(0, 0, 16, 0, 0, 0));

    NiRefPtr<Open<NiBezierTriangle2>> triangle = new Open<NiBezierTriangle2>;
    NiRefPtr<Open<NiBezierRectangle2>> rectangle = new Open<NiBezierRectangle2>;
    parent->AddChild(triangle.Get());
    parent->AddChild(rectangle.Get());
    parent->AddChild(notAPatch.Get());
    parent->AddChild(new NiNode);
    parent->TakeChildAt(3);  // an empty slot
    for (uint32_t index : {2u, 3u, 9u}) {
        triangle->SetNeighbour(0, index, 1);
        EXPECT_TRUE(triangle->EdgeSplitAllowed(0, 0, 16, 0, 0, 0)) << index;
        rectangle->SetNeighbour(0, index, -2);
        EXPECT_TRUE(rectangle->EdgeSplitAllowed(0, 0, 16, 0, 0, 0)) << index;
    }
    // A full pass under the camera across the unusable edges.
    triangle->SetFlags(uint16_t(triangle->Flags() | NiBezierPatch::kAdaptiveFlag));
    triangle->UseCamera(camera.Get());
    triangle->Give(TriangleNet(2, {1}), {}, {}, 0);
    EXPECT_GT(triangle->OutputVertexCount(), 3);
    EXPECT_TRUE(AllCounterClockwise(*triangle));
    rectangle->SetFlags(uint16_t(rectangle->Flags() | NiBezierPatch::kAdaptiveFlag));
    rectangle->UseCamera(camera.Get());
    rectangle->Give(RectangleNet(2, {1}), {}, {}, 0);
    EXPECT_GT(rectangle->OutputVertexCount(), 4);
    EXPECT_NEAR(DoubleArea(*rectangle), 2.0f, 1e-3f);
}

TEST(NiAdaptiveTessellationTest, UnderACameraOnlyBentEdgesSplit)
{
    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    NiRefPtr<NiCamera> camera = NearCamera(renderer.Get(), 0.5f, 0.5f, 1.0f);
    // Borders straight, only the inside bent: the level-0 square stays as it is.
    NiRefPtr<Open<NiBezierRectangle2>> rectangle = Adaptive<NiBezierRectangle2>(RectangleNet(2, {4}), 0,
                                                                               camera.Get());
    EXPECT_EQ(rectangle->OutputVertexCount(), 4);
    EXPECT_EQ(rectangle->OutputTriangleCount(), 2);
    // Point 1 raised bends edge 0 only: its midpoint is vertex 3.
    NiRefPtr<Open<NiBezierTriangle2>> triangle = Adaptive<NiBezierTriangle2>(TriangleNet(2, {1}), 0, camera.Get());
    EXPECT_EQ(triangle->OutputVertexCount(), 4);
    EXPECT_EQ(AllTriangles(*triangle), (Triangles{0, 3, 2, 3, 1, 2}));
}

namespace {

// The bend every net of the watertight tests takes at its control points: nets that
// share border control points share the border curve.
float Bend(float x, float y)
{
    return 0.5f * (x * x + y * y);
}

std::vector<NiVec3> BentTriangle(NiVec3 c0, NiVec3 c1, NiVec3 c2)
{
    std::vector<NiVec3> points;
    for (uint32_t j = 0; j <= 2; ++j) {
        for (uint32_t i = 0; i + j <= 2; ++i) {
            NiVec3 p = c0.Add(c1.Subtract(c0).Scale(float(i) / 2.0f)).Add(c2.Subtract(c0).Scale(float(j) / 2.0f));
            p.z = Bend(p.x, p.y);
            points.push_back(p);
        }
    }
    return points;
}

std::vector<NiVec3> BentRectangle(float x, float y)
{
    std::vector<NiVec3> points;
    for (uint32_t j = 0; j <= 2; ++j) {
        for (uint32_t i = 0; i <= 2; ++i) {
            const float px = x + float(i) / 2.0f;
            const float py = y + float(j) / 2.0f;
            points.emplace_back(px, py, Bend(px, py));
        }
    }
    return points;
}

// The positions the patch's triangles use on the line a x + b y = c.
std::vector<NiVec3> UsedOnLine(const NiBezierPatch& patch, float a, float b, float c)
{
    std::vector<NiVec3> found;
    const uint16_t* t = patch.OutputTriangles();
    for (uint32_t i = 0; i < 3u * patch.OutputTriangleCount(); ++i) {
        const NiVec3& p = patch.OutputPositions()[t[i]];
        if (std::abs(a * p.x + b * p.y - c) < 1e-5f) {
            found.push_back(p);
        }
    }
    return found;
}

bool Contains(const std::vector<NiVec3>& points, const NiVec3& p)
{
    for (const NiVec3& q : points) {
        if (Near(p, q, 1e-4f)) {
            return true;
        }
    }
    return false;
}

// Every vertex either patch uses on the shared line is one the other uses at the
// same position: no T-junction, no crack. Answers how many distinct points the
// edge carries, so that a test can see the edge was refined at all.
size_t ExpectWatertight(const NiBezierPatch& a, const NiBezierPatch& b, float la, float lb, float lc)
{
    const std::vector<NiVec3> onA = UsedOnLine(a, la, lb, lc);
    const std::vector<NiVec3> onB = UsedOnLine(b, la, lb, lc);
    for (const NiVec3& p : onA) {
        EXPECT_TRUE(Contains(onB, p)) << p.x << "," << p.y;
    }
    for (const NiVec3& p : onB) {
        EXPECT_TRUE(Contains(onA, p)) << p.x << "," << p.y;
    }
    std::vector<NiVec3> distinct;
    for (const NiVec3& p : onA) {
        if (!Contains(distinct, p)) {
            distinct.push_back(p);
        }
    }
    return distinct.size();
}

// All triangles wound alike (sign) and covering the domain's projected area once.
void ExpectTiles(const NiBezierPatch& patch, float sign, float doubleArea)
{
    const NiVec3* p = patch.OutputPositions();
    const uint16_t* t = patch.OutputTriangles();
    for (uint32_t i = 0; i < patch.OutputTriangleCount(); ++i) {
        const NiVec3 e1 = p[t[3 * i + 1]].Subtract(p[t[3 * i]]);
        const NiVec3 e2 = p[t[3 * i + 2]].Subtract(p[t[3 * i]]);
        EXPECT_GT(sign * e1.Cross(e2).z, 0.0f) << i;
    }
    EXPECT_NEAR(sign * DoubleArea(patch), doubleArea, 1e-3f);
}

class NiWatertightTest : public ::testing::Test {
protected:
    template <class T>
    NiRefPtr<Open<T>> Add(const std::vector<NiVec3>& points)
    {
        // Every patch of the pair holds its control data (tessellated uniformly)
        // before the first adaptive pass, as a loaded mesh's patches do.
        NiRefPtr<Open<T>> patch = new Open<T>;
        patch->UseCamera(camera.Get());
        patch->SetCurvatureTolerance(0.001f);
        patch->Give(points, {}, {}, 0);
        patch->SetFlags(uint16_t(patch->Flags() | NiBezierPatch::kAdaptiveFlag));
        parent->AddChild(patch.Get());
        return patch;
    }
    // One pass: each patch tessellated in turn at the base level.
    template <class A, class B>
    void Pass(Open<A>& a, const std::vector<NiVec3>& pa, Open<B>& b, const std::vector<NiVec3>& pb, uint8_t base)
    {
        a.Give(pa, {}, {}, base);
        b.Give(pb, {}, {}, base);
    }

    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    NiRefPtr<NiCamera> camera = NearCamera(renderer.Get(), 0.95f, 0.05f, 0.9f);
    NiRefPtr<NiNode> parent = new NiNode;
};

}  // namespace

TEST_F(NiWatertightTest, TrianglesSharingAnEdgeTheSameWayOrMirroredAgree)
{
    const NiVec3 o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), xy(1, 1, 0);
    for (const bool mirrored : {false, true}) {
        parent = new NiNode;
        const std::vector<NiVec3> pa = BentTriangle(o, x, y);
        // Same way: the second's edge 2 runs from (1, 0) to (0, 1) as the first's.
        const std::vector<NiVec3> pb = mirrored ? BentTriangle(xy, y, x) : BentTriangle(xy, x, y);
        NiRefPtr<Open<NiBezierTriangle2>> a = Add<NiBezierTriangle2>(pa);
        NiRefPtr<Open<NiBezierTriangle2>> b = Add<NiBezierTriangle2>(pb);
        const int16_t code = mirrored ? -3 : 3;
        a->SetNeighbour(2, 1, code);
        b->SetNeighbour(2, 0, code);
        for (int pass = 0; pass < 2; ++pass) {
            Pass(*a, pa, *b, pb, 1);
            EXPECT_EQ(a->PassParity(), pass == 0 ? 1 : 0);
            EXPECT_EQ(b->PassParity(), pass == 0 ? 1 : 0);
            EXPECT_GT(ExpectWatertight(*a, *b, 1, 1, 1), 3u) << mirrored << pass;
            ExpectTiles(*a, 1.0f, 1.0f);
            ExpectTiles(*b, mirrored ? 1.0f : -1.0f, 1.0f);
            for (uint32_t e = 0; e < 3; ++e) {
                EXPECT_TRUE(Bit(a->EdgeVertexMask(e), 0) && Bit(a->EdgeVertexMask(e), 128));
            }
        }
    }
}

TEST_F(NiWatertightTest, RectanglesSharingAnEdgeAgree)
{
    const std::vector<NiVec3> pa = BentRectangle(0, 0);
    const std::vector<NiVec3> pb = BentRectangle(1, 0);
    NiRefPtr<Open<NiBezierRectangle2>> a = Add<NiBezierRectangle2>(pa);
    NiRefPtr<Open<NiBezierRectangle2>> b = Add<NiBezierRectangle2>(pb);
    a->SetNeighbour(2, 1, 2);  // right edge against the other's left edge, same way
    b->SetNeighbour(1, 0, 3);
    for (int pass = 0; pass < 2; ++pass) {
        Pass(*a, pa, *b, pb, 1);
        EXPECT_EQ(a->PassParity(), pass == 0 ? 1 : 0);
        EXPECT_GT(ExpectWatertight(*a, *b, 1, 0, 1), 3u) << pass;
        ExpectTiles(*a, 1.0f, 2.0f);
        ExpectTiles(*b, 1.0f, 2.0f);
        for (uint32_t e = 0; e < 4; ++e) {
            EXPECT_TRUE(Bit(a->EdgeVertexMask(e), 0) && Bit(a->EdgeVertexMask(e), 64));
        }
    }
}

TEST_F(NiWatertightTest, ARectangleBesideATriangleAgrees)
{
    const std::vector<NiVec3> pt = BentTriangle(NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0));
    const std::vector<NiVec3> pr = BentRectangle(0, -1);
    NiRefPtr<Open<NiBezierTriangle2>> t = Add<NiBezierTriangle2>(pt);
    NiRefPtr<Open<NiBezierRectangle2>> r = Add<NiBezierRectangle2>(pr);
    t->SetNeighbour(0, 1, 4);  // the triangle's edge 0 is the rectangle's top edge
    r->SetNeighbour(3, 0, 1);
    for (int pass = 0; pass < 2; ++pass) {
        Pass(*t, pt, *r, pr, 1);
        EXPECT_GT(ExpectWatertight(*t, *r, 0, 1, 0), 3u) << pass;
        ExpectTiles(*t, 1.0f, 1.0f);
        ExpectTiles(*r, 1.0f, 2.0f);
    }
    // And the other order: the rectangle first, asking the triangle live.
    for (int pass = 0; pass < 2; ++pass) {
        Pass(*r, pr, *t, pt, 1);
        EXPECT_GT(ExpectWatertight(*t, *r, 0, 1, 0), 3u) << pass;
    }
}
