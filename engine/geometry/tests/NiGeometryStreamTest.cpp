/*
 * Saves geometry scenes to bytes, loads them back and compares objects, bytes and stored fixtures.
 * Class factories have to be registered before a load, which the fixture does ahead of each test.
 * Valid input comes from one scene that holds every shape and data class handled here; broken
 * input is written field by field, with one rule violated per record. Further tests cover counts
 * clamped on load, data that the saver refuses, clones that share their data, and the lines listed
 * for a viewer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiStream.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/geometry/NiGeometryClasses.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeDynamicData.h"
#include "engine/geometry/NiTriStrip.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/geometry/NiTriangles.h"
#include "engine/geometry/tests/NiGeometryLoad.h"
#include "engine/geometry/tests/NiGeometryTestSupport.h"

namespace {

class NiGeometryStreamTest : public ::testing::Test {
protected:
    // Runs before every test, so the registration calls are repeated within one process.
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        NiRegisterGeometryClasses();
    }
};

// A node over one shape of each class, their data of each class: the indexed list
// with colours, two coordinate sets and seam groups, the dynamic list in part
// active, the unindexed list, the strip and two strips.
NiRefPtr<NiNode> EveryGeometryClass()
{
    // The order of the children matters: the round-trip test finds the indexed list at 0, the
    // dynamic list at 1 and the strip at 3.
    NiRefPtr<NiNode> root = new NiNode;
    root->AssignName("geometry");
    // Two sets of 4 coordinates, one set after the other: set 1 begins at entry 4, so its vertex 3
    // is entry 7, (0, 0.5).
    NiVec2* uv = Block<NiVec2>({NiVec2(0, 0), NiVec2(1, 0), NiVec2(1, 1), NiVec2(0, 1), NiVec2(0.5f, 0),
                                NiVec2(1, 0.5f), NiVec2(0.5f, 1), NiVec2(0, 0.5f)});
    auto* listData = new NiTriShapeData(
        4, SquareCorners(), Block<NiVec3>({NiVec3(0, 0, 1), NiVec3(0, 0, 1), NiVec3(0, 0, 1), NiVec3(0, 0, 1)}),
        Block<NiFloatRgba>({NiFloatRgba(1, 0, 0, 1), NiFloatRgba(0, 1, 0, 1), NiFloatRgba(0, 0, 1, 1),
                            NiFloatRgba(1, 1, 1, 0.5f)}),
        uv, 2, Indices({0, 1, 2, 0, 2, 3}));
    // A coordinate block counts as one set after construction; the second half is reached only
    // once the count is 2.
    listData->SetTextureSetCount(2);
    // One group for each of the 4 vertices. Only group 1 is filled, with the two entries 2 and 3.
    NiSharedNormalGroup* groups = new NiSharedNormalGroup[4];
    groups[1] = {2, Indices({2, 3})};
    listData->SetSharedNormalGroups(4, groups);
    NiTriShape* list = new NiTriShape(listData);
    list->AssignName("list");
    root->AddChild(list);
    // Holds 2 triangles but has 3 vertices and 1 triangle active, so a load that mixes up totals
    // and active counts is noticed.
    NiTriShape* dynamic = new NiTriShape(new NiTriShapeDynamicData(4, SquareCorners(), nullptr, nullptr, nullptr, 2,
                                                                   Indices({0, 1, 2, 0, 2, 3}), 3, 1));
    dynamic->AssignName("dynamic");
    root->AddChild(dynamic);
    NiTriangles* triangles = new NiTriangles(new NiTrianglesData(
        3, Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)}), nullptr, nullptr, nullptr));
    root->AddChild(triangles);
    auto* stripData = new NiTriStripData(4, SquareCorners(), nullptr, nullptr, nullptr);
    // 1 of the 2 triangles, a value that differs from the total and so has to come from the file.
    stripData->SetActiveTriangleCount(1);
    NiTriStrip* strip = new NiTriStrip(stripData);
    strip->SetLocalTranslate(NiVec3(0, 0, 2));
    root->AddChild(strip);
    // Lengths 4 and 3 add up to 7 indices and hold 2 + 1 = 3 triangles, which is 3 + 2 x 2 = 7 the
    // other way round.
    root->AddChild(new NiTriStrips(new NiTriStripsData(5, new NiVec3[5], nullptr, nullptr, nullptr, 3, 2,
                                                       Indices({4, 3}), Indices({0, 1, 2, 3, 2, 3, 4}))));
    return root;
}

// The head of a data record through its vertex arrays: vertices, positions (all
// zero) when given, no normals, a zero bound, no colours, the coordinate sets and
// the coordinates' presence word (no coordinates follow).
NifBytes& DataHead(NifBytes& b, const char* className, uint16_t vertices, bool positions, uint16_t textureSets = 0,
                   bool textures = false)
{
    // Returns the same buffer, so a caller chains the fields of its class directly behind the
    // head. With textures set, the presence word promises coordinates that are not written, so
    // such a record is only fit for a load that must stop before reading them.
    b.Str(className).U16(vertices).U32(positions ? 1 : 0);
    for (uint32_t i = 0; positions && i < 3u * vertices; ++i) {
        b.F32(0);
    }
    b.U32(0).F32(0).F32(0).F32(0).F32(0).U32(0).U16(textureSets).U32(textures ? 1 : 0);
    return b;
}

using Malformed = MalformedRecord;

// Each row gives a fixture name, a part of the expected error text and the function that writes
// the record. The text is searched for in the loader's message, so rewording a message there means
// changing it here too.
std::vector<Malformed> MalformedCases()
{
    return {
        // 1 triangle, 4 indices.
        {"list-length-not-three-per-triangle.nif", "not 3 x triangles long",
         [](NifBytes& b) { DataHead(b, "NiTriShapeData", 3, true).U16(1).U32(4).U16(0).U16(1).U16(2).U16(0).U16(0); }},
        // Index 3 of 3 vertices.
        {"list-index-past-vertices.nif", "triangle index is not below",
         [](NifBytes& b) { DataHead(b, "NiTriShapeData", 3, true).U16(1).U32(3).U16(0).U16(1).U16(3).U16(0); }},
        // Group 0 names vertex 5 of 3.
        {"seam-entry-past-vertices.nif", "shared-normal entry is not below",
         [](NifBytes& b) {
             // 1 triangle with 3 indices (0, 1, 2), then a group count of 3, one per vertex.
             DataHead(b, "NiTriShapeData", 3, true).U16(1).U32(3).U16(0).U16(1).U16(2).U16(3);
             // Group 0 has one entry, vertex 5; groups 1 and 2 are empty.
             b.U16(1).U16(5).U16(0).U16(0);
         }},
        // 2 triangles in one strip need 4 indices; its length says 3.
        {"strip-lengths-miss-indices.nif", "strip lengths miss",
         [](NifBytes& b) { DataHead(b, "NiTriStripsData", 4, true).U16(2).U16(1).U16(3).U16(0).U16(1).U16(2).U16(3); }},
        {"strips-index-past-vertices.nif", "strip index is not below",
         [](NifBytes& b) { DataHead(b, "NiTriStripsData", 4, true).U16(2).U16(1).U16(4).U16(0).U16(1).U16(2).U16(4); }},
        // 65535 triangles + 2 x 1 strip pass 16 bits.
        {"strips-index-count-past-16-bits.nif", "triangles + 2 x strips pass 65535",
         [](NifBytes& b) { DataHead(b, "NiTriStripsData", 4, true).U16(65535).U16(1).U16(3); }},
        // 2 strip triangles need 4 vertices.
        {"strip-too-few-vertices.nif", "fewer vertices than triangles + 2", [](NifBytes& b) { DataHead(b, "NiTriStripData", 3, true).U16(2).U16(2); }},
        // 2 triangles need 6 vertices.
        {"triangles-too-few-vertices.nif", "fewer vertices than 3 x triangles", [](NifBytes& b) { DataHead(b, "NiTrianglesData", 5, true).U16(2).U16(2); }},
        // 2 sets x 40,000 vertices: 80,000 coordinates, more than 16 bits count.
        {"texture-sets-past-16-bits.nif", "texture sets x vertices pass 65535", [](NifBytes& b) { DataHead(b, "NiTriShapeData", 40000, false, 2, true); }},
    };
}

}  // namespace

// The nine are the four shape classes and the five data classes below the root node.
TEST_F(NiGeometryStreamTest, AllNineClassesRoundTripToTheSameBytesAndEqualObjects)
{
    NiRefPtr<NiNode> root = EveryGeometryClass();
    const std::vector<uint8_t> saved = SaveToBytes(root.Get());
    // A refused save gives no bytes, so stop here before an empty buffer is compared and loaded.
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(FixtureMatches("every-geometry-class.nif", saved));
    NiRefPtr<NiObject> loaded = Load(saved);
    ASSERT_TRUE(loaded);
    // Asked in both directions, because each object compares by its own class's rule and one side
    // could miss a difference the other sees.
    EXPECT_TRUE(loaded->IsSameAs(root.Get()));
    EXPECT_TRUE(root->IsSameAs(loaded.Get()));
    // A second save has to repeat the first byte for byte, which also covers stored fields that
    // the object comparison skips.
    EXPECT_EQ(SaveToBytes(loaded.Get()), saved);

    // What the comparison leaves out came through too: groups, sets, active counts.
    NiNode* node = NiKindCast<NiNode>(loaded.Get());
    auto* list = NiKindCast<NiTriShapeData>(NiKindCast<NiGeometry>(node->ChildAt(0))->ModelData());
    // A failed cast gives null, and the lines below read through this pointer.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->SharedNormalGroupCount(), 4);
    EXPECT_EQ(list->SharedNormalGroups()[1].m_usCount, 2);
    // Entry 4 + 3 = 7 of the coordinate block, which shows that both sets were loaded and not just
    // the first.
    EXPECT_EQ(list->TextureSet(1)[3], NiVec2(0, 0.5f));
    EXPECT_EQ(NiKindCast<NiGeometry>(node->ChildAt(1))->ModelData()->ActiveVertexCount(), 3);
    EXPECT_EQ(NiKindCast<NiGeometry>(node->ChildAt(3))->ModelData()->ActiveTriangleCount(), 1);
}

TEST_F(NiGeometryStreamTest, ASceneNamingEveryRegisteredClassLoads)
{
    std::set<std::string> classes;
    // Load only adds to the set, so the names from this scene and the next one collect in it
    // together.
    NiRefPtr<NiObject> loaded = Load(ReadFixture("every-geometry-class.nif"), &classes);
    ASSERT_TRUE(loaded);
    // The skinning, particle and line classes have their own scene.
    ASSERT_TRUE(Load(ReadFixture("every-skin-particle-line-class.nif"), &classes));
    // Every registered class has to occur in one of the two scenes: registering another one fails
    // this test until a fixture contains it.
    for (const NiStreamClass& c : NiGeometryStreamClasses()) {
        EXPECT_EQ(classes.count(c.name), 1u) << c.name;
        // Catches a name that is registered but leads to a different factory.
        EXPECT_EQ(NiStream::FindClassFactory(c.name), c.factory) << c.name;
    }
}

TEST_F(NiGeometryStreamTest, EachMalformedRecordFailsItsLoadCleanly)
{
    for (const Malformed& m : MalformedCases()) {
        const std::vector<uint8_t> bytes = OneRecord(m.record);
        // Ties the hand-written bytes to the stored fixture, so a change to a record above needs
        // its fixture changed as well.
        EXPECT_TRUE(FixtureMatches(m.fixture, bytes)) << m.fixture;
        EXPECT_FALSE(Load(bytes)) << m.fixture;
        // The error state is static and describes the latest load, so it has to be read before the
        // next pass loads again.
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord) << m.fixture;
        // Checks that the intended rule refused the record, since the error code is the same for
        // all of these cases.
        EXPECT_NE(std::strstr(NiStream::LastErrorText(), m.error), nullptr) << NiStream::LastErrorText();
    }
}

TEST_F(NiGeometryStreamTest, ActiveCountsAboveTheTotalsAreClampedOnLoad)
{
    // Dynamic list: 3 vertices, 1 triangle, 9 and 4 active. Triangles: 1 triangle, 5 active.
    const std::vector<uint8_t> dynamic = OneRecord([](NifBytes& b) {
        // 1 triangle, 3 indices (0, 1, 2), no groups, then 9 active vertices and 4 active
        // triangles. Unlike a bad index, counts that are too high do not fail the load; they come
        // down to 3 and 1.
        DataHead(b, "NiTriShapeDynamicData", 3, true).U16(1).U32(3).U16(0).U16(1).U16(2).U16(0).U16(9).U16(4);
    });
    NiRefPtr<NiObject> loaded = Load(dynamic);
    ASSERT_TRUE(loaded);
    auto* data = NiKindCast<NiGeometryData>(loaded.Get());
    EXPECT_EQ(data->ActiveVertexCount(), 3);
    EXPECT_EQ(data->ActiveTriangleCount(), 1);
    const std::vector<uint8_t> triangles =
        OneRecord([](NifBytes& b) { DataHead(b, "NiTrianglesData", 3, true).U16(1).U16(5); });
    // Assigning here releases the first object, so data must not be used from this point on.
    loaded = Load(triangles);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(NiKindCast<NiGeometryData>(loaded.Get())->ActiveTriangleCount(), 1);
}

TEST_F(NiGeometryStreamTest, DataWithoutAFileFormIsNotSaved)
{
    // Index 5 with only 3 vertices: the loader refuses such a list, so the saver must not write
    // one.
    NiRefPtr<NiTriShapeData> pastVertices = new NiTriShapeData(
        3, Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)}), nullptr, nullptr, nullptr, 1,
        Indices({0, 1, 5}));
    EXPECT_TRUE(SaveToBytes(pastVertices.Get()).empty());
    // 2 x 40000 = 80000 coordinates, past the 65535 that the format allows. The block really has
    // 80000 entries, so both sets lie inside it.
    NiRefPtr<NiTriShapeData> tooManyCoordinates =
        new NiTriShapeData(40000, nullptr, nullptr, nullptr, new NiVec2[80000], 0, nullptr);
    tooManyCoordinates->SetTextureSetCount(2);
    EXPECT_TRUE(SaveToBytes(tooManyCoordinates.Get()).empty());
    // The same object with one set has 40000 coordinates and can be saved, which shows that the
    // product was the only obstacle.
    tooManyCoordinates->SetTextureSetCount(1);
    EXPECT_FALSE(SaveToBytes(tooManyCoordinates.Get()).empty());
}

TEST_F(NiGeometryStreamTest, ACloneSharesTheDataAndEqualsTheOriginal)
{
    NiRefPtr<NiNode> root = EveryGeometryClass();
    NiObjectNET::NameCopyMode = 1;  // names are compared too
    NiRefPtr<NiObject> copy = root->Duplicate();
    // The mode is static. It is put back before the assertion below, which would leave the test
    // early and pass the changed mode on to others.
    NiObjectNET::NameCopyMode = 0;
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsSameAs(root.Get()));
    NiNode* node = NiKindCast<NiNode>(copy.Get());
    for (uint32_t i = 0; i < root->ChildEndIndex(); ++i) {
        auto* original = NiKindCast<NiGeometry>(root->ChildAt(i));
        auto* cloned = NiKindCast<NiGeometry>(node->ChildAt(i));
        ASSERT_NE(cloned, nullptr) << i;
        EXPECT_NE(cloned, original) << i;
        // The clone must have exactly the original's class, not merely a related one.
        EXPECT_TRUE(cloned->IsExactly(*original->GetTypeRecord())) << i;
        // The same pointer, not an equal copy: a change to the data through one shape shows in the
        // other.
        EXPECT_EQ(cloned->ModelData(), original->ModelData()) << i;
    }
}

TEST_F(NiGeometryStreamTest, ViewerLinesNameEachClassPart)
{
    NiRefPtr<NiTriShape> shape = new NiTriShape(new NiTriShapeDynamicData(
        4, SquareCorners(), nullptr, nullptr, nullptr, 2, Indices({0, 1, 2, 0, 2, 3}), 3, 1));
    const std::vector<std::string> lines = DebugLines(*shape);
    for (const char* expected : {"--- NiGeometry ---", "--- NiTriBasedGeom ---", "--- NiTriShape ---"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
    // The shape class adds a heading but no lines of its own, so its heading ends the list; a
    // field listed under it would fail here.
    EXPECT_EQ(lines.back(), "--- NiTriShape ---");
    const std::vector<std::string> data = DebugLines(*shape->ModelData());
    // The list length is 2 triangles x 3 = 6, while the active counts are the 3 and 1 given to the
    // constructor.
    for (const char* expected : {"m_usVertices = 4", "m_usTextureSets = 0", "m_usTriangles = 2", "m_uiTriListLength = 6",
                                 "m_usActiveVertices = 3", "m_usActiveTriangles = 1"}) {
        EXPECT_NE(std::find(data.begin(), data.end(), expected), data.end()) << expected;
    }
}
