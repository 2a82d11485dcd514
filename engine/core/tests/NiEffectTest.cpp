/*
 * Checks how lights and texture effects are collected into sets, copied, attached to nodes, saved
 * and printed. Nodes and effects list each other: a node holds a reference on its effects, while
 * an effect does not keep its nodes alive. RebuildEffectLists turns these attachments into
 * NiEffectListSet objects that travel down the tree and end up at the leaves, where LightsAt reads
 * them. Lists of lights are expected in ascending effect id, which is the order in which the
 * lights were constructed, so the order of the declarations in a test matters.
 */
#include "engine/core/NiEffectListSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/NiAmbientLight.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiDirectionalLight.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiPointLight.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiSpotLight.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/core/tests/NiTestClasses.h"

namespace {

// A texture effect reduced to its mode, which is how the effect lists file it.
class TestTextureEffect : public NiDynamicEffect {
    NI_DECLARE_TYPE_RECORD
public:
    explicit TestTextureEffect(uint32_t m) : mode(m) {}
    // This type keeps the effect out of Lights(); the set then files it by TextureMode alone.
    int32_t EffectType() const override { return TEXTURE_EFFECT; }
    uint32_t TextureMode() const override { return mode; }
    uint32_t mode;
};
NI_IMPLEMENT_TYPE_RECORD(TestTextureEffect, NiDynamicEffect)

class NiEffectTest : public ::testing::Test {
protected:
    // Runs before each test, so both registrations are repeated within one process and have to
    // tolerate that.
    void SetUp() override
    {
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
    }
};

// Copies the chain in link order, so a comparison checks order and duplicates as well as
// membership. The pointers are borrowed and add no reference.
std::vector<NiDynamicEffect*> Effects(const NiEffectListSet::Chain& chain)
{
    std::vector<NiDynamicEffect*> effects;
    for (const NiEffectListSet::Chain::Link* l = chain.First(); l != nullptr; l = l->next) {
        effects.push_back(l->effect);
    }
    return effects;
}

// A leaf without a set and a leaf with an empty chain both give an empty vector. A test that needs
// to tell them apart looks at leaf->effects itself.
std::vector<NiDynamicEffect*> LightsAt(const TestLeaf* leaf)
{
    return leaf->effects ? Effects(leaf->effects->Lights()) : std::vector<NiDynamicEffect*>{};
}

}  // namespace

// ---- The set -----------------------------------------------------------------------------

TEST_F(NiEffectTest, LightsAreKeptInAscendingIdOnceEach)
{
    // Ids come from a counter: made in this order, low < mid < high stand for ids 2, 5, 9,
    // added as 5, 2, 9, 5.
    NiRefPtr<NiPointLight> low = new NiPointLight;
    NiRefPtr<NiSpotLight> mid = new NiSpotLight;
    NiRefPtr<NiAmbientLight> high = new NiAmbientLight;
    // Everything below relies on ids rising with construction, so this is settled first.
    ASSERT_LT(low->EffectId(), mid->EffectId());
    ASSERT_LT(mid->EffectId(), high->EffectId());
    NiRefPtr<NiEffectListSet> set = new NiEffectListSet;
    // The casts give the braced list a single element type, without which the loop would not
    // compile. mid comes twice and must be listed once.
    for (NiDynamicEffect* e : {static_cast<NiDynamicEffect*>(mid.Get()), static_cast<NiDynamicEffect*>(low.Get()),
                               static_cast<NiDynamicEffect*>(high.Get()), static_cast<NiDynamicEffect*>(mid.Get())}) {
        set->AddEffect(e);
    }
    set->AddEffect(nullptr);
    EXPECT_EQ(Effects(set->Lights()), (std::vector<NiDynamicEffect*>{low.Get(), mid.Get(), high.Get()}));

    // The same effects added in another order give an equal set; so does a copy.
    NiRefPtr<NiEffectListSet> other = new NiEffectListSet;
    other->AddEffect(high.Get());
    other->AddEffect(mid.Get());
    other->AddEffect(low.Get());
    EXPECT_TRUE(set->Equals(other.Get()));
    NiRefPtr<NiEffectListSet> copy = new NiEffectListSet(*set);
    EXPECT_TRUE(copy->Equals(set.Get()));
    EXPECT_FALSE(set->Equals(nullptr));
    // One more light is enough to make the sets differ, although the first three still match.
    NiRefPtr<NiAmbientLight> extra = new NiAmbientLight;
    other->AddEffect(extra.Get());
    EXPECT_FALSE(set->Equals(other.Get()));
}

