// Scene trees through the scene-file stream: byte-identical round trips of a tree
// with every property class, and records that must fail the load cleanly.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/NiAlphaAccumulator.h"
#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiBSPNode.h"
#include "engine/core/NiBillboardNode.h"
#include "engine/core/NiClusterAccumulator.h"
#include "engine/core/NiCollisionSwitch.h"
#include "engine/core/NiFltAnimationNode.h"
#include "engine/core/NiLODNode.h"
#include "engine/core/NiSortAdjustNode.h"
#include "engine/core/NiSwitchNode.h"
#include "engine/core/NiAmbientLight.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiDirectionalLight.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiDitherProperty.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiFogProperty.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiPointLight.h"
#include "engine/core/NiScreenPolygon.h"
#include "engine/core/NiSpotLight.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/core/NiRendererSpecificProperty.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiShadeProperty.h"
#include "engine/core/NiSpecularProperty.h"
#include "engine/core/NiStencilProperty.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/core/NiWireframeProperty.h"
#include "engine/core/NiZBufferProperty.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/core/tests/NiTestClasses.h"

namespace {

// The link word for "no object". Links are record indexes counted from 0, so 0 itself is a real
// target.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Appends a depth property record with both link words empty, and returns the builder so that
// calls can be chained.
NifBytes& ZBufferRecord(NifBytes& b, uint16_t flags)
{
    return b.Str("NiZBufferProperty").Str("").U32(kNone).U32(kNone).U16(flags);
}

// Each test gets a fresh stream, and repeated loads within a test reuse it. The class and hit
// volume registrations are static and are made before each test.
class NiSceneStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        NiHitVolume::SetLoader(TestSphereVolume::kKind, &TestSphereVolume::Load);
    }
    // The loader was registered statically, so it would outlast this fixture if it were not
    // removed here.
    void TearDown() override { NiHitVolume::ClearAll(); }

    // Returns false when the load fails; the reason is then read from the static LastErrorCode and
    // LastErrorText.
    bool Load(const std::vector<uint8_t>& bytes)
    {
        return stream.ReadFromMemory(bytes.data(), uint32_t(bytes.size()));
    }
    // Gives null when the first top-level object is not a node. The pointer is raw, so a test that
    // releases the stream's roots or loads again must first hold the node in a NiRefPtr.
    NiNode* Root() { return NiKindCast<NiNode>(stream.TopLevelAt(0)); }

    NiStream stream;
};

