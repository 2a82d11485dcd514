#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/geometry/NiGeometryClasses.h"
#include "engine/geometry/tests/NiGeometryLoad.h"
#include "engine/surface/NiSurfaceClasses.h"
#include "engine/surface/tests/NiSurfaceTestSupport.h"

namespace {

class NiBezierCylinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        NiRegisterGeometryClasses();
        NiRegisterSurfaceClasses();
    }
};

// A cylinder whose edge test a script may answer (-1 leaves it to the cylinder);
// every question is logged as (first column, row), every emitted vertex counted.
class ScriptedCylinder : public OpenCylinder<> {
public:
    std::function<int(uint16_t col0, uint16_t row, uint16_t col1)> script;
    std::vector<std::pair<uint16_t, uint16_t>> asked;
    uint32_t emitted = 0;

    bool EdgeNeedsSplit(uint16_t col0, uint16_t row0, uint16_t col1, uint16_t row1) override
    {
        asked.emplace_back(col0, row0);
        const int answer = script ? script(col0, row0, col1) : -1;
        return answer < 0 ? NiBezierCylinder::EdgeNeedsSplit(col0, row0, col1, row1) : answer != 0;
    }
    uint32_t EmitVertex(float u, float v) override
    {
        ++emitted;
        return NiBezierCylinder::EmitVertex(u, v);
    }
};

// Two straight curves of degree d with evenly spaced points: (i / d, 0, 0) and
// (i / d, 1, 0); the surface is the unit square, position (u, v, 0).
std::vector<NiVec3> StraightCurves(uint32_t d)
{
    std::vector<NiVec3> points;
    for (uint32_t c = 0; c < 2; ++c) {
        for (uint32_t i = 0; i <= d; ++i) {
            points.emplace_back(float(i) / float(d), float(c), 0.0f);
        }
    }
    return points;
}

std::vector<uint16_t> Triangles(const NiBezierPatch& patch)
{
    const uint16_t* t = patch.OutputTriangles();
    return std::vector<uint16_t>(t, t + 3 * patch.OutputTriangleCount());
}

// The u (= x) of every output vertex on the row at y, in increasing order.
std::vector<float> RowParameters(const NiBezierPatch& patch, float y)
{
    std::vector<float> u;
    for (uint32_t i = 0; i < patch.OutputVertexCount(); ++i) {
        if (patch.OutputPositions()[i].y == y) {
            u.push_back(patch.OutputPositions()[i].x);
        }
    }
    std::sort(u.begin(), u.end());
    return u;
}

// A cylinder record: the patch part (flat straight curves, or indices), then k.
NifBytes& CylinderRecord(NifBytes& b, uint16_t degree, uint16_t count, bool indexed, uint8_t level, uint8_t rows)
{
    AVObjectHead(b, "NiBezierCylinder", "cylinder", {}).U32(0);
    b.U16(degree).U16(count).U16(0).U16(0).U8(level).U32(indexed ? 1 : 0);
    for (uint32_t k = 0; k < count; ++k) {
        if (indexed) {
            b.U16(uint16_t(k));
        } else {
            const uint32_t d = degree > 0 ? degree : 1;
            b.F32(float(k % (d + 1)) / float(d)).F32(float(k / (d + 1))).F32(0);
        }
    }
    if (!indexed) {
        b.U32(0).U32(0);
    }
    return b.U8(rows);
}

}  // namespace

TEST_F(NiBezierCylinderTest, TheMaximumLevelKeepsTheFinestGridWithinSixteenBits)
{
    // 15 - log2(3 (k + 1)): 13.41, 10.41 and 5.41 for k = 0, 7 and 255.
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 13}, {7, 10}, {255, 5}};
    for (const auto& [rows, level] : cases) {
        NiRefPtr<OpenCylinder<>> cylinder = new OpenCylinder<>;
        cylinder->Curves(StraightCurves(2), rows, 0, false);
        EXPECT_EQ(cylinder->MaxTessellationLevel(), level) << int(rows);
        EXPECT_EQ(cylinder->RowVertexCount(), (1u << level) + 1) << int(rows);
        EXPECT_EQ(cylinder->RowCount(), rows + 2) << int(rows);
    }
}

