// The render state manager, the material cache, the light manager and the
// vertex-buffer manager on a renderer's device, watched through the call
// recorder.
#include <cmath>

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiAmbientLight.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiFogProperty.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiPointLight.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiSpotLight.h"
#include "engine/core/NiStencilProperty.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/core/NiXform.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/render/NiDX7LightManager.h"
#include "engine/render/NiDX7RenderState.h"
#include "engine/render/NiDX7VBManager.h"
#include "engine/render/tests/NiDX7RendererSupport.h"

namespace {

// Runs the renderer's state, light and vertex-buffer managers on a live device and checks what
// reaches it. A test fills a property table or an effect list, hands it to a manager, then either
// reads the state back from the device or counts the recorded calls. The count shows that
// unchanged state is not sent again, which a read-back alone could not tell. Recording is started
// after the preparation, so device creation and earlier applications stay out of the counts. The
// light tests extend the same fixture with a light manager of their own.
class NiDX7StateTest : public NiDX7RendererTest {
protected:
    void SetUp() override
    {
        NiDX7RendererTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // code below would go on to make a renderer with no context.
        if (IsSkipped()) {
            return;
        }
        // The z-buffer is asked for without a stencil, which the NEEDS_STENCIL check further down
        // relies on.
        ASSERT_NE(Make(NiDX7Renderer::OPTION_ZBUFFER), nullptr);
        m_state = m_renderer->RenderState();
        m_table = new NiPropertyTable;
    }
    void TearDown() override
    {
        // The table is let go before the base class deletes the renderer; left to the fixture's
        // destructor, it would outlive both the renderer and the final check.
        m_table = nullptr;
        NiDX7RendererTest::TearDown();
    }
    DWORD State(D3DRENDERSTATETYPE state)
    {
        // A value no test expects, so a read that fails without writing cannot pass for a real
        // state.
        DWORD value = 0xDEAD;
        m_renderer->Device()->GetRenderState(state, &value);
        return value;
    }
    static size_t Sent(D3DRENDERSTATETYPE state)
    {
        // The pattern ends at the comma: the value sent is left open, and state 2 cannot be taken
        // for state 27.
        return PlatRecorderCount(PlatFormat("IDirect3DDevice7::SetRenderState(%u,", unsigned(state)));
    }

