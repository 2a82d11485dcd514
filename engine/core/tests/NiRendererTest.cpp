/*
 * Tests the renderer base class through a recording subclass whose log shows which calls reached
 * it and in what order. The cases cover the base's default answers, the list of live renderers
 * with the static purges that reach it, offering objects to an accumulator, immediate display, and
 * the recorder's own switches. The renderer list and the mesh error are static, so they outlive a
 * single test: the fixture clears the error before each one, and the listing test compares against
 * a snapshot.
 */
#include "engine/core/NiRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/NiAmbientLight.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiSceneGraphClasses.h"
#include "engine/core/NiZBufferProperty.h"
#include "engine/core/tests/NiSceneTestClasses.h"
#include "engine/core/testing/NiRecordingRenderer.h"

namespace {

class NiRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test, so both registrations have to tolerate being repeated.
        NiRegisterCoreClasses();
        NiRegisterSceneGraphClasses();
        // Taking the error clears it, so one raised in an earlier test cannot upset the check that
        // none is raised.
        NiRenderer::TakeMeshError();
    }
};

// Copies the list in its own order. The pointers are raw, so a listing keeps no renderer alive.
std::vector<NiRenderer*> ListedRenderers()
{
    std::vector<NiRenderer*> listed;
    for (NiRenderer* r : NiRenderer::Renderers()) {
        listed.push_back(r);
    }
    return listed;
}

}  // namespace

TEST_F(NiRendererTest, TheBaseAnswersAreTheTableOnes)
{
    NiRefPtr<NiRecordingRenderer> r = new NiRecordingRenderer;
    uint32_t a = 7;
    uint32_t b = 7;
    uint32_t c = 7;
    uint32_t d = 7;
    uint32_t e = 7;
    uint32_t f = 7;
    EXPECT_EQ(r->QueryStateSupport(nullptr, nullptr), 0x00800000u);
    EXPECT_EQ(r->RenderStateScale(), 1.0f);
    r->SetRenderStateScale(3.0f);  // the base keeps nothing
    EXPECT_EQ(r->RenderStateScale(), 1.0f);
    EXPECT_FALSE(r->IsMirrored());
    EXPECT_FALSE(r->SetMirrored(true));
    // Switching W-buffering off is a request the base can meet; switching it on is refused.
    EXPECT_TRUE(r->SetWBuffering(false));
    EXPECT_FALSE(r->SetWBuffering(true));
    EXPECT_FALSE(r->QueryTextureMemory(a, b));
    EXPECT_FALSE(r->TextureStatistics(a, b, c, d, e, f));
    EXPECT_EQ(r->TextureManagerFlag(), 0u);
    EXPECT_FALSE(r->ReservedQuery(1, 2, 3));
    EXPECT_TRUE(r->ReservedAccept(1));
    EXPECT_FALSE(r->ReservedRefuse(1));
    EXPECT_FALSE(r->ReservedRefuseToo(1));
    // These two calls pass simply by returning; the second also shows that a null argument is
    // accepted.
    r->SetStencilClearValue(5);
    r->DropGeometryDataCache(nullptr);
    EXPECT_TRUE(r->PrepareBltSource(nullptr));
}

TEST_F(NiRendererTest, RenderersAreListedFromConstructionToDestruction)
{
    const std::vector<NiRenderer*> before = ListedRenderers();
    NiRefPtr<NiRecordingRenderer> first = new NiRecordingRenderer;
    NiRefPtr<NiRecordingRenderer> second = new NiRecordingRenderer;
    std::vector<NiRenderer*> expected = before;
    // New renderers join at the end in construction order, and the vector comparison checks that
    // order.
    expected.push_back(first.Get());
    expected.push_back(second.Get());
    EXPECT_EQ(ListedRenderers(), expected);

    // Destroying one leaves the other; a purge then reaches the survivor only.
    first = nullptr;
    // The expected list ends in first, second, so two before the end is the destroyed one.
    expected.erase(expected.end() - 2);
    EXPECT_EQ(ListedRenderers(), expected);
    NiRefPtr<NiAmbientLight> light = new NiAmbientLight;
    NiRenderer::PurgeEffectAll(light.Get());
    // Built while the light still exists, because the same text is compared again after its death.
    const std::string drop = "DropEffectCache(" + std::to_string(light->EffectId()) + ")";
    EXPECT_EQ(second->Log(), std::vector<std::string>{drop});
    NiRenderer::PurgeGeometryDataAll(nullptr);
    EXPECT_EQ(second->CallNames().back(), "DropGeometryDataCache");

    // A dying light purges itself from every renderer.
    second->ClearLog();
    // This was the last reference, so the light is destroyed here.
    light = nullptr;
    EXPECT_EQ(second->Log(), std::vector<std::string>{drop});
    second = nullptr;
    EXPECT_EQ(ListedRenderers(), before);
}