TEST_F(NiBezierCylinderTest, TheSurfaceRunsAlongTheCurvesAndStraightAcross)
{
    NiRefPtr<OpenCylinder<>> cylinder = new OpenCylinder<>;
    cylinder->SetFlags(uint16_t(cylinder->Flags() | NiBezierPatch::kNormalsWantedFlag));
    cylinder->Curves(ArchCurves(3.0f), 0, 2, false);
    EXPECT_EQ(cylinder->CoefficientCount(), 3);
    EXPECT_EQ(cylinder->DerivativeCoefficientCount(), 1);
    EXPECT_EQ(cylinder->Binomials()[1], 2.0f);
    EXPECT_EQ(cylinder->DerivativeBinomials()[0], 1.0f);
    // At u = 0.5 both curves are 0.25 P0 + 0.5 P1 + 0.25 P2 = (0.5, y, 0.5 h); half
    // way across y = 0.5. Tu = P2 - P0 = (1, 0, 0), Tv = (0, 1, 0).
    EXPECT_TRUE(Near(cylinder->PointAt(0.5f, 0.5f), NiVec3(0.5f, 0.5f, 1.5f)));
    EXPECT_TRUE(Near(cylinder->NormalAt(0.5f, 0.5f), NiVec3(0, 0, 1)));
    // At u = 0 the curve is P0, Tu = 2 (P1 - P0) = (1, 0, 2h): the normal is
    // (1, 0, 6) x (0, 1, 0) = (-6, 0, 1) scaled to unit length.
    const float s = 1.0f / std::sqrt(37.0f);
    EXPECT_TRUE(Near(cylinder->NormalAt(0.0f, 0.25f), NiVec3(-6.0f * s, 0.0f, s)));
    // Uniform level 2, k = 0: 5 columns, 2 rows, 8 triangles.
    EXPECT_EQ(cylinder->OutputVertexCount(), 10);
    EXPECT_EQ(cylinder->OutputTriangleCount(), 8);
    EXPECT_TRUE(Near(cylinder->OutputPositions()[7], NiVec3(0.5f, 1.0f, 1.5f)));
    // The first cell: a = 0, b = 5.
    const std::vector<uint16_t> first = {0, 1, 5, 1, 6, 5};
    EXPECT_EQ(std::vector<uint16_t>(cylinder->OutputTriangles(), cylinder->OutputTriangles() + 6), first);
    EXPECT_TRUE(AllCounterClockwise(*cylinder));
}

TEST_F(NiBezierCylinderTest, InteriorRowsAndLevelsOutOfRange)
{
    NiRefPtr<OpenCylinder<>> cylinder = new OpenCylinder<>;
    cylinder->Curves(StraightCurves(3), 2, 1, false);
    // k = 2: rows at v = 0, 1/3, 2/3, 1; 3 columns.
    EXPECT_EQ(cylinder->OutputVertexCount(), 12);
    EXPECT_EQ(cylinder->OutputTriangleCount(), 12);
    EXPECT_TRUE(Near(cylinder->OutputPositions()[4], NiVec3(0.5f, 1.0f / 3.0f, 0)));
    // Lmax = 15 - log2 9 = 11.8: 12 is refused, nothing changes.
    ASSERT_EQ(cylinder->MaxTessellationLevel(), 11);
    NiTriShapeDynamicData* data = cylinder->ModelData();
    const uint16_t revision = data->Revision();
    cylinder->SetTessellationLevel(12);
    EXPECT_EQ(cylinder->TessellationLevel(), 1);
    EXPECT_EQ(data->Revision(), revision);
    cylinder->SetTessellationLevel(2);
    EXPECT_EQ(cylinder->OutputVertexCount(), 20);
}

TEST_F(NiBezierCylinderTest, StraightCurvesAtLevelZeroCloseInTwoTriangles)
{
    NiRefPtr<ScriptedCylinder> cylinder = new ScriptedCylinder;
    cylinder->Curves(StraightCurves(2), 0, 0, true);
    ASSERT_EQ(cylinder->OutputVertexCount(), 4);
    const NiVec3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(Near(cylinder->OutputPositions()[i], corners[i])) << i;
    }
    EXPECT_EQ(Triangles(*cylinder), (std::vector<uint16_t>{2, 0, 3, 1, 3, 0}));
}

