#include <gtest/gtest.h>

#include "engine/core/NiRefPtr.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/geometry/NiTriStripData.h"
#include "engine/geometry/NiTriStripsData.h"
#include "engine/geometry/NiTrianglesData.h"
#include "engine/geometry/NormalizeVectors.h"
#include "engine/geometry/tests/NiGeometryTestSupport.h"

namespace {

// Two triangles meeting at a seam: A (0, 1, 2) in z = 0 faces +z, since
// (1,0,0) x (-1,1,0) = (0,0,1); B (3, 4, 5) in x = 0 faces +x, since
// (0,1,0) x (0,-1,1) = (1,0,0). Vertex 3 repeats vertex 0's position.
NiTriShapeData* Seam()
{
    return new NiTriShapeData(
        6,
        Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 0), NiVec3(0, 1, 0),
                       NiVec3(0, 0, 1)}),
        nullptr, nullptr, nullptr, 2, Indices({0, 1, 2, 3, 4, 5}));
}

// The strip 0 (0,0,0), 1 (1,0,0), 2 (0,1,0), 3 (1,1,1). Triangle 0 faces +z; triangle 1,
// wound (1, 3, 2): (0,1,1) x (-1,0,-1) = (-1,-1,1), unit (-0.577, -0.577, 0.577).
// Vertices 1 and 2 sum both: (-0.577, -0.577, 1.577), of length 1.776.
NiVec3* BentStrip()
{
    return Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(1, 1, 1)});
}

const NiVec3 kBent[4] = {NiVec3(0, 0, 1), NiVec3(-0.325f, -0.325f, 0.888f), NiVec3(-0.325f, -0.325f, 0.888f),
                         NiVec3(-0.577f, -0.577f, 0.577f)};

}  // namespace

TEST(NiNormalsTest, ASeamGroupJoinsTwoVerticesNormals)
{
    NiRefPtr<NiTriShapeData> apart = Seam();
    apart->CalculateNormals();
    EXPECT_TRUE(Near(apart->Normals()[0], NiVec3(0, 0, 1)));
    EXPECT_TRUE(Near(apart->Normals()[3], NiVec3(1, 0, 0)));

    // One group per vertex: 0 and 3 list each other; (0,0,1) + (1,0,0) scaled to unit length.
    NiRefPtr<NiTriShapeData> joined = Seam();
    NiSharedNormalGroup* groups = new NiSharedNormalGroup[6];
    groups[0] = {1, Indices({3})};
    groups[3] = {1, Indices({0})};
    joined->SetSharedNormalGroups(6, groups);
    joined->CalculateNormals();
    EXPECT_TRUE(Near(joined->Normals()[0], NiVec3(0.707f, 0, 0.707f)));
    EXPECT_TRUE(Near(joined->Normals()[3], NiVec3(0.707f, 0, 0.707f)));
    EXPECT_TRUE(Near(joined->Normals()[1], NiVec3(0, 0, 1)));

    // Groups not one per vertex are ignored.
    NiRefPtr<NiTriShapeData> ignored = Seam();
    NiSharedNormalGroup* one = new NiSharedNormalGroup[1];
    one[0] = {1, Indices({3})};
    ignored->SetSharedNormalGroups(1, one);
    ignored->CalculateNormals();
    EXPECT_TRUE(Near(ignored->Normals()[0], NiVec3(0, 0, 1)));
}

TEST(NiNormalsTest, FlatNormalsAreStoredPerTriangle)
{
    // The second triangle is the first turned over.
    NiRefPtr<NiTrianglesData> data = new NiTrianglesData(
        6,
        Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 0), NiVec3(0, 1, 0),
                       NiVec3(1, 0, 0)}),
        nullptr, nullptr, nullptr);
    data->CalculateNormals();
    for (int v = 0; v < 3; ++v) {
        EXPECT_TRUE(Near(data->Normals()[v], NiVec3(0, 0, 1))) << v;
        EXPECT_TRUE(Near(data->Normals()[v + 3], NiVec3(0, 0, -1))) << v;
    }
}

TEST(NiNormalsTest, StripAndStripsNormalsMatchTheHandValues)
{
    NiRefPtr<NiTriStripData> strip = new NiTriStripData(4, BentStrip(), nullptr, nullptr, nullptr);
    strip->CalculateNormals();
    // A second strip of length 2 holds no triangle and adds nothing.
    NiRefPtr<NiTriStripsData> strips = new NiTriStripsData(4, BentStrip(), nullptr, nullptr, nullptr, 2, 2,
                                                           Indices({4, 2}), Indices({0, 1, 2, 3, 3, 0}));
    strips->CalculateNormals();
    for (int v = 0; v < 4; ++v) {
        EXPECT_TRUE(Near(strip->Normals()[v], kBent[v])) << v;
        EXPECT_TRUE(Near(strips->Normals()[v], kBent[v])) << v;
    }
    // With one active triangle, only triangle 0 counts (the odd count's last triangle).
    strip->SetActiveTriangleCount(1);
    strip->CalculateNormals();
    for (int v = 0; v < 3; ++v) {
        EXPECT_TRUE(Near(strip->Normals()[v], NiVec3(0, 0, 1))) << v;
    }
}

TEST(NiNormalsTest, ZeroAreaTrianglesAndZeroVectorsStayZero)
{
    // Three points on one line, and a vertex no triangle uses.
    NiRefPtr<NiTriShapeData> line = new NiTriShapeData(
        4, Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(2, 0, 0), NiVec3(5, 5, 5)}), nullptr, nullptr,
        nullptr, 1, Indices({0, 1, 2}));
    line->CalculateNormals();
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(line->Normals()[v], NiVec3::ZERO) << v;
    }
    // Every second vector of a 24-byte stride: (3, 0, 4) becomes (0.6, 0, 0.8), the zero one stays.
    NiVec3 vectors[4] = {NiVec3(3, 0, 4), NiVec3(7, 7, 7), NiVec3(0, 0, 0), NiVec3(7, 7, 7)};
    NormalizeVectors(vectors, 2, 2 * sizeof(NiVec3));
    EXPECT_TRUE(Near(vectors[0], NiVec3(0.6f, 0, 0.8f)));
    EXPECT_EQ(vectors[1], NiVec3(7, 7, 7));
    EXPECT_EQ(vectors[2], NiVec3::ZERO);
}
