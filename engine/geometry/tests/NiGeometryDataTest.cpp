/*
 * Builds small geometry data objects from hand-made vertex and index blocks and checks the counts,
 * bounds, revisions and triangle corners they answer. The blocks go over to the data objects,
 * which are held by reference pointers, so nothing here frees an array. Active counts and corners
 * are mostly read through the base class, so one set of checks runs against each class's own rule.
 * The strip checks also query triangles out of order and across two objects, since an answer must
 * not depend on the query before it.
 */
#include "engine/geometry/NiGeometryData.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NiRefPtr.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/geometry/NiTriShapeDynamicData.h"
#include "engine/geometry/NiTriStripData.h"
#include "engine/geometry/NiTriStripsData.h"
#include "engine/geometry/NiTrianglesData.h"
#include "engine/geometry/tests/NiGeometryTestSupport.h"

namespace {

using Triple = std::array<uint16_t, 3>;

// Reads one triangle back from a data object. The other Indices, called with a braced list, builds
// an index block instead.
Triple Indices(const NiGeometryData& data, uint16_t i)
{
    // Starts from 9s, not zeros, so that the (0, 0, 0) expected past the triangle count has to be
    // written by the call.
    Triple t{9, 9, 9};
    data.TriangleIndices(i, t[0], t[1], t[2]);
    return t;
}

// Gives a new block on each call because the data object takes its positions over; two objects
// must not be given the same one.
NiVec3* Zeros(uint16_t n)
{
    return new NiVec3[n];
}

}  // namespace

TEST(NiGeometryDataTest, CoordinatesGiveOneSetAndNoneGiveNoSet)
{
    NiRefPtr<NiGeometryData> plain = new NiGeometryData(2, Zeros(2), nullptr, nullptr, nullptr);
    EXPECT_EQ(plain->TextureSetCount(), 0);
    EXPECT_EQ(plain->TextureSet(0), nullptr);
    // Has to be the next data object built after plain: the serial ids below must differ by
    // exactly 1.
    NiRefPtr<NiGeometryData> textured = new NiGeometryData(2, Zeros(2), nullptr, nullptr, new NiVec2[2]);
    EXPECT_EQ(textured->TextureSetCount(), 1);
    // Set 0 starts where the coordinate block starts, so both pointers agree; with one set, index
    // 1 is already past the end and gives null.
    EXPECT_EQ(textured->TextureSet(0), textured->Textures());
    EXPECT_EQ(textured->TextureSet(1), nullptr);
    // Serial ids in construction order.
    EXPECT_EQ(textured->SerialId(), plain->SerialId() + 1);
    EXPECT_NE(plain->SerialId(), 0u);
}

TEST(NiGeometryDataTest, TheRevisionSkipsZeroWhenItWraps)
{
    NiRefPtr<NiGeometryData> data = new NiGeometryData;
    EXPECT_EQ(data->Revision(), 0);
    data->BumpRevision();
    EXPECT_EQ(data->Revision(), 1);
    // Makes 65534 bumps, from revision 1 up to 65535, the top of 16 bits. One more bump would wrap
    // to 0, the value of an object never bumped, so it has to land on 1.
    for (uint32_t i = 1; i < 65535; ++i) {
        data->BumpRevision();
    }
    EXPECT_EQ(data->Revision(), 65535);
    data->BumpRevision();
    EXPECT_EQ(data->Revision(), 1);
}

TEST(NiGeometryDataTest, ReplaceArraysKeepsTheSameBlockAndRefitsTheBound)
{
    NiVec3* positions = Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(2, 0, 0)});
    NiRefPtr<NiGeometryData> data = new NiGeometryData(2, positions, new NiVec3[2], nullptr, nullptr);
    EXPECT_EQ(data->Bound().m_kCenter, NiVec3(1, 0, 0));
    // Writes through the raw pointer, which stays valid while data holds the block. The points now
    // span x = 0 to 4, so the refitted bound has its centre at 2 and a radius of 2.
    positions[1] = NiVec3(4, 0, 0);
    // The same position block stays (a sanitizer run sees any use after a free);
    // the old normals go, the new colours come.
    data->ReplaceArrays(2, positions, nullptr, new NiFloatRgba[2], nullptr);
    EXPECT_EQ(data->Vertices(), positions);
    EXPECT_EQ(data->Normals(), nullptr);
    EXPECT_NE(data->Colors(), nullptr);
    EXPECT_EQ(data->Bound().m_kCenter, NiVec3(2, 0, 0));
    EXPECT_EQ(data->Bound().m_fRadius, 2.0f);
}