TEST_F(NiEffectTest, TextureEffectsAreFiledByTheirMode)
{
    NiRefPtr<TestTextureEffect> light0 = new TestTextureEffect(0);
    NiRefPtr<TestTextureEffect> shadow = new TestTextureEffect(1);
    NiRefPtr<TestTextureEffect> environment = new TestTextureEffect(2);
    NiRefPtr<TestTextureEffect> fog1 = new TestTextureEffect(3);
    NiRefPtr<TestTextureEffect> fog2 = new TestTextureEffect(3);
    // Modes 0 and 1 go to chains and modes 2 and 3 to single slots. Mode 9 has no place, so this
    // effect turns up in none of the results below.
    NiRefPtr<TestTextureEffect> unknown = new TestTextureEffect(9);
    NiRefPtr<NiEffectListSet> set = new NiEffectListSet;
    for (TestTextureEffect* e : {light0.Get(), shadow.Get(), environment.Get(), fog1.Get(), fog2.Get(), unknown.Get()}) {
        set->AddEffect(e);
    }
    EXPECT_EQ(Effects(set->ProjectedLights()), std::vector<NiDynamicEffect*>{light0.Get()});
    EXPECT_EQ(Effects(set->ProjectedShadows()), std::vector<NiDynamicEffect*>{shadow.Get()});
    EXPECT_EQ(set->EnvironmentMap(), environment.Get());
    EXPECT_EQ(set->FogMap(), fog2.Get());  // the second replaces the first
    EXPECT_TRUE(set->Lights().IsEmpty());

    NiRefPtr<NiEffectListSet> copy = new NiEffectListSet(*set);
    EXPECT_TRUE(copy->Equals(set.Get()));
    // fog1 takes the fog slot back from fog2 in the copy only. Nothing else differs, so Equals
    // must compare that slot too.
    copy->AddEffect(fog1.Get());
    EXPECT_FALSE(copy->Equals(set.Get()));
}

// ---- Lights ------------------------------------------------------------------------------