TEST_F(NiRendererTest, WithoutAnAccumulatorNothingIsCollected)
{
    NiRefPtr<NiRecordingRenderer> r = new NiRecordingRenderer;
    NiRefPtr<TestShape> shape = new TestShape("shape");
    EXPECT_FALSE(r->OfferToAccumulator(shape.Get()));
    NiRefPtr<NiRecordingAccumulator> accumulator = new NiRecordingAccumulator;
    r->SetAccumulator(accumulator.Get());
    // A true result means the accumulator took the object, so the caller must not draw it as well.
    EXPECT_TRUE(r->OfferToAccumulator(shape.Get()));
    EXPECT_EQ(accumulator->Collected(), std::vector<NiAVObject*>{shape.Get()});
}

TEST_F(NiRendererTest, DisplayImmediatelyDrawsUnderTheObjectsStateAndRestoresTheRenderers)
{
    NiRefPtr<NiRecordingRenderer> r = new NiRecordingRenderer;
    NiRefPtr<NiCamera> camera = new NiCamera;
    camera->SetRenderer(r.Get());
    NiRefPtr<NiRecordingAccumulator> accumulator = new NiRecordingAccumulator(r.Get());
    NiRefPtr<NiPropertyTable> table = new NiPropertyTable;
    NiRefPtr<NiEffectListSet> effects = new NiEffectListSet;
    r->SetAccumulator(accumulator.Get());
    // The renderer gets a table and effect lists that differ from the shape's, so using the wrong
    // ones, or not putting these back, shows up below.
    r->SetCurrentPropertyTable(table.Get());
    r->SetCurrentEffectLists(effects.Get());

    NiRefPtr<TestShape> shape = new TestShape("shape");
    NiRefPtr<NiZBufferProperty> z = new NiZBufferProperty;
    shape->AddProperty(z.Get());
    shape->ApplyPropertyTable(table.Get());  // a copy with its own property
    NiRefPtr<NiEffectListSet> own = new NiEffectListSet;
    shape->ApplyEffectLists(own.Get());
    r->DisplayImmediately(camera.Get(), shape.Get());

    // Its display offered it again, found no accumulator and drew.
    EXPECT_EQ(r->CallNames(), (std::vector<std::string>{"Draw", "SetVertexPackingFlag", "DrawTriShape"}));
    EXPECT_TRUE(accumulator->Collected().empty());
    // The shape noted what was current while it drew: its own table and lists, not the renderer's.
    EXPECT_EQ(shape->drawnTable, shape->HeldPropertyTable());
    EXPECT_NE(shape->drawnTable, table.Get());
    EXPECT_EQ(shape->drawnEffects, own.Get());
    EXPECT_EQ(r->Accumulator(), accumulator.Get());
    EXPECT_EQ(r->CurrentPropertyTable(), table.Get());
    EXPECT_EQ(r->CurrentEffectLists(), effects.Get());
}

TEST_F(NiRendererTest, TheRecorderRefusesChosenCallsRaisesTheMeshErrorAndRunsSilent)
{
    NiRefPtr<NiRecordingRenderer> r = new NiRecordingRenderer;
    EXPECT_TRUE(r->ShowFrame());
    r->Refuse("ShowFrame");
    r->Refuse("QueryStateSupport");
    EXPECT_FALSE(r->ShowFrame());
    // A refused query answers 0 instead of the base's 0x00800000.
    EXPECT_EQ(r->QueryStateSupport(nullptr, nullptr), 0u);
    EXPECT_TRUE(r->ClearPort(nullptr, 5));
    EXPECT_EQ(r->Log().back(), "ClearPort(-,5)");

    const NiXform world;
    const NiEnclosingSphere bound;
    r->DrawLines(nullptr, world, bound);
    // This looks at the error without clearing it, unlike TakeMeshError.
    EXPECT_FALSE(NiRenderer::MeshErrorRaised());
    r->SetRaiseMeshError(true);
    r->DrawTriStrips(nullptr, nullptr, world, bound);
    EXPECT_TRUE(NiRenderer::TakeMeshError());
    EXPECT_FALSE(NiRenderer::TakeMeshError());  // taking clears it

    r->ClearLog();
    r->SetSilent(true);
    r->SetRaiseMeshError(false);
    r->DrawParticles(nullptr, world, bound);
    r->EndFrame();
    EXPECT_TRUE(r->Log().empty());
    // Lines, strips and particles make three: neither silence nor ClearLog affects the count.
    EXPECT_EQ(r->DrawCount(), 3u);
}
