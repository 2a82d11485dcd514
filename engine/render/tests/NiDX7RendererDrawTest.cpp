// Frames on the stand-in: clears, camera matrices and viewports, lit
// vertex-coloured shapes and strips read back by region, screen polygons at
// the near and far planes, bad indices, loss and recovery, and the cache of
// geometry buffers.
#include <cstring>

#include "engine/core/NiAmbientLight.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiStencilProperty.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/core/NiXform.h"
#include "engine/core/NiZBufferProperty.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiParticlesData.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/geometry/NiTriStripData.h"
#include "engine/geometry/NiTriStripsData.h"
#include "engine/render/NiDX7Framebuffer.h"
#include "engine/render/NiDX7VBManager.h"
#include "engine/render/tests/NiDX7RendererSupport.h"

namespace {

constexpr NiFloatRgba kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr NiFloatRgba kBlue{0.0f, 0.0f, 1.0f, 1.0f};

class NiDX7RendererDrawTest : public NiDX7RendererTest {
protected:
    void SetUp() override
    {
        NiDX7RendererTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_NE(Make(NiDX7Renderer::OPTION_ZBUFFER), nullptr);
        // Lit by one white ambient light, the vertex colour as ambient and
        // diffuse: every lit pixel shows its vertex colour.
        m_table = NiDX7LitVertexColourTable();
        m_light = new NiAmbientLight;
        m_effects = new NiEffectListSet;
        m_effects->AddEffect(m_light.Get());
        m_renderer->SetCurrentPropertyTable(m_table.Get());
        m_renderer->SetCurrentEffectLists(m_effects.Get());
    }
    void TearDown() override
    {
        if (m_renderer != nullptr) {
            m_renderer->SetCurrentPropertyTable(nullptr);
            m_renderer->SetCurrentEffectLists(nullptr);
        }
        m_effects = nullptr;
        m_light = nullptr;
        m_table = nullptr;
        NiDX7RendererTest::TearDown();
    }
    // Camera at the origin looking along +z, frustum slopes 1, near 1, far 9.
    void Camera(const NiPort& port = NiPort{}) { ASSERT_TRUE(NiDX7LoadTestCamera(m_renderer, port)); }
    void Begin()
    {
        m_renderer->SetClearColour(NiFloatRgb{0.0f, 0.0f, 0.0f});
        ASSERT_TRUE(m_renderer->ClearPort(nullptr, NiRenderer::kClearColour | NiRenderer::kClearDepth));
        Camera();
        m_renderer->StartFrame(nullptr);
        ASSERT_TRUE(m_renderer->InScene());
    }
    // A quad at depth z over x in [x0, x1], y in [-z, z] (the full height).
    static NiTriShapeData* Quad(float x0, float x1, float z, const NiFloatRgba& colour)
    {
        NiVec3* p = new NiVec3[4]{{x0, -z, z}, {x1, -z, z}, {x1, z, z}, {x0, z, z}};
        NiFloatRgba* c = new NiFloatRgba[4]{colour, colour, colour, colour};
        uint16_t* list = new uint16_t[6]{0, 1, 2, 0, 2, 3};
        return new NiTriShapeData(4, p, nullptr, c, nullptr, 2, list);
    }
    uint32_t Pixel(uint32_t x, uint32_t y) { return NiDX7ScreenPixel(m_renderer, x, y); }
    // Whether any pixel of the inclusive region shows the colour.
    bool RegionShows(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, uint32_t colour)
    {
        for (uint32_t y = y0; y <= y1; ++y) {
            for (uint32_t x = x0; x <= x1; ++x) {
                if (Pixel(x, y) == colour) {
                    return true;
                }
            }
        }
        return false;
    }
    bool RegionIsBlack(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1)
    {
        for (uint32_t y = y0; y <= y1; ++y) {
            for (uint32_t x = x0; x <= x1; ++x) {
                if (Pixel(x, y) != 0u) {
                    return false;
                }
            }
        }
        return true;
    }

