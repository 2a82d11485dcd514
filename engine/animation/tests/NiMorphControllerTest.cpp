// The morphing controllers: the weighted blend of keyed and fixed targets, one
// blend per display at the last advanced time, normals only when asked and
// possible, the data's revision, the file record in both versions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/animation/NiGeomMorpherController.h"
#include "engine/animation/tests/NiAnimationTestSupport.h"
#include "engine/core/NiCamera.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/geometry/NiGeometryClasses.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"

namespace {

// The model triangle (0,0,0), (1,0,0), (0,1,0), with or without +z normals.
NiRefPtr<NiTriShape> Triangle(bool normals)
{
    auto* positions = new NiVec3[3]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)};
    NiVec3* normal = normals ? new NiVec3[3]{NiVec3::UNIT_Z, NiVec3::UNIT_Z, NiVec3::UNIT_Z} : nullptr;
    auto* list = new uint16_t[3]{0, 1, 2};
    return new NiTriShape(new NiTriShapeData(3, positions, normal, nullptr, nullptr, 1, list));
}

// Target A keyed from weight 0 at time 0 to 1 at time 1; target B fixed at 0.5.
NiRefPtr<NiMorphData> TwoTargets()
{
    NiRefPtr<NiMorphData> data = new NiMorphData;
    data->Reset(3);
    EXPECT_TRUE(data->AddKeyedTarget({{0, 0.0f}, {1, 1.0f}}, {NiVec3(2, 0, 0), NiVec3(4, 0, 0), NiVec3(0, 6, 0)}));
    EXPECT_TRUE(data->AddFixedTarget(0.5f, {NiVec3(0, 0, 2), NiVec3(2, 2, 2), NiVec3(0, 0, 4)}));
    return data;
}

// At key time 0.5 both weights are 0.5: half of A plus half of B.
const NiVec3 kBlendAtHalf[3] = {NiVec3(1, 0, 1), NiVec3(3, 1, 1), NiVec3(0, 3, 2)};

NiRefPtr<NiGeomMorpherController> MorphOnto(NiTriShape* shape, uint16_t flags = 0)
{
    NiRefPtr<NiGeomMorpherController> morph = new NiGeomMorpherController(TwoTargets().Get());
    morph->SetMorphFlags(flags);
    morph->BindTarget(shape);
    return morph;
}

class NiMorphControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAllClasses();
        NiRegisterGeometryClasses();
    }
};

}  // namespace

TEST_F(NiMorphControllerTest, TwoTargetsBlendToTheWorkedVerticesAtHalfTime)
{
    NiRefPtr<NiTriShape> shape = Triangle(false);
    NiRefPtr<NiGeomMorpherController> morph = MorphOnto(shape.Get());
    EXPECT_EQ(morph->LoKeyTime(), 0.0f);
    EXPECT_EQ(morph->HiKeyTime(), 1.0f);
    EXPECT_EQ(morph->GetData()->WeightAt(0, 0.25f), 0.25f);
    EXPECT_EQ(morph->GetData()->WeightAt(1, 0.25f), 0.5f);

    morph->Advance(0.5f);
    morph->PrepareForDisplay();
    const NiVec3* v = shape->ModelData()->Vertices();
    for (int i = 0; i < 3; ++i) {
        ExpectNear(v[i], kBlendAtHalf[i]);
    }
    ASSERT_EQ(morph->TargetWeights().size(), 2u);
    EXPECT_EQ(morph->TargetWeights()[0], 0.5f);
    EXPECT_EQ(morph->TargetWeights()[1], 0.5f);
}