TEST_F(NiBezierCylinderTest, ForcedStripsDownToTheBaseLevelThenLeavesAskTheirOuterRows)
{
    NiRefPtr<ScriptedCylinder> cylinder = new ScriptedCylinder;
    cylinder->Curves(StraightCurves(2), 1, 0, false);
    cylinder->SetAdaptive(true);
    cylinder->asked.clear();
    cylinder->SetTessellationLevel(2);
    ASSERT_EQ(cylinder->TessellationLevel(), 2);
    // The six row ends, then u = 0.5 (column 2048 of 4097), 0.25 (1024) and 0.75
    // (3072), each for rows 0, 1, 2 (v = 0, 0.5, 1).
    ASSERT_EQ(cylinder->OutputVertexCount(), 15);
    const float u[15] = {0, 1, 0, 1, 0, 1, 0.5f, 0.5f, 0.5f, 0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f};
    const float v[15] = {0, 0, 0.5f, 0.5f, 1, 1, 0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
    for (uint32_t i = 0; i < 15; ++i) {
        EXPECT_TRUE(Near(cylinder->OutputPositions()[i], NiVec3(u[i], v[i], 0))) << i;
    }
    EXPECT_EQ(cylinder->OutputTriangleCount(), 16);
    // Each of the four leaves asks row 0, then row 2 (the top), and splits nothing.
    const std::vector<std::pair<uint16_t, uint16_t>> asked = {{0, 0},    {0, 2},    {1024, 0}, {1024, 2},
                                                              {2048, 0}, {2048, 2}, {3072, 0}, {3072, 2}};
    EXPECT_EQ(cylinder->asked, asked);
    EXPECT_TRUE(AllCounterClockwise(*cylinder));
}

TEST_F(NiBezierCylinderTest, ALeafSplitsTheRowsBelowItsFirstNoAndAboveItsNext)
{
    NiRefPtr<ScriptedCylinder> cylinder = new ScriptedCylinder;
    cylinder->Curves(StraightCurves(2), 4, 0, false);
    // Rows 0 and 1 yes, 2 no; from the top 5 yes, 4 no.
    cylinder->script = [](uint16_t, uint16_t row, uint16_t) { return row == 0 || row == 1 || row == 5 ? 1 : 0; };
    cylinder->asked.clear();
    cylinder->SetAdaptive(true);
    const uint16_t c = cylinder->RowVertexCount();
    EXPECT_EQ(cylinder->asked, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}, {0, 1}, {0, 2}, {0, 5}, {0, 4}}));
    // Row ends 0..11 (row j: 2j left, 2j + 1 right), then the midpoints of rows
    // 0, 1 and 5 in asking order: 12, 13, 14.
    ASSERT_EQ(cylinder->OutputVertexCount(), 15);
    EXPECT_TRUE(Near(cylinder->OutputPositions()[14], NiVec3(0.5f, 1.0f, 0)));
    EXPECT_EQ(c, 1 + (1u << cylinder->MaxTessellationLevel()));
    const std::vector<uint16_t> expected = {
        // Band 0, both rows split, even.
        2, 0, 13, 12, 13, 0, 12, 1, 13, 3, 13, 1,
        // Band 1, split below, unsplit above.
        2, 13, 4, 5, 4, 13, 3, 5, 13,
        // Bands 2 (even) and 3 (odd), unsplit.
        6, 4, 7, 5, 7, 4, 6, 7, 8, 9, 8, 7,
        // Band 4, unsplit below, split above.
        10, 8, 14, 9, 14, 8, 11, 14, 9};
    EXPECT_EQ(Triangles(*cylinder), expected);
    EXPECT_TRUE(AllCounterClockwise(*cylinder));
}