// A tree that holds every property class with values other than the defaults,
// a hit volume, an effect, and empty child slots (one at the end).
NiRefPtr<NiNode> EveryPropertyTree()
{
    NiRefPtr<NiNode> root = new NiNode;
    root->AssignName("root");
    root->SetLocalTranslate(NiVec3(1, 2, 3));
    root->SetLocalScale(1.5f);
    root->SetLocalVelocity(NiVec3(0.5f, 0, 0));
    root->StoreCollideMode(NiAVObject::CONTINUE);

    // The objects made with a plain new get an owner when a node takes them, so each one has to be
    // attached before the function returns.
    auto* alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetTestRef(7);
    auto* dither = new NiDitherProperty;
    dither->SetDithering(true);
    auto* fog = new NiFogProperty;
    fog->SetFog(true);
    fog->SetDepth(0.5f);
    fog->SetFogColor(NiFloatRgb(0.2f, 0.4f, 0.6f));
    auto* material = new NiMaterialProperty;
    material->SetShineness(20.0f);
    material->SetEmittance(NiFloatRgb(1, 0, 0));
    auto* specific = new NiRendererSpecificProperty;
    auto* shade = new NiShadeProperty;
    shade->SetSmooth(false);
    auto* specular = new NiSpecularProperty;
    specular->SetSpecular(true);
    auto* stencil = new NiStencilProperty;
    stencil->SetStencilOn(true);
    stencil->SetDrawingMode(NiStencilProperty::DRAW_CW);
    auto* vertexColor = new NiVertexColorProperty;
    vertexColor->SetSource(NiVertexColorProperty::SOURCE_EMISSIVE);
    auto* wireframe = new NiWireframeProperty;
    wireframe->SetWireframe(true);
    auto* zbuffer = new NiZBufferProperty;
    zbuffer->SetZBufferTest(true);
    zbuffer->SetZBufferWrite(true);
    zbuffer->AssignName("depth");

    // Each property added goes to the head of the list, so the list ends up in reverse: shade
    // first, alpha last. The round-trip test checks that order.
    for (NiProperty* p : std::initializer_list<NiProperty*>{alpha, dither, fog, material, specific, shade}) {
        root->AddProperty(p);
    }
    NiNode* branch = new NiNode;
    branch->AssignName("branch");
    for (NiProperty* p : std::initializer_list<NiProperty*>{specular, stencil, vertexColor, wireframe, zbuffer}) {
        branch->AddProperty(p);
    }
    auto* leaf = new TestLeaf("leaf", NiEnclosingSphere(NiVec3(0, 1, 0), 2));
    leaf->AddProperty(zbuffer);  // shared with the branch: saved once
    leaf->SetModelHitVolume(std::make_unique<TestSphereVolume>(NiEnclosingSphere(NiVec3(0, 0, 1), 3)));
    auto* lamp = new NiPointLight;
    lamp->AssignName("lamp");
    root->PutChildAt(0, branch);
    root->PutChildAt(2, lamp);
    // Storing null in slot 4 still extends the array. The root then has an end index of 5 but two
    // children, in slots 0 and 2.
    root->PutChildAt(4, nullptr);
    branch->PutChildAt(1, leaf);
    // The lamp is a child of the root but shines on the branch, so the effect link points to an
    // object held elsewhere in the tree.
    branch->AttachEffect(lamp);

    // The other scene classes: lights shining on the whole tree and a camera
    // viewing the leaf with an overlay.
    auto* ambient = new NiAmbientLight;
    ambient->SetDimmer(0.5f);
    auto* sun = new NiDirectionalLight;
    sun->SetDiffuseColor(NiFloatRgb(1, 0.9f, 0.8f));
    auto* spot = new NiSpotLight;
    spot->SetSpotAngle(0.25f);
    spot->SetSpotExponent(2.0f);
    spot->SetAttenuation(1, 0, 0.5f);
    const NiVec3 corners[3] = {NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)};
    NiRefPtr<NiScreenPolygon> overlay = new NiScreenPolygon(3, corners, nullptr, nullptr);
    auto* camera = new NiCamera;
    camera->SetLODAdjust(2.0f);
    // The camera views a node that is already in the tree, so its scene link must lead back to
    // that same leaf after loading.
    camera->SetScene(leaf);
    camera->AddScreenPolygon(overlay.Get());
    branch->PutChildAt(2, ambient);
    branch->PutChildAt(3, sun);
    branch->PutChildAt(4, spot);
    branch->PutChildAt(5, camera);

    // The switching and sorting nodes, with an accumulator of each kind.
    auto* choice = new NiSwitchNode;
    choice->SetIndex(1);
    auto* flip = new NiFltAnimationNode;
    flip->SetPeriod(2.0f);
    auto* detail = new NiLODNode;
    detail->SetCenter(NiVec3(0, 1, 0));
    detail->SetLevelRange(1, 2.0f, 3.0f);
    auto* board = new NiBillboardNode;
    board->SetMode(NiBillboardNode::RIGID_FACE_CAMERA);
    auto* split = new NiBSPNode;
    split->SetModelPlane(NiSurfacePlane(NiVec3(0, 0, 1), 0.5f));
    auto* collision = new NiCollisionSwitch;
    collision->SetPropagate(false);
    auto* clustered = new NiSortAdjustNode;
    clustered->SetSortingMode(NiSortAdjustNode::SORTING_SUBSORT);
    // An accumulator is reached through the sorting node that holds it, so two such nodes are
    // needed to get both kinds into the file.
    clustered->SetAccumulator(new NiClusterAccumulator);
    auto* blended = new NiSortAdjustNode;
    blended->SetAccumulator(new NiAlphaAccumulator);
    for (NiNode* n : std::initializer_list<NiNode*>{flip, detail, board, split, collision, clustered, blended}) {
        choice->AddChild(n);
    }
    branch->PutChildAt(6, choice);
    // These three lights are children of the branch, yet they are listed as effects on the root,
    // which is why the root's effect count is 3 after loading.
    root->AttachEffect(ambient);
    root->AttachEffect(sun);
    root->AttachEffect(spot);
    return root;
}

}  // namespace

