// Keyframed transforms: the worked samples of each channel, the cycle types, the
// gate of Advance, the key range, and copies.
#include "engine/animation/NiKeyframeController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/tests/NiAnimationTestSupport.h"
#include "engine/core/NiNode.h"

namespace {

constexpr float kHalfRoot2 = 0.70710678f;  // cos 45 deg = sin 45 deg

struct Fixture {
    NiRefPtr<NiNode> node = new NiNode;
    NiRefPtr<NiKeyframeController> controller = new NiKeyframeController;

    explicit Fixture(NiKeyframeData* data)
    {
        controller->SetData(data);
        controller->BindTarget(node.Get());
    }
    // A fresh mapping at the time (the controller's first call since it began).
    void SampleAt(float time)
    {
        controller->BeginAnimation(0.0f);
        controller->Advance(time);
    }
};

}  // namespace

TEST(NiKeyframeControllerTest, TranslationBlendsLinearly)
{
    Fixture f(TranslationData({{0.0f, NiVec3(0, 0, 0)}, {2.0f, NiVec3(2, 4, 0)}}).Get());
    f.SampleAt(1.0f);
    ExpectNear(f.node->LocalTranslate(), NiVec3(1, 2, 0));
    // Beyond the keys the end values hold (the range clamps as well).
    f.controller->SetCycleType(NiTimeController::LOOP);
    f.controller->SetKeyRange(-5.0f, 5.0f);
    f.SampleAt(-1.0f);
    ExpectNear(f.node->LocalTranslate(), NiVec3(0, 0, 0));
    f.SampleAt(4.0f);
    ExpectNear(f.node->LocalTranslate(), NiVec3(2, 4, 0));
}

TEST(NiKeyframeControllerTest, RotationTakesTheShorterArc)
{
    const NiQuat quarter = TurnAboutZ(NI_HALF_PI);
    // The same end rotation written as q and as -q: both blends pass 45 degrees.
    for (const NiQuat& end : {quarter, quarter.Negated()}) {
        NiRefPtr<NiKeyframeData> data = new NiKeyframeData;
        data->SetRotationKeys({{0.0f, NiQuat::IDENTITY}, {1.0f, end}});
        Fixture f(data.Get());
        f.SampleAt(0.5f);
        // Column 0 is +x turned by 45 degrees towards +y; column 2 stays +z.
        ExpectNear(f.node->LocalRotate().Column(0), NiVec3(kHalfRoot2, kHalfRoot2, 0));
        ExpectNear(f.node->LocalRotate().Column(2), NiVec3(0, 0, 1));
    }
}

TEST(NiKeyframeControllerTest, ScaleBlendsLinearlyAndMissingChannelsAreLeftAlone)
{
    NiRefPtr<NiKeyframeData> data = new NiKeyframeData;
    data->SetScaleKeys({{0.0f, 1.0f}, {2.0f, 3.0f}});
    Fixture f(data.Get());
    const NiMat33 rotate(0, -1, 0, 1, 0, 0, 0, 0, 1);
    f.node->SetLocalRotate(rotate);
    f.node->SetLocalTranslate(NiVec3(7, 8, 9));
    f.SampleAt(0.5f);
    EXPECT_FLOAT_EQ(f.node->LocalScale(), 1.5f);  // 1 + (3 - 1) x 0.25
    EXPECT_TRUE(f.node->LocalRotate().Equals(rotate));
    EXPECT_EQ(f.node->LocalTranslate(), NiVec3(7, 8, 9));
}

TEST(NiKeyframeControllerTest, EachCycleTypeMapsTheTimeIntoTheKeys)
{
    // Keys over 0-2; application time 2.5 at frequency 1 (APP_TIME).
    struct Case {
        uint16_t cycle;
        NiVec3 expected;
    };
    const Case cases[] = {
        {NiTimeController::LOOP, NiVec3(0.5f, 1, 0)},     // 2.5 wraps to 0.5
        {NiTimeController::REVERSE, NiVec3(1.5f, 3, 0)},  // 2.5 runs back to 4 - 2.5 = 1.5
        {NiTimeController::CLAMP, NiVec3(2, 4, 0)},       // held at 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycle);
        Fixture f(TranslationData({{0.0f, NiVec3(0, 0, 0)}, {2.0f, NiVec3(2, 4, 0)}}).Get());
        f.controller->SetCycleType(c.cycle);
        f.SampleAt(2.5f);
        ExpectNear(f.node->LocalTranslate(), c.expected);
    }
}

