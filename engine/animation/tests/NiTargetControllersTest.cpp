// The controllers that drive one attribute of their target: visibility, a
// material colour, and the aim of the look-at controller.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/NiLookAtController.h"
#include "engine/animation/NiMaterialColorController.h"
#include "engine/animation/NiVisController.h"
#include "engine/animation/tests/NiAnimationTestSupport.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiPropertyTable.h"

TEST(NiVisControllerTest, VisibilityStepsFromKeyToKey)
{
    NiRefPtr<NiVisData> data = new NiVisData;
    data->SetKeys({{0.0f, 1}, {1.0f, 0}, {2.0f, 1}});
    NiRefPtr<NiNode> node = new NiNode;
    NiRefPtr<NiVisController> controller = new NiVisController;
    controller->SetData(data.Get());
    controller->BindTarget(node.Get());
    EXPECT_EQ(controller->LoKeyTime(), 0.0f);
    EXPECT_EQ(controller->HiKeyTime(), 2.0f);
    EXPECT_TRUE(controller->TargetIsAVObject());

    const struct {
        float time;
        bool culled;
    } cases[] = {{0.99f, false}, {1.0f, true}, {1.5f, true}, {2.0f, false}, {0.0f, false}};
    for (const auto& c : cases) {
        controller->Advance(c.time);
        EXPECT_EQ(node->CulledByApp(), c.culled) << c.time;
    }
}

TEST(NiMaterialColorControllerTest, AColourChangeRaisesTheRevisionAtTheNextFetch)
{
    NiRefPtr<NiMaterialProperty> material = new NiMaterialProperty;
    NiRefPtr<NiColorData> data = new NiColorData;
    data->SetKeys({{0.0f, NiFloatRgb(0, 0, 0)}, {1.0f, NiFloatRgb(1, 0.5f, 0)}});
    NiRefPtr<NiMaterialColorController> controller = new NiMaterialColorController;
    controller->SetData(data.Get());
    controller->SetColor(NiMaterialColorController::DIFFUSE);
    controller->BindTarget(material.Get());
    EXPECT_FALSE(controller->TargetIsAVObject());

    NiRefPtr<NiNode> node = new NiNode;
    node->AddProperty(material.Get());
    NiPropertyTable table;
    table.PutProperty(material.Get());
    table.FetchMaterial();  // takes the changed flag of construction
    const uint32_t revision = material->Revision();

    node->Tick(0.5f);  // the property's controllers advance with its object
    EXPECT_EQ(material->Diffuse(), NiFloatRgb(0.5f, 0.25f, 0));
    EXPECT_EQ(material->Ambient(), NiFloatRgb(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(material->Changed());
    table.FetchMaterial();
    EXPECT_EQ(material->Revision(), revision + 1);
    table.FetchMaterial();
    EXPECT_EQ(material->Revision(), revision + 1);

    // Past the last key the colour stays (1, 0.5, 0): set once, then unchanged.
    node->Tick(2.0f);
    node->Tick(3.0f);
    table.FetchMaterial();
    EXPECT_EQ(material->Revision(), revision + 2);
    EXPECT_EQ(material->Diffuse(), NiFloatRgb(1, 0.5f, 0));
}

TEST(NiMaterialColorControllerTest, EachIndexNamesItsColour)
{
    using C = NiMaterialColorController;
    const C::Color colors[] = {C::AMBIENT, C::DIFFUSE, C::SPECULAR, C::EMISSIVE};
    NiRefPtr<NiColorData> data = new NiColorData;
    data->SetKeys({{0.0f, NiFloatRgb(0.1f, 0.2f, 0.3f)}});
    for (C::Color color : colors) {
        NiRefPtr<NiMaterialProperty> material = new NiMaterialProperty;
        NiRefPtr<C> controller = new C;
        controller->SetData(data.Get());
        controller->SetColor(color);
        controller->SetColor(C::Color(4));  // not a colour: ignored
        controller->BindTarget(material.Get());
        controller->Advance(0.0f);
        const NiFloatRgb set(0.1f, 0.2f, 0.3f);
        EXPECT_EQ(material->Ambient() == set, color == C::AMBIENT) << color;
        EXPECT_EQ(material->Diffuse() == set, color == C::DIFFUSE) << color;
        EXPECT_EQ(material->Specular() == set, color == C::SPECULAR) << color;
        EXPECT_EQ(material->Emittance() == set, color == C::EMISSIVE) << color;
    }
}

namespace {

// A camera-like node under a parent, and the object it looks at.
struct LookAtScene {
    NiRefPtr<NiNode> root = new NiNode;
    NiRefPtr<NiNode> rig = new NiNode;
    NiRefPtr<NiNode> camera = new NiNode;
    NiRefPtr<NiNode> subject = new NiNode;
    NiRefPtr<NiLookAtController> controller = new NiLookAtController;

    LookAtScene()
    {
        root->AddChild(rig.Get());
        rig->AddChild(camera.Get());
        root->AddChild(subject.Get());
        controller->SetLookAt(subject.Get());
        controller->BindTarget(camera.Get());
    }
    // Twice: the first update places the subject, whose world place the camera
    // reads on the next (it is updated after the camera).
    void Update()
    {
        root->Tick(1.0f);
        root->Tick(2.0f);
    }
};

void ExpectOrthonormal(const NiMat33& m)
{
    const NiMat33 product = m.TransposeMulMat(m);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
        }
    }
    EXPECT_NEAR(m.Determinant(), 1.0f, 1e-5f);
}

}  // namespace

