// Keyframe sequences and their manager: a two-sequence ".KF" scene saved with
// the engine's writer, loaded, assigned and unassigned.
#include "engine/animation/NiKeyframeManager.h"

#include <gtest/gtest.h>

#include "engine/animation/tests/NiAnimationTestSupport.h"

namespace {

constexpr float kHalfRoot2 = 0.70710678f;

// A named node carrying a keyframe controller with the data.
NiRefPtr<NiNode> KeyedNode(const char* name, NiKeyframeData* data, uint16_t cycle)
{
    NiRefPtr<NiNode> node = new NiNode;
    node->AssignName(name);
    NiRefPtr<NiKeyframeController> controller = new NiKeyframeController;
    controller->SetData(data);
    controller->SetCycleType(cycle);
    controller->BindTarget(node.Get());
    return node;
}

NiRefPtr<NiNode> NamedNode(const char* name)
{
    NiRefPtr<NiNode> node = new NiNode;
    node->AssignName(name);
    return node;
}

// "Walk" (clamped) moves "Arm" from (0, 0, 0) at 0 to (2, 4, 0) at 2; "Spin"
// (looping) turns "Head", one level further down, from no turn at 0 to 90 degrees
// about z at 1; "Wave" moves "Tail", which the scene below does not have.
NiRefPtr<NiNode> SequenceRoot()
{
    NiRefPtr<NiNode> root = NamedNode("Scene Root");

    NiRefPtr<NiNode> walk = NamedNode("Walk");
    walk->AddChild(KeyedNode("Arm", TranslationData({{0, NiVec3(0, 0, 0)}, {2, NiVec3(2, 4, 0)}}).Get(),
                             NiTimeController::CLAMP)
                       .Get());
    root->AddChild(walk.Get());

    NiRefPtr<NiNode> spin = NamedNode("Spin");
    NiRefPtr<NiNode> group = NamedNode("Group");  // no controller: no entry
    NiRefPtr<NiKeyframeData> turn = new NiKeyframeData;
    turn->SetRotationKeys({{0, NiQuat::IDENTITY}, {1, TurnAboutZ(NI_HALF_PI)}});
    group->AddChild(KeyedNode("Head", turn.Get(), NiTimeController::LOOP).Get());
    spin->AddChild(group.Get());
    root->AddChild(spin.Get());

    NiRefPtr<NiNode> wave = NamedNode("Wave");
    wave->AddChild(KeyedNode("Tail", TranslationData({{0, NiVec3(1, 1, 1)}}).Get(), NiTimeController::CLAMP).Get());
    root->AddChild(wave.Get());
    return root;
}

class NiKeyframeManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAllClasses();
        NiRefPtr<NiNode> built = SequenceRoot();
        const std::vector<uint8_t> bytes = SaveToBytes({built.Get()});
        ASSERT_FALSE(bytes.empty());
        ExpectFixtureFile("SEQUENCES.KF", bytes);
        ASSERT_TRUE(LoadBytes(kf, bytes)) << NiStream::LastErrorText();
        ASSERT_EQ(kf.TopLevelCount(), 1u);
        kfRoot = NiKindCast<NiNode>(kf.TopLevelAt(0));
        ASSERT_NE(kfRoot, nullptr);

        scene->AssignName("Mino");
        arm->AssignName("Arm");
        head->AssignName("Head");
        NiRefPtr<NiNode> body = NamedNode("Body");
        scene->AddChild(arm.Get());
        scene->AddChild(body.Get());
        body->AddChild(head.Get());
        manager->BindTarget(scene.Get());
    }

    NiStream kf;
    NiNode* kfRoot = nullptr;
    NiRefPtr<NiNode> scene = new NiNode;
    NiRefPtr<NiNode> arm = new NiNode;
    NiRefPtr<NiNode> head = new NiNode;
    NiRefPtr<NiKeyframeManager> manager = new NiKeyframeManager;
};

}  // namespace