TEST(NiKeyframeControllerTest, InactiveOrRepeatedTimesChangeNothingUntilForced)
{
    Fixture f(TranslationData({{0.0f, NiVec3(0, 0, 0)}, {2.0f, NiVec3(2, 4, 0)}}).Get());
    f.controller->Advance(1.0f);
    ExpectNear(f.node->LocalTranslate(), NiVec3(1, 2, 0));

    f.node->SetLocalTranslate(NiVec3(0, 0, 9));
    f.controller->Advance(1.0f);  // the time of the last update
    EXPECT_EQ(f.node->LocalTranslate(), NiVec3(0, 0, 9));
    f.controller->SetForceUpdate(true);
    f.controller->Advance(1.0f);
    ExpectNear(f.node->LocalTranslate(), NiVec3(1, 2, 0));
    EXPECT_FALSE(f.controller->ForceUpdate());

    f.controller->SetActive(false);
    f.controller->Advance(1.5f);
    f.controller->SetForceUpdate(true);
    f.controller->Advance(1.5f);
    ExpectNear(f.node->LocalTranslate(), NiVec3(1, 2, 0));
}

TEST(NiKeyframeControllerTest, TheKeyRangeComesFromTheDataAndANarrowedOneHolds)
{
    NiRefPtr<NiKeyframeData> data = TranslationData({{0.5f, NiVec3(0, 0, 0)}, {2.5f, NiVec3(2, 4, 0)}});
    data->SetScaleKeys({{-1.0f, 1.0f}});
    Fixture f(data.Get());
    EXPECT_EQ(f.controller->LoKeyTime(), -1.0f);
    EXPECT_EQ(f.controller->HiKeyTime(), 2.5f);

    // A stage narrows the range: advancing keeps it and clamps into it.
    f.controller->SetKeyRange(0.5f, 1.5f);
    f.SampleAt(2.0f);
    EXPECT_EQ(f.controller->HiKeyTime(), 1.5f);
    ExpectNear(f.node->LocalTranslate(), NiVec3(1, 2, 0));
}

TEST(NiKeyframeControllerTest, ThroughTheSceneUpdateAndInCopies)
{
    NiRefPtr<NiNode> root = new NiNode;
    Fixture f(TranslationData({{0.0f, NiVec3(0, 0, 0)}, {2.0f, NiVec3(2, 4, 0)}}).Get());
    root->AddChild(f.node.Get());
    root->Tick(1.0f);
    ExpectNear(f.node->WorldTranslate(), NiVec3(1, 2, 0));

    NiRefPtr<NiObject> copy = root->Duplicate();
    auto* copyNode = NiKindCast<NiNode>(NiKindCast<NiNode>(copy.Get())->ChildAt(0));
    ASSERT_NE(copyNode, nullptr);
    auto* copyController = NiKindCast<NiKeyframeController>(copyNode->ControllerHead());
    ASSERT_NE(copyController, nullptr);
    EXPECT_NE(copyController, f.controller.Get());
    EXPECT_EQ(copyController->Target(), copyNode);
    EXPECT_EQ(copyController->GetData(), f.controller->GetData());
    EXPECT_TRUE(copyController->IsSameAs(f.controller.Get()));
    copyController->SetForceUpdate(true);
    NiKindCast<NiNode>(copy.Get())->Tick(0.5f);
    ExpectNear(copyNode->LocalTranslate(), NiVec3(0.5f, 1, 0));
    ExpectNear(f.node->LocalTranslate(), NiVec3(1, 2, 0));
}

TEST(NiKeyframeControllerTest, KeysOutOfTimeOrderGiveOneOfTheirValues)
{
    // Only a damaged file holds such keys; sampling must stay inside the array.
    NiPosKeyArray keys;
    keys.SetKeys({{2.0f, NiVec3(1, 0, 0)}, {0.0f, NiVec3(2, 0, 0)}, {1.0f, NiVec3(3, 0, 0)}});
    for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 1.5f, 3.0f, NAN}) {
        const float x = keys.Sample(t).x;
        EXPECT_TRUE(x >= 1.0f && x <= 3.0f) << t;
    }
}