TEST_F(NiSceneStreamTest, ATreeWithEveryPropertyClassLoadsBackToIdenticalBytes)
{
    NiRefPtr<NiNode> tree = EveryPropertyTree();
    const std::vector<uint8_t> first = SaveToBytes(tree.Get());
    ASSERT_TRUE(Load(first)) << NiStream::LastErrorText();
    NiRefPtr<NiNode> loaded = Root();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsSameAs(tree.Get()));
    // Equal bytes show more than IsSameAs does: a written field that the comparison overlooked
    // would still differ here.
    EXPECT_EQ(SaveToBytes(loaded.Get()), first);

    // The structure came back as it was built.
    EXPECT_EQ(loaded->ChildEndIndex(), 5u);
    EXPECT_EQ(loaded->ChildCount(), 2u);
    auto* branch = NiKindCast<NiNode>(loaded->ChildAt(0));
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->Parent(), loaded.Get());
    auto* leaf = NiKindCast<TestLeaf>(branch->ChildAt(1));
    ASSERT_NE(leaf, nullptr);
    // Comparing pointers proves that the shared property came back as one object and not as two
    // equal copies.
    EXPECT_EQ(leaf->FindProperty(NiProperty::ZBUFFER), branch->FindProperty(NiProperty::ZBUFFER));
    ASSERT_NE(leaf->ModelHitVolume(), nullptr);
    EXPECT_TRUE(leaf->ModelHitVolume()->IsSameAs(*tree->FindByName("leaf")->ModelHitVolume()));
    // The effect link was resolved to the very light that sits in the root's slot 2.
    EXPECT_EQ(branch->Effects().Head(), loaded->ChildAt(2));
    // Properties keep their list order.
    std::vector<std::string> kinds;
    for (NiProperty* p : loaded->Properties()) {
        kinds.emplace_back(p->GetTypeRecord()->ClassName());
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"NiShadeProperty", "NiRendererSpecificProperty", "NiMaterialProperty",
                                               "NiFogProperty", "NiDitherProperty", "NiAlphaProperty"}));
    // Every scene-graph class that scene files may name is in this file.
    std::set<std::string> named;
    std::vector<NiAVObject*> objects{loaded.Get()};
    // Walks the tree with its own stack and gathers class names. Accumulators and overlays are not
    // children or properties, so they need the separate branches below.
    while (!objects.empty()) {
        NiAVObject* o = objects.back();
        objects.pop_back();
        named.insert(o->GetTypeRecord()->ClassName());
        for (NiProperty* p : o->Properties()) {
            named.insert(p->GetTypeRecord()->ClassName());
        }
        if (auto* node = NiKindCast<NiNode>(o)) {
            for (uint32_t i = 0; i < node->ChildEndIndex(); ++i) {
                // Empty slots lie inside the index range, so each one has to be tested before it
                // is pushed.
                if (node->ChildAt(i) != nullptr) {
                    objects.push_back(node->ChildAt(i));
                }
            }
        }
        if (auto* sorting = NiKindCast<NiSortAdjustNode>(o)) {
            // Both sorting nodes were given an accumulator, so a null here means the link was lost
            // in the file.
            ASSERT_NE(sorting->Accumulator(), nullptr);
            named.insert(sorting->Accumulator()->GetTypeRecord()->ClassName());
        }
        if (auto* camera = NiKindCast<NiCamera>(o)) {
            EXPECT_EQ(camera->Scene(), leaf);
            ASSERT_NE(camera->ScreenPolygons().At(0), nullptr);
            named.insert(camera->ScreenPolygons().At(0)->GetTypeRecord()->ClassName());
        }
    }
    EXPECT_EQ(loaded->Effects().Count(), 3u);
    // Keeps EveryPropertyTree complete: a class added to the stream table but not to that tree
    // fails here, with its name in the message.
    for (const NiStreamClass& c : NiSceneGraphStreamClasses()) {
        EXPECT_TRUE(named.count(c.name)) << c.name;
        EXPECT_EQ(NiStream::FindClassFactory(c.name), c.factory) << c.name;
    }

    // After loading, the passes give the saved tree its world data and tables.
    loaded->Tick(0.0f);
    loaded->RebuildPropertyTable();
    ASSERT_TRUE(leaf->table);
    // The leaf has no shade property of its own, so this pointer shows that the one on the root,
    // two levels up, was passed down.
    EXPECT_EQ(leaf->table->Shade(), loaded->FindProperty(NiProperty::SHADE));
    EXPECT_TRUE(leaf->table->ZBuffer()->ZBufferTest());
}

TEST_F(NiSceneStreamTest, AnyNonzeroHitVolumeWordReadsAVolume)
{
    NifBytes b;
    b.Header(1);
    // The word after the head says whether a hit volume follows. Here it is 7 instead of the usual
    // 1, and the kind comes next.
    AVObjectHead(b, "TestLeaf", "leaf", {}).U32(7).U32(TestSphereVolume::kKind);
    b.F32(1).F32(2).F32(3).F32(4);  // the volume: a sphere
    b.F32(0).F32(0).F32(0).F32(1);  // the leaf's model bound
    // The file ends with the number of top-level objects and their record indexes: here one
    // object, record 0.
    b.U32(1).U32(0);
    ASSERT_TRUE(Load(b.bytes)) << NiStream::LastErrorText();
    auto* leaf = NiKindCast<TestLeaf>(stream.TopLevelAt(0));
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(leaf->ModelHitVolume(), nullptr);
    EXPECT_TRUE(static_cast<TestSphereVolume*>(leaf->ModelHitVolume())->sphere.Equals(
        NiEnclosingSphere(NiVec3(1, 2, 3), 4)));
    // The world volume is there straight after the load, before any Tick.
    EXPECT_NE(leaf->WorldHitVolume(), nullptr);
    EXPECT_FLOAT_EQ(leaf->modelBound.m_fRadius, 1.0f);  // the bytes after the volume are in step
}

TEST_F(NiSceneStreamTest, AHitVolumeThatCannotBeReadFailsTheLoad)
{
    // None of these kinds has a loader registered. The -1 is written as the word 0xFFFFFFFF, so
    // the reader has to cope with a negative or huge kind.
    for (int32_t kind : {TestSphereVolume::kKind + 1, 6, -1, 100}) {
        NifBytes b;
        b.Header(1);
        AVObjectHead(b, "TestLeaf", "leaf", {}).U32(1).U32(uint32_t(kind));
        // These are as many floats as in the readable record above, so the kind is the one thing
        // wrong with the file.
        b.F32(1).F32(2).F32(3).F32(4).F32(0).F32(0).F32(0).F32(1);
        b.U32(1).U32(0);
        EXPECT_FALSE(Load(b.bytes)) << kind;
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord) << kind;
        EXPECT_NE(std::string(NiStream::LastErrorText()).find("hit volume"), std::string::npos)
            << NiStream::LastErrorText();
        // A failed load leaves no top-level objects behind, not even partly read ones.
        EXPECT_EQ(stream.TopLevelCount(), 0u);
    }
}