TEST_F(NiBezierCylinderTest, AtTheMaximumBaseLevelEveryStripIsSplitByForce)
{
    // k = 255: Lmax 5, c = 33.
    NiRefPtr<ScriptedCylinder> cylinder = new ScriptedCylinder;
    cylinder->Curves(StraightCurves(2), 255, 0, true);
    cylinder->asked.clear();
    cylinder->SetTessellationLevel(5);
    EXPECT_TRUE(cylinder->asked.empty());
    EXPECT_EQ(cylinder->OutputVertexCount(), 257 * 33);
    EXPECT_EQ(cylinder->OutputTriangleCount(), 2 * 32 * 256);
    EXPECT_TRUE(AllCounterClockwise(*cylinder));
    // The first leaf's bands alternate their diagonals: band 0 (Lt, Lb, Rt), band 1 (Lb, Rb, Lt).
    const std::vector<uint16_t> t = Triangles(*cylinder);
    const NiVec3* p = cylinder->OutputPositions();
    EXPECT_TRUE(Near(p[t[0]], NiVec3(0, 1.0f / 256.0f, 0)));
    EXPECT_TRUE(Near(p[t[1]], NiVec3(0, 0, 0)));
    EXPECT_TRUE(Near(p[t[2]], NiVec3(1.0f / 32.0f, 1.0f / 256.0f, 0)));
    EXPECT_TRUE(Near(p[t[6]], NiVec3(0, 1.0f / 256.0f, 0)));
    EXPECT_TRUE(Near(p[t[7]], NiVec3(1.0f / 32.0f, 1.0f / 256.0f, 0)));
    EXPECT_TRUE(Near(p[t[8]], NiVec3(0, 2.0f / 256.0f, 0)));

    // Every row answering yes at every level gives the same full grid.
    cylinder->script = [](uint16_t, uint16_t, uint16_t) { return 1; };
    cylinder->SetTessellationLevel(0);
    EXPECT_FALSE(cylinder->asked.empty());
    EXPECT_EQ(cylinder->OutputVertexCount(), 257 * 33);
    EXPECT_EQ(cylinder->OutputTriangleCount(), 2 * 32 * 256);
}

TEST_F(NiBezierCylinderTest, TheArchIsRefinedWhereItsChordsBend)
{
    // k = 0, base level 0. Suu = 2 (P0 - 2 P1 + P2) = (0, 0, -4h) everywhere; a
    // segment of width D splits when 0.1 |chord|^2 < 16 h^2 D^4, the chord read
    // from z = 2h u (1 - u). h = 1: [0, 1/8] stays (0.0063 > 0.0039) but
    // [1/4, 3/8] splits (0.0024 < 0.0039).
    struct Case {
        float h;
        std::vector<float> u;
        uint16_t triangles;
    };
    const std::vector<Case> cases = {
        {1.0f,
         {0, 0.125f, 0.25f, 0.3125f, 0.375f, 0.4375f, 0.5f, 0.5625f, 0.625f, 0.6875f, 0.75f, 0.875f, 1},
         24},
        {0.5f, {0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1}, 16},
        // 0.1 > 16 x 0.0025: the whole patch is one leaf.
        {0.05f, {0, 1}, 2},
    };
    for (const Case& c : cases) {
        NiRefPtr<ScriptedCylinder> cylinder = new ScriptedCylinder;
        cylinder->Curves(ArchCurves(c.h), 0, 0, true);
        EXPECT_EQ(cylinder->OutputVertexCount(), 2 * c.u.size()) << c.h;
        EXPECT_EQ(cylinder->OutputTriangleCount(), c.triangles) << c.h;
        EXPECT_EQ(RowParameters(*cylinder, 0.0f), c.u) << c.h;
        EXPECT_EQ(RowParameters(*cylinder, 1.0f), c.u) << c.h;
        EXPECT_TRUE(AllCounterClockwise(*cylinder)) << c.h;
        // A segment whose midpoint has its vertex already is answered yes at once.
        if (c.u.size() > 2) {
            const uint32_t before = cylinder->emitted;
            EXPECT_TRUE(cylinder->NiBezierCylinder::EdgeNeedsSplit(0, 0, cylinder->RowVertexCount() - 1, 0));
            EXPECT_EQ(cylinder->emitted, before);
        }
    }
}