TEST(NiLookAtControllerTest, TheTargetFacesItsObjectWithUpNearestZ)
{
    LookAtScene s;
    s.subject->SetLocalTranslate(NiVec3(0, 5, 0));
    s.Update();
    ExpectNear(s.camera->WorldRotate().Column(0), NiVec3(0, 1, 0));
    ExpectNear(s.camera->WorldRotate().Column(2), NiVec3(0, 0, 1));
    ExpectOrthonormal(s.camera->WorldRotate());

    // A parent turned and moved: the world view axis still runs to the subject.
    // The rig at (1, 1, 0) turned 90 degrees about z puts the camera's local
    // (0, 1, 0) at world (0, 1, 0); the subject at (3, 1, 4) lies along (3, 0, 4),
    // of length 5.
    NiMat33 quarter;
    TurnAboutZ(NI_HALF_PI).ToMat33(quarter);
    s.rig->SetLocalRotate(quarter);
    s.rig->SetLocalTranslate(NiVec3(1, 1, 0));
    s.camera->SetLocalTranslate(NiVec3(0, 1, 0));
    s.subject->SetLocalTranslate(NiVec3(3, 1, 4));
    s.Update();
    ExpectNear(s.camera->WorldTranslate(), NiVec3(0, 1, 0));
    ExpectNear(s.camera->WorldRotate().Column(0), NiVec3(0.6f, 0, 0.8f));
    // Up: +z less its part along the axis (0.8), normalised: (-0.8, 0, 0.6).
    ExpectNear(s.camera->WorldRotate().Column(2), NiVec3(-0.8f, 0, 0.6f));
    ExpectOrthonormal(s.camera->WorldRotate());
}

TEST(NiLookAtControllerTest, StraightUpAndOnTheSpotStayProperRotations)
{
    LookAtScene s;
    s.subject->SetLocalTranslate(NiVec3(0, 0, 3));
    s.Update();
    ExpectNear(s.camera->WorldRotate().Column(0), NiVec3(0, 0, 1));
    ExpectOrthonormal(s.camera->WorldRotate());

    // On the spot there is no direction: the last rotation stays.
    const NiMat33 before = s.camera->LocalRotate();
    s.subject->SetLocalTranslate(NiVec3(0, 0, 0));
    s.Update();
    EXPECT_TRUE(s.camera->LocalRotate().Equals(before));

    // Without an object looked at nothing happens.
    s.controller->SetLookAt(nullptr);
    s.camera->SetLocalRotate(NiMat33::IDENTITY);
    s.Update();
    EXPECT_TRUE(s.camera->LocalRotate().Equals(NiMat33::IDENTITY));
}

TEST(NiLookAtControllerTest, ACopyLooksAtTheCopiedObject)
{
    LookAtScene s;
    NiRefPtr<NiObject> copy = s.root->Duplicate();
    auto* root = NiKindCast<NiNode>(copy.Get());
    auto* camera = NiKindCast<NiNode>(NiKindCast<NiNode>(root->ChildAt(0))->ChildAt(0));
    auto* subject = NiKindCast<NiNode>(root->ChildAt(1));
    auto* controller = NiKindCast<NiLookAtController>(camera->ControllerHead());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->Target(), camera);
    EXPECT_EQ(controller->LookAt(), subject);

    // Copied alone, it looks at the same object once it has a target in that scene.
    NiRefPtr<NiObject> lone = s.controller->Duplicate();
    auto* loneController = NiKindCast<NiLookAtController>(lone.Get());
    EXPECT_EQ(loneController->LookAt(), nullptr);
    loneController->BindTarget(s.rig.Get());
    EXPECT_EQ(loneController->LookAt(), s.subject.Get());
}

TEST(NiLookAtControllerTest, AnObjectOutsideTheScenesTreeIsNotLookedAt)
{
    LookAtScene s;
    s.subject->SetLocalTranslate(NiVec3(0, 5, 0));
    s.Update();
    NiRefPtr<NiAVObject> taken = s.root->TakeChild(s.subject.Get());
    EXPECT_EQ(s.controller->LookAt(), nullptr);
    s.camera->SetLocalRotate(NiMat33::IDENTITY);
    s.Update();
    EXPECT_TRUE(s.camera->LocalRotate().Equals(NiMat33::IDENTITY));

    // Gone altogether: only its address is left, which is never read.
    taken = nullptr;
    s.subject = nullptr;
    s.Update();
    EXPECT_EQ(s.controller->LookAt(), nullptr);
}

TEST(NiLookAtControllerTest, ObjectsLookingAtEachOtherOrAtTheirParentDoNotKeepEachOtherAlive)
{
    const uint32_t before = NiRefObject::LiveObjectCount();
    {
        NiRefPtr<NiNode> root = new NiNode;
        NiNode* a = new NiNode;
        NiNode* b = new NiNode;
        root->AddChild(a);
        root->AddChild(b);
        auto* ab = new NiLookAtController;
        ab->SetLookAt(b);
        ab->BindTarget(a);
        auto* ba = new NiLookAtController;
        ba->SetLookAt(a);
        ba->BindTarget(b);
        auto* up = new NiLookAtController;
        up->SetLookAt(root.Get());
        up->BindTarget(b);
        root->Tick(1.0f);
    }
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before);
}