    // Borrowed from the renderer and not deleted here; it must not be used after Drop().
    NiDX7RenderState* m_state = nullptr;
    NiRefPtr<NiPropertyTable> m_table;
};

TEST_F(NiDX7StateTest, TheSameAlphaPropertyTwiceSendsNothingTheSecondTime)
{
    NiAlphaProperty* alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_ONE);
    alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_ONE);
    m_table->PutProperty(alpha);
    PlatRecorderStart();
    m_state->ApplyPropertyState(m_table.Get());
    EXPECT_EQ(Sent(D3DRENDERSTATE_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(Sent(D3DRENDERSTATE_SRCBLEND), 1u);
    EXPECT_EQ(Sent(D3DRENDERSTATE_DESTBLEND), 1u);
    m_state->ApplyPropertyState(m_table.Get());
    PlatRecorderStop();
    // The count covers both applications, so 1 means that the second sent nothing.
    EXPECT_EQ(Sent(D3DRENDERSTATE_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(State(D3DRENDERSTATE_SRCBLEND), DWORD(D3DBLEND_ONE));
}

// Checks that mode numbers beyond the lookup tables get a fixed fallback: ONE for blending, ALWAYS
// for the stencil comparison and KEEP for the stencil action. The lookups next to them, 7, 0 and
// 5, show that valid numbers still translate.
TEST_F(NiDX7StateTest, BlendFieldsPastTheTableTakeOne)
{
    for (uint32_t mode : {11u, 12u, 15u}) {
        EXPECT_EQ(NiDX7RenderState::BlendValue(mode), DWORD(D3DBLEND_ONE));
    }
    EXPECT_EQ(NiDX7RenderState::BlendValue(7), DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(NiDX7RenderState::StencilFunction(9), DWORD(D3DCMP_ALWAYS));
    EXPECT_EQ(NiDX7RenderState::StencilFunction(0), DWORD(D3DCMP_NEVER));
    EXPECT_EQ(NiDX7RenderState::StencilAction(6), DWORD(D3DSTENCILOP_KEEP));
    EXPECT_EQ(NiDX7RenderState::StencilAction(5), DWORD(D3DSTENCILOP_INVERT));
    // The default device has every blend cap: nothing needs help.
    NiAlphaProperty* alpha = new NiAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetSrcBlendMode(12);
    m_table->PutProperty(alpha);
    // Mode 12 would be drawn as ONE, yet it is still reported as needing help, so the fallback
    // does not hide an unsupported mode.
    EXPECT_EQ(m_state->ClassifyState(m_table.Get()), NiDX7RenderState::NEEDS_BLEND);
    alpha->SetSrcBlendMode(6);
    EXPECT_EQ(m_state->ClassifyState(m_table.Get()), 0u);
    // No stencil in this z-buffer.
    NiStencilProperty* stencil = new NiStencilProperty;
    stencil->SetStencilOn(true);
    m_table->PutProperty(stencil);
    // The alpha property is still in the table, and the exact match shows that it adds no flag of
    // its own.
    EXPECT_EQ(m_renderer->QueryStateSupport(m_table.Get(), nullptr), NiDX7RenderState::NEEDS_STENCIL);
}

TEST_F(NiDX7StateTest, FogOfDepthOneSpansNearToFar)
{
    // Near 1, far 9 and the depth between them, 9 - 1 = 8, which the fog distances below are
    // worked out from.
    m_state->SetCameraRange(1.0f, 9.0f, 8.0f);
    NiFogProperty* fog = new NiFogProperty;
    fog->SetFog(true);
    fog->SetDepth(1.0f);
    fog->SetFogColor(NiFloatRgb{1.0f, 0.5f, 0.0f});
    m_table->PutProperty(fog);
    m_state->ApplyPropertyState(m_table.Get());
    // The fog distances that follow are floats carried as raw bits in a DWORD, so they have to
    // match exactly, not within a tolerance.
    EXPECT_EQ(State(D3DRENDERSTATE_FOGENABLE), 1u);
    // t = 1 x (9 - 1): start 9 - 8 = 1, end 9 + 8 x 0 = 9.
    EXPECT_EQ(State(D3DRENDERSTATE_FOGSTART), D3DFloatBits(1.0f));
    EXPECT_EQ(State(D3DRENDERSTATE_FOGEND), D3DFloatBits(9.0f));
    // 0.5 x 255 = 127.5 rounds to 128.
    EXPECT_EQ(State(D3DRENDERSTATE_FOGCOLOR), 0x00FF8000u);
}

TEST_F(NiDX7StateTest, StencilDrawModesSetTheCull)
{
    struct Case {
        uint32_t mode;
        bool mirrored;
        DWORD cull;
    };
    // Mode 3 culls nothing, mirrored or not. Mirroring reverses the winding of a triangle, so mode
    // 2 goes from CCW to CW. Mode 9 is out of range and culls like mode 0.
    const Case cases[] = {{3, false, D3DCULL_NONE}, {3, true, D3DCULL_NONE}, {2, true, D3DCULL_CW},
                          {2, false, D3DCULL_CCW},  {1, true, D3DCULL_CCW},  {0, false, D3DCULL_CW},
                          {9, false, D3DCULL_CW}};
    for (const Case& c : cases) {
        NiStencilProperty* stencil = new NiStencilProperty;
        stencil->SetDrawingMode(c.mode);
        m_table->PutProperty(stencil);
        // Set on each pass, because the flag would otherwise carry over from the case before.
        m_state->SetMirrored(c.mirrored);
        m_state->ApplyPropertyState(m_table.Get());
        EXPECT_EQ(State(D3DRENDERSTATE_CULLMODE), c.cull) << c.mode << " " << c.mirrored;
    }
}

TEST_F(NiDX7StateTest, NormalisationFollowsTheWorldScale)
{
    NiXform world;
    PlatRecorderStart();
    // Close enough to 1 to count as unscaled, so normals keep their length and no call is made.
    world.m_fScale = 1.005f;
    m_state->UpdateNormalize(world);
    EXPECT_EQ(Sent(D3DRENDERSTATE_NORMALIZENORMALS), 0u);
    world.m_fScale = 2.0f;
    m_state->UpdateNormalize(world);
    m_state->UpdateNormalize(world);
    EXPECT_EQ(Sent(D3DRENDERSTATE_NORMALIZENORMALS), 1u);
    // Comparisons with NaN are false, so a test for "differs from 1 by more than the tolerance"
    // would take NaN for an unscaled world and switch normalising off. The state has to stay on,
    // with no further call.
    world.m_fScale = std::nanf("");
    m_state->UpdateNormalize(world);
    PlatRecorderStop();
    EXPECT_EQ(Sent(D3DRENDERSTATE_NORMALIZENORMALS), 1u);
    EXPECT_EQ(State(D3DRENDERSTATE_NORMALIZENORMALS), 1u);
}

TEST_F(NiDX7StateTest, AChangedMaterialIsRefilledAndSentOnce)
{
    NiMaterialProperty* material = new NiMaterialProperty;
    m_table->PutProperty(material);
    // Applied once before recording, so the count below covers the changed material and not its
    // first sending.
    m_state->ApplyPropertyState(m_table.Get());
    material->SetDiffuse(NiFloatRgb{1.0f, 0.0f, 0.0f});
    material->SetChanged(true);
    m_state->StartFrame();
    PlatRecorderStart();
    m_state->ApplyPropertyState(m_table.Get());
    m_state->ApplyPropertyState(m_table.Get());
    PlatRecorderStop();
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::SetMaterial"), 1u);
    D3DMATERIAL7 sent{};
    m_renderer->Device()->GetMaterial(&sent);
    EXPECT_EQ(sent.diffuse.r, 1.0f);
    // The test sets no alpha and no power, so the 1 here and the 4 below show what a material
    // carries without them.
    EXPECT_EQ(sent.diffuse.a, 1.0f);
    EXPECT_EQ(sent.power, 4.0f);
}

class NiDX7LightTest : public NiDX7StateTest {
protected:
    void SetUp() override
    {
        NiDX7StateTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Zeroed caps with a limit of 8, so the tests do not depend on how many lights the device
        // offers.
        D3DDEVICEDESC7 caps{};
        caps.dwMaxActiveLights = 8;
        m_lights = std::make_unique<NiDX7LightManager>(m_renderer->Device(), caps);
        m_effects = new NiEffectListSet;
        m_vc = new NiVertexColorProperty;
    }
    void TearDown() override
    {
        // The manager was built on the renderer's device, so it goes before the base class deletes
        // the renderer.
        m_lights.reset();
        m_effects = nullptr;
        m_vc = nullptr;
        m_kept.clear();
        NiDX7StateTest::TearDown();
    }
    template <class T>
    T* Add(float dimmer)
    {
        T* light = new T;
        light->SetDimmer(dimmer);
        // The fixture holds its own reference, so the returned pointer stays good until TearDown,
        // even after the light is dropped from the manager.
        m_kept.push_back(light);
        m_effects->AddEffect(light);
        return light;
    }

    std::unique_ptr<NiDX7LightManager> m_lights;
    NiRefPtr<NiEffectListSet> m_effects;
    NiRefPtr<NiVertexColorProperty> m_vc;
    std::vector<NiRefPtr<NiLight>> m_kept;
};

// Ten lights go in. The one at 0.005 is too dim and is skipped, while 0.01 is just bright enough,
// which leaves nine. All nine are sent to the device, but the limit of 8 leaves the last one
// disabled.
TEST_F(NiDX7LightTest, DimLightsAreSkippedAndTheNinthStaysOff)
{
    Add<NiPointLight>(0.005f);
    for (int i = 0; i < 9; ++i) {
        Add<NiPointLight>(i == 0 ? 0.01f : 1.0f);
    }
    PlatRecorderStart();
    m_lights->ApplyLighting(m_effects.Get(), nullptr, m_vc.Get());
    PlatRecorderStop();
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::SetLight("), 9u);
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::LightEnable("), 8u);
    EXPECT_EQ(m_lights->EnabledCount(), 8u);
    EXPECT_TRUE(m_lights->LightingOn());
    // The same lists again: no light calls.
    PlatRecorderStart();
    // Starting the recorder again clears the earlier counts, so the zeros below belong to this
    // call alone.
    m_lights->ApplyLighting(m_effects.Get(), nullptr, m_vc.Get());
    PlatRecorderStop();
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::SetLight("), 0u);
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::LightEnable("), 0u);
}

TEST_F(NiDX7LightTest, AmbientSumsClampAtOne)
{
    for (int i = 0; i < 2; ++i) {
        Add<NiAmbientLight>(1.0f)->SetAmbientColor(NiFloatRgb{0.6f, 0.6f, 0.6f});
    }
    m_lights->ApplyLighting(m_effects.Get(), nullptr, m_vc.Get());
    // 0.6 + 0.6 = 1.2, held at 1 and packed as 255 in each channel; unclamped, 1.2 x 255 = 306
    // would not fit in a byte.
    EXPECT_EQ(State(D3DRENDERSTATE_AMBIENT), 0xFFFFFFFFu);
}

TEST_F(NiDX7LightTest, EmissiveVertexColoursWithoutLightsDrawUnlit)
{
    m_vc->SetLighting(NiVertexColorProperty::LIGHTING_E);
    m_vc->SetSource(NiVertexColorProperty::SOURCE_EMISSIVE);
    m_lights->ApplyLighting(m_effects.Get(), nullptr, m_vc.Get());
    // With no lights and the vertex colour as the emissive part, lighting has nothing to add, so
    // it is switched off.
    EXPECT_FALSE(m_lights->LightingOn());
    // The list is still empty, but this mode must bring lighting back on, with the vertex colour
    // feeding ambient and diffuse and the material feeding emissive.
    m_vc->SetLighting(NiVertexColorProperty::LIGHTING_E_A_D);
    m_vc->SetSource(NiVertexColorProperty::SOURCE_AMB_DIFF);
    m_lights->ApplyLighting(m_effects.Get(), nullptr, m_vc.Get());
    EXPECT_EQ(State(D3DRENDERSTATE_AMBIENTMATERIALSOURCE), DWORD(D3DMCS_COLOR1));
    EXPECT_EQ(State(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE), DWORD(D3DMCS_COLOR1));
    EXPECT_EQ(State(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE), DWORD(D3DMCS_MATERIAL));
    EXPECT_EQ(State(D3DRENDERSTATE_LIGHTING), 1u);
}

TEST_F(NiDX7LightTest, ConvertedLightsCarryTheirRecords)
{
    NiSpotLight* spot = Add<NiSpotLight>(0.5f);
    spot->SetSpotAngle(45.0f);
    spot->SetDiffuseColor(NiFloatRgb{1.0f, 0.5f, 0.0f});
    NiDX7LightManager::Record record;
    ASSERT_TRUE(NiDX7LightManager::ConvertLight(spot, record));
    EXPECT_EQ(record.m_kLight.dltType, D3DLIGHT_SPOT);
    // The property's angle of 45 degrees is measured from the axis, while Direct3D wants the whole
    // cone: 2 x 45 = 90 degrees, or pi / 2. Inner and outer cone are equal, so the edge has no
    // soft falloff.
    EXPECT_FLOAT_EQ(record.m_kLight.dvTheta, float(M_PI / 2));
    EXPECT_FLOAT_EQ(record.m_kLight.dvPhi, float(M_PI / 2));
    // The dimmer is multiplied into the colour: 0.5 x 0.5 = 0.25.
    EXPECT_FLOAT_EQ(record.m_kLight.dcvDiffuse.g, 0.25f);
    EXPECT_EQ(record.m_kLight.dcvDiffuse.a, 0.0f);
    // The float just below 2 to the power 64.
    EXPECT_EQ(record.m_kLight.dvRange, std::nextafter(0x1p64f, 0.0f));
    EXPECT_EQ(record.m_kLight.dvAttenuation1, 1.0f);
    // The same revision converts nothing.
    EXPECT_FALSE(NiDX7LightManager::ConvertLight(spot, record));
}

TEST_F(NiDX7LightTest, ADroppedLightIsSwitchedOff)
{
    NiPointLight* point = Add<NiPointLight>(1.0f);
    m_lights->ApplyLighting(m_effects.Get(), nullptr, m_vc.Get());
    ASSERT_EQ(m_lights->EnabledCount(), 1u);
    m_lights->DropLight(point);
    EXPECT_EQ(m_lights->EnabledCount(), 0u);
    // Starts as TRUE, so a query that writes nothing fails the test. The light's effect id serves
    // as its index on the device.
    BOOL on = TRUE;
    m_renderer->Device()->GetLightEnable(point->EffectId(), &on);
    EXPECT_FALSE(on);
}

TEST_F(NiDX7StateTest, DynamicBuffersAlternateAndGeometryLayoutsFollowTheData)
{
    NiDX7VBManager* vb = m_renderer->VBManager();
    IDirect3DVertexBuffer7* a = vb->GetDynamicVertexBuffer(0x142, 4);
    IDirect3DVertexBuffer7* b = vb->GetDynamicVertexBuffer(0x142, 4);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    // Two buffers take turns for the same format and size, so the third request gets the first one
    // back.
    EXPECT_EQ(vb->GetDynamicVertexBuffer(0x142, 4), a);
    vb->PurgeVertexBuffers();
    EXPECT_EQ(vb->DynamicRecordCount(), 0u);
    EXPECT_TRUE(Logged("NiDX7VBManager::PurgeVertexBuffers\n"));

    // (1, 0.5, 0, 1): A 255, R 255, G 128 (127.5 rounded), B 0.
    EXPECT_EQ(NiDX7VBManager::PackColour(NiFloatRgba{1.0f, 0.5f, 0.0f, 1.0f}), 0xFFFF8000u);
    // Channels are clamped before packing: 2 becomes 255 and -1 becomes 0, so neither spills into
    // its neighbour.
    EXPECT_EQ(NiDX7VBManager::PackColour(NiFloatRgba{2.0f, -1.0f, 0.0f, 1.0f}), 0xFFFF0000u);

    NiVec3* p = new NiVec3[3]{};
    NiRefPtr<NiTriShapeData> bare = new NiTriShapeData(3, p, nullptr, nullptr, nullptr, 1, new uint16_t[3]{0, 1, 2});
    // A shape without texture coordinates still gets one set in its layout.
    EXPECT_EQ(NiDX7VBManager::GeometryFVF(bare.Get()), DWORD(D3DFVF_XYZ | D3DFVF_TEX1));
    NiVec3* q = new NiVec3[3]{};
    NiVec3* n = new NiVec3[3]{};
    // Ten sets for three vertices, 10 x 3 = 30. The constructor is not told the number of sets, so
    // it is given separately below.
    NiVec2* uv = new NiVec2[30]{};
    NiRefPtr<NiTriShapeData> ten = new NiTriShapeData(3, q, n, nullptr, uv, 1, new uint16_t[3]{0, 1, 2});
    ten->SetTextureSetCount(10);
    // Ten sets are cut to 8, the most a Direct3D vertex format can hold; the count sits in the
    // format from bit 8 up.
    EXPECT_EQ(NiDX7VBManager::GeometryFVF(ten.Get()), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | (8u << 8)));
    // Position and normal take three floats each, 12 bytes, and eight pairs of floats take 8 x 8 =
    // 64, which makes 88.
    EXPECT_EQ(NiDX7VBManager::VertexStride(D3DFVF_XYZ | D3DFVF_NORMAL | (8u << 8)), 12u + 12u + 64u);

    uint16_t* quads = vb->QuadIndices(2);
    ASSERT_NE(quads, nullptr);
    // Each quad becomes two triangles sharing the diagonal from its first corner to its third, and
    // quad k starts at vertex 4k, so the second repeats the pattern with 4 added.
    const uint16_t expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(quads[i], expected[i]);
    }
}

}  // namespace