TEST(NiGeometryDataTest, ActiveCountsAfterSetActiveVertexCount)
{
    // Each class of 9 vertices (strips: 7 triangles; triangles: 3; list: 3 triangles).
    auto shape = [] { return NiRefPtr<NiGeometryData>(new NiTriShapeData(9, Zeros(9), nullptr, nullptr, nullptr, 3,
                                                                          Indices({0, 1, 2, 3, 4, 5, 6, 7, 8}))); };
    auto dynamic = [] {
        return NiRefPtr<NiGeometryData>(new NiTriShapeDynamicData(9, Zeros(9), nullptr, nullptr, nullptr, 3,
                                                                  Indices({0, 1, 2, 3, 4, 5, 6, 7, 8}), 9, 3));
    };
    auto triangles = [] { return NiRefPtr<NiGeometryData>(new NiTrianglesData(9, Zeros(9), nullptr, nullptr, nullptr)); };
    auto strip = [] { return NiRefPtr<NiGeometryData>(new NiTriStripData(9, Zeros(9), nullptr, nullptr, nullptr)); };
    // One strip of 9 indices holds 9 - 2 = 7 triangles.
    auto strips = [] {
        return NiRefPtr<NiGeometryData>(new NiTriStripsData(9, Zeros(9), nullptr, nullptr, nullptr, 7, 1, Indices({9}),
                                                            Indices({0, 1, 2, 3, 4, 5, 6, 7, 8})));
    };
    struct Case {
        const char* name;
        // A plain function pointer, which is why the lambdas, none with a capture, are converted
        // with a leading + in the table.
        NiRefPtr<NiGeometryData> (*make)();
        uint16_t set;
        uint16_t vertices;
        uint16_t triangles;
    };
    // An unindexed list rounds down to whole triangles, so 8 vertices become 2 triangles and 2 x 3
    // = 6 active vertices. A strip of n vertices holds n - 2 triangles: 5 give 3, while 2 give
    // none and the active vertices drop to 0 as well.
    const Case cases[] = {
        {"list ignores it", +shape, 4, 9, 3},
        {"dynamic stores it", +dynamic, 4, 4, 3},
        {"dynamic never passes the total", +dynamic, 12, 9, 3},
        {"triangles: 8 / 3 = 2 triangles", +triangles, 8, 6, 2},
        {"triangles: past the total", +triangles, 30, 9, 3},
        {"strip: 2 vertices hold none", +strip, 2, 0, 0},
        {"strip: 5 vertices, 3 triangles", +strip, 5, 5, 3},
        {"strip: the vertex count and more, all", +strip, 9, 9, 7},
        {"strips ignore it", +strips, 4, 9, 7},
    };
    for (const Case& c : cases) {
        // A new object for each row, so that no count set by an earlier row carries over.
        NiRefPtr<NiGeometryData> data = c.make();
        data->SetActiveVertexCount(c.set);
        EXPECT_EQ(data->ActiveVertexCount(), c.vertices) << c.name;
        EXPECT_EQ(data->ActiveTriangleCount(), c.triangles) << c.name;
    }
}

TEST(NiGeometryDataTest, ActiveTriangleCountsAreClampedWhereTheClassKeepsThem)
{
    NiRefPtr<NiTrianglesData> triangles = new NiTrianglesData(9, Zeros(9), nullptr, nullptr, nullptr);
    triangles->SetActiveTriangleCount(1);
    EXPECT_EQ(triangles->ActiveVertexCount(), 3);
    // 9 vertices hold 3 triangles, so 8 is cut to 3.
    triangles->SetActiveTriangleCount(8);
    EXPECT_EQ(triangles->ActiveTriangleCount(), 3);
    NiRefPtr<NiTriStripData> strip = new NiTriStripData(5, Zeros(5), nullptr, nullptr, nullptr);
    // No triangles means no vertices, not 0 + 2; from one triangle up the strip rule applies, so 3
    // triangles below use 3 + 2 = 5 vertices.
    strip->SetActiveTriangleCount(0);
    EXPECT_EQ(strip->ActiveVertexCount(), 0);
    strip->SetActiveTriangleCount(3);
    EXPECT_EQ(strip->ActiveVertexCount(), 5);
    NiRefPtr<NiTriShapeDynamicData> dynamic =
        new NiTriShapeDynamicData(6, Zeros(6), nullptr, nullptr, nullptr, 2, Indices({0, 1, 2, 3, 4, 5}), 3, 1);
    EXPECT_EQ(dynamic->ActiveTriangleCount(), 1);
    // Only the active count is cut to the total of 2; the total and the list length of 2 x 3 = 6
    // stay as built.
    dynamic->SetActiveTriangleCount(5);
    EXPECT_EQ(dynamic->ActiveTriangleCount(), 2);
    EXPECT_EQ(dynamic->TriangleCount(), 2);
    EXPECT_EQ(dynamic->TriListLength(), 6u);
}