TEST_F(NiSceneStreamTest, ATruncatedTreeFailsAtEveryCut)
{
    NiRefPtr<NiNode> tree = EveryPropertyTree();
    const std::vector<uint8_t> whole = SaveToBytes(tree.Get());
    // An empty file header gives the header's length. Cutting from there on leaves the header
    // whole, so each failure has to be reported as a bad record and not as a bad header.
    const size_t header = NifBytes().Header(0).bytes.size();
    for (size_t cut = header; cut < whole.size(); ++cut) {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
        // The assertion stops at the first cut that goes wrong, and prints its position, instead
        // of failing again for the thousands that may follow.
        ASSERT_FALSE(Load(part)) << cut;
        ASSERT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord) << cut << " " << NiStream::LastErrorText();
    }
    // After all the failed loads the same stream must still read the complete file.
    EXPECT_TRUE(Load(whole));
}

TEST_F(NiSceneStreamTest, CountsTheFileCannotHoldFailTheLoad)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        NifBytes b;
        b.Header(1);
        // The words after the head are the hit volume flag and the child count. A link takes 4
        // bytes, so 0x40000000 links are 2^32 bytes, a product that would wrap to 0 in 32 bits.
        AVObjectHead(b, "NiNode", "n", {}).U32(0).U32(0x40000000u);  // children
        cases.push_back({"children", b.bytes});
    }
    {
        NifBytes b;
        b.Header(1);
        // No volume and no children, then an effect count 16 short of 2^32, where adding even a
        // small offset could wrap.
        AVObjectHead(b, "NiNode", "n", {}).U32(0).U32(0).U32(0xFFFFFFF0u);  // effects
        cases.push_back({"effects", b.bytes});
    }
    {
        NifBytes b;
        // Written field by field because the bad count lies inside the part that AVObjectHead
        // would write. The sixteen floats fill the space before the property count.
        b.Header(1).Str("NiNode").Str("n").U32(kNone).U32(kNone).U16(0);
        for (int i = 0; i < 16; ++i) {
            b.F32(0);
        }
        b.U32(0x7FFFFFFFu);  // properties
        cases.push_back({"properties", b.bytes});
    }
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(c.bytes)) << c.what;
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord) << c.what;
        // The message must name the list whose count was refused, so the three cases cannot pass
        // for one another's reason.
        EXPECT_NE(std::string(NiStream::LastErrorText()).find(c.what), std::string::npos)
            << NiStream::LastErrorText();
    }
}

TEST_F(NiSceneStreamTest, LinksToTheWrongClassLeaveTheirSlotsEmpty)
{
    // Node 0's children name a property (1), a node (2) and nothing; its property
    // links name a node (2) and a property (1); its effect a property.
    NifBytes b;
    b.Header(3);
    // The last child link, 99, lies past the three records and is treated like an empty one.
    NodeRecord(b, "root", {1, 2, kNone, 99}, {2, 1}, {1});
    ZBufferRecord(b, 3);
    NodeRecord(b, "child", {});
    b.U32(1).U32(0);
    // A link to the wrong class is not an error: the load succeeds and just that link is dropped.
    ASSERT_TRUE(Load(b.bytes)) << NiStream::LastErrorText();
    NiNode* root = Root();
    ASSERT_NE(root, nullptr);
    // All four slots survive although one is filled, so the child from the second link keeps its
    // index 1.
    EXPECT_EQ(root->ChildEndIndex(), 4u);
    EXPECT_EQ(root->ChildAt(0), nullptr);
    ASSERT_NE(root->ChildAt(1), nullptr);
    EXPECT_STREQ(root->ChildAt(1)->Name(), "child");
    EXPECT_EQ(root->ChildAt(3), nullptr);
    // Of the property links {2, 1}, the one naming the node is dropped and leaves no gap in the
    // list.
    EXPECT_EQ(root->Properties().Count(), 1u);
    EXPECT_NE(root->FindProperty(NiProperty::ZBUFFER), nullptr);
    EXPECT_TRUE(root->Effects().IsEmpty());
}

TEST_F(NiSceneStreamTest, ChildLinksThatWouldLoopAreRefused)
{
    // 0 -> 1 -> 2, and 2 names 0 and itself; 1 also names itself.
    NifBytes b;
    b.Header(3);
    NodeRecord(b, "top", {1});
    NodeRecord(b, "middle", {2, 1});
    NodeRecord(b, "bottom", {0, 2});
    b.U32(1).U32(0);
    // The loops do not fail the load; each link that would close one leaves its slot empty.
    ASSERT_TRUE(Load(b.bytes)) << NiStream::LastErrorText();
    NiRefPtr<NiNode> top = Root();
    ASSERT_TRUE(top);
    auto* middle = NiKindCast<NiNode>(top->ChildAt(0));
    ASSERT_NE(middle, nullptr);
    auto* bottom = NiKindCast<NiNode>(middle->ChildAt(0));
    ASSERT_NE(bottom, nullptr);
    // Had bottom's link to record 0 been followed, top would have a parent here.
    EXPECT_EQ(top->Parent(), nullptr);
    EXPECT_EQ(middle->ChildAt(1), nullptr);
    EXPECT_EQ(bottom->ChildAt(0), nullptr);
    EXPECT_EQ(bottom->ChildAt(1), nullptr);
    // Refused links still take up their slots, so both of bottom's remain.
    EXPECT_EQ(bottom->ChildEndIndex(), 2u);
    // Every pass ends.
    top->Tick(0.0f);
    // A name that does not occur makes the search visit the whole tree, which would not end if a
    // loop had been let in.
    EXPECT_EQ(top->FindByName("nowhere"), nullptr);
    EXPECT_EQ(top->FindByName("bottom"), bottom);
    top->RebuildPropertyTable();
    const std::vector<uint8_t> again = SaveToBytes(top.Get());
    EXPECT_FALSE(again.empty());
}