TEST_F(NiMorphControllerTest, SeveralAdvancesBeforeOneDisplayBlendOnceAtTheLastTime)
{
    NiRefPtr<NiTriShape> shape = Triangle(false);
    NiRefPtr<NiGeomMorpherController> morph = MorphOnto(shape.Get());
    NiGeometryData* data = shape->ModelData();

    // Advancing maps nothing: the last mapped time is still unset.
    morph->Advance(0.2f);
    morph->Advance(0.9f);
    morph->Advance(0.5f);
    EXPECT_TRUE(morph->BlendPending());
    EXPECT_EQ(morph->LastTime(), -FLT_MAX);
    ExpectNear(data->Vertices()[1], NiVec3(1, 0, 0));

    // The display runs the controllers' hook.
    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    NiRefPtr<NiCamera> camera = new NiCamera;
    camera->SetRenderer(renderer.Get());
    shape->Display(camera.Get());
    EXPECT_FALSE(morph->BlendPending());
    EXPECT_EQ(morph->LastTime(), 0.5f);
    EXPECT_EQ(data->Revision(), 1u);
    ExpectNear(data->Vertices()[1], kBlendAtHalf[1]);

    // Nothing pending: a second display neither blends nor raises the revision.
    data->Vertices()[1] = NiVec3(9, 9, 9);
    morph->PrepareForDisplay();
    EXPECT_EQ(data->Revision(), 1u);
    ExpectNear(data->Vertices()[1], NiVec3(9, 9, 9));

    // The gate: an inactive morpher records nothing.
    morph->SetActive(false);
    morph->Advance(0.7f);
    EXPECT_FALSE(morph->BlendPending());
}

TEST_F(NiMorphControllerTest, NormalsAreRecomputedOnlyWithDataNormalsAndTheFlag)
{
    // The blended triangle's edges (2,1,0) and (-1,3,1) cross to (1,-2,7).
    const NiVec3 face = NiVec3(1, -2, 7).Scale(1.0f / std::sqrt(54.0f));
    const struct {
        bool normals;
        uint16_t flags;
        bool recomputed;
    } cases[] = {{true, NiMorpherController::kNormalsFlag, true}, {true, 0, false}, {false, 1, false}};
    for (const auto& c : cases) {
        NiRefPtr<NiTriShape> shape = Triangle(c.normals);
        NiRefPtr<NiGeomMorpherController> morph = MorphOnto(shape.Get(), c.flags);
        morph->Advance(0.5f);
        morph->PrepareForDisplay();
        const NiVec3* n = shape->ModelData()->Normals();
        ASSERT_EQ(n != nullptr, c.normals);
        if (n != nullptr) {
            ExpectNear(n[2], c.recomputed ? face : NiVec3::UNIT_Z);
        }
    }
}

TEST_F(NiMorphControllerTest, TheRevisionStepsFrom65535To1)
{
    NiRefPtr<NiTriShape> shape = Triangle(false);
    NiRefPtr<NiGeomMorpherController> morph = MorphOnto(shape.Get());
    NiGeometryData* data = shape->ModelData();
    for (int i = 0; i < 65535; ++i) {
        data->BumpRevision();
    }
    ASSERT_EQ(data->Revision(), 65535u);
    morph->Advance(0.5f);
    morph->PrepareForDisplay();
    EXPECT_EQ(data->Revision(), 1u);
}

TEST_F(NiMorphControllerTest, AMorphOfAnotherVertexCountBlendsNothing)
{
    NiRefPtr<NiMorphData> four = new NiMorphData;
    four->Reset(4);
    ASSERT_FALSE(four->AddFixedTarget(1.0f, {NiVec3(1, 1, 1)}));  // three short
    ASSERT_TRUE(four->AddFixedTarget(1.0f, std::vector<NiVec3>(4, NiVec3(5, 5, 5))));
    NiRefPtr<NiTriShape> shape = Triangle(false);
    NiRefPtr<NiGeomMorpherController> morph = new NiGeomMorpherController(four.Get());
    morph->BindTarget(shape.Get());
    morph->Advance(0.5f);
    morph->PrepareForDisplay();
    EXPECT_FALSE(morph->BlendPending());
    EXPECT_EQ(shape->ModelData()->Revision(), 0u);
    ExpectNear(shape->ModelData()->Vertices()[1], NiVec3(1, 0, 0));
}