TEST_F(NiEffectTest, ACopiedLightHasANewIdNoNodesAndIsOn)
{
    NiRefPtr<NiNode> node = new NiNode;
    NiRefPtr<NiSpotLight> light = new NiSpotLight;
    // Switched off so that the IsOn check on the copy proves that the switch is not carried over.
    light->SetOn(false);
    light->SetSpareWord(77);
    light->SetDimmer(0.5f);
    light->SetSpecularColor(NiFloatRgb(0.1f, 0.2f, 0.3f));
    light->SetAttenuation(1, 2, 3);
    light->SetSpotAngle(0.75f);
    light->SetSpotExponent(4);
    node->AttachEffect(light.Get());
    // Moves the revision off its starting value of 1, so the comparison with the copy's revision
    // means something.
    light->Tick(0.0f);
    NiRefPtr<NiObject> made = light->MakeCopy();
    auto* copy = NiKindCast<NiSpotLight>(made.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->EffectId(), light->EffectId());
    EXPECT_TRUE(copy->AffectedNodes().IsEmpty());
    EXPECT_TRUE(copy->IsOn());
    EXPECT_EQ(copy->SpareWord(), 77u);
    EXPECT_EQ(copy->Revision(), light->Revision());
    EXPECT_EQ(copy->Dimmer(), 0.5f);
    EXPECT_EQ(copy->SpecularColor(), NiFloatRgb(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(copy->QuadraticAttenuation(), 3.0f);
    EXPECT_EQ(copy->SpotAngle(), 0.75f);
    EXPECT_EQ(copy->SpotExponent(), 4.0f);
    // Equal but for the nodes they affect.
    EXPECT_FALSE(copy->IsSameAs(light.Get()));
    node->DetachEffect(light.Get());
    // The nodes were the only difference that counted: light is still off and the ids still
    // differ, so IsSameAs looks at neither.
    EXPECT_TRUE(copy->IsSameAs(light.Get()));
}

TEST_F(NiEffectTest, EachWorldUpdateRaisesTheRevisionOfTheMovingLights)
{
    NiMat33 turn;
    turn.SetRotationZ(0.5f);
    struct Case {
        NiRefPtr<NiLight> light;
        // How much one Tick adds to the revision.
        uint32_t perUpdate;
    };
    // A spot light gains as much per update as a point light and a directional light together.
    // Starting from 1, two updates take it to 1 + 2 * 2 = 5, while the ambient light stays at 1.
    const Case cases[] = {{new NiAmbientLight, 0}, {new NiPointLight, 1}, {new NiDirectionalLight, 1},
                          {new NiSpotLight, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light->GetTypeRecord()->ClassName());
        EXPECT_EQ(c.light->Revision(), 1u);
        EXPECT_EQ(c.light->WorldBound().m_fRadius, 0.0f);
        c.light->SetLocalRotate(turn);
        c.light->Tick(0.0f);
        // Nothing moved since the first Tick, yet this one counts as well: the revision follows
        // updates, not actual changes.
        c.light->Tick(1.0f);
        EXPECT_EQ(c.light->Revision(), 1u + 2 * c.perUpdate);
    }
    // Directional and spot lights point along the first column of their rotation.
    const NiVec3 column = turn.Column(0);
    // The indices 2 and 3 follow the order of the table above.
    EXPECT_TRUE(NiKindCast<NiDirectionalLight>(cases[2].light.Get())->WorldDirection() == column);
    EXPECT_TRUE(NiKindCast<NiSpotLight>(cases[3].light.Get())->WorldDirection() == column);
}

// ---- Nodes and effects ---------------------------------------------------------------------

TEST_F(NiEffectTest, NodesAndEffectsListEachOtherWhicheverSideAttaches)
{
    NiRefPtr<NiNode> a = new NiNode;
    NiRefPtr<NiNode> b = new NiNode;
    NiRefPtr<NiPointLight> light = new NiPointLight;
    a->AttachEffect(light.Get());
    // Attaching from the light's side must fill both lists, just as AttachEffect does from the
    // node's side.
    light->AttachAffectedNode(b.Get());
    a->AttachEffect(light.Get());          // listed already: nothing
    light->AttachAffectedNode(a.Get());
    EXPECT_EQ(a->Effects().Count(), 1u);
    EXPECT_EQ(b->Effects().Head(), light.Get());
    EXPECT_EQ(light->AffectedNodes().Count(), 2u);
    // Attaching a again did not move it to the front; otherwise a would be the head here.
    EXPECT_EQ(light->AffectedNodes().Head(), b.Get());  // newest first
    EXPECT_EQ(light->RefCount(), 3u);                    // ours and the two nodes'

    // Detaching a node the effect does not list only makes that node drop it.
    NiRefPtr<NiNode> c = new NiNode;
    light->DetachAffectedNode(c.Get());
    EXPECT_EQ(light->AffectedNodes().Count(), 2u);
    // Detaching from the light's side also takes the light out of a's list, which releases a's
    // reference.
    light->DetachAffectedNode(a.Get());
    EXPECT_TRUE(a->Effects().IsEmpty());
    EXPECT_EQ(light->AffectedNodes().Head(), b.Get());

    // A node that goes away leaves the effect's list; the effect lives while listed.
    NiDynamicEffect* raw = light.Get();
    // Borrowed, to look at the light after our own reference is gone. It may be used only until b
    // is released below.
    light = nullptr;
    EXPECT_EQ(raw->RefCount(), 1u);
    EXPECT_EQ(raw->AffectedNodes().Head(), b.Get());
    // Counted while b and the light both live. b is the last holder of the light, so releasing b
    // destroys two objects, although the light still lists b.
    const uint32_t live = NiRefObject::LiveObjectCount();
    b = nullptr;  // the node and, with it, the light
    EXPECT_EQ(NiRefObject::LiveObjectCount(), live - 2);
}

TEST_F(NiEffectTest, ARootLightReachesEveryLeafAndALowerOneOnlyItsSubtree)
{
    NiRefPtr<NiNode> root = new NiNode;
    // Raw pointers are enough below the root: each parent holds its children, so the whole tree
    // lives as long as root.
    auto* left = new NiNode;
    auto* right = new NiNode;
    auto* leaf1 = new TestLeaf("1");
    auto* leaf2 = new TestLeaf("2");
    auto* leaf3 = new TestLeaf("3");
    root->AddChild(left);
    root->AddChild(right);
    left->AddChild(leaf1);
    left->AddChild(leaf2);
    right->AddChild(leaf3);
    NiRefPtr<NiAmbientLight> sky = new NiAmbientLight;
    NiRefPtr<NiPointLight> lamp = new NiPointLight;
    root->AttachEffect(sky.Get());
    right->AttachEffect(lamp.Get());

    // The set grows on the way down: root contributes sky, left adds nothing, and right adds lamp
    // for leaf3 alone.
    root->RebuildEffectLists();
    const std::vector<NiDynamicEffect*> skyOnly = {sky.Get()};
    const std::vector<NiDynamicEffect*> both = {sky.Get(), lamp.Get()};  // ascending id
    EXPECT_EQ(LightsAt(leaf1), skyOnly);
    EXPECT_EQ(LightsAt(leaf2), skyOnly);
    EXPECT_EQ(LightsAt(leaf3), both);
    EXPECT_EQ(leaf1->effects.Get(), leaf2->effects.Get());  // a node without effects passes its set on
    // Scratch is static and so shared between rebuilds. Each rebuild has to leave it empty, or the
    // next one would start from leftovers.
    EXPECT_FALSE(NiEffectListSet::Scratch());

    // Rebuilding below the root starts from the set in force above.
    lamp->AttachAffectedNode(left);
    // The climb from leaf1 finds lamp on left and sky on root. leaf1 must get a new set here: it
    // shared the old one with leaf2, which still shows only sky afterwards.
    leaf1->RebuildEffectLists();
    EXPECT_EQ(LightsAt(leaf1), both);
    EXPECT_EQ(LightsAt(leaf2), skyOnly);  // not rebuilt
    EXPECT_FALSE(NiEffectListSet::Scratch());

    // Without effects anywhere a leaf gets none.
    root->DetachEffect(sky.Get());
    right->DetachEffect(lamp.Get());
    left->DetachEffect(lamp.Get());
    // The leaves still hold sets from earlier rebuilds. This one must clear them to null, not
    // leave them an empty set.
    root->RebuildEffectLists();
    EXPECT_FALSE(leaf1->effects);
    EXPECT_FALSE(leaf3->effects);
}

TEST_F(NiEffectTest, ALightWritesItsAffectedNodesAndReadsThemBackOnlyThroughTheNodes)
{
    NiRefPtr<NiNode> root = new NiNode;
    auto* a = new NiNode;
    auto* b = new NiNode;
    auto* light = new NiPointLight;
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(light);
    light->AttachAffectedNode(root.Get());
    light->AttachAffectedNode(a);
    light->AttachAffectedNode(b);
    const std::vector<uint8_t> saved = SaveToBytes(root.Get());
    // The light's record: its NiAVObject part, then 3 and three node ids, then the
    // dimmer and the white colours and the attenuations 0, 1, 0.
    NifBytes part;
    part.U32(0).U32(0).U32(3);  // no properties, no hit volume, three nodes
    NifBytes after;
    after.F32(1);
    // Three colours of three components each.
    for (int i = 0; i < 9; ++i) {
        after.F32(1);
    }
    after.F32(0).F32(1).F32(0);
    const NifBytes name = NifBytes().Str("NiPointLight");
    // Finding the class name first keeps the search for the words 0, 0, 3 from matching something
    // earlier in the file.
    auto at = std::search(saved.begin(), saved.end(), name.bytes.begin(), name.bytes.end());
    ASSERT_NE(at, saved.end());
    at = std::search(at, saved.end(), part.bytes.begin(), part.bytes.end());
    ASSERT_NE(at, saved.end());
    // Skips the 12 bytes of part and 12 bytes of node ids, whose values are not checked. The 13
    // floats behind them take 52 bytes, so at least 76 must remain; std::equal does not check the
    // end of its second range itself.
    ASSERT_GE(saved.end() - at, std::ptrdiff_t(12 + 12 + after.bytes.size()));
    EXPECT_TRUE(std::equal(after.bytes.begin(), after.bytes.end(), at + 12 + 12));

    // Read back alone (no node in the file), the light affects nothing.
    NiStream stream;
    NiRefPtr<NiNode> lonely = new NiNode;
    NiRefPtr<NiPointLight> single = new NiPointLight;
    single->AttachAffectedNode(lonely.Get());
    // Only the light is a root. Listing lonely as an affected node does not pull that node into
    // the file.
    stream.AddRoot(single.Get());
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t size = 0;
    ASSERT_TRUE(stream.WriteToMemory(buffer, size));
    NiStream reader;
    ASSERT_TRUE(reader.ReadFromMemory(buffer.get(), size)) << NiStream::LastErrorText();
    auto* back = NiKindCast<NiPointLight>(reader.TopLevelAt(0));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->AffectedNodes().IsEmpty());

    // With the nodes, they attach it again.
    NiStream whole;
    ASSERT_TRUE(whole.ReadFromMemory(saved.data(), uint32_t(saved.size())));
    auto* loaded = NiKindCast<NiNode>(whole.TopLevelAt(0));
    ASSERT_NE(loaded, nullptr);
    // The light was the third child added to root, hence index 2.
    auto* loadedLight = NiKindCast<NiPointLight>(loaded->ChildAt(2));
    ASSERT_NE(loadedLight, nullptr);
    EXPECT_EQ(loadedLight->AffectedNodes().Count(), 3u);
    // The child and the listed effect are the same object, so the light was restored once and not
    // once per node.
    EXPECT_EQ(loaded->Effects().Head(), loadedLight);
}

TEST_F(NiEffectTest, ViewerLinesNameTheLightMembers)
{
    NiRefPtr<NiNode> node = new NiNode;
    NiRefPtr<NiSpotLight> light = new NiSpotLight;
    node->AttachEffect(light.Get());
    const std::vector<std::string> lines = DebugLines(*light);
    char nodeLine[64];
    // The viewer prints the node's address, so the expected line can only be built at run time.
    std::snprintf(nodeLine, sizeof(nodeLine), "node[0] = %p", static_cast<const void*>(node.Get()));
    // Apart from the node line, these are the values of a light that was never changed or ticked.
    // Each line is looked for anywhere in the output, so extra lines and their order do not
    // matter.
    for (const std::string& wanted : {std::string("--- NiDynamicEffect ---"), std::string(nodeLine),
                                      std::string("m_fDimmer = 1"), std::string("m_kAmb = (1.000,1.000,1.000)"),
                                      std::string("m_fAtten1 = 1"), std::string("m_kWorldDir = (1,0,0)"),
                                      std::string("m_fSpotExponent = 0")}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << wanted;
    }
}