TEST_F(NiSceneStreamTest, AChildNamedTwiceEndsUpInOneSlot)
{
    NifBytes b;
    b.Header(3);
    NodeRecord(b, "a", {2});
    NodeRecord(b, "b", {2, 2});
    NodeRecord(b, "shared", {});
    // Two top-level objects, records 0 and 1; the shared node is record 2.
    b.U32(2).U32(0).U32(1);
    ASSERT_TRUE(Load(b.bytes)) << NiStream::LastErrorText();
    auto* a = NiKindCast<NiNode>(stream.TopLevelAt(0));
    auto* nodeB = NiKindCast<NiNode>(stream.TopLevelAt(1));
    ASSERT_TRUE(a && nodeB);
    // Three slots name the shared node, but a child has one parent and one place, so exactly one
    // of them may hold it.
    const uint32_t holders = (a->ChildAt(0) != nullptr) + (nodeB->ChildAt(0) != nullptr) + (nodeB->ChildAt(1) != nullptr);
    EXPECT_EQ(holders, 1u);
    // The last link attached wins: the node goes to a's slot, then b's slot 0, then b's slot 1,
    // leaving the earlier slot each time.
    ASSERT_NE(nodeB->ChildAt(1), nullptr);
    EXPECT_EQ(nodeB->ChildAt(1)->Parent(), nodeB);
}

// ---- Nesting limit -----------------------------------------------------------------------

namespace {

// A chain of nested nodes, each record naming the next (rootFirst) or the one
// before (leaf first, so every attach happens below a node not yet attached
// itself); with a leaf, the deepest node holds a TestLeaf at (1.5, 0, 0).
std::vector<uint8_t> NestedNodes(uint32_t nodes, bool rootFirst, bool withLeaf)
{
    // The leaf is a record of its own and adds one level below the nodes.
    const uint32_t records = nodes + (withLeaf ? 1 : 0);
    NifBytes b;
    b.Header(records);
    for (uint32_t r = 0; r < records; ++r) {
        // Record r sits at depth d (0 is the root).
        const uint32_t d = rootFirst ? r : records - 1 - r;
        // With the leaf first, r - 1 wraps at r = 0, but record 0 is then the deepest and its link
        // is not used. For 3 nodes and a leaf, record 0 is the leaf at depth 3, and record 1 has
        // depth 2 and links to 0.
        const uint32_t below = rootFirst ? r + 1 : r - 1;
        // Without a leaf the greatest depth is nodes - 1, so this holds just for the extra record.
        if (d == nodes) {
            // No hit volume, then the model bound: centre (1.5, 0, 0), radius 0.1.
            AVObjectHead(b, "TestLeaf", "leaf", {}).U32(0).F32(1.5f).F32(0).F32(0).F32(0.1f);
            continue;
        }
        NodeRecord(b, "n", d + 1 < records ? std::vector<uint32_t>{below} : std::vector<uint32_t>{});
    }
    // One top-level object, the root, which is the first or the last record depending on the
    // order.
    b.U32(1).U32(rootFirst ? 0 : records - 1);
    return b.bytes;
}

}  // namespace