TEST_F(NiMorphControllerTest, ACopySharesTheDataAndKeepsTheFlags)
{
    NiRefPtr<NiTriShape> shape = Triangle(true);
    NiRefPtr<NiGeomMorpherController> morph = MorphOnto(shape.Get(), 1);
    NiRefPtr<NiObject> copy = shape->Duplicate();
    auto* copyShape = NiKindCast<NiTriShape>(copy.Get());
    ASSERT_NE(copyShape, nullptr);
    auto* copyMorph = NiKindCast<NiGeomMorpherController>(copyShape->ControllerHead());
    ASSERT_NE(copyMorph, nullptr);
    EXPECT_EQ(copyMorph->GetData(), morph->GetData());
    EXPECT_EQ(copyMorph->MorphFlags(), 1u);
    EXPECT_EQ(copyMorph->Target(), copyShape);
    EXPECT_TRUE(copyMorph->IsSameAs(morph.Get()));
}

TEST_F(NiMorphControllerTest, ARecordOlderThan4002ReadsWithoutTheFlagsWord)
{
    // A lone morpher with no data: its record ends with the flags word, just
    // before the top-level list (count 1, id 0).
    NiRefPtr<NiGeomMorpherController> morph = new NiGeomMorpherController;
    morph->SetMorphFlags(1);
    std::vector<uint8_t> bytes = SaveToBytes({morph.Get()});
    ASSERT_GE(bytes.size(), 10u);
    const size_t flags = bytes.size() - 8 - 2;
    EXPECT_EQ(bytes[flags], 1u);
    EXPECT_EQ(bytes[flags + 1], 0u);

    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, bytes)) << NiStream::LastErrorText();
    EXPECT_EQ(NiKindCast<NiGeomMorpherController>(stream.TopLevelAt(0))->MorphFlags(), 1u);

    // The same record in 4.0.0.1: the version word follows the header line.
    bytes.erase(bytes.begin() + long(flags), bytes.begin() + long(flags) + 2);
    const size_t version = std::string(NiStream::HeaderLine()).size() + 1;
    const uint32_t old = NiMakeVersion(4, 0, 0, 1);
    for (int i = 0; i < 4; ++i) {
        bytes[version + size_t(i)] = uint8_t(old >> (8 * i));
    }
    ASSERT_TRUE(LoadBytes(stream, bytes)) << NiStream::LastErrorText();
    EXPECT_EQ(stream.FileVersion(), old);
    auto* loaded = NiKindCast<NiGeomMorpherController>(stream.TopLevelAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->MorphFlags(), 0u);
    EXPECT_EQ(loaded->GetData(), nullptr);
}

TEST_F(NiMorphControllerTest, MorphCountsTheFileCannotHoldFailTheLoad)
{
    // One fixed target of one vertex: after the class name, the target count,
    // the vertex count, the target's key count (0), its weight, its vertex.
    NiRefPtr<NiMorphData> data = new NiMorphData;
    data->Reset(1);
    ASSERT_TRUE(data->AddFixedTarget(0.5f, {NiVec3(1, 2, 3)}));
    const std::vector<uint8_t> plain = SaveToBytes({data.Get()});
    const std::string whole(plain.begin(), plain.end());
    const size_t fields = whole.find("NiMorphData") + std::strlen("NiMorphData");
    const struct {
        size_t offset;
        uint32_t value;
    } cases[] = {
        {0, 0xFFFFFFFFu},  // targets
        {0, 2},            // one more target than the file holds
        {4, 0xFFFFFFFFu},  // vertices: three floats each overflow a count
        {4, 0x40000000u},  // vertices the file cannot back
        {8, 0x10000000u},  // weight keys
    };
    NiStream stream;
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = plain;
        for (int i = 0; i < 4; ++i) {
            bytes[fields + c.offset + size_t(i)] = uint8_t(c.value >> (8 * i));
        }
        EXPECT_FALSE(LoadBytes(stream, bytes)) << c.offset << " " << c.value;
        EXPECT_EQ(NiStream::LastErrorCode(), NiStream::kErrorBadRecord) << NiStream::LastErrorText();
    }
    ASSERT_TRUE(LoadBytes(stream, plain));
    const auto* loaded = NiKindCast<NiMorphData>(stream.TopLevelAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsSameAs(data.Get()));
    EXPECT_EQ(loaded->WeightAt(0, 7.0f), 0.5f);
}
