/*
 * Exercises a mesh that holds one array of control points, coordinates and colours, which its
 * indexed patch children read in place. Point changes are lazy: moving a bone and ticking, or
 * advancing a morpher, leaves the points alone until Display applies the blend, the bones and the
 * derived points and rebuilds the patches once. On a skinned mesh the bind copy is the undeformed
 * source and the control points are the result. The stream tests save scenes or write records byte
 * by byte, load them back and check which state survives or which error is raised.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/animation/NiAnimationClasses.h"
#include "engine/animation/NiMorphData.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiCollision.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/geometry/NiGeometryClasses.h"
#include "engine/geometry/tests/NiGeometryLoad.h"
#include "engine/surface/NiBezierMorpherController.h"
#include "engine/surface/NiSurfaceClasses.h"
#include "engine/surface/tests/NiSurfaceTestSupport.h"

namespace {

class NiBezierMeshTest : public ::testing::Test {
protected:
    // GoogleTest runs this before each test in the same process, so the registration calls repeat
    // and have to tolerate classes that are registered already.
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        NiRegisterGeometryClasses();
        NiRegisterAnimationClasses();
        NiRegisterSurfaceClasses();
    }

    // Each test gets a new fixture object and so a new camera. Display takes the raw pointer; this
    // member keeps the camera alive until the test ends.
    NiRefPtr<NiCamera> camera = new NiCamera;
};

// The result is borrowed from the node, and callers use it unchecked, so i has to name a patch
// child. In a mesh from NetMesh, child 0 is the rectangle and child 1 the triangle.
NiBezierPatch* PatchAt(const NiNode& node, uint32_t i)
{
    return NiKindCast<NiBezierPatch>(node.ChildAt(i));
}

// A patch without model data reads as 0, and so does one that was built just once. The tests
// therefore compare with a revision read earlier, not with 0.
uint16_t Revision(const NiBezierPatch* patch)
{
    return patch->ModelData() != nullptr ? patch->ModelData()->Revision() : 0;
}

// The net moved by the offset, point by point.
std::vector<NiVec3> Moved(const std::vector<NiVec3>& points, const NiVec3& offset)
{
    std::vector<NiVec3> moved;
    for (const NiVec3& p : points) {
        moved.push_back(p.Add(offset));
    }
    return moved;
}

// A mesh record without children: n points (k, 0, 0), no coordinates or
// colours, the records' indices, then the skin link.
NifBytes& MeshRecord(NifBytes& b, const std::vector<uint32_t>& children, uint16_t n,
                     const std::vector<uint16_t>& records)
{
    AVObjectHead(b, "NiBezierMesh", "mesh", {}).U32(0);
    b.U32(uint32_t(children.size()));
    for (uint32_t id : children) {
        b.U32(id);
    }
    b.U32(0).U16(n).U8(0).U8(2);
    for (uint32_t k = 0; k < n; ++k) {
        b.F32(float(k)).F32(0).F32(0);
    }
    // A record is four point indices, so a quarter of the list's length is the count written ahead
    // of them: {0, 1, 0, 1} writes 1. A length that is no multiple of 4 would leave indices the
    // count does not cover.
    b.U32(0).U32(0).U16(uint16_t(records.size() / 4));
    for (uint16_t e : records) {
        b.U16(e);
    }
    // This link is the last four bytes of the record, which the cut-off case further down depends
    // on when it trims the end.
    return b.U32(NiStream::kNoLink);
}

// The mesh of the round trip: 9 net points and 3 derived from record (0, 1, 2,
// 5), coordinates and colours, both flag bits, level 1; a stand-alone cylinder
// child beside the indexed patches; skinned to a bone of the root and morphed
// by two targets.
struct MeshScene {
    MeshScene()
    {
        std::vector<NiVec3> points = RectangleNet(2, {4});
        std::vector<NiVec2> uv;
        std::vector<NiFloatRgba> colours;
        // The three added slots, 9 to 11, are placeholders for what the record derives.
        // UpdateDerivedPoints fills them in the mesh, while this local vector keeps the
        // placeholders, and the morph targets below are made from it.
        points.resize(12);
        for (uint32_t k = 0; k < 12; ++k) {
            uv.emplace_back(points[k].x, points[k].y);
            colours.emplace_back(points[k].x, points[k].y, 1.0f, 1.0f);
        }
        mesh = NetMesh(points, 1, uv, colours);
        EXPECT_TRUE(mesh->AddDerivedRecord(0, 1, 2, 5));
        mesh->UpdateDerivedPoints();
        mesh->SetFlags(uint16_t(mesh->Flags() | NiBezierMesh::kFlagBit5));
        // The cylinder brings its own curves instead of indices into the mesh's points, so it is
        // the one child that does not read the mesh's point array. It has to be added before
        // ShareControlArrays to be covered by that call.
        auto* cylinder = new OpenCylinder<>;
        cylinder->Curves(ArchCurves(1.0f), 1, 1, false);
        mesh->AddChild(cylinder);
        // Every patch child of a mesh with coordinates reads one set.
        mesh->ShareControlArrays();
        mesh->SetAdaptive(true);
        // The bone is already off the origin when the skin is made, and the skin does not take
        // this as its rest position: after a display the points stand 1 higher in z than the bind
        // copy.
        bone->SetLocalTranslate(NiVec3(0, 0, 1));
        root->AddChild(bone.Get());
        root->AddChild(mesh.Get());
        // The skin's count includes the derived points: 9 + 3 = 12. The temporary pointer dies at
        // the end of this statement, so from here on the mesh's own reference keeps the skin
        // alive.
        mesh->SetSkin(OneBoneSkin(root.Get(), bone.Get(), 12).Get());
        NiRefPtr<NiMorphData> data = new NiMorphData;
        // The data's vertex count has to equal the mesh's 12 points, or BindTarget below would
        // refuse the mesh.
        data->Reset(12);
        // The keys are (time, weight) pairs, so this target weighs t at time t. Together with the
        // fixed 0.5 of the next one, the weights add up to 1 at time 0.5, which gives the blend
        // test a simple sum.
        data->AddKeyedTarget({{0.0f, 0.0f}, {1.0f, 1.0f}}, Moved(points, NiVec3(0, 0, 4)));
        data->AddFixedTarget(0.5f, points);
        morpher = new NiBezierMorpherController(data.Get());
        morpher->BindTarget(mesh.Get());
        root->Tick(0.0f);
    }

    NiRefPtr<NiNode> root = new NiNode;
    NiRefPtr<NiNode> bone = new NiNode;
    NiRefPtr<NiBezierMesh> mesh;
    NiRefPtr<NiBezierMorpherController> morpher;
};

}  // namespace

TEST_F(NiBezierMeshTest, ARecordMixesItsFourPointsCoordinatesAndColours)
{
    // The last three entries are where the record's results go. They start at 9, a value no mix of
    // the first four gives, so a slot the update missed would show.
    const std::vector<NiVec3> points = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 8}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    const std::vector<NiVec2> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {9, 9}, {9, 9}, {9, 9}};
    const std::vector<NiFloatRgba> colours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0},
                                              {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
    NiRefPtr<NiBezierMesh> mesh = new NiBezierMesh;
    mesh->SetControlData(7, points.data(), uv.data(), colours.data());
    // All of 0 to 6 are valid indices, so 7 is the first one refused. The refused call must take
    // no slots: the next record still derives points 4 to 6, directly after the untouched point 3.
    EXPECT_FALSE(mesh->AddDerivedRecord(0, 1, 2, 7));  // index 7 is not a point
    ASSERT_TRUE(mesh->AddDerivedRecord(0, 1, 2, 3));
    mesh->UpdateDerivedPoints();
    // Points 4, 5, 6: 0.25 P0 + 0.75 P1, 0.5 P1 + 0.5 P2, 0.75 P2 + 0.25 P3.
    const NiVec3* p = mesh->ControlPoints();
    EXPECT_EQ(p[3], NiVec3(0, 4, 8));
    EXPECT_EQ(p[4], NiVec3(3, 0, 0));
    EXPECT_EQ(p[5], NiVec3(4, 2, 0));
    EXPECT_EQ(p[6], NiVec3(3, 4, 2));
    EXPECT_EQ(mesh->ControlTextures()[4], NiVec2(0.75f, 0));
    EXPECT_EQ(mesh->ControlTextures()[5], NiVec2(1, 0.5f));
    EXPECT_EQ(mesh->ControlTextures()[6], NiVec2(0.75f, 1));
    EXPECT_EQ(mesh->ControlColors()[4], NiFloatRgba(0.25f, 0.75f, 0, 1));
    EXPECT_EQ(mesh->ControlColors()[5], NiFloatRgba(0, 0.5f, 0.5f, 1));
    // Alpha is mixed like the other channels: 0.75 x 1 + 0.25 x 0 = 0.75.
    EXPECT_EQ(mesh->ControlColors()[6], NiFloatRgba(0.25f, 0.25f, 1, 0.75f));

    // A record's three points must fit in the mesh's n: not in 2.
    NiRefPtr<NiBezierMesh> small = new NiBezierMesh;
    small->SetControlData(2, points.data(), nullptr, nullptr);
    // The indices 0 and 1 are both valid here, so the refusal can come only from the room a record
    // needs, 3 points where the mesh has 2.
    EXPECT_FALSE(small->AddDerivedRecord(0, 1, 0, 1));
    EXPECT_EQ(small->DerivedRecordCount(), 0);
}

TEST_F(NiBezierMeshTest, WithoutRecordsTheDerivedUpdateChangesNothing)
{
    const std::vector<NiVec3> points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    NiRefPtr<NiBezierMesh> mesh = new NiBezierMesh;
    mesh->SetControlData(3, points.data(), nullptr, nullptr);
    mesh->UpdateDerivedPoints();
    EXPECT_EQ(std::vector<NiVec3>(mesh->ControlPoints(), mesh->ControlPoints() + 3), points);
    // Coordinates that were passed as null stay absent: the mesh reports no array and no set, not
    // an array of zeros.
    EXPECT_EQ(mesh->ControlTextures(), nullptr);
    EXPECT_EQ(mesh->TextureSetCount(), 0);
}

TEST_F(NiBezierMeshTest, ALevelGoesToThePatchesOnlyWhenItIsNewAndWithinTheMaximum)
{
    NiRefPtr<NiBezierMesh> mesh = NetMesh(RectangleNet(2), 1);
    NiBezierPatch* rectangle = PatchAt(*mesh, 0);
    // The same address, not just equal values: the patch reads the mesh's array directly, so a
    // change to the mesh's points needs no copying to its children.
    ASSERT_EQ(rectangle->ControlPoints(), mesh->ControlPoints());
    ASSERT_EQ(rectangle->OutputVertexCount(), 9);
    const uint16_t revision = Revision(rectangle);
    // 4 is above the mesh's maximum, although a single rectangle patch takes levels up to 6, and 1
    // is the level the mesh already has. Both must leave the mesh, the patch and the built
    // geometry as they were.
    for (uint8_t refused : {uint8_t(4), uint8_t(1)}) {
        mesh->SetTessellationLevel(refused);
        EXPECT_EQ(mesh->TessellationLevel(), 1);
        EXPECT_EQ(rectangle->TessellationLevel(), 1);
        EXPECT_EQ(Revision(rectangle), revision);
    }
    mesh->SetTessellationLevel(2);
    EXPECT_EQ(mesh->TessellationLevel(), 2);
    EXPECT_EQ(rectangle->TessellationLevel(), 2);
    // Level 2 cuts each side into 4 parts, so the rectangle has 5 x 5 = 25 vertices and the
    // triangle 5 x 6 / 2 = 15.
    EXPECT_EQ(rectangle->OutputVertexCount(), 25);
    EXPECT_EQ(PatchAt(*mesh, 1)->OutputVertexCount(), 15);
    EXPECT_EQ(Revision(rectangle), uint16_t(revision + 1));
}

TEST_F(NiBezierMeshTest, AMovedBoneMovesThePointsAtTheNextDisplayAndRetessellatesOnce)
{
    NiRefPtr<NiNode> root = new NiNode;
    NiRefPtr<NiNode> bone = new NiNode;
    NiRefPtr<NiBezierMesh> mesh = NetMesh(RectangleNet(2), 1);
    root->AddChild(bone.Get());
    root->AddChild(mesh.Get());
    mesh->SetSkin(OneBoneSkin(root.Get(), bone.Get(), 9).Get());
    // Setting the skin makes the bind copy, before any display. Each deformation starts from it,
    // so repeated displays do not pile one bone offset on another.
    ASSERT_NE(mesh->BindCopy(), nullptr);
    root->Tick(0.0f);
    // This first display settles the mesh in its rest pose, so that the revision read next differs
    // from the later one by the bone's move alone.
    mesh->Display(camera.Get());
    NiBezierPatch* rectangle = PatchAt(*mesh, 0);
    const uint16_t revision = Revision(rectangle);
    EXPECT_EQ(mesh->ControlPoints()[8], NiVec3(1, 1, 0));

    bone->SetLocalTranslate(NiVec3(0, 0, 2));
    root->Tick(1.0f);
    EXPECT_EQ(mesh->ControlPoints()[8], NiVec3(1, 1, 0));  // not before the display
    mesh->Display(camera.Get());
    EXPECT_EQ(Revision(rectangle), uint16_t(revision + 1));
    EXPECT_EQ(mesh->ControlPoints()[8], NiVec3(1, 1, 2));
    EXPECT_EQ(mesh->BindCopy()[8], NiVec3(1, 1, 0));
    // Level 1: output vertex 4 is the centre (0.5, 0.5), raised with the bone.
    EXPECT_TRUE(Near(rectangle->OutputPositions()[4], NiVec3(0.5f, 0.5f, 2)));
    // The mesh's bound follows its patches: centred about z = 2.
    EXPECT_NEAR(mesh->WorldBound().m_kCenter.z, 2.0f, 1e-5f);
}

TEST_F(NiBezierMeshTest, ASkinnedMeshSavesItsPointsAsBoundNotAsTheBoneMovedThem)
{
    NiRefPtr<NiNode> root = new NiNode;
    NiRefPtr<NiNode> bone = new NiNode;
    NiRefPtr<NiBezierMesh> mesh = NetMesh(RectangleNet(2), 1);
    root->AddChild(bone.Get());
    root->AddChild(mesh.Get());
    mesh->SetSkin(OneBoneSkin(root.Get(), bone.Get(), 9).Get());
    // Taken before the bone moves. The later save is compared with it by size only, because the
    // bone's translation is stored too and its bytes differ.
    const std::vector<uint8_t> before = SaveToBytes(root.Get());
    bone->SetLocalTranslate(NiVec3(0, 0, 2));
    root->Tick(1.0f);
    mesh->Display(camera.Get());
    ASSERT_EQ(mesh->ControlPoints()[8], NiVec3(1, 1, 2));
    // Saved with the bone moved, the mesh's points are still those it was
    // bound with (1, 1, 0); the loaded copy deforms them once, not twice.
    const std::vector<uint8_t> saved = SaveToBytes(root.Get());
    NiRefPtr<NiObject> loaded = Load(saved);
    ASSERT_TRUE(loaded);
    auto* back = NiKindCast<NiBezierMesh>(NiKindCast<NiNode>(loaded.Get())->ChildAt(1));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->BindCopy(), nullptr);
    EXPECT_EQ(back->BindCopy()[8], NiVec3(1, 1, 0));
    // The loaded mesh has not been displayed, while the original's control points are raised by 2.
    // The two still count as the same, so the comparison has to rest on the bound points and not
    // on the deformed ones.
    EXPECT_TRUE(back->IsSameAs(mesh.Get()));
    EXPECT_EQ(saved.size(), before.size());
}

TEST_F(NiBezierMeshTest, EveryPatchChildIsPickedUnlessTheMeshIsCulled)
{
    NiRefPtr<NiBezierMesh> mesh = NetMesh(RectangleNet(2), 1);
    mesh->Tick(0.0f);
    NiPickQuery query;
    query.intersectionKind = 1;
    // Straight down through (0.2, 0.1): inside one triangle of the rectangle and one of the triangle.
    EXPECT_TRUE(mesh->PickWithRay(NiVec3(0.2f, 0.1f, 5), NiVec3(0, 0, -1), query));
    EXPECT_EQ(query.results.Count(), 2u);
    // A new query, because the first one still holds its two results.
    NiPickQuery culled;
    culled.intersectionKind = 1;
    culled.skipAppCulled = 1;
    mesh->MarkCulledByApp(true);
    EXPECT_FALSE(mesh->PickWithRay(NiVec3(0.2f, 0.1f, 5), NiVec3(0, 0, -1), culled));
    EXPECT_EQ(culled.results.Count(), 0u);
}

TEST_F(NiBezierMeshTest, RoundTripsGiveTheSameBytesAndKeepTheFlagBits)
{
    MeshScene scene;
    const std::vector<uint8_t> saved = SaveToBytes(scene.root.Get());
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(FixtureMatches("bezier-mesh.nif", saved));
    NiRefPtr<NiObject> loaded = Load(saved);
    ASSERT_TRUE(loaded);
    // Sameness is asked from both sides, so a comparison that looks at the fields of just one
    // object would not pass unnoticed.
    EXPECT_TRUE(loaded->IsSameAs(scene.root.Get()));
    EXPECT_TRUE(scene.root->IsSameAs(loaded.Get()));
    EXPECT_EQ(SaveToBytes(loaded.Get()), saved);

    auto* root = NiKindCast<NiNode>(loaded.Get());
    auto* mesh = NiKindCast<NiBezierMesh>(root->ChildAt(1));
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->IsAdaptive());
    EXPECT_NE(mesh->Flags() & NiBezierMesh::kFlagBit5, 0);
    EXPECT_EQ(mesh->DerivedRecordCount(), 1);
    ASSERT_NE(mesh->Skin(), nullptr);
    EXPECT_TRUE(mesh->Skin()->HasBones());
    // The loaded mesh has not been displayed, so the bone has not been applied yet and both arrays
    // hold the points as they were bound.
    EXPECT_EQ(std::vector<NiVec3>(mesh->BindCopy(), mesh->BindCopy() + 12),
              std::vector<NiVec3>(mesh->ControlPoints(), mesh->ControlPoints() + 12));
    // The indexed patches read the loaded mesh's arrays, one coordinate set, at its level.
    for (uint32_t i = 0; i < 2; ++i) {
        NiBezierPatch* patch = PatchAt(*mesh, i);
        EXPECT_EQ(patch->ControlPoints(), mesh->ControlPoints()) << i;
        EXPECT_EQ(patch->ControlTextures(), mesh->ControlTextures()) << i;
        EXPECT_EQ(patch->TextureSetCount(), 1) << i;
        EXPECT_NE(patch->ModelData(), nullptr) << i;
    }
    EXPECT_EQ(PatchAt(*mesh, 0)->OutputVertexCount(), 9);
    auto* morpher = NiKindCast<NiBezierMorpherController>(mesh->ControllerHead());
    ASSERT_NE(morpher, nullptr);
    EXPECT_EQ(morpher->Target(), mesh);
    EXPECT_EQ(morpher->GetData()->TargetCount(), 2u);

    // Bit 5 alone makes another mesh.
    scene.mesh->SetFlags(uint16_t(scene.mesh->Flags() & ~NiBezierMesh::kFlagBit5));
    EXPECT_FALSE(loaded->IsSameAs(scene.root.Get()));
}

TEST_F(NiBezierMeshTest, AStreamBeforeTheSkinLinkHasNoSkin)
{
    // 3.3.0.5: an old id after each class name; no skin link after the records.
    NifBytes head;
    AVObjectHead(head, "NiBezierMesh", "old", {}).U32(0);
    NifBytes b;
    b.OldHeader("3.3.0.5").Str("Top Level Object").Str("NiBezierMesh").U32(100);
    // The head begins with its class name, a 4-byte length and the 12 letters of NiBezierMesh.
    // Those 16 bytes are skipped because the name was just written by hand, with the old id after
    // it; the rest of the head follows unchanged.
    b.bytes.insert(b.bytes.end(), head.bytes.begin() + 4 + 12, head.bytes.end());
    b.U32(0).U32(0).U16(3).U8(0).U8(2);
    for (int k = 0; k < 3; ++k) {
        b.F32(float(k)).F32(0).F32(0);
    }
    // The end marker comes directly after the record count of 0. A reader that expected a skin
    // link here would swallow the first four bytes of the marker.
    b.U32(0).U32(0).U16(0).Str("End Of File");
    EXPECT_TRUE(FixtureMatches("bezier-mesh-3305.nif", b.bytes));
    NiRefPtr<NiObject> loaded = Load(b.bytes);
    auto* mesh = NiKindCast<NiBezierMesh>(loaded.Get());
    ASSERT_NE(mesh, nullptr) << NiStream::LastErrorText();
    EXPECT_EQ(mesh->ControlPointCount(), 3);
    EXPECT_EQ(mesh->ControlPoints()[2], NiVec3(2, 0, 0));
    EXPECT_EQ(mesh->Skin(), nullptr);
    EXPECT_EQ(mesh->BindCopy(), nullptr);
}

TEST_F(NiBezierMeshTest, EachMalformedMeshFailsItsLoadCleanly)
{
    // Each case breaks one rule. The first uses valid indices but needs 3 of 2 points. The second
    // has room, 3 of 4 points, but names point 4 where 3 is the last.
    const std::vector<MalformedRecord> cases = {
        {"mesh-records-past-points.nif", "1 derived-point records for 2 control points",
         [](NifBytes& b) { MeshRecord(b, {}, 2, {0, 1, 0, 1}); }},
        {"mesh-record-index-past-points.nif", "derived-point index not below 4",
         [](NifBytes& b) { MeshRecord(b, {}, 4, {0, 1, 2, 4}); }},
        {"mesh-cut-in-records.nif", "",
         [](NifBytes& b) {
             MeshRecord(b, {}, 4, {});
             // Six bytes are the 2-byte record count and the 4-byte skin link that end a record
             // without derived points. The new count of 3 promises 12 indices, and a single one
             // follows before the bytes end.
             b.bytes.resize(b.bytes.size() - 6);
             b.U16(3).U16(0);
         }},
    };
    ExpectEachRecordRefused(cases);
    // A mesh of 3 points whose indexed child names point 3.
    NifBytes b;
    b.Header(2);
    // The mesh comes first and its child link 1 names the patch record after it. The mesh alone is
    // well formed; the patch's indices can be judged only against the point count of the mesh that
    // owns it.
    MeshRecord(b, {1}, 3, {});
    AVObjectHead(b, "NiBezierTriangle2", "patch", {}).U32(0);
    b.U16(2).U16(6).U16(0).U16(0).U8(0).U32(1);
    // Five of the six indices are below 3. Only the last is out of range, so the check has to
    // reach the end of the list.
    for (uint16_t i : {0, 1, 2, 0, 1, 3}) {
        b.U16(i);
    }
    b.U32(0).U32(0).U32(0).U16(0).U16(0).U16(0).U32(1).U32(0);
    EXPECT_TRUE(FixtureMatches("mesh-patch-index-past-points.nif", b.bytes));
    EXPECT_FALSE(Load(b.bytes));
    EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord);
    EXPECT_NE(std::strstr(NiStream::LastErrorText(), "patch index not below 3"), nullptr) << NiStream::LastErrorText();
}

TEST_F(NiBezierMeshTest, ACopyDrawsFromItsOwnArraysAndKeepsItsSkin)
{
    MeshScene scene;
    // The copy starts at the root so that the bone is copied along with the mesh. The copied skin
    // must then name the copied bone, child 0 of the new root, and not the one in the original
    // scene.
    NiRefPtr<NiObject> made = scene.root->Duplicate();
    auto* root = NiKindCast<NiNode>(made.Get());
    ASSERT_NE(root, nullptr);
    // Copies take no names by default, and the scene has none.
    EXPECT_TRUE(root->IsSameAs(scene.root.Get()));
    auto* copy = NiKindCast<NiBezierMesh>(root->ChildAt(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->ControlPoints(), scene.mesh->ControlPoints());
    EXPECT_EQ(copy->DerivedRecordCount(), 1);
    EXPECT_EQ(PatchAt(*copy, 0)->ControlPoints(), copy->ControlPoints());
    EXPECT_EQ(PatchAt(*copy, 0)->OutputVertexCount(), 9);
    ASSERT_NE(copy->Skin(), nullptr);
    EXPECT_NE(copy->Skin(), scene.mesh->Skin());
    EXPECT_EQ(copy->Skin()->Bones()[0], root->ChildAt(0));
    ASSERT_NE(copy->BindCopy(), nullptr);
    // The copy's bone moves the copy only.
    NiAVObject* bone = root->ChildAt(0);
    bone->SetLocalTranslate(NiVec3(0, 0, 3));
    root->Tick(0.0f);
    copy->Display(camera.Get());
    // Point 0 is the origin in both morph targets' plane, and at time 0 the raised target weighs
    // 0. Its z is therefore the bone's 3 alone, whether or not a blend has run.
    EXPECT_EQ(copy->ControlPoints()[0].z, 3.0f);
    EXPECT_EQ(scene.mesh->ControlPoints()[0].z, 0.0f);
}

// ---- The morpher ---------------------------------------------------------------------------

TEST_F(NiBezierMeshTest, AMorpherTakesNoTargetButABezierMeshOfItsVertexCount)
{
    NiRefPtr<NiMorphData> data = new NiMorphData;
    data->Reset(9);
    data->AddFixedTarget(1.0f, RectangleNet(2));
    NiRefPtr<NiBezierMorpherController> morpher = new NiBezierMorpherController(data.Get());
    NiRefPtr<NiNode> node = new NiNode;
    morpher->BindTarget(node.Get());
    EXPECT_EQ(morpher->Target(), nullptr);
    EXPECT_FALSE(morpher->TargetIsAVObject());
    EXPECT_EQ(node->ControllerHead(), nullptr);
    // Without a target there is nothing to blend into, so advancing must not leave a blend
    // pending.
    morpher->Advance(0.5f);
    morpher->PrepareForDisplay();
    EXPECT_FALSE(morpher->BlendPending());

    // 12 points are not the data's 9.
    std::vector<NiVec3> twelve = RectangleNet(2);
    twelve.resize(12);
    NiRefPtr<NiBezierMesh> other = NetMesh(twelve, 0);
    morpher->BindTarget(other.Get());
    EXPECT_EQ(morpher->Target(), nullptr);

    NiRefPtr<NiBezierMesh> mesh = NetMesh(RectangleNet(2), 0);
    morpher->BindTarget(mesh.Get());
    EXPECT_EQ(morpher->Target(), mesh.Get());
    EXPECT_TRUE(morpher->TargetIsAVObject());
    EXPECT_EQ(mesh->ControllerHead(), morpher.Get());
    EXPECT_STREQ(morpher->GetTypeRecord()->ClassName(), "NiBezierMorpherController");

    // Loaded against a mesh of another count, the controller lets its target go.
    morpher->BindTarget(other.Get());
    ASSERT_EQ(morpher->Target(), nullptr);
    NiRefPtr<NiMorphData> twelveData = new NiMorphData;
    twelveData->Reset(12);
    twelveData->AddFixedTarget(1.0f, twelve);
    NiRefPtr<NiBezierMorpherController> wrong = new NiBezierMorpherController(twelveData.Get());
    wrong->BindTarget(mesh.Get());  // refused: the chain stays as it was
    EXPECT_EQ(wrong->Target(), nullptr);
    // BindTarget would refuse data of the wrong count, so the controller is bound with matching
    // data first and the 12-vertex data is put in afterwards. That way the mismatch reaches the
    // saved bytes and the loader has to deal with it.
    wrong->SetData(data.Get());
    wrong->BindTarget(mesh.Get());
    wrong->SetData(twelveData.Get());
    NiRefPtr<NiObject> loaded = Load(SaveToBytes(mesh.Get()));
    auto* loadedMesh = NiKindCast<NiBezierMesh>(loaded.Get());
    ASSERT_NE(loadedMesh, nullptr);
    EXPECT_EQ(loadedMesh->ControllerHead(), nullptr);
}

TEST_F(NiBezierMeshTest, SeveralAdvancesBeforeOneDisplayBlendOnceAtTheLastTime)
{
    const std::vector<NiVec3> net = RectangleNet(2);
    NiRefPtr<NiBezierMesh> mesh = NetMesh(net, 1);
    NiRefPtr<NiMorphData> data = new NiMorphData;
    data->Reset(9);
    // Target 0 weighs t at time t; target 1 weighs 0.5 always.
    std::vector<NiVec3> doubled;
    for (const NiVec3& p : net) {
        doubled.push_back(p.Scale(2.0f));
    }
    data->AddKeyedTarget({{0.0f, 0.0f}, {1.0f, 1.0f}}, Moved(net, NiVec3(0, 0, 4)));
    data->AddFixedTarget(0.5f, doubled);
    NiRefPtr<NiBezierMorpherController> morpher = new NiBezierMorpherController(data.Get());
    morpher->BindTarget(mesh.Get());
    NiBezierPatch* rectangle = PatchAt(*mesh, 0);
    const uint16_t revision = Revision(rectangle);
    // Each advance replaces the time of the one before. Nothing is blended in between, so the
    // weight in the end is that of 0.75 and not a sum over the three times.
    for (float t : {0.25f, 0.5f, 0.75f}) {
        morpher->Advance(t);
    }
    EXPECT_TRUE(morpher->BlendPending());
    EXPECT_EQ(mesh->ControlPoints()[8], NiVec3(1, 1, 0));  // nothing before the display
    EXPECT_EQ(Revision(rectangle), revision);
    mesh->Display(camera.Get());
    EXPECT_FALSE(morpher->BlendPending());
    EXPECT_EQ(Revision(rectangle), uint16_t(revision + 1));
    // 0.75 (p + (0, 0, 4)) + 0.5 (2 p) = 1.75 p + (0, 0, 3).
    for (uint32_t k = 0; k < 9; ++k) {
        // The weights 0.75 and 0.5 add up to 1.25 and are not normalised, so the net itself grows.
        // All the numbers are exact in binary, which is why the points can be compared without a
        // tolerance.
        EXPECT_EQ(mesh->ControlPoints()[k], net[k].Scale(1.75f).Add(NiVec3(0, 0, 3))) << k;
    }
    EXPECT_TRUE(Near(rectangle->OutputPositions()[4], NiVec3(0.875f, 0.875f, 3)));
    // A second display has nothing pending.
    mesh->Display(camera.Get());
    EXPECT_EQ(Revision(rectangle), uint16_t(revision + 1));
}

TEST_F(NiBezierMeshTest, OnASkinnedMeshTheBlendLandsInTheBindCopy)
{
    MeshScene scene;
    NiBezierMesh& mesh = *scene.mesh;
    scene.morpher->Advance(0.5f);
    // One display runs the steps in order: the blend writes the bind copy, the bone moves that
    // into the control points, and the derived points are mixed last.
    mesh.Display(camera.Get());
    // Bind copy: 0.5 (p + (0, 0, 4)) + 0.5 p = p + (0, 0, 2); the bone adds (0, 0, 1).
    const std::vector<NiVec3> net = RectangleNet(2, {4});
    // Points 9 to 11 are left out because the targets hold placeholders there; in the mesh they
    // come from the record.
    for (uint32_t k = 0; k < 9; ++k) {
        EXPECT_EQ(mesh.BindCopy()[k], net[k].Add(NiVec3(0, 0, 2))) << k;
        EXPECT_EQ(mesh.ControlPoints()[k], net[k].Add(NiVec3(0, 0, 3))) << k;
    }
    // The derived points follow the deformed points: point 9 = 0.25 P0 + 0.75 P1.
    EXPECT_EQ(mesh.ControlPoints()[9], NiVec3(0.375f, 0, 3));
}

