/*
 * Checks that surface classes survive saving, loading and copying, and that bad records are
 * refused. One scene with the patch classes in several forms is saved to bytes, compared with a
 * stored fixture, loaded, and saved again. Other tests write single records by hand through
 * PatchHead and StandAlone, whose fields must follow the order in which the loader reads them. The
 * classes have to be registered before a load, since records name their class and a factory is
 * looked up by that name. Changing the scene or its order changes the fixture bytes and the child
 * positions some tests rely on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/animation/NiAnimationClasses.h"
#include "engine/animation/NiMorphData.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiStream.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/geometry/NiGeometryClasses.h"
#include "engine/geometry/tests/NiGeometryLoad.h"
#include "engine/surface/NiBezierMorpherController.h"
#include "engine/surface/NiSurfaceClasses.h"
#include "engine/surface/tests/NiSurfaceTestSupport.h"

namespace {

class NiSurfaceStreamTest : public ::testing::Test {
protected:
    // Runs before each test, so the registration calls are repeated within one process and have to
    // tolerate that.
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        NiRegisterGeometryClasses();
        NiRegisterAnimationClasses();
        NiRegisterSurfaceClasses();
    }
};

// The numeric order matters: loops run from kPlain to kIndexed or kBoth, and the values go into
// the degree field and neighbour indices that are saved.
enum Variant { kPlain, kTexture, kColour, kBoth, kIndexed };

// Returns a new object that no smart pointer holds yet, so the caller must pass it on at once, as
// EverySurfaceClass does with AddChild.
template <class T>
NiBezierPatch* MakeVariant(const std::vector<NiVec3>& net, Variant variant, uint8_t level, uint16_t flags)
{
    auto* patch = new Open<T>;
    patch->SetFlags(uint16_t(patch->Flags() | flags));
    // Runs from 1 to 5 by variant and is independent of the real degree of T, so the stored field
    // has a value of its own to carry through a round trip.
    patch->SetDegreeField(uint16_t(variant + 1));
    const size_t n = net.size();
    if (variant == kIndexed) {
        std::vector<uint16_t> indices;
        for (size_t k = 0; k < n; ++k) {
            // Reversed order, 5, 4, 3, 2, 1, 0 for six points, so indices replaced by a plain
            // count would be noticed.
            indices.push_back(uint16_t(n - 1 - k));
        }
        patch->GiveIndices(indices, 2, uint16_t(n));
    } else {
        // A vector left empty means the patch has no such attribute.
        std::vector<NiVec2> textures;
        std::vector<NiFloatRgba> colours;
        for (size_t k = 0; k < n; ++k) {
            if (variant == kTexture || variant == kBoth) {
                textures.emplace_back(net[k].x, 1.0f - net[k].y);
            }
            if (variant == kColour || variant == kBoth) {
                colours.emplace_back(net[k].x, net[k].y, 0.5f, 1.0f);
            }
        }
        patch->Give(net, textures, colours, level);
    }
    // Three edges for a triangle, four for a rectangle. The codes alternate in sign, -1, 2, -3, 4,
    // and the indices start at ten times the variant, so kColour gives 20, 21, 22. Different
    // values on each edge expose a swap, and negative ones a lost sign.
    for (uint32_t e = 0; e < (std::is_base_of_v<NiBezierTriangle, T> ? 3u : 4u); ++e) {
        patch->SetNeighbour(e, 10 * uint32_t(variant) + e, int16_t(e % 2 == 0 ? -int(e + 1) : int(e + 1)));
    }
    return patch;
}

// A node over every class in each form: plain, with coordinates, with colours,
// with both, and indexed (two coordinate sets, no mesh here); a few with the
// normals or adaptive flag.
NiRefPtr<NiNode> EverySurfaceClass()
{
    NiRefPtr<NiNode> root = new NiNode;
    root->AssignName("surfaces");
    // Adds five children per variant, so a class sits at 5 * variant + its place in the loop.
    // Later tests count on this: child 3 is the plain NiBezierRectangle2 and child 20 the indexed
    // NiBezierTriangle2.
    for (int v = kPlain; v <= kIndexed; ++v) {
        const Variant variant = Variant(v);
        const uint16_t flags = uint16_t(v == kColour ? NiBezierPatch::kNormalsWantedFlag
                                                     : v == kBoth ? NiBezierPatch::kAdaptiveFlag : 0);
        root->AddChild(MakeVariant<NiBezierTriangle2>(TriangleNet(2, {1}), variant, 1, flags));
        root->AddChild(MakeVariant<NiBezierTriangle3>(TriangleNet(3, {5}), variant, 2, flags));
        root->AddChild(MakeVariant<NiBezierTriangle4>(TriangleNet(4, {7}), variant, 0, flags));
        root->AddChild(MakeVariant<NiBezierRectangle2>(RectangleNet(2, {4}), variant, 1, flags));
        root->AddChild(MakeVariant<NiBezierRectangle3>(RectangleNet(3, {5, 6}), variant, 2, flags));
    }
    // Cylinders have their own points only; the mesh shares its points with its
    // patches and is morphed.
    for (int v = kPlain; v <= kBoth; ++v) {
        std::vector<NiVec2> textures;
        std::vector<NiFloatRgba> colours;
        for (const NiVec3& p : ArchCurves(1.0f)) {
            if (v == kTexture || v == kBoth) {
                textures.emplace_back(p.x, p.y);
            }
            if (v == kColour || v == kBoth) {
                colours.emplace_back(p.x, p.y, 0.5f, 1.0f);
            }
        }
        auto* cylinder = new OpenCylinder<>;
        cylinder->Curves(ArchCurves(1.0f), uint8_t(v), uint8_t(v), v == kBoth, textures, colours);
        root->AddChild(cylinder);
    }
    NiRefPtr<NiBezierMesh> mesh = NetMesh(RectangleNet(2, {4}), 1);
    NiRefPtr<NiMorphData> data = new NiMorphData;
    // The morph data must have as many points as the net it drives: 9 for a 3 by 3 net.
    data->Reset(9);
    data->AddFixedTarget(1.0f, RectangleNet(2));
    NiRefPtr<NiBezierMorpherController> morpher = new NiBezierMorpherController(data.Get());
    morpher->BindTarget(mesh.Get());
    root->AddChild(mesh.Get());
    return root;
}

// A patch record through its index presence word: the spatial part without hit
// volume, degree 2, the counts, the level.
NifBytes& PatchHead(NifBytes& b, const char* className, uint16_t count, uint16_t sets, uint8_t level, bool indexed)
{
    AVObjectHead(b, className, "patch", {}).U32(0);
    // The last word says whether indices follow. The caller writes what comes next: indices if it
    // is 1, otherwise the points.
    return b.U16(2).U16(count).U16(sets).U16(0).U8(level).U32(indexed ? 1 : 0);
}

// A stand-alone record of the count with flat points, optional coordinates, no
// colours, and edges edges of neighbour data.
NifBytes& StandAlone(NifBytes& b, const char* className, uint16_t count, uint32_t edges, uint16_t sets = 0,
                     bool textures = false, uint8_t level = 0)
{
    PatchHead(b, className, count, sets, level, false);
    for (uint32_t k = 0; k < count; ++k) {
        b.F32(float(k)).F32(0).F32(0);
    }
    // Optional data starts with a presence word, and its values follow only if that is 1. One set
    // is written whatever the count in sets says, which lets a test make the two disagree.
    b.U32(textures ? 1 : 0);
    for (uint32_t k = 0; textures && k < count; ++k) {
        b.F32(float(k)).F32(1);
    }
    // No colours.
    b.U32(0);
    // The neighbour indices of all edges come first, as 32-bit words, then all the codes as 16-bit
    // words; they are not interleaved by edge.
    for (uint32_t e = 0; e < edges; ++e) {
        b.U32(0);
    }
    for (uint32_t e = 0; e < edges; ++e) {
        b.U16(0);
    }
    return b;
}

using Malformed = MalformedRecord;

// Each case has a fixture name, an error text and a function that writes the record. A record is
// valid up to the one thing under test, so that the refusal comes from that point and not from an
// earlier one.
std::vector<Malformed> MalformedCases()
{
    return {
        // The record ends inside the control points.
        {"patch-cut-in-control-points.nif", "",
         [](NifBytes& b) { PatchHead(b, "NiBezierTriangle2", 6, 0, 0, false).F32(0).F32(0); }},
        // A quadratic triangle has 6 points.
        {"triangle-with-seven-points.nif", "has 7 control points, not 6",
         [](NifBytes& b) { StandAlone(b, "NiBezierTriangle2", 7, 3); }},
        // A bicubic rectangle has 16.
        {"rectangle-with-nine-points.nif", "has 9 control points, not 16",
         [](NifBytes& b) { StandAlone(b, "NiBezierRectangle3", 9, 4); }},
        // 65535 indices the file does not hold.
        {"indices-past-the-file.nif", "more than the file holds",
         [](NifBytes& b) { PatchHead(b, "NiBezierRectangle2", 65535, 0, 0, true).U16(0).U16(1); }},
        // The neighbour data is cut.
        {"rectangle-cut-in-neighbours.nif", "",
         [](NifBytes& b) {
             // Head and nine indices are complete, but only two of the four neighbour indices
             // follow, and no codes.
             PatchHead(b, "NiBezierRectangle2", 9, 0, 0, true);
             for (int k = 0; k < 9; ++k) {
                 b.U16(uint16_t(k));
             }
             b.U32(0).U32(0);
         }},
    };
}

}  // namespace

TEST_F(NiSurfaceStreamTest, EveryClassInEveryFormRoundTripsToTheSameBytesAndEqualObjects)
{
    NiRefPtr<NiNode> root = EverySurfaceClass();
    const std::vector<uint8_t> saved = SaveToBytes(root.Get());
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(FixtureMatches("every-surface-class.nif", saved));
    NiRefPtr<NiObject> loaded = Load(saved);
    ASSERT_TRUE(loaded);
    // Asked both ways, because each object compares by its own method and one that checks less
    // would pass in a single direction.
    EXPECT_TRUE(loaded->IsSameAs(root.Get()));
    EXPECT_TRUE(root->IsSameAs(loaded.Get()));
    // Saving the loaded scene again catches a field that loading changes but IsSameAs does not
    // compare.
    EXPECT_EQ(SaveToBytes(loaded.Get()), saved);

    // Stand-alone patches come back tessellated at their level; indexed ones wait for their mesh.
    NiNode* node = NiKindCast<NiNode>(loaded.Get());
    auto* first = NiKindCast<NiBezierPatch>(node->ChildAt(0));
    ASSERT_NE(first, nullptr);
    // At level 1 each edge has 2 steps, which gives 3 * 4 / 2 = 6 vertices.
    EXPECT_EQ(first->OutputVertexCount(), 6);
    EXPECT_NE(first->ModelData(), nullptr);
    auto* indexed = NiKindCast<NiBezierPatch>(node->ChildAt(20));
    ASSERT_NE(indexed, nullptr);
    EXPECT_TRUE(indexed->IsIndexed());
    EXPECT_EQ(indexed->ControlPoints(), nullptr);
    EXPECT_EQ(indexed->ModelData(), nullptr);
}

TEST_F(NiSurfaceStreamTest, ASceneNamingEveryRegisteredClassLoads)
{
    std::set<std::string> classes;
    // Loads the stored fixture, not a scene built here. A class added to NiSurfaceStreamClasses
    // therefore fails this test until the fixture has a record of it.
    NiRefPtr<NiObject> loaded = Load(ReadFixture("every-surface-class.nif"), &classes);
    ASSERT_TRUE(loaded);
    for (const NiStreamClass& c : NiSurfaceStreamClasses()) {
        EXPECT_EQ(classes.count(c.name), 1u) << c.name;
        EXPECT_EQ(NiStream::FindClassFactory(c.name), c.factory) << c.name;
    }
}

TEST_F(NiSurfaceStreamTest, TheTypeRecordsNameTheirBases)
{
    NiRefPtr<NiBezierTriangle3> t = new NiBezierTriangle3;
    NiRefPtr<NiBezierRectangle2> r = new NiBezierRectangle2;
    EXPECT_STREQ(t->GetTypeRecord()->ClassName(), "NiBezierTriangle3");
    EXPECT_TRUE(t->InheritsFrom(NiBezierTriangle::TypeRecord()));
    EXPECT_TRUE(t->InheritsFrom(NiBezierPatch::TypeRecord()));
    EXPECT_TRUE(r->InheritsFrom(NiBezierRectangle::TypeRecord()));
    EXPECT_FALSE(r->InheritsFrom(NiBezierTriangle::TypeRecord()));
    // The base types exist for type queries only and have no factory, so a record cannot name
    // them.
    EXPECT_EQ(NiStream::FindClassFactory("NiBezierRectangle"), nullptr);
    EXPECT_EQ(NiStream::FindClassFactory("NiBezierPatch"), nullptr);
}

TEST_F(NiSurfaceStreamTest, AStandAloneRecordWithCoordinatesReadsOneSet)
{
    const std::vector<uint8_t> bytes =
        OneRecord([](NifBytes& b) { StandAlone(b, "NiBezierTriangle2", 6, 3, 3, true); });
    EXPECT_TRUE(FixtureMatches("three-texture-sets-stand-alone.nif", bytes));
    NiRefPtr<NiObject> loaded = Load(bytes);
    auto* patch = NiKindCast<NiBezierPatch>(loaded.Get());
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->TextureSetCount(), 1);
    EXPECT_EQ(patch->ModelData()->TextureSetCount(), 1);
    EXPECT_EQ(patch->ControlTextures()[5], NiVec2(5, 1));
}

TEST_F(NiSurfaceStreamTest, AStoredLevelAboveTheMaximumIsClamped)
{
    const std::vector<uint8_t> triangle =
        OneRecord([](NifBytes& b) { StandAlone(b, "NiBezierTriangle2", 6, 3, 0, false, 200); });
    EXPECT_TRUE(FixtureMatches("triangle-level-200.nif", triangle));
    NiRefPtr<NiObject> loaded = Load(triangle);
    auto* patch = NiKindCast<NiBezierPatch>(loaded.Get());
    ASSERT_NE(patch, nullptr);
    // Level 7 is 128 steps an edge, so 129 * 130 / 2 = 8385 vertices. Level 200 taken as it stands
    // could not be tessellated.
    EXPECT_EQ(patch->TessellationLevel(), 7);
    EXPECT_EQ(patch->OutputVertexCount(), 8385);

    const std::vector<uint8_t> rectangle =
        OneRecord([](NifBytes& b) { StandAlone(b, "NiBezierRectangle2", 9, 4, 0, false, 8); });
    EXPECT_TRUE(FixtureMatches("rectangle-level-8.nif", rectangle));
    loaded = Load(rectangle);
    patch = NiKindCast<NiBezierPatch>(loaded.Get());
    ASSERT_NE(patch, nullptr);
    // Rectangles stop one level earlier: 64 by 64 cells of two triangles make 8192.
    EXPECT_EQ(patch->TessellationLevel(), 6);
    EXPECT_EQ(patch->OutputTriangleCount(), 8192);
}

TEST_F(NiSurfaceStreamTest, EachMalformedRecordFailsItsLoadCleanly)
{
    ExpectEachRecordRefused(MalformedCases());
}

TEST_F(NiSurfaceStreamTest, AnIndexPastTheMeshArraysTakesNoneAndDrawsNothing)
{
    // The record itself is sound and loads. Index 40 can only be judged once the mesh arrays and
    // their size are known, so the check belongs to SetSharedControlArrays.
    const std::vector<uint8_t> bytes = OneRecord([](NifBytes& b) {
        PatchHead(b, "NiBezierTriangle2", 6, 0, 1, true).U16(0).U16(1).U16(2).U16(3).U16(4).U16(40);
        b.U32(0).U32(0).U32(0).U16(0).U16(0).U16(0);
    });
    EXPECT_TRUE(FixtureMatches("index-past-mesh-points.nif", bytes));
    NiRefPtr<NiObject> loaded = Load(bytes);
    auto* patch = NiKindCast<NiBezierPatch>(loaded.Get());
    ASSERT_NE(patch, nullptr);
    const std::vector<NiVec3> mesh = TriangleNet(2);
    patch->SetSharedControlArrays(mesh.data(), nullptr, nullptr, 6, 0);
    // The arrays are refused as a whole, not just the bad index, and Retessellate then has nothing
    // to work on.
    EXPECT_EQ(patch->ControlPoints(), nullptr);
    patch->Retessellate(1);
    EXPECT_EQ(patch->OutputVertexCount(), 0);
    EXPECT_EQ(patch->ModelData(), nullptr);

    // Arrays of 41 points hold index 40.
    std::vector<NiVec3> bigger = TriangleNet(2);
    // Points 6 to 40 become (1, 1, 1), which makes the point taken through index 40 easy to
    // recognise.
    bigger.resize(41, NiVec3(1, 1, 1));
    patch->SetSharedControlArrays(bigger.data(), nullptr, nullptr, 41, 0);
    EXPECT_EQ(patch->ControlPoints(), bigger.data());
    patch->Retessellate(1);
    EXPECT_EQ(patch->OutputVertexCount(), 6);
    // Corner 2 is control point 5, mesh point 40.
    EXPECT_EQ(patch->OutputPositions()[5], NiVec3(1, 1, 1));

    // A coordinate set past the mesh's block is refused too.
    const std::vector<NiVec2> uv(41);
    NiRefPtr<Open<NiBezierTriangle2>> sets = new Open<NiBezierTriangle2>;
    sets->GiveIndices({0, 1, 2, 3, 4, 40}, 2, 41);
    // Two sets of stride 41 need 82 coordinates and the block has 41. Index 40 in set 1 would read
    // element 41 + 40 = 81.
    sets->SetSharedControlArrays(bigger.data(), uv.data(), nullptr, 41, 41);
    EXPECT_EQ(sets->ControlPoints(), nullptr);
}

TEST_F(NiSurfaceStreamTest, CopiesOwnTheirDataAndAreTessellatedAtTheLevel)
{
    NiRefPtr<NiNode> root = EverySurfaceClass();
    for (uint32_t i = 0; i < root->ChildEndIndex(); ++i) {
        auto* original = NiKindCast<NiBezierPatch>(root->ChildAt(i));
        if (original == nullptr) {
            continue;  // the mesh has tests of its own
        }
        // The smart pointer keeps the copy alive for this pass of the loop; the cast below it
        // gives a plain pointer.
        NiRefPtr<NiObject> made = original->MakeCopy();
        auto* copy = NiKindCast<NiBezierPatch>(made.Get());
        ASSERT_NE(copy, nullptr) << i;
        EXPECT_TRUE(copy->IsExactly(*original->GetTypeRecord())) << i;
        EXPECT_TRUE(copy->IsSameAs(original)) << i;
        EXPECT_EQ(copy->DisplayCamera(), nullptr);
        if (original->IsIndexed()) {
            // Indices belong to the patch and are copied to a new array. Mesh points are only
            // borrowed, so the copy has none until a mesh supplies them.
            EXPECT_NE(copy->ControlIndices(), original->ControlIndices()) << i;
            EXPECT_EQ(copy->ControlPoints(), nullptr) << i;
            EXPECT_EQ(copy->ModelData(), nullptr) << i;
        } else {
            // Different addresses show that the copy has arrays of its own and shares none of
            // these with the original.
            EXPECT_NE(copy->ControlPoints(), original->ControlPoints()) << i;
            EXPECT_NE(copy->ModelData(), original->ModelData()) << i;
            EXPECT_EQ(copy->OutputVertexCount(), original->OutputVertexCount()) << i;
            EXPECT_EQ(copy->AttributeMask(), original->AttributeMask()) << i;
        }
    }
    // Equality fails on one different edge code.
    auto* rectangle = static_cast<Open<NiBezierRectangle2>*>(NiKindCast<NiBezierRectangle2>(root->ChildAt(3)));
    NiRefPtr<NiObject> copy = rectangle->MakeCopy();
    // Edge 3 is odd, so MakeVariant gave it +4. Only the sign changes below and the neighbour
    // index is passed back as it was, which leaves the code as the one difference.
    ASSERT_EQ(rectangle->Neighbours().code[3], 4);
    rectangle->SetNeighbour(3, rectangle->Neighbours().index[3], -4);
    EXPECT_FALSE(copy->IsSameAs(rectangle));
}