    NiRefPtr<NiPropertyTable> m_table;
    NiRefPtr<NiAmbientLight> m_light;
    NiRefPtr<NiEffectListSet> m_effects;
    NiXform m_identity;
    NiEnclosingSphere m_bound;
};

TEST_F(NiDX7RendererDrawTest, ClearPortModesPickTheirFlags)
{
    struct Case {
        uint32_t mode;
        DWORD flags;
    };
    // No stencil in the z-buffer: mode 2 clears nothing.
    const Case cases[] = {{1, D3DCLEAR_TARGET}, {5, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER}, {4, D3DCLEAR_ZBUFFER},
                          {2, 0}, {7, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER}};
    for (const Case& c : cases) {
        PlatRecorderStart();
        m_renderer->ClearPort(nullptr, c.mode);
        PlatRecorderStop();
        const std::vector<std::string>& lines = PlatRecorderLines();
        // The loss check, the full viewport, the clear.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1].rfind("IDirect3DDevice7::SetViewport(0, 0, 64, 48, 0, 1)", 0), 0u) << lines[1];
        const std::string clear = PlatFormat("IDirect3DDevice7::Clear(1, 0x%X,", unsigned(c.flags));
        EXPECT_EQ(lines[2].rfind(clear, 0), 0u) << lines[2] << " wanted " << clear;
    }
}

TEST_F(NiDX7RendererDrawTest, ClearPortRectangleFollowsThePort)
{
    m_renderer->SetClearColour(NiFloatRgb{0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(m_renderer->ClearPort(nullptr, NiRenderer::kClearColour));
    // (0.5, 1, 1, 0.5) on 64 x 48: x 32 to 64, y 0 to 24 (origin top-left).
    m_renderer->SetClearColour(NiFloatRgb{1.0f, 0.0f, 0.0f});
    const NiPort port{0.5f, 1.0f, 1.0f, 0.5f};
    ASSERT_TRUE(m_renderer->ClearPort(&port, NiRenderer::kClearColour));
    EXPECT_EQ(Pixel(32, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(63, 23), 0xFF0000u);
    EXPECT_EQ(Pixel(31, 0), 0u);
    EXPECT_EQ(Pixel(32, 24), 0u);
    // The whole port clears everything.
    const NiPort whole{0.0f, 1.0f, 1.0f, 0.0f};
    ASSERT_TRUE(m_renderer->ClearPort(&whole, NiRenderer::kClearColour));
    EXPECT_EQ(Pixel(0, 47), 0xFF0000u);
}

TEST_F(NiDX7RendererDrawTest, LitVertexColouredShapesFillTheirHalves)
{
    Begin();
    NiRefPtr<NiTriShapeData> left = Quad(-5.0f, 0.0f, 5.0f, kRed);
    NiRefPtr<NiTriShapeData> right = Quad(0.0f, 5.0f, 5.0f, kBlue);
    m_renderer->DrawTriShape(left.Get(), nullptr, m_identity, m_bound);
    m_renderer->DrawTriShape(right.Get(), nullptr, m_identity, m_bound);
    m_renderer->EndFrame();
    EXPECT_FALSE(m_renderer->InScene());
    EXPECT_EQ(Pixel(8, 24), 0xFF0000u);
    EXPECT_EQ(Pixel(28, 4), 0xFF0000u);
    EXPECT_EQ(Pixel(36, 44), 0x0000FFu);
    EXPECT_EQ(Pixel(60, 24), 0x0000FFu);
    EXPECT_FALSE(NiRenderer::MeshErrorRaised());
}

TEST_F(NiDX7RendererDrawTest, StripsDrawTheirTriangles)
{
    Begin();
    // One strip over the left half, two strips of one triangle each covering
    // the right half.
    NiVec3* p = new NiVec3[4]{{-5, -5, 5}, {-5, 5, 5}, {0, -5, 5}, {0, 5, 5}};
    NiFloatRgba* c = new NiFloatRgba[4]{kRed, kRed, kRed, kRed};
    NiRefPtr<NiTriStripData> strip = new NiTriStripData(4, p, nullptr, c, nullptr);
    m_renderer->DrawTriStrip(strip.Get(), m_identity, m_bound);
    NiVec3* q = new NiVec3[4]{{0, -5, 5}, {5, -5, 5}, {5, 5, 5}, {0, 5, 5}};
    NiFloatRgba* d = new NiFloatRgba[4]{kBlue, kBlue, kBlue, kBlue};
    uint16_t* lengths = new uint16_t[2]{3, 3};
    uint16_t* lists = new uint16_t[6]{0, 1, 2, 0, 2, 3};
    NiRefPtr<NiTriStripsData> strips = new NiTriStripsData(4, q, nullptr, d, nullptr, 2, 2, lengths, lists);
    m_renderer->DrawTriStrips(strips.Get(), nullptr, m_identity, m_bound);
    m_renderer->EndFrame();
    EXPECT_EQ(Pixel(8, 24), 0xFF0000u);
    EXPECT_EQ(Pixel(56, 8), 0x0000FFu);
    EXPECT_EQ(Pixel(56, 40), 0x0000FFu);
}

TEST_F(NiDX7RendererDrawTest, ABadIndexRaisesTheFlagAndDrawsNothing)
{
    Begin();
    NiRefPtr<NiTriShapeData> quad = Quad(-5.0f, 5.0f, 5.0f, kRed);
    quad->TriList()[5] = 4;  // the buffer holds vertices 0 to 3
    NiRenderer::TakeMeshError();
    m_renderer->DrawTriShape(quad.Get(), nullptr, m_identity, m_bound);
    m_renderer->EndFrame();
    EXPECT_TRUE(NiRenderer::TakeMeshError());
    EXPECT_TRUE(Logged("MESHERR:DrawPrimitive: BADVERTINDX=4, vbCnt=4"));
    EXPECT_EQ(Pixel(32, 24), 0u);
}

TEST_F(NiDX7RendererDrawTest, ScreenPolygonsLandAtTheNearAndFarDepths)
{
    // A far blue polygon over the left half and a near red one over the
    // whole screen drawn second with the z-test on: red wins everywhere; then
    // a blue one at the far plane does not pass over red.
    NiZBufferProperty* z = new NiZBufferProperty;
    z->SetZBufferTest(true);
    z->SetZBufferWrite(true);
    m_table->PutProperty(z);
    NiVertexColorProperty* unlit = new NiVertexColorProperty;
    unlit->SetSource(NiVertexColorProperty::SOURCE_EMISSIVE);
    unlit->SetLighting(NiVertexColorProperty::LIGHTING_E);
    m_table->PutProperty(unlit);
    Begin();
    const NiVec3 nearQuad[4] = {{0, 0, 0.0f}, {1, 0, 0.0f}, {0, 1, 0.0f}, {1, 1, 0.0f}};
    const NiVec3 farLeft[4] = {{0, 0, 0.5f}, {0.5f, 0, 0.5f}, {0, 1, 0.5f}, {0.5f, 1, 0.5f}};
    const NiFloatRgba reds[4] = {kRed, kRed, kRed, kRed};
    const NiFloatRgba blues[4] = {kBlue, kBlue, kBlue, kBlue};
    m_renderer->DrawScreenPolygon(4, farLeft, nullptr, blues);
    m_renderer->DrawScreenPolygon(4, nearQuad, nullptr, reds);
    m_renderer->DrawScreenPolygon(4, farLeft, nullptr, blues);
    m_renderer->EndFrame();
    EXPECT_EQ(Pixel(8, 24), 0xFF0000u);
    EXPECT_EQ(Pixel(56, 24), 0xFF0000u);
}

TEST_F(NiDX7RendererDrawTest, OneScreenPolygonShowsItsColour)
{
    NiVertexColorProperty* unlit = new NiVertexColorProperty;
    unlit->SetSource(NiVertexColorProperty::SOURCE_EMISSIVE);
    unlit->SetLighting(NiVertexColorProperty::LIGHTING_E);
    m_table->PutProperty(unlit);
    Begin();
    // The right half, at the far plane.
    const NiVec3 right[4] = {{0.5f, 0, 1.0f}, {1, 0, 1.0f}, {0.5f, 1, 1.0f}, {1, 1, 1.0f}};
    const NiFloatRgba blues[4] = {kBlue, kBlue, kBlue, kBlue};
    m_renderer->DrawScreenPolygon(4, right, nullptr, blues);
    m_renderer->EndFrame();
    EXPECT_EQ(Pixel(8, 24), 0u);
    EXPECT_EQ(Pixel(56, 24), 0x0000FFu);
}

TEST_F(NiDX7RendererDrawTest, DrawsOutsideAFrameAreIgnored)
{
    NiRefPtr<NiTriShapeData> quad = Quad(-5.0f, 5.0f, 5.0f, kRed);
    PlatRecorderStart();
    m_renderer->DrawTriShape(quad.Get(), nullptr, m_identity, m_bound);
    PlatRecorderStop();
    EXPECT_EQ(PlatRecorderLines().size(), 0u);
}

TEST_F(NiDX7RendererDrawTest, UnchangedDataIsPackedOncePerRevision)
{
    NiRefPtr<NiTriShapeData> quad = Quad(-5.0f, 5.0f, 5.0f, kRed);
    Begin();
    PlatRecorderStart();
    for (int i = 0; i < 3; ++i) {
        m_renderer->DrawTriShape(quad.Get(), nullptr, m_identity, m_bound);
    }
    EXPECT_EQ(PlatRecorderCount("IDirect3DVertexBuffer7::Lock"), 1u);
    EXPECT_EQ(PlatRecorderCount("IDirect3D7::CreateVertexBuffer"), 1u);
    quad->BumpRevision();
    m_renderer->DrawTriShape(quad.Get(), nullptr, m_identity, m_bound);
    // Same layout and count: refilled in place.
    EXPECT_EQ(PlatRecorderCount("IDirect3DVertexBuffer7::Lock"), 2u);
    EXPECT_EQ(PlatRecorderCount("IDirect3D7::CreateVertexBuffer"), 1u);
    quad->SetActiveVertexCount(3);
    m_renderer->DrawTriShape(quad.Get(), nullptr, m_identity, m_bound);
    PlatRecorderStop();
    m_renderer->EndFrame();
    EXPECT_EQ(m_renderer->CachedGeometryCount(), 1u);
    m_renderer->DropGeometryDataCache(quad.Get());
    EXPECT_EQ(m_renderer->CachedGeometryCount(), 0u);
}

TEST_F(NiDX7RendererDrawTest, AGrownDataObjectOutgrowsItsCachedBuffer)
{
    NiRefPtr<NiTriShapeData> quad = Quad(-5.0f, 0.0f, 5.0f, kRed);
    Begin();
    m_renderer->DrawTriShape(quad.Get(), nullptr, m_identity, m_bound);
    // Eight vertices now: the two quads side by side.
    NiVec3* p = new NiVec3[8]{{-5, -5, 5}, {0, -5, 5}, {0, 5, 5}, {-5, 5, 5},
                              {0, -5, 5},  {5, -5, 5}, {5, 5, 5}, {0, 5, 5}};
    NiFloatRgba* c = new NiFloatRgba[8]{kRed, kRed, kRed, kRed, kBlue, kBlue, kBlue, kBlue};
    quad->ReplaceArrays(8, p, nullptr, c, nullptr);
    uint16_t* old = quad->TriList();
    quad->SetTriangleList(4, new uint16_t[12]{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    delete[] old;
    NiRenderer::TakeMeshError();
    m_renderer->DrawTriShape(quad.Get(), nullptr, m_identity, m_bound);
    m_renderer->EndFrame();
    EXPECT_TRUE(Logged("MESHERR:GetVertexBuffer: Cached BufferTooSmall! (vbvcnt=4)<(uiActiveVerts=8)"));
    EXPECT_TRUE(NiRenderer::TakeMeshError());
    // Refilled into a buffer of its own size, so the whole object shows.
    EXPECT_EQ(Pixel(8, 24), 0xFF0000u);
    EXPECT_EQ(Pixel(56, 24), 0x0000FFu);
}

TEST_F(NiDX7RendererDrawTest, ALostSurfaceIsRecoveredAtTheNextFrame)
{
    NiRefPtr<NiTriShapeData> quad = Quad(-5.0f, 5.0f, 5.0f, kRed);
    Begin();
    m_renderer->DrawTriShape(quad.Get(), nullptr, m_identity, m_bound);
    m_renderer->EndFrame();
    EXPECT_EQ(m_renderer->CachedGeometryCount(), 1u);
    PlatDrawLoseSurfaces();
    m_renderer->StartFrame(nullptr);
    EXPECT_TRUE(m_renderer->InScene());
    EXPECT_TRUE(Logged("NI D3D Renderer: (Runtime): Recovered from Alt-Tab or minimization of application\n"));
    EXPECT_EQ(m_renderer->CachedGeometryCount(), 0u);
    m_renderer->EndFrame();
}

TEST_F(NiDX7RendererDrawTest, RenderTargetsAreRefusedInAFrameAndRecoverWhenLost)
{
    EXPECT_TRUE(m_renderer->SetRenderTarget(nullptr));
    m_renderer->StartFrame(nullptr);
    EXPECT_FALSE(m_renderer->SetRenderTarget(nullptr));
    m_renderer->EndFrame();
    // Lost: recovered first, then the device is pointed at the back buffer.
    PlatDrawLoseSurfaces();
    PlatRecorderStart();
    EXPECT_TRUE(m_renderer->SetRenderTarget(nullptr));
    PlatRecorderStop();
    EXPECT_TRUE(Logged("NI D3D Renderer: (Runtime): Recovered from Alt-Tab or minimization of application\n"));
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::SetRenderTarget(surface, 0x0)"), 1u);
    // A failed recovery answers false and keeps the target.
    PlatDrawLoseSurfaces();
    PlatFailCall("IDirectDrawSurface7::Restore", 1, DDERR_GENERIC, 1);
    EXPECT_FALSE(m_renderer->SetRenderTarget(nullptr));
    EXPECT_NE(m_renderer->CurrentFramebuffer(), nullptr);
}

TEST_F(NiDX7RendererDrawTest, AFailedRestoreSkipsTheFrame)
{
    PlatDrawLoseSurfaces();
    PlatFailCall("IDirectDrawSurface7::Restore", 1, DDERR_GENERIC, 1);
    m_renderer->StartFrame(nullptr);
    EXPECT_FALSE(m_renderer->InScene());
    m_renderer->StartFrame(nullptr);
    EXPECT_TRUE(m_renderer->InScene());
    m_renderer->EndFrame();
}

TEST_F(NiDX7RendererDrawTest, CameraMatricesAndViewports)
{
    PlatRecorderStart();
    Camera(NiPort{0.25f, 0.75f, 1.0f, 0.5f});
    PlatRecorderStop();
    D3DMATRIX m;
    ASSERT_EQ(m_renderer->Device()->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &m), D3D_OK);
    // 2 / (r - l) = 1, f / (f - n) = 9 / 8, -n f / (f - n) = -9 / 8.
    EXPECT_FLOAT_EQ(m._11, 1.0f);
    EXPECT_FLOAT_EQ(m._22, 1.0f);
    EXPECT_FLOAT_EQ(m._33, 9.0f / 8.0f);
    EXPECT_FLOAT_EQ(m._34, 1.0f);
    EXPECT_FLOAT_EQ(m._43, -9.0f / 8.0f);
    EXPECT_FLOAT_EQ(m._44, 0.0f);
    D3DVIEWPORT7 v;
    ASSERT_EQ(m_renderer->Device()->GetViewport(&v), D3D_OK);
    // x 0.25 x 64 = 16, y (1 - 1) x 48 = 0, width 0.5 x 64, height 0.5 x 48.
    EXPECT_EQ(v.dwX, 16u);
    EXPECT_EQ(v.dwY, 0u);
    EXPECT_EQ(v.dwWidth, 32u);
    EXPECT_EQ(v.dwHeight, 24u);
    // Mirrored, a point at x = +1 at unit distance lands at clip x = -1.
    m_renderer->SetMirrored(true);
    Camera();
    ASSERT_EQ(m_renderer->Device()->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &m), D3D_OK);
    EXPECT_FLOAT_EQ(1.0f * m._11 + 1.0f * m._31, -1.0f);
    ASSERT_EQ(m_renderer->Device()->GetTransform(D3DTRANSFORMSTATE_VIEW, &m), D3D_OK);
    EXPECT_FLOAT_EQ(m._11, 1.0f);
    EXPECT_FLOAT_EQ(m._33, 1.0f);
}

TEST_F(NiDX7RendererDrawTest, TakeScreenShotRefusesEmptyAndInvertedRectangles)
{
    NiPixelRect inverted{10, 5, 0, 4};
    EXPECT_EQ(m_renderer->TakeScreenShot(&inverted), nullptr);
    NiPixelRect outside{64, 70, 0, 4};
    EXPECT_EQ(m_renderer->TakeScreenShot(&outside), nullptr);
    NiPixelRect cut{60, 100, 40, 100};
    NiRefPtr<NiPixelData> shot = m_renderer->TakeScreenShot(&cut);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Width(), 4u);
    EXPECT_EQ(shot->Height(), 8u);
}

TEST(NiDX7Lines, SetFlagsGivePairsAndTheLastClosesTheLoop)
{
    struct Case {
        std::vector<bool> flags;
        std::vector<uint16_t> pairs;
    };
    const Case cases[] = {
        {{true, false, true}, {0, 1, 2, 0}},
        {{true, true, false}, {0, 1, 1, 2}},
        {{}, {}},
        {{true}, {0, 0}},
    };
    for (const Case& c : cases) {
        uint8_t flags[4] = {};
        for (size_t i = 0; i < c.flags.size(); ++i) {
            flags[i] = c.flags[i];
        }
        uint16_t indices[8] = {};
        const uint32_t n = NiDX7Renderer::BuildLineIndices(uint32_t(c.flags.size()), flags, indices);
        ASSERT_EQ(n, c.pairs.size());
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(indices[i], c.pairs[i]);
        }
    }
}

// At depth 5 the view spans x and y in [-5, 5]: world x maps to column
// (x + 5) x 6.4 and world y to row (5 - y) x 4.8.
TEST_F(NiDX7RendererDrawTest, LineFlagsOneZeroOneDrawTheFirstAndClosingSegments)
{
    // v0 (16, 24), v1 (48, 24), v2 (16, 4.8): (0, 1) is the row 24 line,
    // (2, 0) the column 16 line; the skipped (1, 2) would cross (32, 14.4).
    NiVec3* p = new NiVec3[3]{{-2.5f, 0.0f, 5.0f}, {2.5f, 0.0f, 5.0f}, {-2.5f, 4.0f, 5.0f}};
    NiFloatRgba* c = new NiFloatRgba[3]{kRed, kRed, kRed};
    NiRefPtr<NiLinesData> lines = new NiLinesData(3, p, nullptr, c, nullptr, new uint8_t[3]{1, 0, 1});
    Begin();
    m_renderer->DrawLines(lines.Get(), m_identity, m_bound);
    m_renderer->EndFrame();
    EXPECT_TRUE(RegionShows(32, 32, 23, 25, 0xFF0000u));
    EXPECT_TRUE(RegionShows(40, 40, 23, 25, 0xFF0000u));
    EXPECT_TRUE(RegionShows(15, 17, 12, 12, 0xFF0000u));
    EXPECT_TRUE(RegionShows(15, 17, 18, 18, 0xFF0000u));
    EXPECT_TRUE(RegionIsBlack(30, 34, 12, 17));
    EXPECT_TRUE(RegionIsBlack(56, 63, 0, 47));
    EXPECT_FALSE(NiRenderer::MeshErrorRaised());
}

TEST_F(NiDX7RendererDrawTest, TwentyThousandParticlesCrossABatchAndShowTheirColours)
{
    // Batches of 16,383 (a buffer's 65,535 vertices): 0-16,382, then the rest.
    // Four particles of radius 1 mark the batches' ends (a square of half
    // width 1 about each centre); every other one has size 0 and draws
    // nothing. Colours outside [0, 1] clamp: (2, 0, -1) is red.
    constexpr uint16_t kCount = 20000;
    NiVec3* p = new NiVec3[kCount];
    NiFloatRgba* c = new NiFloatRgba[kCount];
    float* sizes = new float[kCount];
    for (uint16_t i = 0; i < kCount; ++i) {
        p[i] = NiVec3(0.0f, 0.0f, 5.0f);
        c[i] = NiFloatRgba{1.0f, 1.0f, 1.0f, 1.0f};
        sizes[i] = 0.0f;
    }
    struct Marker {
        uint16_t index;
        NiVec3 centre;
        NiFloatRgba colour;
    };
    const Marker markers[] = {
        {0, {-2.5f, 0.0f, 5.0f}, {2.0f, 0.0f, -1.0f, 1.0f}},      // (16, 24) red
        {16382, {0.0f, -2.5f, 5.0f}, {1.0f, 1.0f, 0.0f, 1.0f}},   // (32, 36) yellow
        {16383, {0.0f, 2.5f, 5.0f}, {0.0f, 1.0f, 0.0f, 1.0f}},    // (32, 12) green
        {19999, {2.5f, 0.0f, 5.0f}, {0.0f, 0.0f, 1.0f, 1.0f}},    // (48, 24) blue
    };
    for (const Marker& m : markers) {
        p[m.index] = m.centre;
        c[m.index] = m.colour;
        sizes[m.index] = 1.0f;
    }
    NiRefPtr<NiParticlesData> particles = new NiParticlesData(kCount, p, nullptr, c);
    particles->ReplaceSizes(sizes);
    Begin();
    PlatRecorderStart();
    m_renderer->DrawParticles(particles.Get(), m_identity, m_bound);
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::DrawIndexedPrimitiveVB"), 2u);
    PlatRecorderStop();
    m_renderer->EndFrame();
    EXPECT_EQ(Pixel(16, 24), 0xFF0000u);
    EXPECT_EQ(Pixel(32, 36), 0xFFFF00u);
    EXPECT_EQ(Pixel(32, 12), 0x00FF00u);
    EXPECT_EQ(Pixel(48, 24), 0x0000FFu);
    EXPECT_TRUE(RegionIsBlack(0, 8, 0, 47));
    EXPECT_TRUE(RegionIsBlack(32, 32, 20, 28));
}

TEST_F(NiDX7RendererDrawTest, NoParticlesDrawNothing)
{
    NiRefPtr<NiParticlesData> none = new NiParticlesData;
    Begin();
    PlatRecorderStart();
    m_renderer->DrawParticles(none.Get(), m_identity, m_bound);
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::DrawIndexedPrimitiveVB"), 0u);
    PlatRecorderStop();
    m_renderer->EndFrame();
}

TEST_F(NiDX7RendererDrawTest, ASkinnedShapeFollowsItsMovedBone)
{
    // One bone at the root's origin weights the left-half quad fully (bind
    // and skin transforms identity); a weight for vertex 7, past the four,
    // is skipped. Moving the bone 5 along x carries the quad to the right half.
    NiRefPtr<NiTriShapeData> quad = Quad(-5.0f, 0.0f, 5.0f, kRed);
    NiRefPtr<NiNode> root = new NiNode;
    NiRefPtr<NiNode> bone = new NiNode;
    root->AddChild(bone.Get());
    NiRefPtr<NiSkinData> data = new NiSkinData;
    NiSkinData::BoneData record;
    record.m_kBound = NiEnclosingSphere(NiVec3(0, 0, 0), 10.0f);
    record.m_kWeights = {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {3, 1.0f}, {7, 1.0f}};
    std::vector<NiSkinData::BoneData> bones;
    bones.push_back(record);
    data->SetBones(std::move(bones));
    NiAVObject* list[] = {bone.Get()};
    NiRefPtr<NiSkinInstance> skin = new NiSkinInstance(data.Get(), root.Get(), list);
    root->Tick(0.0f);

    Begin();
    m_renderer->DrawTriShape(quad.Get(), skin.Get(), m_identity, m_bound);
    m_renderer->EndFrame();
    EXPECT_EQ(NiDX7Renderer::ms_auiDrawCounters[10], 1111u);
    EXPECT_EQ(Pixel(8, 24), 0xFF0000u);
    EXPECT_EQ(Pixel(56, 24), 0u);

    // Same revision: only the deformed positions are rewritten, into the
    // kept buffer, so the colours packed first must survive.
    bone->SetLocalTranslate(NiVec3(5, 0, 0));
    root->Tick(0.0f);
    Begin();
    PlatRecorderStart();
    m_renderer->DrawTriShape(quad.Get(), skin.Get(), m_identity, m_bound);
    EXPECT_EQ(PlatRecorderCount("IDirect3D7::CreateVertexBuffer"), 0u);
    EXPECT_EQ(PlatRecorderCount("IDirect3DVertexBuffer7::Lock"), 1u);
    PlatRecorderStop();
    m_renderer->EndFrame();
    EXPECT_EQ(NiDX7Renderer::ms_auiDrawCounters[8], 2u);
    EXPECT_EQ(Pixel(8, 24), 0u);
    EXPECT_EQ(Pixel(56, 24), 0xFF0000u);
    EXPECT_FALSE(NiRenderer::MeshErrorRaised());
}

TEST_F(NiDX7RendererDrawTest, PackingFillsTheBufferCounters)
{
    // Counters 7-12: unwritten set added, old buffer examined or reused, new
    // buffer's count, fill path, locked, sets written.
    NiRefPtr<NiTriShapeData> quad = Quad(-5.0f, 5.0f, 5.0f, kRed);
    Begin();
    m_renderer->DrawTriShape(quad.Get(), nullptr, m_identity, m_bound);
    const uint32_t* k = NiDX7Renderer::ms_auiDrawCounters;
    const uint32_t fresh[16] = {4, 1, 99, 0, quad->SerialId(), 6, 4, 1, 0, 4, 3333, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(k[i], fresh[i]) << "first draw, counter " << i;
    }
    quad->BumpRevision();
    m_renderer->DrawTriShape(quad.Get(), nullptr, m_identity, m_bound);
    const uint32_t refilled[16] = {4, 1, 99, 0, quad->SerialId(), 2, 4, 1, 2, 0, 3333, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(k[i], refilled[i]) << "refill, counter " << i;
    }
    m_renderer->EndFrame();
}

}  // namespace

namespace {

// A shape lit by its material, drawn after one lit by its vertex colours,
// shows its material's colour (colour tracking must not outlive its draw).
TEST_F(NiDX7RendererDrawTest, AMaterialLitShapeAfterAVertexLitOneKeepsItsMaterial)
{
    Begin();
    NiRefPtr<NiTriShapeData> left = Quad(-5.0f, 0.0f, 5.0f, kRed);
    m_renderer->DrawTriShape(left.Get(), nullptr, m_identity, m_bound);
    // No vertex-colour property and no vertex colours: the white ambient
    // light on a material of ambient (0, 0, 1) gives blue.
    NiRefPtr<NiPropertyTable> plain = new NiPropertyTable;
    NiMaterialProperty* blue = new NiMaterialProperty;
    blue->SetAmbient(NiFloatRgb(0.0f, 0.0f, 1.0f));
    blue->SetDiffuse(NiFloatRgb(0.0f, 0.0f, 0.0f));
    plain->PutProperty(blue);
    NiStencilProperty* both = new NiStencilProperty;
    both->SetDrawingMode(NiStencilProperty::DRAW_BOTH);
    plain->PutProperty(both);
    m_renderer->SetCurrentPropertyTable(plain.Get());
    NiVec3* p = new NiVec3[4]{{0, -5, 5}, {5, -5, 5}, {5, 5, 5}, {0, 5, 5}};
    NiRefPtr<NiTriShapeData> right =
        new NiTriShapeData(4, p, nullptr, nullptr, nullptr, 2, new uint16_t[6]{0, 1, 2, 0, 2, 3});
    PlatRecorderStart();
    m_renderer->DrawTriShape(right.Get(), nullptr, m_identity, m_bound);
    PlatRecorderStop();
    m_renderer->EndFrame();
    // The renderer sends the new material and the ambient source back to
    // MATERIAL (state 147, D3DRENDERSTATE_AMBIENTMATERIALSOURCE, 0): the left
    // quad keeps its red vertex colour, the right one shows the blue ambient.
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::SetMaterial()"), 1u);
    EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::SetRenderState(147, 0x0)"), 1u);
    EXPECT_EQ(Pixel(8, 24), 0xFF0000u);
    EXPECT_EQ(Pixel(56, 24), 0x0000FFu);
}

}  // namespace