TEST_F(NiKeyframeManagerTest, FillsFromAKfRoot)
{
    EXPECT_EQ(manager->AddSequencesFromRoot(kfRoot), 3u);
    ASSERT_EQ(manager->SequenceCount(), 3u);
    NiKeyframeSequence* walk = manager->FindSequence("Walk");
    NiKeyframeSequence* spin = manager->FindSequence("Spin");
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(manager->FindSequence("Run"), nullptr);
    EXPECT_EQ(manager->FindSequence(nullptr), nullptr);

    ASSERT_EQ(walk->EntryCount(), 1u);
    EXPECT_STREQ(walk->EntryAt(0).target.c_str(), "Arm");
    EXPECT_EQ(walk->GetCycleType(), NiTimeController::CLAMP);
    EXPECT_EQ(walk->LoKeyTime(), 0.0f);
    EXPECT_EQ(walk->HiKeyTime(), 2.0f);
    ASSERT_EQ(spin->EntryCount(), 1u);
    EXPECT_STREQ(spin->EntryAt(0).target.c_str(), "Head");
    EXPECT_EQ(spin->GetCycleType(), NiTimeController::LOOP);
    EXPECT_EQ(spin->HiKeyTime(), 1.0f);
}

TEST_F(NiKeyframeManagerTest, AssignedSequencesPutTheNamedNodesAtTheirKeys)
{
    manager->AddSequencesFromRoot(kfRoot);
    EXPECT_TRUE(manager->AssignSequence("Walk", 2.0f, 0.5f));
    EXPECT_TRUE(manager->AssignSequence("Spin", 2.0f, 0.5f));
    EXPECT_EQ(manager->BoundControllerCount("Walk"), 1u);
    EXPECT_EQ(manager->BoundControllerCount("Spin"), 1u);

    // Time 0.5 at frequency 2 and phase 0.5 is key time 1.5: Walk (clamped over
    // 0-2) is three quarters along; Spin loops over 0-1 to 0.5, half of 90 degrees.
    scene->Tick(0.5f);
    ExpectNear(arm->LocalTranslate(), NiVec3(1.5f, 3, 0));
    ExpectNear(head->LocalRotate().Column(0), NiVec3(kHalfRoot2, kHalfRoot2, 0));
    // Time 1.25 is key time 3: Walk holds its end, Spin is back at its start.
    scene->Tick(1.25f);
    ExpectNear(arm->LocalTranslate(), NiVec3(2, 4, 0));
    ExpectNear(head->LocalRotate().Column(0), NiVec3(1, 0, 0));
}

TEST_F(NiKeyframeManagerTest, UnassigningDropsTheControllers)
{
    manager->AddSequencesFromRoot(kfRoot);
    manager->AssignSequence("Walk", 1.0f, 0.0f);
    manager->AssignSequence("Walk", 1.0f, 0.0f);  // again: replaces, does not add
    manager->AssignSequence("Spin", 1.0f, 0.0f);
    EXPECT_EQ(NiTimeController::ChainLength(arm->ControllerHead()), 1u);
    scene->Tick(1.0f);
    ExpectNear(arm->LocalTranslate(), NiVec3(1, 2, 0));

    manager->UnassignSequence("Walk");
    EXPECT_EQ(arm->ControllerHead(), nullptr);
    EXPECT_EQ(manager->BoundControllerCount("Walk"), 0u);
    scene->Tick(2.0f);
    ExpectNear(arm->LocalTranslate(), NiVec3(1, 2, 0));

    // A manager that goes unassigns what it bound.
    EXPECT_NE(head->ControllerHead(), nullptr);
    scene->DropController(manager.Get());
    manager = nullptr;
    EXPECT_EQ(head->ControllerHead(), nullptr);
}