TEST_F(NiBezierCylinderTest, ADegreeOneCylinderTessellatesWithoutEverSplitting)
{
    const std::vector<uint8_t> bytes = OneRecord([](NifBytes& b) {
        CylinderRecord(b, 1, 4, false, 1, 0);
    });
    EXPECT_TRUE(FixtureMatches("cylinder-degree-1.nif", bytes));
    NiRefPtr<NiObject> loaded = Load(bytes);
    auto* cylinder = NiKindCast<NiBezierCylinder>(loaded.Get());
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->DerivativeCoefficientCount(), 0);
    EXPECT_EQ(cylinder->OutputVertexCount(), 6);
    EXPECT_TRUE(Near(cylinder->OutputPositions()[4], NiVec3(0.5f, 1, 0)));
    EXPECT_EQ(SaveToBytes(cylinder), bytes);
    // Level 1: the forced midpoints of both rows, then two leaves that split nothing.
    cylinder->SetAdaptive(true);
    EXPECT_EQ(cylinder->OutputVertexCount(), 6);
    EXPECT_EQ(cylinder->OutputTriangleCount(), 4);
}

TEST_F(NiBezierCylinderTest, AStoredLevelAboveTheMaximumIsClamped)
{
    const std::vector<uint8_t> bytes = OneRecord([](NifBytes& b) { CylinderRecord(b, 2, 6, false, 200, 255); });
    EXPECT_TRUE(FixtureMatches("cylinder-level-200.nif", bytes));
    NiRefPtr<NiObject> loaded = Load(bytes);
    auto* cylinder = NiKindCast<NiBezierCylinder>(loaded.Get());
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->TessellationLevel(), 5);
    EXPECT_EQ(cylinder->OutputVertexCount(), 33 * 257);
}

TEST_F(NiBezierCylinderTest, EachMalformedCylinderFailsItsLoadCleanly)
{
    const std::vector<MalformedRecord> cases = {
        {"cylinder-indexed.nif", "may not be indexed", [](NifBytes& b) { CylinderRecord(b, 2, 6, true, 0, 0); }},
        {"cylinder-degree-0.nif", "has degree 0", [](NifBytes& b) { CylinderRecord(b, 0, 2, false, 0, 0); }},
        {"cylinder-five-points.nif", "has 5 control points, not 4",
         [](NifBytes& b) { CylinderRecord(b, 1, 5, false, 0, 0); }},
    };
    ExpectEachRecordRefused(cases);
    // A file that ends before the row count.
    std::vector<uint8_t> cut = OneRecord([](NifBytes& b) { CylinderRecord(b, 1, 4, false, 0, 0); });
    cut.resize(cut.size() - 9);
    EXPECT_TRUE(FixtureMatches("cylinder-cut-before-rows.nif", cut));
    EXPECT_FALSE(Load(cut));
}

TEST_F(NiBezierCylinderTest, CopiesAndRoundTripsKeepTheRowsAndTables)
{
    NiRefPtr<OpenCylinder<>> cylinder = new OpenCylinder<>;
    cylinder->Curves(ArchCurves(1.0f), 3, 2, true, {{0, 0}, {0.5f, 0}, {1, 0}, {0, 1}, {0.5f, 1}, {1, 1}},
                     {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}});
    NiRefPtr<NiObject> made = cylinder->MakeCopy();
    auto* copy = NiKindCast<NiBezierCylinder>(made.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsSameAs(cylinder.Get()));
    EXPECT_EQ(copy->InteriorRowCount(), 3);
    EXPECT_EQ(copy->OutputVertexCount(), cylinder->OutputVertexCount());
    EXPECT_EQ(copy->DerivativeBinomials()[0], 1.0f);
    // Colours run straight across: half way, half red and half blue.
    const uint32_t i = copy->EmitVertex(0.25f, 0.5f);
    EXPECT_EQ(copy->OutputColors()[i], NiFloatRgba(0.5f, 0, 0.5f, 1));
    EXPECT_EQ(copy->OutputTextures()[i], NiVec2(0.25f, 0.5f));

    const std::vector<uint8_t> saved = SaveToBytes(cylinder.Get());
    NiRefPtr<NiObject> loaded = Load(saved);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsSameAs(cylinder.Get()));
    EXPECT_EQ(SaveToBytes(loaded.Get()), saved);
    // Another row count is another cylinder.
    NiRefPtr<OpenCylinder<>> other = new OpenCylinder<>;
    other->Curves(ArchCurves(1.0f), 4, 2, true, {{0, 0}, {0.5f, 0}, {1, 0}, {0, 1}, {0.5f, 1}, {1, 1}},
                  {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}});
    EXPECT_FALSE(other->IsSameAs(cylinder.Get()));
}