TEST_F(NiSceneStreamTest, AThousandLevelsLoadTickDrawAndFreeAndOneMoreFailsWithCode6)
{
    for (bool rootFirst : {true, false}) {
        SCOPED_TRACE(rootFirst ? "root first" : "leaf first");
        // The baseline for the leak checks: once everything made in this round is released, the
        // count must be back at this number.
        const uint32_t live = NiRefObject::LiveObjectCount();
        {
            // 999 nodes and a leaf: 1,000 levels.
            ASSERT_TRUE(Load(NestedNodes(999, rootFirst, true))) << NiStream::LastErrorText();
            NiRefPtr<NiNode> root = Root();
            // From here the local pointer keeps the tree alive, so the end of the block frees all
            // 1,000 levels.
            stream.ReleaseRoots();
            ASSERT_TRUE(root);
            root->Tick(0.0f);
            root->RebuildPropertyTable();
            root->RebuildEffectLists();
            NiRefPtr<NiCamera> camera = new NiCamera;
            camera->SetScene(root.Get());
            NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
            camera->SetRenderer(renderer.Get());
            DisplayLog().clear();
            camera->RenderScene();
            // Nothing but the leaf writes to this log, so the one line shows that drawing got
            // through all 999 nodes to the bottom.
            EXPECT_EQ(DisplayLog(), std::vector<std::string>{"leaf untextured"});
            // The copy must compare equal to a tree of named nodes, so the copy mode is changed
            // for this one call. The mode is static and has to go back to 0 for later copies.
            NiObjectNET::NameCopyMode = 1;
            NiRefPtr<NiObject> copy = root->Duplicate();
            NiObjectNET::NameCopyMode = 0;
            EXPECT_TRUE(copy->IsSameAs(root.Get()));
            EXPECT_FALSE(SaveToBytes(root.Get()).empty());
        }
        // 1,000 nodes alone are 1,000 levels too.
        ASSERT_TRUE(Load(NestedNodes(1000, rootFirst, false))) << NiStream::LastErrorText();
        stream.ReleaseRoots();
        // Both trees are gone by now; a higher count would mean that a level was not freed.
        EXPECT_EQ(NiRefObject::LiveObjectCount(), live);

        // Two ways to reach 1,001 levels: 1,000 nodes with a leaf below them, and 1,001 nodes
        // without one. The limit thus counts every object and not just nodes.
        for (const std::vector<uint8_t>& deeper : {NestedNodes(1000, rootFirst, true), NestedNodes(1001, rootFirst, false)}) {
            EXPECT_FALSE(Load(deeper));
            EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord);
            EXPECT_NE(std::string(NiStream::LastErrorText()).find("nested deeper than 1000 levels"), std::string::npos)
                << NiStream::LastErrorText();
            EXPECT_EQ(stream.TopLevelCount(), 0u);
            // The refused load must also free the objects it had already made.
            EXPECT_EQ(NiRefObject::LiveObjectCount(), live);
        }
    }
}

TEST_F(NiSceneStreamTest, TwentyThousandLevelsFailWithCode6AndFreeEverything)
{
    // Leaf first, every attach happens below a node not yet attached itself, so
    // the whole chain forms before the check refuses it.
    for (bool rootFirst : {false, true}) {
        const uint32_t live = NiRefObject::LiveObjectCount();
        EXPECT_FALSE(Load(NestedNodes(20000, rootFirst, false)));
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord);
        EXPECT_EQ(stream.TopLevelCount(), 0u);
        // Up to 20,000 linked nodes were made before the refusal, and all of them must be gone.
        EXPECT_EQ(NiRefObject::LiveObjectCount(), live);
    }
}

TEST_F(NiSceneStreamTest, AnAttachThatWouldNestPastTheLimitIsRefused)
{
    NiRefPtr<NiNode> root = new NiNode;
    NiNode* deepest = root.Get();
    // The root is level 1, so counting from 2 leaves the chain exactly kMaxDepth levels deep.
    for (uint32_t level = 2; level <= NiNode::kMaxDepth; ++level) {
        auto* next = new NiNode;
        deepest->AddChild(next);
        // AddChild gives no result to test here, so the parent pointer shows whether the attach
        // was accepted.
        ASSERT_EQ(next->Parent(), deepest) << level;
        deepest = next;
    }
    NiRefPtr<NiNode> extra = new NiNode;
    deepest->AddChild(extra.Get());
    // A refused attach changes nothing: the extra node stays without a parent and the deepest node
    // without children.
    EXPECT_EQ(extra->Parent(), nullptr);
    EXPECT_EQ(deepest->ChildCount(), 0u);
    // PutChildAt applies the same limit and reports the refusal through its result.
    EXPECT_FALSE(deepest->PutChildAt(0, extra.Get()));
    EXPECT_EQ(deepest->ChildCount(), 0u);
    // One level up there is room.
    deepest->Parent()->AddChild(extra.Get());
    // The extra node now sits beside the deepest one, at level kMaxDepth, which is still allowed.
    EXPECT_EQ(extra->Parent(), deepest->Parent());
}

// ---- Effects named only by a node -------------------------------------------------------

TEST_F(NiSceneStreamTest, AnEffectOnlyANodeNamesLivesAsLongAsTheNodeListsIt)
{
    // Record 1 is a light that no node holds as a child and that is no top-level
    // object: the node's effect list is all that keeps it once the stream is gone.
    const std::vector<uint8_t> bytes = ReadFixture("orphan-effect.nif");
    ASSERT_FALSE(bytes.empty());
    NiRefPtr<NiNode> root;
    {
        // The stream lives in an inner block so that its own references are gone before the light
        // is examined.
        NiStream once;
        ASSERT_TRUE(once.ReadFromMemory(bytes.data(), uint32_t(bytes.size()))) << NiStream::LastErrorText();
        root = NiKindCast<NiNode>(once.TopLevelAt(0));
    }
    ASSERT_TRUE(root);
    ASSERT_EQ(root->Effects().Count(), 1u);
    NiDynamicEffect* light = root->Effects().Head();
    // The link runs both ways: the node lists the light, and the light lists the node it affects.
    EXPECT_EQ(light->AffectedNodes().Head(), root.Get());
    // The single reference is the one from the node's effect list.
    EXPECT_EQ(light->RefCount(), 1u);
    // Save, copy and compare all read the light.
    EXPECT_EQ(SaveToBytes(root.Get()), bytes);
    NiObjectNET::NameCopyMode = 1;
    NiRefPtr<NiObject> copy = root->Duplicate();
    NiObjectNET::NameCopyMode = 0;
    EXPECT_TRUE(copy->IsSameAs(root.Get()));
    // The copy lists the same light (it was not copied along).
    EXPECT_EQ(NiKindCast<NiNode>(copy.Get())->Effects().Head(), light);
    // The copy lists the same light and so holds a reference to it. It has to go first, or the
    // detach below would not free the light.
    copy = nullptr;
    root->RebuildEffectLists();
    // Dropping the last node that lists it frees it.
    const uint32_t live = NiRefObject::LiveObjectCount();
    // This frees the light, so the raw pointer must not be used after this line.
    root->DetachEffect(light);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), live - 1);
    EXPECT_TRUE(root->Effects().IsEmpty());
}