TEST(NiGeometryDataTest, TriangleIndicesPerClassWithStripWindings)
{
    NiRefPtr<NiTriShapeData> shape =
        new NiTriShapeData(4, SquareCorners(), nullptr, nullptr, nullptr, 2, Indices({0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Indices(*shape, 1), (Triple{0, 2, 3}));
    NiRefPtr<NiTrianglesData> triangles = new NiTrianglesData(6, Zeros(6), nullptr, nullptr, nullptr);
    EXPECT_EQ(Indices(*triangles, 1), (Triple{3, 4, 5}));
    // One strip (0, 1, 2, 3): triangle 1 is wound like triangle 0 in both strip classes.
    NiRefPtr<NiTriStripData> strip = new NiTriStripData(4, SquareCorners(), nullptr, nullptr, nullptr);
    EXPECT_EQ(Indices(*strip, 0), (Triple{0, 1, 2}));
    // The two classes swap different corners of an odd triangle: (1, 3, 2) here, (2, 1, 3) in the
    // multi-strip class. One is a rotation of the other, so both face the same way.
    EXPECT_EQ(Indices(*strip, 1), (Triple{1, 3, 2}));
    NiRefPtr<NiTriStripsData> strips =
        new NiTriStripsData(4, SquareCorners(), nullptr, nullptr, nullptr, 2, 1, Indices({4}), Indices({0, 1, 2, 3}));
    EXPECT_EQ(Indices(*strips, 0), (Triple{0, 1, 2}));
    EXPECT_EQ(Indices(*strips, 1), (Triple{2, 1, 3}));
    // Past the count: (0, 0, 0).
    for (const NiGeometryData* data : {static_cast<NiGeometryData*>(shape.Get()), static_cast<NiGeometryData*>(triangles.Get()),
                                       static_cast<NiGeometryData*>(strip.Get()), static_cast<NiGeometryData*>(strips.Get())}) {
        // Each of the four objects holds two triangles, so 2 is the first index past the end.
        EXPECT_EQ(Indices(*data, 2), (Triple{0, 0, 0})) << data->GetTypeRecord()->ClassName();
    }
}

TEST(NiGeometryDataTest, StripsAskedOutOfOrderAnswerAsInOrder)
{
    // Strips (0 1 2 3 4), (5 6) holding none, (7 8 9 10): triangles 0-2, then 3-4.
    NiRefPtr<NiTriStripsData> strips =
        new NiTriStripsData(11, Zeros(11), nullptr, nullptr, nullptr, 5, 3, Indices({5, 2, 4}),
                            Indices({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The swap of odd triangles counts from the start of each strip, not of the object: triangle 3
    // opens the third strip and stays (7, 8, 9), and triangle 4 is swapped to (9, 8, 10). The
    // strip of length 2 adds no triangle, but its two indices still have to be stepped over.
    const std::vector<Triple> expected = {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {7, 8, 9}, {9, 8, 10}};
    std::vector<Triple> inOrder;
    for (uint16_t i = 0; i < 5; ++i) {
        inOrder.push_back(Indices(*strips, i));
    }
    EXPECT_EQ(inOrder, expected);
    // Covers a jump to the last triangle, a jump back to the first, a repeated query and single
    // steps forward.
    for (uint16_t i : {4, 0, 3, 3, 1, 2, 4}) {
        EXPECT_EQ(Indices(*strips, i), expected[i]) << i;
    }
    // Another object between two queries restarts the walk.
    NiRefPtr<NiTriStripsData> other =
        new NiTriStripsData(4, Zeros(4), nullptr, nullptr, nullptr, 2, 1, Indices({4}), Indices({0, 1, 2, 3}));
    // Queries to the two objects alternate; a walk position kept without regard to its object
    // could give corners from the wrong strip.
    EXPECT_EQ(Indices(*strips, 2), expected[2]);
    EXPECT_EQ(Indices(*other, 1), (Triple{2, 1, 3}));
    EXPECT_EQ(Indices(*strips, 3), expected[3]);
}
