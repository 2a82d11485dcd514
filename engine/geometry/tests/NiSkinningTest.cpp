/*
 * Checks how skinned meshes deform, take their bounds, are cloned and are loaded from old, damaged
 * or incomplete files. Most tests start from a rig of two bones whose numbers can be worked by
 * hand, and pass its arrays to SkinDeformVertices. Moving a bone sets only its local transform, so
 * a test ticks the root before it deforms again. The loading tests get their bytes by saving a
 * scene, sometimes editing the result, or by writing a record field by field. Where bones cannot
 * be bound, the mesh is expected to stay rigid, with its model arrays copied unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiStream.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/geometry/NiGeometryClasses.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/tests/NiGeometryLoad.h"
#include "engine/geometry/tests/NiGeometryTestSupport.h"

namespace {

NiMat33 RotateZ90()
{
    NiMat33 m = NiMat33::ZERO;
    m.m[0][1] = -1.0f;  // column vectors: x -> y, y -> -x
    m.m[1][0] = 1.0f;
    // The matrix starts from zero, so z must be given its 1 back or points would be flattened onto
    // the xy plane.
    m.m[2][2] = 1.0f;
    return m;
}

// Leaves the skin-to-bone transform as BoneData constructs it; the worked numbers in the tests
// take that to be the identity.
NiSkinData::BoneData Bone(std::vector<NiSkinData::VertexWeight> weights)
{
    NiSkinData::BoneData bone;
    bone.m_kBound = NiEnclosingSphere(NiVec3(0, 0, 0), 1.0f);
    bone.m_kWeights = std::move(weights);
    return bone;
}

// A root at (10, 0, 0) over two bones: A at local (-1, 0, 0), B at local (3, 0, 0)
// turned 90 degrees about z; skin transform and bind transforms identity, so a
// bone carries a model point p to (its local rotate) p + (its local translate).
// Vertex 0 (1, 0, 0) is weighted 0.5 to each, vertex 1 by none, vertex 2
// (0, 1, 0) fully to B; a fourth weight names vertex 7, past the mesh.
struct TwoBoneRig {
    TwoBoneRig()
    {
        root->SetLocalTranslate(NiVec3(10, 0, 0));
        boneA->SetLocalTranslate(NiVec3(-1, 0, 0));
        boneB->SetLocalTranslate(NiVec3(3, 0, 0));
        boneB->SetLocalRotate(RotateZ90());
        root->AddChild(boneA.Get());
        root->AddChild(boneB.Get());
        std::vector<NiSkinData::BoneData> bones;
        bones.push_back(Bone({{0, 0.5f}}));
        // Callers pass three vertices and output arrays of three, so the entry for vertex 7 must
        // be skipped; writing it would run past their end.
        bones.push_back(Bone({{0, 0.5f}, {2, 1.0f}, {7, 1.0f}}));
        data->SetBones(std::move(bones));
        NiAVObject* list[] = {boneA.Get(), boneB.Get()};
        // The instance is made after the bones are set on the data, because its node list is
        // matched with them by position: A with the first entry, B with the second.
        skin = new NiSkinInstance(data.Get(), root.Get(), list);
        // Brings the world transforms up to date: A lands at (9, 0, 0) and B at (13, 0, 0).
        // Deformed points are relative to the root, so its 10 drops out and A still carries (1, 0,
        // 0) to (0, 0, 0).
        root->Tick(0.0f);
    }

    NiRefPtr<NiNode> root = new NiNode;
    NiRefPtr<NiNode> boneA = new NiNode;
    NiRefPtr<NiNode> boneB = new NiNode;
    NiRefPtr<NiSkinData> data = new NiSkinData;
    // Starts null, because it needs the bones to be set first. Being declared after the nodes and
    // the data, it gives up its reference before they do when the rig is destroyed.
    NiRefPtr<NiSkinInstance> skin;
    // The unweighted vertex sits at (5, 5, 5), so a result at the origin cannot be mistaken for
    // its model position.
    const NiVec3 positions[3] = {NiVec3(1, 0, 0), NiVec3(5, 5, 5), NiVec3(0, 1, 0)};
    const NiVec3 normals[3] = {NiVec3(1, 0, 0), NiVec3(0, 0, 1), NiVec3(1, 0, 0)};
};

float Length(const NiVec3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

class NiSkinningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        NiRegisterGeometryClasses();
    }
};

}  // namespace

TEST_F(NiSkinningTest, DeformedVerticesFollowTheirWeightedBones)
{
    TwoBoneRig rig;
    NiVec3 outP[3];
    NiVec3 outN[3];
    for (NiVec3& v : outP) {
        v = NiVec3(9, 9, 9);  // cleared before the sums
    }
    // The last argument is the byte step from one output element to the next; 12 is three floats,
    // so these arrays are tightly packed.
    SkinDeformVertices(rig.skin.Get(), rig.positions, rig.normals, 3, outP, outN, 12);
    // Vertex 0: A gives (0, 0, 0), B gives (0, 1, 0) + (3, 0, 0); half way is (1.5, 0.5, 0).
    EXPECT_TRUE(Near(outP[0], NiVec3(1.5f, 0.5f, 0)));
    // Its normal: 0.5 (1, 0, 0) + 0.5 (0, 1, 0), made unit.
    EXPECT_TRUE(Near(outN[0], NiVec3(0.7071f, 0.7071f, 0)));
    // Vertex 1: no weight, the origin; its normal stays zero.
    EXPECT_EQ(outP[1], NiVec3(0, 0, 0));
    // A zero sum has no direction, and dividing it by its length would give NaN, so it must be
    // left as it is.
    EXPECT_EQ(outN[1], NiVec3(0, 0, 0));
    // Vertex 2: B turns (0, 1, 0) into (-1, 0, 0), then moves it by (3, 0, 0).
    EXPECT_TRUE(Near(outP[2], NiVec3(2, 0, 0)));
    // Normals are turned but not moved: B takes (1, 0, 0) to (0, 1, 0), whereas adding its
    // translation would give (3, 1, 0) before scaling to unit length.
    EXPECT_TRUE(Near(outN[2], NiVec3(0, 1, 0)));
    // Before it is made unit, this sum is (0.5, 0.5, 0) with a length of about 0.707, so the check
    // fails if that step is left out.
    EXPECT_NEAR(Length(outN[0]), 1.0f, 0.01f);
    EXPECT_NEAR(Length(outN[2]), 1.0f, 0.01f);

    // Moving the bones apart moves the shared vertex to the new half way point.
    rig.boneA->SetLocalTranslate(NiVec3(-5, 0, 0));
    rig.root->Tick(0.0f);
    // The arrays still hold the first results, so this call also shows that the sums start afresh
    // and do not add to old values.
    SkinDeformVertices(rig.skin.Get(), rig.positions, rig.normals, 3, outP, outN, 12);
    // A now gives (-4, 0, 0): half way to (3, 1, 0) is (-0.5, 0.5, 0).
    EXPECT_TRUE(Near(outP[0], NiVec3(-0.5f, 0.5f, 0)));
}

TEST_F(NiSkinningTest, AWideStrideWritesOnlyTheFirstTwelveBytesOfEachElement)
{
    TwoBoneRig rig;
    constexpr uint32_t kStride = 32;
    // The fill value marks untouched memory. Element v starts at byte v * 32 and may write 12
    // bytes, so bytes 12 to 31 of each element must still hold the mark afterwards.
    std::vector<uint8_t> positions(3 * kStride, 0xAB);
    std::vector<uint8_t> normals(3 * kStride, 0xAB);
    SkinDeformVertices(rig.skin.Get(), rig.positions, rig.normals, 3, reinterpret_cast<NiVec3*>(positions.data()),
                       reinterpret_cast<NiVec3*>(normals.data()), kStride);
    for (uint32_t v = 0; v < 3; ++v) {
        for (uint32_t byte = 12; byte < kStride; ++byte) {
            EXPECT_EQ(positions[v * kStride + byte], 0xAB) << v << " " << byte;
            EXPECT_EQ(normals[v * kStride + byte], 0xAB) << v << " " << byte;
        }
    }
    NiVec3 p0;
    NiVec3 p1;
    NiVec3 n0;
    // The values are copied out because the buffer is an array of bytes, not of NiVec3 objects.
    std::memcpy(&p0, positions.data(), 12);
    std::memcpy(&p1, positions.data() + kStride, 12);
    std::memcpy(&n0, normals.data(), 12);
    EXPECT_TRUE(Near(p0, NiVec3(1.5f, 0.5f, 0)));
    // Vertex 1 has no weight, so its zero comes from the clearing step alone. That step must
    // follow the stride too: clearing 36 packed bytes would miss this element, which starts at
    // byte 32 and ends at 44, and would damage the gap after the first.
    EXPECT_EQ(p1, NiVec3(0, 0, 0));
    EXPECT_TRUE(Near(n0, NiVec3(0.7071f, 0.7071f, 0)));
}

TEST_F(NiSkinningTest, WithoutBoundBonesTheModelArraysAreCopied)
{
    NiVec3 positions[2] = {NiVec3(1, 2, 3), NiVec3(4, 5, 6)};
    NiVec3 normals[2] = {NiVec3(0, 0, 1), NiVec3(0, 1, 0)};
    NiRefPtr<NiSkinData> data = new NiSkinData;
    data->SetBones({Bone({{0, 1.0f}})});
    // A missing bone binds none.
    NiAVObject* missing[] = {nullptr};
    NiRefPtr<NiNode> root = new NiNode;
    NiRefPtr<NiSkinInstance> unbound = new NiSkinInstance(data.Get(), root.Get(), missing);
    EXPECT_FALSE(unbound->HasBones());
    // An instance without bound bones and no instance at all must both take the copying path. The
    // casts give the two list entries one type, which the loop needs to deduce its range.
    for (const NiSkinInstance* skin : {static_cast<const NiSkinInstance*>(unbound.Get()), static_cast<const NiSkinInstance*>(nullptr)}) {
        NiVec3 outP[2];
        NiVec3 outN[2];
        SkinDeformVertices(skin, positions, normals, 2, outP, outN, 12);
        EXPECT_EQ(outP[1], positions[1]);
        EXPECT_EQ(outN[0], normals[0]);
    }
}

TEST_F(NiSkinningTest, TheModelBoundMergesTheBoneSpheres)
{
    TwoBoneRig rig;
    NiRefPtr<NiTriShape> shape =
        new NiTriShape(3, Block<NiVec3>({rig.positions[0], rig.positions[1], rig.positions[2]}), nullptr, nullptr,
                       nullptr, 1, Indices({0, 1, 2}));
    shape->SetSkinInstance(rig.skin.Get());
    rig.root->AddChild(shape.Get());
    rig.root->Tick(0.0f);
    // Unit spheres at A's (-1, 0, 0) and B's (3, 0, 0) in model space: from -2 to 4.
    const NiEnclosingSphere& model = shape->ModelData()->Bound();
    EXPECT_TRUE(Near(model.m_kCenter, NiVec3(1, 0, 0)));
    // Vertex 1 at (5, 5, 5) lies about 8.1 from this centre, well outside the sphere, so the bound
    // must come from the bones and not from the mesh's points.
    EXPECT_NEAR(model.m_fRadius, 3.0f, 0.01f);
    // The shape sits at the root's (10, 0, 0).
    EXPECT_TRUE(Near(shape->WorldBound().m_kCenter, NiVec3(11, 0, 0)));
}

TEST_F(NiSkinningTest, ACloneFollowsItsClonedBonesAndSharesTheOthers)
{
    // Bone A and the shape lie under the cloned node; bone B lies outside it.
    TwoBoneRig rig;
    NiRefPtr<NiNode> inner = new NiNode;
    // The rig's own reference keeps bone A alive between leaving the root and joining the inner
    // node.
    rig.root->TakeChild(rig.boneA.Get());
    inner->AddChild(rig.boneA.Get());
    NiRefPtr<NiTriShape> shape = new NiTriShape(3, Block<NiVec3>({rig.positions[0], rig.positions[1], rig.positions[2]}),
                                                nullptr, nullptr, nullptr, 1, Indices({0, 1, 2}));
    shape->SetSkinInstance(rig.skin.Get());
    inner->AddChild(shape.Get());
    NiAVObject* list[] = {rig.boneA.Get(), rig.boneB.Get()};
    // This instance names the inner node as its root parent, where the rig's instance names the
    // outer root. The skin's root, bone A and the shape now all lie in the part that is
    // duplicated.
    NiRefPtr<NiSkinInstance> skin = new NiSkinInstance(rig.data.Get(), inner.Get(), list);
    shape->SetSkinInstance(skin.Get());
    rig.root->AddChild(inner.Get());

    NiRefPtr<NiObject> copied = inner->Duplicate();
    NiNode* innerCopy = NiKindCast<NiNode>(copied.Get());
    ASSERT_NE(innerCopy, nullptr);
    NiAVObject* boneACopy = innerCopy->ChildAt(0);
    auto* shapeCopy = NiKindCast<NiTriShape>(innerCopy->ChildAt(1));
    ASSERT_NE(shapeCopy, nullptr);
    NiSkinInstance* skinCopy = shapeCopy->SkinInstance();
    ASSERT_NE(skinCopy, nullptr);
    EXPECT_NE(skinCopy, skin.Get());
    // The weights are shared by pointer; only the instance, with its links to nodes, is made anew
    // for the clone.
    EXPECT_EQ(skinCopy->SkinData(), rig.data.Get());
    EXPECT_EQ(skinCopy->RootParent(), innerCopy);
    ASSERT_TRUE(skinCopy->HasBones());
    EXPECT_EQ(skinCopy->Bones()[0], boneACopy);
    EXPECT_NE(boneACopy, rig.boneA.Get());
    // B was not duplicated, so the clone has no copy to follow and keeps the original node.
    EXPECT_EQ(skinCopy->Bones()[1], rig.boneB.Get());

    // Moving the cloned bone moves the clone's vertex only.
    rig.root->AddChild(innerCopy);
    boneACopy->SetLocalTranslate(NiVec3(-5, 0, 0));
    // The copy now hangs under the outer root beside the original, so one tick updates both
    // subtrees and bone B.
    rig.root->Tick(0.0f);
    NiVec3 original[3];
    NiVec3 cloned[3];
    // Normals are optional, given as null for both input and output. The inner node has no
    // transform of its own, so B is still at (3, 0, 0) relative to it although it hangs outside.
    SkinDeformVertices(skin.Get(), rig.positions, nullptr, 3, original, nullptr, 12);
    SkinDeformVertices(skinCopy, rig.positions, nullptr, 3, cloned, nullptr, 12);
    // Both roots sit at (10, 0, 0) in the world: bone A gives (0, 0, 0) and (-4, 0, 0).
    EXPECT_TRUE(Near(original[0], NiVec3(1.5f, 0.5f, 0)));
    EXPECT_TRUE(Near(cloned[0], NiVec3(-0.5f, 0.5f, 0)));
}

TEST_F(NiSkinningTest, AFileWithTooFewBoneIdsLoadsAndDrawsRigid)
{
    TwoBoneRig rig;
    NiRefPtr<NiTriShape> shape = new NiTriShape(3, Block<NiVec3>({rig.positions[0], rig.positions[1], rig.positions[2]}),
                                                nullptr, nullptr, nullptr, 1, Indices({0, 1, 2}));
    shape->SetSkinInstance(rig.skin.Get());
    rig.root->AddChild(shape.Get());
    std::vector<uint8_t> bytes = SaveToBytes(rig.root.Get());
    // The instance's record: class name, data link, root link, bone count 2, two ids.
    const std::string name = "NiSkinInstance";
    auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    // Skips the class name and two links of four bytes each, which leaves the offset of the bone
    // count.
    const size_t count = size_t(at - bytes.begin()) + name.size() + 8;
    // Guards the edit below: if the record's layout changed, the test stops here and does not
    // damage some other field. The count is little-endian, so its low byte comes first.
    ASSERT_EQ(bytes[count], 2);
    bytes[count] = 1;
    // The ids follow the four-byte count, the first at count + 4 and the second at count + 8.
    // Removing the second keeps the file well formed, with one id against the two bones of the
    // skin data.
    bytes.erase(bytes.begin() + long(count) + 8, bytes.begin() + long(count) + 12);
    EXPECT_TRUE(FixtureMatches("skin-too-few-bone-ids.nif", bytes));

    NiRefPtr<NiObject> loaded = Load(bytes);
    ASSERT_TRUE(loaded);
    NiNode* root = NiKindCast<NiNode>(loaded.Get());
    auto* loadedShape = NiKindCast<NiTriShape>(root->ChildAt(2));
    ASSERT_NE(loadedShape, nullptr);
    ASSERT_NE(loadedShape->SkinInstance(), nullptr);
    EXPECT_FALSE(loadedShape->SkinInstance()->HasBones());
    // Copied by value on purpose; a reference would follow the bound through the tick and compare
    // it with itself.
    const NiEnclosingSphere before = loadedShape->ModelData()->Bound();
    root->Tick(0.0f);
    EXPECT_TRUE(loadedShape->ModelData()->Bound().Equals(before));
    NiVec3 out[3];
    SkinDeformVertices(loadedShape->SkinInstance(), loadedShape->ModelVertices(), nullptr, 3, out, nullptr, 12);
    EXPECT_EQ(out[0], rig.positions[0]);
    // This vertex has no weights, so skinning would send it to the origin; finding it at (5, 5, 5)
    // shows that the arrays were copied.
    EXPECT_EQ(out[1], rig.positions[1]);
}

TEST_F(NiSkinningTest, SkinDataBeforeThePartitionLinkReadsNone)
{
    // One bone with one weight (vertex 3, 0.25); the newer file adds a null partition link.
    auto record = [](uint32_t version) {
        NifBytes b;
        b.Header(1, version).Str("NiSkinData");
        // The skin transform as 13 floats: nine for an identity rotation, three for a zero
        // translation and a scale of 1.
        for (float f : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) {
            b.F32(f);
        }
        b.U32(1);
        // The link exists only from this version on. A reader that expected it in the older record
        // would take the next four bytes for it and shift all that follows, which the radius and
        // weight checks below would reveal.
        if (version >= 0x04000001u) {
            b.U32(0xFFFFFFFFu);
        }
        // The bone's transform in the same 13 floats, then its sphere: a centre at the origin and
        // the radius of 2 checked below.
        for (float f : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 2.f}) {
            b.F32(f);
        }
        b.U16(1).U16(3).F32(0.25f).U32(1).U32(0);
        return b.bytes;
    };
    const std::vector<uint8_t> old = record(0x0303000Du);
    EXPECT_TRUE(FixtureMatches("skin-data-before-partitions.nif", old));
    for (const std::vector<uint8_t>& bytes : {old, record(0x04000002u)}) {
        NiRefPtr<NiObject> loaded = Load(bytes);
        auto* data = NiKindCast<NiSkinData>(loaded.Get());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->Partition(), nullptr);
        ASSERT_EQ(data->BoneCount(), 1u);
        EXPECT_EQ(data->Bone(0).m_kBound.m_fRadius, 2.0f);
        ASSERT_EQ(data->Bone(0).m_kWeights.size(), 1u);
        EXPECT_EQ(data->Bone(0).m_kWeights[0].m_usVertex, 3);
        EXPECT_EQ(data->Bone(0).m_kWeights[0].m_fWeight, 0.25f);
    }
}

TEST_F(NiSkinningTest, MalformedPartitionsFailTheLoad)
{
    // Each case breaks one rule and names part of the message expected for it, so a load that
    // fails for another reason does not pass. The product of 256 and 256 would wrap to 0 in 16
    // bits, so the limit has to be tested in a wider type.
    struct Case {
        const char* fixture;
        const char* error;
        uint32_t kind;
        uint16_t vertices;
        uint16_t bones;
    };
    // Kind 2 is neither list; 256 bones x 256 vertices is 65,536 weights.
    const Case cases[] = {
        {"skin-partition-kind-2.nif", "neither 0 nor 1", 2, 1, 1},
        {"skin-partition-weights-past-16-bits.nif", "bones x vertices pass 65535", 0, 256, 256},
    };
    for (const Case& c : cases) {
        NifBytes b;
        b.Header(1).Str("NiSkinPartition").U32(0).U32(1).U32(c.kind).U16(c.vertices).U16(0).U16(c.bones);
        b.U32(1).U32(0);
        EXPECT_TRUE(FixtureMatches(c.fixture, b.bytes)) << c.fixture;
        EXPECT_FALSE(Load(b.bytes)) << c.fixture;
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord) << c.fixture;
        EXPECT_NE(std::strstr(NiStream::LastErrorText(), c.error), nullptr) << NiStream::LastErrorText();
    }
}

TEST_F(NiSkinningTest, ABoneOutsideTheSceneLoadsRigid)
{
    // Bone B hangs under no node: it is saved (the skin registers it) but nothing in
    // the loaded scene holds it, so it goes with the stream.
    TwoBoneRig rig;
    // Only the rig's reference holds B from here on, which keeps it alive while the scene is
    // saved.
    rig.root->TakeChild(rig.boneB.Get());
    NiRefPtr<NiTriShape> shape = new NiTriShape(3, Block<NiVec3>({rig.positions[0], rig.positions[1], rig.positions[2]}),
                                                nullptr, nullptr, nullptr, 1, Indices({0, 1, 2}));
    shape->SetSkinInstance(rig.skin.Get());
    rig.root->AddChild(shape.Get());
    const std::vector<uint8_t> bytes = SaveToBytes(rig.root.Get());
    EXPECT_TRUE(FixtureMatches("skin-bone-outside-scene.nif", bytes));
    NiRefPtr<NiObject> loaded = Load(bytes);
    NiNode* root = NiKindCast<NiNode>(loaded.Get());
    ASSERT_NE(root, nullptr);
    NiTriShape* loadedShape = nullptr;
    // The shape is looked up by type, so the test does not depend on which child slot it takes
    // after B's removal.
    for (uint32_t i = 0; i < root->ChildEndIndex(); ++i) {
        if (auto* found = NiKindCast<NiTriShape>(root->ChildAt(i))) {
            loadedShape = found;
        }
    }
    ASSERT_NE(loadedShape, nullptr);
    EXPECT_FALSE(loadedShape->SkinInstance()->HasBones());
    root->Tick(0.0f);  // no bone is read
}

TEST_F(NiSkinningTest, AMeshTakenFromBelowItsSkinRootLetsTheBonesGo)
{
    TwoBoneRig rig;
    NiRefPtr<NiTriShape> shape = new NiTriShape(3, Block<NiVec3>({rig.positions[0], rig.positions[1], rig.positions[2]}),
                                                nullptr, nullptr, nullptr, 1, Indices({0, 1, 2}));
    shape->SetSkinInstance(rig.skin.Get());
    rig.root->AddChild(shape.Get());
    rig.root->Tick(0.0f);
    EXPECT_TRUE(rig.skin->HasBones());
    rig.root->TakeChild(shape.Get());
    // The shape is ticked on its own, with the skin's root no longer above it; the bones are
    // expected to be released by the end of this call.
    shape->Tick(0.0f);
    // The rig and the shape share one instance, so the release can be seen through the rig's
    // pointer.
    EXPECT_FALSE(rig.skin->HasBones());
}