TEST_F(NiKeyframeManagerTest, ItsOwnAdvanceIsTheGateOnly)
{
    manager->AddSequencesFromRoot(kfRoot);
    manager->AssignSequence("Walk", 1.0f, 0.0f);
    manager->Advance(1.0f);
    EXPECT_EQ(manager->LastTime(), 1.0f);
    EXPECT_EQ(arm->LocalTranslate(), NiVec3(0, 0, 0));  // the bound controller has not run
    manager->SetActive(false);
    manager->Advance(2.0f);
    EXPECT_EQ(manager->LastTime(), 1.0f);
    EXPECT_EQ(manager->HiKeyTime(), 2.0f);  // the key range takes in its sequences
}

TEST_F(NiKeyframeManagerTest, UnknownNamesAndMissingNodesBindNothing)
{
    manager->AddSequencesFromRoot(kfRoot);
    EXPECT_FALSE(manager->AssignSequence("Run", 1.0f, 0.0f));
    EXPECT_TRUE(manager->AssignSequence("Wave", 1.0f, 0.0f));
    EXPECT_EQ(manager->BoundControllerCount("Wave"), 0u);
    EXPECT_EQ(scene->ControllerHead(), manager.Get());
    EXPECT_EQ(manager->Next(), nullptr);

    // Without a scene object as its target there is nothing to bind to.
    NiRefPtr<NiKeyframeManager> loose = new NiKeyframeManager;
    loose->AddSequencesFromRoot(kfRoot);
    EXPECT_FALSE(loose->AssignSequence("Walk", 1.0f, 0.0f));
}

TEST_F(NiKeyframeManagerTest, ABoundControllerDroppedElsewhereIsLeftAlone)
{
    manager->AddSequencesFromRoot(kfRoot);
    manager->AssignSequence("Walk", 1.0f, 0.0f);
    NiRefPtr<NiTimeController> bound = arm->ControllerHead();
    arm->DropController(bound.Get());
    // The arm leaves the scene and goes; unassigning must not reach it.
    scene->TakeChild(arm.Get());
    arm = nullptr;
    manager->UnassignSequence("Walk");
    EXPECT_EQ(manager->BoundControllerCount("Walk"), 0u);
}

TEST_F(NiKeyframeManagerTest, CopiesShareTheSequences)
{
    NiRefPtr<NiKeyframeManager> source = new NiKeyframeManager;
    source->AddSequencesFromRoot(kfRoot);
    source->SetFrequency(3.0f);
    NiRefPtr<NiObject> copy = source->Duplicate();
    auto* other = NiKindCast<NiKeyframeManager>(copy.Get());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Frequency(), 3.0f);
    ASSERT_EQ(other->SequenceCount(), 3u);
    EXPECT_EQ(other->FindSequence("Spin"), source->FindSequence("Spin"));
    EXPECT_TRUE(other->IsSameAs(source.Get()));

    // A sequence of a name already held replaces it; one of a new name is added.
    NiRefPtr<NiKeyframeSequence> walk = new NiKeyframeSequence("Walk");
    other->AddSequence(walk.Get());
    EXPECT_EQ(other->SequenceCount(), 3u);
    EXPECT_EQ(other->FindSequence("Walk"), walk.Get());
    other->AddSequence(new NiKeyframeSequence("Run"));
    EXPECT_EQ(other->SequenceCount(), 4u);
    EXPECT_FALSE(other->IsSameAs(source.Get()));
}

TEST(NiKeyframeSequenceTest, TheKeyRangeTakesInEveryEntry)
{
    NiKeyframeSequence sequence("Idle");
    EXPECT_STREQ(sequence.Name(), "Idle");
    EXPECT_EQ(sequence.GetCycleType(), NiTimeController::CLAMP);
    sequence.AddEntry("A", TranslationData({{0.5f, NiVec3()}, {1.0f, NiVec3()}}).Get());
    sequence.AddEntry("B", TranslationData({{-1.0f, NiVec3()}, {0.75f, NiVec3()}}).Get());
    sequence.AddEntry("C", nullptr);
    EXPECT_EQ(sequence.EntryCount(), 2u);
    EXPECT_EQ(sequence.LoKeyTime(), -1.0f);
    EXPECT_EQ(sequence.HiKeyTime(), 1.0f);
}