TEST_F(NiSceneStreamTest, TheFixturesAreWhatTheCodeBuildsAndLoadBack)
{
    // orphan-effect.nif: a node listing a point light that is in no other place.
    NiRefPtr<NiNode> root = new NiNode;
    root->AssignName("root");
    // Held by a NiRefPtr because no node takes this light as a child; the effect list is its one
    // place in the tree.
    NiRefPtr<NiPointLight> light = new NiPointLight;
    light->AssignName("lamp");
    light->SetAttenuation(0.5f, 0.25f, 0.125f);
    root->AttachEffect(light.Get());
    // Building the file from code ties the stored fixture to the current writer: a change in the
    // saved format shows up as a mismatch.
    EXPECT_TRUE(FixtureMatches("orphan-effect.nif", SaveToBytes(root.Get())));

    // every-scene-class.nif: lights of every kind on the root, a camera viewing
    // the world node with two overlays, only classes the library registers.
    NiRefPtr<NiNode> scene = new NiNode;
    scene->AssignName("scene");
    NiRefPtr<NiZBufferProperty> depth = new NiZBufferProperty;
    depth->SetZBufferTest(true);
    scene->AddProperty(depth.Get());
    auto* world = new NiNode;
    world->AssignName("world");
    world->AddChild(new NiNode);
    scene->AddChild(world);
    NiLight* lights[] = {new NiAmbientLight, new NiDirectionalLight, new NiPointLight, new NiSpotLight};
    for (NiLight* l : lights) {
        l->SetDimmer(0.75f);
        scene->AddChild(l);
        scene->AttachEffect(l);
    }
    // The point light is now listed by two nodes, so its record is named from two effect lists.
    world->AttachEffect(lights[2]);
    auto* camera = new NiCamera;
    camera->SetScene(world);
    const NiVec3 corners[3] = {NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0.5f)};
    const NiVec2 uv[3] = {NiVec2(0, 0), NiVec2(1, 0), NiVec2(0, 1)};
    const NiFloatRgba colours[3] = {NiFloatRgba(1, 0, 0, 1), NiFloatRgba(0, 1, 0, 1), NiFloatRgba(0, 0, 1, 1)};
    // One overlay has texture coordinates and colours and the next has neither, so the file covers
    // both the filled and the absent arrays.
    camera->AddScreenPolygon(new NiScreenPolygon(3, corners, uv, colours));
    camera->AddScreenPolygon(new NiScreenPolygon(3, corners, nullptr, nullptr));
    scene->AddChild(camera);
    const std::vector<uint8_t> every = SaveToBytes(scene.Get());
    EXPECT_TRUE(FixtureMatches("every-scene-class.nif", every));
    ASSERT_TRUE(Load(every)) << NiStream::LastErrorText();
    EXPECT_TRUE(Root()->IsSameAs(scene.Get()));
    EXPECT_EQ(SaveToBytes(Root()), every);

    // camera-3307.nif: an old file whose camera carries the unused word.
    NifBytes old;
    // In this older layout a marker string stands before a top-level object and a closing string
    // ends the file, in place of the record count and the list of roots used by the other tests.
    old.OldHeader("3.3.0.7").Str("Top Level Object");
    AVObjectHead(old, "NiCamera", "eye", {}).U32(0);
    for (float f : {-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 2.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f}) {
        old.F32(f);
    }
    old.U32(kNone).U32(0).U32(0).Str("End Of File");
    EXPECT_TRUE(FixtureMatches("camera-3307.nif", old.bytes));
    ASSERT_TRUE(Load(old.bytes)) << NiStream::LastErrorText();
    EXPECT_NE(NiKindCast<NiCamera>(stream.TopLevelAt(0)), nullptr);
}

namespace {

// depth nodes, each the only child of the one before. topDown puts the root
// first in the file (each node links to the next record), otherwise the deepest
// node comes first (each links to the record before) and the root is last.
std::vector<uint8_t> NestedScene(uint32_t depth, bool topDown)
{
    NifBytes b;
    b.Header(depth);
    for (uint32_t i = 0; i < depth; ++i) {
        // The record without a child link is the last one when the root comes first, and record 0
        // otherwise.
        const bool deepest = topDown ? i + 1 == depth : i == 0;
        // The link is worked out just for records that have a child, so i - 1 is not reached at i
        // = 0. Three levels with the root last give record 0 no link, record 1 a link to 0 and
        // record 2 a link to 1.
        NodeRecord(b, "", deepest ? std::vector<uint32_t>{} : std::vector<uint32_t>{topDown ? i + 1 : i - 1});
    }
    b.U32(1).U32(topDown ? 0 : depth - 1);
    return b.bytes;
}

// Counts levels by following slot 0, which is enough for these single-child chains. It loops
// instead of recursing, and a null root gives 0.
uint32_t Depth(const NiNode* root)
{
    uint32_t depth = 0;
    for (const NiNode* n = root; n != nullptr; n = NiKindCast<NiNode>(n->ChildAt(0))) {
        ++depth;
    }
    return depth;
}

}  // namespace

