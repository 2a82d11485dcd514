/*
 * Builds one scene with a skinned list, skinned strips, several kinds of particle object and a
 * polyline, then checks that saving and loading it gives back the same bytes and equal objects.
 * The second test builds the scene twice, alters one copy and expects the comparison to notice.
 * Both tests find objects by child index, so the order of the AddChild calls in the builder
 * matters: 0 and 1 are the bones, 2 the list, 3 the strips, 4 to 7 the particles and 8 the
 * polyline. A new object belongs at the end, or the indices in the tests must move with it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiStream.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/geometry/NiGeometryClasses.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiParticles.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiSkinPartition.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/geometry/tests/NiGeometryLoad.h"
#include "engine/geometry/tests/NiGeometryTestSupport.h"

namespace {

class NiSkinParticleStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test, so these registrations are repeated within one process and
        // have to tolerate that.
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        NiRegisterGeometryClasses();
    }
};

// Wraps the bare array from Block in the owning pointer that the partition fields take. The array
// is released with delete[], so Block has to allocate with new[].
template <class T>
std::unique_ptr<T[]> Values(std::initializer_list<T> values)
{
    return std::unique_ptr<T[]>(Block<T>(values));
}

// One number feeds several fields, so bones of different radius differ in more than their bound: a
// radius of 2 gives a translation of (0, 2, 0) and a sphere of radius 2 centred at (2, 0, 0).
NiSkinData::BoneData WeightedBone(float radius, std::vector<NiSkinData::VertexWeight> weights)
{
    NiSkinData::BoneData bone;
    bone.m_kSkinToBone.m_kTranslate = NiVec3(0, radius, 0);
    bone.m_kSkinToBone.m_fScale = 2.0f;
    bone.m_kBound = NiEnclosingSphere(NiVec3(radius, 0, 0), radius);
    bone.m_kWeights = std::move(weights);
    return bone;
}

// A node over two bones, a list skinned to both (with shape partitions), two
// strips skinned to one (with strips partitions), one object of each particle
// class and a polyline.
NiRefPtr<NiNode> EverySkinParticleLineClass()
{
    NiRefPtr<NiNode> root = new NiNode;
    root->AssignName("skinned");
    // The bones are held by bare pointers; once AddChild has run, the root's references keep them
    // alive for the skin instances made below.
    NiNode* bone0 = new NiNode;
    NiNode* bone1 = new NiNode;
    bone1->SetLocalTranslate(NiVec3(0, 2, 0));
    root->AddChild(bone0);
    root->AddChild(bone1);

    auto listPart = std::make_unique<NiSkinPartition::ShapePartition>();
    listPart->m_usVertices = 3;
    listPart->m_usTriangles = 1;
    listPart->m_usBones = 2;
    listPart->m_pusBones = Values<uint16_t>({0, 1});
    // One row per vertex, one column per bone, 3 x 2 = 6 values: vertex 0 is (1, 0), vertex 1 is
    // (0.5, 0.5) and vertex 2 is (0, 1).
    listPart->m_pfWeights = Values<float>({1, 0, 0.5f, 0.5f, 0, 1});
    listPart->m_pusVertexMap = Values<uint16_t>({0, 1, 2});
    listPart->m_pusTriList = Values<uint16_t>({0, 1, 2});
    NiSkinPartition* listPartition = new NiSkinPartition;
    listPartition->SetUnused(7);
    listPartition->AddPartition(std::move(listPart));
    NiSkinData* listData = new NiSkinData;
    listData->SetPartition(listPartition);
    NiXform skinXform;
    skinXform.m_kTranslate = NiVec3(1, 0, 0);
    listData->SetSkinXform(skinXform);
    // The same weights listed by bone instead of by vertex. Vertex 1 appears under both bones with
    // 0.5, so the weights of each vertex add up to 1. The order of the bones must match the node
    // array that follows.
    listData->SetBones({WeightedBone(1, {{0, 1}, {1, 0.5f}}), WeightedBone(2, {{1, 0.5f}, {2, 1}})});
    NiAVObject* both[] = {bone0, bone1};
    NiTriShape* list = new NiTriShape(3, Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)}), nullptr,
                                      nullptr, nullptr, 1, Indices({0, 1, 2}));
    list->SetSkinInstance(new NiSkinInstance(listData, root.Get(), both));
    root->AddChild(list);

    auto stripsPart = std::make_unique<NiSkinPartition::StripsPartition>();
    stripsPart->m_usVertices = 4;
    stripsPart->m_usTriangles = 2;
    stripsPart->m_usBones = 1;
    stripsPart->m_pusBones = Values<uint16_t>({1});
    stripsPart->m_pfWeights = Values<float>({1, 1, 1, 1});
    // The map is reversed, pairing 0 with 3 and 1 with 2, whereas the list partition uses the
    // identity map; a reader that filled in 0, 1, 2, 3 would be noticed here.
    stripsPart->m_pusVertexMap = Values<uint16_t>({3, 2, 1, 0});
    stripsPart->m_usStrips = 1;
    // A strip of n indices makes n - 2 triangles, so the single strip of 4 agrees with the 2
    // triangles declared above. The mesh data below repeats the same counts.
    stripsPart->m_pusStripLengths = Values<uint16_t>({4});
    stripsPart->m_pusStripLists = Values<uint16_t>({0, 1, 2, 3});
    NiSkinPartition* stripsPartition = new NiSkinPartition;
    stripsPartition->AddPartition(std::move(stripsPart));
    NiSkinData* stripsData = new NiSkinData;
    stripsData->SetPartition(stripsPartition);
    stripsData->SetBones({WeightedBone(3, {{0, 1}, {1, 1}, {2, 1}, {3, 1}})});
    NiAVObject* one[] = {bone1};
    NiTriStrips* strips = new NiTriStrips(new NiTriStripsData(4, SquareCorners(), nullptr, nullptr, nullptr, 2, 1,
                                                              Indices({4}), Indices({0, 1, 2, 3})));
    strips->SetSkinInstance(new NiSkinInstance(stripsData, root.Get(), one));
    root->AddChild(strips);

    auto* sprites = new NiParticlesData(3, Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 1, 1), NiVec3(2, 2, 2)}), nullptr,
                                        Block<NiFloatRgba>({NiFloatRgba(1, 0, 0, 1), NiFloatRgba(0, 1, 0, 1),
                                                            NiFloatRgba(0, 0, 1, 0.5f)}));
    sprites->SetRadius(0.25f);
    // Fewer particles are active than allocated. The sizes still cover all three, and the
    // comparison test changes the size at index 2, past the active ones, so the comparison must
    // cover the whole array.
    sprites->SetActiveParticleCount(2);
    sprites->ReplaceSizes(Block<float>({1, 2, 3}));
    root->AddChild(new NiParticles(sprites));
    root->AddChild(new NiAutoNormalParticles(2, Block<NiVec3>({NiVec3(0, 0, 1), NiVec3(0, 0, 2)}), nullptr));
    auto* turning = new NiRotatingParticlesData(2, new NiVec3[2], nullptr, nullptr);
    turning->ReplaceRotations(Block<NiQuat>({NiQuat(0, 1, 0, 0), NiQuat(0.5f, 0.5f, 0.5f, 0.5f)}));
    root->AddChild(new NiRotatingParticles(turning));
    auto* meshData = new NiParticleMeshesData(2, new NiVec3[2], nullptr, nullptr);
    // Slot 0 is given no mesh. The load therefore has to restore the position of the mesh as well
    // as the mesh itself, which the round trip checks by asking the container for child 1.
    meshData->SetParticleMesh(1, new NiTriShape(3, Block<NiVec3>({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)}),
                                                nullptr, nullptr, nullptr, 1, Indices({0, 1, 2})));
    root->AddChild(new NiParticleMeshes(meshData));
    root->AddChild(new NiLines(new NiLinesData(4, SquareCorners(), nullptr, nullptr, nullptr, Block<uint8_t>({1, 0, 1, 1}))));
    return root;
}

}  // namespace

TEST_F(NiSkinParticleStreamTest, EveryClassRoundTripsToTheSameBytesAndEqualObjects)
{
    NiRefPtr<NiNode> root = EverySkinParticleLineClass();
    const std::vector<uint8_t> saved = SaveToBytes(root.Get());
    ASSERT_FALSE(saved.empty());
    // A round trip alone would still pass if writer and reader changed together; the fixture ties
    // the bytes to a fixed form.
    EXPECT_TRUE(FixtureMatches("every-skin-particle-line-class.nif", saved));
    std::set<std::string> classes;
    NiRefPtr<NiObject> loaded = Load(saved, &classes);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsSameAs(root.Get()));
    // Asked from both sides, since each object runs its own comparison and a one-sided one could
    // pass in a single direction.
    EXPECT_TRUE(root->IsSameAs(loaded.Get()));
    EXPECT_EQ(SaveToBytes(loaded.Get()), saved);
    for (const char* name : {"NiSkinData", "NiSkinInstance", "NiSkinPartition", "NiParticlesData",
                             "NiAutoNormalParticlesData", "NiRotatingParticlesData", "NiParticleMeshesData",
                             "NiParticles", "NiAutoNormalParticles", "NiRotatingParticles", "NiParticleMeshes",
                             "NiLinesData", "NiLines"}) {
        // The set holds a name at most once, so this proves that the class was met in the stream,
        // not how many records it had.
        EXPECT_EQ(classes.count(name), 1u) << name;
    }

    // The links came back: bones in the loaded scene, partitions of both kinds.
    NiNode* node = NiKindCast<NiNode>(loaded.Get());
    NiSkinInstance* skin = NiKindCast<NiGeometry>(node->ChildAt(2))->SkinInstance();
    ASSERT_NE(skin, nullptr);
    ASSERT_TRUE(skin->HasBones());
    // The root link must lead to the loaded node, not to the scene that was saved.
    EXPECT_EQ(skin->RootParent(), node);
    EXPECT_EQ(skin->Bones()[1], node->ChildAt(1));
    EXPECT_EQ(skin->SkinData()->Partition()->Kind(), NiSkinPartition::kShapeKind);
    NiSkinInstance* stripsSkin = NiKindCast<NiGeometry>(node->ChildAt(3))->SkinInstance();
    EXPECT_EQ(stripsSkin->SkinData()->Partition()->Kind(), NiSkinPartition::kStripsKind);
    auto* meshes = NiKindCast<NiParticleMeshesData>(NiKindCast<NiGeometry>(node->ChildAt(7))->ModelData());
    ASSERT_NE(meshes, nullptr);
    ASSERT_NE(meshes->Container(), nullptr);
    EXPECT_NE(NiKindCast<NiTriShape>(meshes->Container()->ChildAt(1)), nullptr);
}

TEST_F(NiSkinParticleStreamTest, ComparisonsSeeEachStreamedField)
{
    // A changed partition weight, bone weight, particle size, rotation or line flag makes the scenes differ.
    const std::vector<std::function<void(NiNode&)>> changes = {
        [](NiNode& n) {
            NiSkinData* d = NiKindCast<NiGeometry>(n.ChildAt(2))->SkinInstance()->SkinData();
            // Index 3 is vertex 1's weight for bone 1, which the builder set to 0.5.
            d->Partition()->PartitionAt(0)->m_pfWeights[3] = 0.25f;
        },
        [](NiNode& n) {
            NiSkinData* d = NiKindCast<NiGeometry>(n.ChildAt(3))->SkinInstance()->SkinData();
            std::vector<NiSkinData::BoneData> bones;
            // SetBones takes a whole list, so the bone is rebuilt with the builder's radius of 3
            // and its first three weights; only the last weight differs, 0.5 in place of 1.
            bones.push_back(WeightedBone(3, {{0, 1}, {1, 1}, {2, 1}, {3, 0.5f}}));
            d->SetBones(std::move(bones));
        },
        [](NiNode& n) { NiKindCast<NiParticlesData>(NiKindCast<NiGeometry>(n.ChildAt(4))->ModelData())->Sizes()[2] = 4; },
        [](NiNode& n) {
            NiKindCast<NiRotatingParticlesData>(NiKindCast<NiGeometry>(n.ChildAt(6))->ModelData())->Rotations()[1] =
                NiQuat(1, 0, 0, 0);
        },
        [](NiNode& n) { NiKindCast<NiLinesData>(NiKindCast<NiGeometry>(n.ChildAt(8))->ModelData())->Flags()[3] = 0; },
    };
    // Each change gets a fresh pair, so changes cannot add up or hide one another. The equality
    // check before the change shows that the difference found afterwards comes from that change
    // alone.
    for (size_t i = 0; i < changes.size(); ++i) {
        NiRefPtr<NiNode> a = EverySkinParticleLineClass();
        NiRefPtr<NiNode> b = EverySkinParticleLineClass();
        EXPECT_TRUE(a->IsSameAs(b.Get())) << i;
        changes[i](*b);
        EXPECT_FALSE(a->IsSameAs(b.Get())) << i;
    }
}
