/*
 * Checks what a patch sends to the renderer when it is displayed, using a renderer that records
 * its calls. A patch is tessellated first, then given state or a transform, and Display is called
 * with a camera that already has its renderer. The log is cleared just before the step under test,
 * so that it holds the calls of that step alone. Covered are immediate drawing, deferral through
 * an accumulator, the late refresh of world-space copies, a patch with no output, and the sharing
 * of equal effect lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/NiAmbientLight.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiRenderer.h"
#include "engine/core/testing/NiRecordingRenderer.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/surface/tests/NiSurfaceTestSupport.h"

namespace {

// Google Test builds a new fixture for each test, so a log or an accumulator set in one test does
// not reach the next.
class NiSurfaceDisplayTest : public ::testing::Test {
protected:
    void SetUp() override { camera->SetRenderer(renderer.Get()); }

    NiRefPtr<NiRecordingRenderer> renderer = new NiRecordingRenderer;
    NiRefPtr<NiCamera> camera = new NiCamera;
};

NiRefPtr<Open<NiBezierRectangle2>> Rectangle(bool normals)
{
    NiRefPtr<Open<NiBezierRectangle2>> patch = new Open<NiBezierRectangle2>;
    if (normals) {
        // Must come before Give, which tessellates with the flags as they stand.
        patch->SetFlags(uint16_t(patch->Flags() | NiBezierPatch::kNormalsWantedFlag));
    }
    patch->Give(RectangleNet(2), {}, {}, 1);
    return patch;
}

}  // namespace

TEST_F(NiSurfaceDisplayTest, APatchBindsItsStatesPassesThePlanesAndDrawsItsModelData)
{
    NiRefPtr<Open<NiBezierRectangle2>> patch = Rectangle(false);
    NiRefPtr<NiPropertyTable> table = new NiPropertyTable;
    NiRefPtr<NiEffectListSet> effects = new NiEffectListSet;
    patch->ApplyPropertyTable(table.Get());
    patch->ApplyEffectLists(effects.Get());
    patch->Tick(0.0f);
    renderer->ClearLog();
    patch->Display(camera.Get());
    // The names are compared as a list, so the packing flag has to be set before the draw call.
    EXPECT_EQ(renderer->CallNames(), (std::vector<std::string>{"SetVertexPackingFlag", "DrawTriShape"}));
    EXPECT_EQ(renderer->CurrentPropertyTable(), patch->HeldPropertyTable());
    EXPECT_EQ(renderer->CurrentEffectLists(), patch->HeldEffectLists());
    EXPECT_EQ(patch->DisplayCamera(), camera.Get());
    // A second camera is not remembered.
    NiRefPtr<NiCamera> other = new NiCamera;
    other->SetRenderer(renderer.Get());
    patch->Display(other.Get());
    EXPECT_EQ(patch->DisplayCamera(), camera.Get());
}

TEST_F(NiSurfaceDisplayTest, AnAcceptedPatchIsOnlyRegisteredAndDrawsWhenTheAccumulatorFinishes)
{
    NiRefPtr<Open<NiBezierRectangle2>> patch = Rectangle(false);
    patch->AssignName("deferred");
    NiRefPtr<NiRecordingAccumulator> accumulator = new NiRecordingAccumulator(renderer.Get());
    renderer->SetAccumulator(accumulator.Get());
    renderer->ClearLog();
    patch->Display(camera.Get());
    EXPECT_EQ(renderer->Log(), std::vector<std::string>{"Accumulator.Register(deferred)"});
    // Deferral leaves the patch without a display camera; the camera is only remembered by a real
    // draw.
    EXPECT_EQ(patch->DisplayCamera(), nullptr);
    ASSERT_EQ(accumulator->Collected().size(), 1u);
    EXPECT_EQ(accumulator->Collected()[0], patch.Get());
    renderer->ClearLog();
    // The accumulator is still set, yet this call draws instead of registering the patch again.
    renderer->DisplayImmediately(camera.Get(), patch.Get());
    EXPECT_EQ(renderer->CallNames(), (std::vector<std::string>{"SetVertexPackingFlag", "DrawTriShape"}));
}

TEST_F(NiSurfaceDisplayTest, WorldCopiesFollowTheTransformWhenThePatchIsNextDisplayed)
{
    NiRefPtr<Open<NiBezierRectangle2>> patch = Rectangle(true);
    NiMat33 rotate;
    rotate.SetRotationZ(1.5707964f);
    patch->SetLocalRotate(rotate);
    patch->SetLocalTranslate(NiVec3(10, 0, 0));
    patch->SetLocalScale(2.0f);
    patch->Tick(0.0f);
    // Tick moves the world transform but only marks the copies stale; the work is left to Display.
    EXPECT_TRUE(patch->WorldCopiesStale());
    patch->Display(camera.Get());
    EXPECT_FALSE(patch->WorldCopiesStale());
    // Vertex 2 is the corner (1, 0, 0); its normal (0, 0, 1) is only rotated.
    const NiVec3 expected =
        NiVec3(10, 0, 0).Add(patch->WorldRotate().MulVec(NiVec3(1, 0, 0)).Scale(2.0f));
    EXPECT_TRUE(Near(patch->WorldPositions()[2], expected));
    EXPECT_TRUE(Near(patch->WorldNormals()[2], NiVec3(0, 0, 1)));
    // A quarter turn takes (1, 0, 0) onto the y axis and the scale makes its length 2. Taking the
    // absolute value leaves the sense of the rotation open.
    EXPECT_NEAR(std::abs(expected.y), 2.0f, 1e-5f);
    // The world bound is the model bound moved: the unit square's centre, radius doubled.
    EXPECT_TRUE(Near(patch->WorldBound().m_kCenter,
                     NiVec3(10, 0, 0).Add(patch->WorldRotate().MulVec(patch->ModelBound().m_kCenter).Scale(2.0f))));
    EXPECT_NEAR(patch->WorldBound().m_fRadius, 2.0f * patch->ModelBound().m_fRadius, 1e-5f);
}

TEST_F(NiSurfaceDisplayTest, APatchWithoutOutputDrawsNothing)
{
    NiRefPtr<Open<NiBezierTriangle2>> patch = new Open<NiBezierTriangle2>;
    // Indices without mesh arrays give no control points, hence no output to draw.
    patch->GiveIndices({0, 1, 2, 3, 4, 5});
    renderer->ClearLog();
    patch->Display(camera.Get());
    EXPECT_EQ(renderer->DrawCount(), 0u);
}

TEST_F(NiSurfaceDisplayTest, EqualEffectListsAreSharedWithTheGeometrysCache)
{
    NiRefPtr<Open<NiBezierRectangle2>> a = Rectangle(false);
    NiRefPtr<Open<NiBezierRectangle2>> b = Rectangle(false);
    // Sets of one light, unlike whatever an earlier test left in the cache.
    NiRefPtr<NiAmbientLight> light = new NiAmbientLight;
    NiRefPtr<NiEffectListSet> first = new NiEffectListSet;
    first->AddEffect(light.Get());
    // A separate object with the same light: equal in content, different in address.
    NiRefPtr<NiEffectListSet> equal = new NiEffectListSet;
    equal->AddEffect(light.Get());
    a->ApplyEffectLists(first.Get());
    b->ApplyEffectLists(equal.Get());
    // The patch holds the cached set, not the equal one it was given.
    EXPECT_EQ(b->HeldEffectLists(), first.Get());
    EXPECT_EQ(NiGeometry::CachedEffectLists(), first.Get());
    b->ApplyEffectLists(nullptr);
    EXPECT_EQ(b->HeldEffectLists(), nullptr);
}