TEST_F(NiSceneStreamTest, AThousandLevelsLoadAndRunEveryPass)
{
    for (bool topDown : {true, false}) {
        ASSERT_TRUE(Load(NestedScene(NiStream::kMaxNesting, topDown))) << NiStream::LastErrorText();
        NiRefPtr<NiNode> root = Root();
        ASSERT_TRUE(root);
        // The plain number pins the limit: changing kMaxNesting would fail here.
        EXPECT_EQ(Depth(root.Get()), 1000u);
        // Saving numbers the records from the root down, whatever order the file had, so both
        // inputs save to the same bytes.
        EXPECT_EQ(SaveToBytes(root.Get()), NestedScene(1000, true));  // saved root first
        root->Tick(0.5f);
        root->RebuildPropertyTable();
        root->RebuildEffectLists();
        EXPECT_EQ(root->FindByName("nowhere"), nullptr);
        NiRefPtr<NiObject> copy = root->CopyByStreaming();
        ASSERT_TRUE(copy);
        // The copy has the full 1,000 levels as well, so a tree at the limit can still be copied
        // through the stream.
        EXPECT_TRUE(copy->IsSameAs(root.Get()));
    }
}

TEST_F(NiSceneStreamTest, DeeperNestingFailsTheLoadInEitherRecordOrder)
{
    // 1,001 levels is one too many; 100,000 would overflow the stack in any
    // recursive pass (and, root first, make each node walk its ancestors).
    for (uint32_t depth : {1001u, 100000u}) {
        for (bool topDown : {true, false}) {
            SCOPED_TRACE(testing::Message() << depth << (topDown ? " root first" : " root last"));
            EXPECT_FALSE(Load(NestedScene(depth, topDown)));
            EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord);
            EXPECT_NE(std::string(NiStream::LastErrorText()).find("nested deeper than 1000 levels"), std::string::npos)
                << NiStream::LastErrorText();
            // Nothing of the refused tree may stay reachable from the stream.
            EXPECT_EQ(stream.TopLevelCount(), 0u);
        }
    }
}

TEST_F(NiSceneStreamTest, ALongExtraDataChainIsSavedComparedAndCopiedWithoutRecursion)
{
    // Each pass over the chain nesting a call per link would need a stack
    // many times the size of this chain.
    constexpr uint32_t kLinks = 50000;
    NiRefPtr<NiNode> root = new NiNode;
    NiExtraData* head = nullptr;
    for (uint32_t i = 0; i < kLinks; ++i) {
        auto* e = new NiExtraData;
        // The byte wraps every 256 links, so link i carries i mod 256 and neighbours differ, which
        // lets the checks below notice a changed order.
        const uint8_t byte = uint8_t(i);
        e->SetData(1, &byte);
        // Each new link goes in front of the chain, so the head is the one made last. It carries
        // 49999 mod 256 = 79, and the tail carries 0.
        e->SetNext(head);
        head = e;
    }
    // The node takes over the finished chain; until now just a raw pointer led to its head.
    root->ReplaceExtraData(head);
    const std::vector<uint8_t> saved = SaveToBytes(root.Get());
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(Load(saved)) << NiStream::LastErrorText();
    NiRefPtr<NiNode> loaded = Root();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsSameAs(root.Get()));
    EXPECT_TRUE(loaded->ExtraDataHead()->IsSameAs(head));
    // A difference in the second link is found.
    const uint8_t other = 0xAA;
    // The second link holds 49998 mod 256 = 78, so 0xAA is certain to differ, and the equal first
    // link must not end the comparison early.
    loaded->ExtraDataHead()->Next()->SetData(1, &other);
    EXPECT_FALSE(loaded->IsSameAs(root.Get()));

    // A chain copied from its head keeps its order; a duplicate named object
    // holds its copies in reverse order.
    NiRefPtr<NiObject> chainCopy = head->Duplicate();
    auto* copiedHead = NiKindCast<NiExtraData>(chainCopy.Get());
    ASSERT_NE(copiedHead, nullptr);
    // A chain copied from its head compares equal link by link, which a reversed copy would not.
    EXPECT_TRUE(copiedHead->IsSameAs(head));
    NiRefPtr<NiObject> nodeCopy = root->Duplicate();
    const NiExtraData* reversed = NiKindCast<NiNode>(nodeCopy.Get())->ExtraDataHead();
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->Data()[0], uint8_t(0));  // the chain's last link, made first
    uint32_t length = 0;
    for (const NiExtraData* e = reversed; e != nullptr; e = e->Next()) {
        ++length;
    }
    // The reversed copy must still have every link; the first byte alone would not reveal a lost
    // one.
    EXPECT_EQ(length, kLinks);
}
