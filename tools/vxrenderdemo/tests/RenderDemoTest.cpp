// The demo's frame, headless, checked region by region against colours worked
// out by hand from the scene's construction; the built scene and its reloaded
// copy draw the same pixels; a lost surface is recovered by the next frame;
// and nothing of the stand-in is left at the end (the fixture checks it).
//
// Where the numbers come from (frame 320 x 240; see RenderDemo.h): the camera
// at (0, 0, 10) looks along -z with frustum slopes 0.5 across and 0.375 up,
// so a point (x, y) at depth d = 10 - z lands on column (x / d + 0.5) x 320
// and row (0.5 - y / (0.75 d)) x 240; at z = 0 that is 160 + 32 x, 120 - 32 y.
// Light: ambient 0.2 (51 of 255) everywhere, the sun travelling along
// -(1, 0, 1) / sqrt 2 on the lit group, lights with no ambient or specular
// part, so a lit colour is 0.2 x ambient + (N . L) x diffuse of the material.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/NiMaterialProperty.h"
#include "engine/geometry/NiTriShape.h"
#include "tools/vxrenderdemo/RenderDemo.h"
#include "tools/vxshot/Shot.h"
#include "tools/vxshot/tests/ShotTestSupport.h"

namespace {

enum class Cover {
    All,          // every pixel of the rectangle is in range
    EveryColumn,  // each column holds at least one pixel in range (a line across)
    EveryRow,     // each row holds at least one pixel in range (a line down)
};

struct Region {
    const char* what;
    uint32_t x0, x1, y0, y1;  // inclusive, rows from the top
    uint8_t lo[3];
    uint8_t hi[3];
    Cover cover;
    const char* why;
};

// Colour ranges allow a few levels for rounding and interpolation; the
// overlay, the clear colour and unlit vertex colours are exact.
const Region kUntextured[] = {
    {"clear corner", 296, 319, 0, 20, {32, 64, 96}, {32, 64, 96}, Cover::All,
     "nothing is drawn at the top right: the clear colour (32, 64, 96)"},
    {"material box, lit face", 259, 268, 95, 115, {241, 118, 27}, {249, 126, 35}, Cover::All,
     "its +x face, turned to (1, 0, 1) / sqrt 2, meets the sun head on: 0.2 x (0.8, 0.4, 0.1) + 1 x (0.8, 0.4, 0.1) "
     "= (0.96, 0.48, 0.12); the face spans columns 253-275 (x 3 at depth 10.37 to x 4.13 at depth 11.5)"},
    {"material box, unlit face", 225, 238, 95, 115, {37, 16, 2}, {45, 24, 9}, Cover::All,
     "its +z face, turned to (-1, 0, 1) / sqrt 2, is side-on to the sun: ambient only, 0.2 x (0.8, 0.4, 0.1) = "
     "(41, 20, 5); columns 212-253"},
    {"strip", 135, 215, 152, 168, {227, 0, 0}, {235, 3, 3}, Cover::All,
     "the strip faces the camera, cos 45 of the sun, its red vertex colours its ambient and diffuse colour: "
     "(0.2 + 0.7071) x (1, 0, 0) = (231, 0, 0); it covers x -1..2, y -0.9..-1.6 at z 0: columns 128-224, rows "
     "149-171"},
    {"spot-lit wall", 90, 110, 150, 185, {176, 176, 176}, {188, 188, 188}, Cover::All,
     "the wall (z -2, grey 0.6) is lit by the spot 8 in front of its centre: N . L from 8 / 8.2 at the grid's "
     "corners to 1 at its centre, so 0.2 x 0.6 + (0.9755..1) x 0.6 = 180..184; it spans columns 40-120, rows "
     "141-195; drawn after the vertex-lit strip, it keeps its own material"},
    {"blended overlap", 227, 233, 35, 63, {68, 12, 147}, {76, 20, 156}, Cover::All,
     "drawn far first by the alpha accumulator: red at 0.5 over (32, 64, 96) gives (143.5, 32, 48), blue at 0.5 "
     "over that (71.75, 16, 151.5); near first, the near pane's depth would hide the red: (16, 32, 175.5)"},
    {"near pane alone", 240, 268, 35, 68, {12, 28, 171}, {20, 36, 180}, Cover::All,
     "blue at 0.5 over the clear colour: (16, 32, 175.5); the pane covers x 2..3.5, y 1.5..2.8 at z 0: columns "
     "224-272, rows 30-72"},
    {"far pane alone", 195, 220, 32, 62, {139, 28, 44}, {148, 36, 52}, Cover::All,
     "red at 0.5 over the clear colour: (143.5, 32, 48); x 1..2.6, y 1.8..3.2 at depth 11: columns 189-236, rows "
     "27-68"},
    {"red particle centre", 141, 147, 37, 43, {255, 0, 0}, {255, 0, 0}, Cover::All,
     "unlit vertex colour, particle at (-0.5, 2.5) of half width 0.2: columns 138-150, rows 34-46"},
    {"green particle centre", 157, 163, 37, 43, {0, 255, 0}, {0, 255, 0}, Cover::All,
     "unlit vertex colour, particle at (0, 2.5): columns 154-166"},
    {"blue particle centre", 173, 179, 37, 43, {0, 0, 255}, {0, 0, 255}, Cover::All,
     "unlit vertex colour, particle at (0.5, 2.5): columns 170-182"},
    {"overlay", 20, 59, 200, 219, {255, 255, 255}, {255, 255, 255}, Cover::All,
     "x 1/16..3/16 and y 1/12..2/12 of the frame (origin bottom left): columns 20-59, rows 200-219, every pixel"},
    {"left of the overlay", 19, 19, 200, 219, {32, 64, 96}, {32, 64, 96}, Cover::All,
     "column 19's centre lies outside x 1/16 x 320 = 20"},
    {"right of the overlay", 60, 60, 200, 219, {32, 64, 96}, {32, 64, 96}, Cover::All,
     "column 60's centre lies outside 3/16 x 320 = 60"},
    {"above the overlay", 20, 59, 199, 199, {32, 64, 96}, {32, 64, 96}, Cover::All,
     "row 199's centre lies above 240 - 2/12 x 240 = 200"},
    {"below the overlay", 20, 59, 220, 220, {32, 64, 96}, {32, 64, 96}, Cover::All,
     "row 220's centre lies below 240 - 1/12 x 240 = 220"},
    {"rail across", 200, 280, 214, 218, {255, 255, 0}, {255, 255, 0}, Cover::EveryColumn,
     "the first segment (1, -3) to (4, -3): row 216, columns 192-288"},
    {"rail up", 286, 290, 195, 210, {255, 255, 0}, {255, 255, 0}, Cover::EveryRow,
     "the second segment (4, -3) to (4, -2.2): column 288, rows 190-216"},
    {"no closing rail", 200, 280, 195, 208, {32, 64, 96}, {32, 64, 96}, Cover::All,
     "the last flag is clear, so (4, -2.2) is not joined back to (1, -3), which would cross here"},
};

// Rows that need textured drawing. The textured box's front face lies at
// z 0 over x -3.9..-2.1, y 1.4..-0.4 (columns 35-93, rows 75-133), its
// coordinates (0, 0) at the top left; lit 0.2 + cos 45 = 0.9071 of white.
// The base map is white in its top-left and bottom-right quarters and green
// elsewhere, the dark map white on its left half and 128 grey on its right.
const Region kTextured[] = {
    {"textured box, white on white", 47, 52, 87, 92, {225, 225, 225}, {237, 237, 237}, Cover::All,
     "top-left quarter (u, v = 0.25): white base, white dark map: 0.9071 x 255 = 231"},
    {"textured box, green on grey", 76, 81, 87, 92, {0, 110, 0}, {6, 122, 6}, Cover::All,
     "top-right quarter: green base, grey dark map: (0, 231 x 128 / 255, 0) = (0, 116, 0)"},
    {"textured box, green on white", 47, 52, 116, 121, {0, 225, 0}, {6, 237, 6}, Cover::All,
     "bottom-left quarter: green base, white dark map: (0, 231, 0)"},
    {"textured box, white on grey", 76, 81, 116, 121, {110, 110, 110}, {122, 122, 122}, Cover::All,
     "bottom-right quarter: white base, grey dark map: 116 each"},
    {"backdrop corner", 4, 59, 4, 43, {198, 38, 158}, {202, 42, 162}, Cover::All,
     "the 64 x 48 backdrop of (200, 40, 160) blitted at (0, 0); nothing of the scene reaches the top left"},
    {"shadowed patch", 50, 70, 150, 185, {0, 0, 0}, {4, 4, 4}, Cover::All,
     "columns 50-70 are x -4.13..-3.38 on the wall (160 + 26.7 x at depth 12), u 0.13..0.38 of the rendered "
     "texture, whose left half the shadow camera filled with the caster's black (its right half stays the "
     "white it was cleared to); the wall has no texturing property, so its one pass modulates the lit colour "
     "by the texel: 180..184 x 0 = 0, where its lit twin (the 'spot-lit wall' row, u 0.63..0.88, white) keeps "
     "180..184"},
};

class RenderDemoTest : public ShotRendererTest {
protected:
    void SetUp() override
    {
        ShotRendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // As the demo program does at its start, before any texture is made.
        m_translator.emplace();
        m_spRenderer = MakeShotRenderer(kDemoWidth, kDemoHeight);
        ASSERT_NE(m_spRenderer, nullptr);
        ASSERT_TRUE(RenderDemoWriteBackdrop("backdrop.nif", &m_error)) << m_error;
    }
    void TearDown() override
    {
        m_spRunner.reset();
        m_spWorld = nullptr;
        m_spRenderer = nullptr;
        m_translator.reset();
        ShotRendererTest::TearDown();
    }
    void Run(NiNode* world)
    {
        m_spRunner.reset();
        m_spWorld = world;
        m_spRunner = std::make_unique<RenderDemoRunner>(world, m_spRenderer.Get(), "backdrop.nif");
        ASSERT_TRUE(m_spRunner->Ok());
    }
    std::vector<uint8_t> Frame()
    {
        m_spRunner->Frame(0.0f);
        NiRefPtr<NiPixelData> shot = m_spRenderer->TakeScreenShot(nullptr);
        std::vector<uint8_t> rgb;
        EXPECT_NE(shot, nullptr);
        if (shot != nullptr) {
            EXPECT_EQ(shot->Width(), kDemoWidth);
            EXPECT_EQ(shot->Height(), kDemoHeight);
            EXPECT_TRUE(ShotToRgb(*shot, &rgb));
        }
        return rgb;
    }
    static bool InRange(const std::vector<uint8_t>& rgb, uint32_t x, uint32_t y, const Region& r)
    {
        const uint8_t* p = &rgb[(size_t(y) * kDemoWidth + x) * 3];
        for (int c = 0; c < 3; ++c) {
            if (p[c] < r.lo[c] || p[c] > r.hi[c]) {
                return false;
            }
        }
        return true;
    }
    static std::string Describe(const std::vector<uint8_t>& rgb, uint32_t x, uint32_t y)
    {
        const uint8_t* p = &rgb[(size_t(y) * kDemoWidth + x) * 3];
        return PlatFormat("(%u, %u) is (%u, %u, %u)", x, y, p[0], p[1], p[2]);
    }
    static void Check(const std::vector<uint8_t>& rgb, const Region& r)
    {
        ASSERT_EQ(rgb.size(), size_t(kDemoWidth) * kDemoHeight * 3);
        if (r.cover == Cover::All) {
            for (uint32_t y = r.y0; y <= r.y1; ++y) {
                for (uint32_t x = r.x0; x <= r.x1; ++x) {
                    if (!InRange(rgb, x, y, r)) {
                        ADD_FAILURE() << r.what << ": " << Describe(rgb, x, y) << "; " << r.why;
                        return;
                    }
                }
            }
            return;
        }
        const bool columns = r.cover == Cover::EveryColumn;
        for (uint32_t a = columns ? r.x0 : r.y0; a <= (columns ? r.x1 : r.y1); ++a) {
            bool found = false;
            for (uint32_t b = columns ? r.y0 : r.x0; b <= (columns ? r.y1 : r.x1) && !found; ++b) {
                found = columns ? InRange(rgb, a, b, r) : InRange(rgb, b, a, r);
            }
            if (!found) {
                ADD_FAILURE() << r.what << ": nothing in range at " << (columns ? "column " : "row ") << a << "; "
                              << r.why;
                return;
            }
        }
    }
    template <size_t N>
    static void CheckAll(const std::vector<uint8_t>& rgb, const Region (&table)[N])
    {
        for (const Region& r : table) {
            Check(rgb, r);
        }
    }

    std::optional<ShotImageTranslatorScope> m_translator;
    NiRefPtr<NiRenderer> m_spRenderer;
    NiRefPtr<NiNode> m_spWorld;
    std::unique_ptr<RenderDemoRunner> m_spRunner;
    std::string m_error;
};

TEST_F(RenderDemoTest, TheFrameShowsEveryRegion)
{
    Run(RenderDemoBuild().Get());
    CheckAll(Frame(), kUntextured);
}

TEST_F(RenderDemoTest, TheTexturedRegionsShowToo)
{
    Run(RenderDemoBuild().Get());
    const std::vector<uint8_t> rgb = Frame();
    CheckAll(rgb, kUntextured);
    CheckAll(rgb, kTextured);
}

TEST_F(RenderDemoTest, TheReloadedSceneDrawsTheSamePixels)
{
    NiRefPtr<NiNode> built = RenderDemoBuild();
    ASSERT_TRUE(RenderDemoSave(built.Get(), "demo.nif", &m_error)) << m_error;
    Run(built.Get());
    const std::vector<uint8_t> first = Frame();
    NiRefPtr<NiNode> loaded = RenderDemoLoad("demo.nif", &m_error);
    ASSERT_NE(loaded, nullptr) << m_error;
    EXPECT_NE(loaded.Get(), built.Get());
    Run(loaded.Get());
    const std::vector<uint8_t> second = Frame();
    ASSERT_EQ(first.size(), second.size());
    size_t differing = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        differing += first[i] != second[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
    CheckAll(second, kUntextured);
    CheckAll(second, kTextured);
}

TEST_F(RenderDemoTest, ALostSurfaceBetweenFramesIsRecoveredAndTheFrameMatchesAgain)
{
    Run(RenderDemoBuild().Get());
    const std::vector<uint8_t> before = Frame();
    CheckAll(before, kUntextured);
    PlatDrawLoseSurfaces();
    const std::vector<uint8_t> after = Frame();
    EXPECT_TRUE(Logged("NI D3D Renderer: (Runtime): Recovered from Alt-Tab or minimization of application\n"));
    CheckAll(after, kUntextured);
    CheckAll(after, kTextured);
    EXPECT_TRUE(before == after);
}

TEST_F(RenderDemoTest, NothingOfTheStandInIsLeftWhenTheDemoEnds)
{
    Run(RenderDemoBuild().Get());
    Frame();
    EXPECT_GT(PlatDrawLiveSurfaces(), 0u);
    m_spRunner.reset();
    m_spWorld = nullptr;
    m_spRenderer = nullptr;
    EXPECT_EQ(PlatDrawLiveSurfaces(), 0u);
    EXPECT_EQ(PlatDrawLiveObjects(), 0u);
}

// The device calls of drawing the textured box alone, in order, as the
// renderer, its render state manager, light manager and texture pipeline
// prescribe them: states, lights, the two stages of base and dark map, the
// textures bound, the draw.
TEST_F(RenderDemoTest, DrawingTheTexturedBoxMakesThePrescribedCalls)
{
    NiRefPtr<NiNode> world = RenderDemoBuild();
    NiAVObject* box = world->FindByName("TexturedBox");
    NiDynamicEffect* sun = NiKindCast<NiDynamicEffect>(world->FindByName("DemoSun"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(sun, nullptr);
    Run(world.Get());
    Frame();  // every buffer and surface made once
    NiCamera* camera = m_spRunner->Camera();
    m_spRenderer->SetAccumulator(nullptr);
    m_spRenderer->StartFrame(camera);
    PlatRecorderStart();
    box->Display(camera);
    PlatRecorderStop();
    m_spRenderer->EndFrame();
    // Every call the device gets, each sent only where its value differs
    // from what the device has; the frame before ended on the unlit overlay,
    // which follows the box's own draw of that frame. In the recorder's
    // numbers:
    // - the world transform (transform state 1);
    // - the property states in the render state manager's order: the scene's
    //   z-buffer property, test on (ZFUNC 23 LESSEQUAL 4) and write on
    //   (ZWRITEENABLE 14), where the overlay's default one had both off; its
    //   stencil property's DRAW_BOTH (CULLMODE 22 NONE 1); the box's material;
    // - lighting back on (LIGHTING 137) and the sun enabled under its effect
    //   id, the only light after the frame start disabled them all (its
    //   record and the ambient sum are unchanged, so no SetLight and no
    //   AMBIENT);
    // - one pass of two textures, base then dark map (same clamp modes, no
    //   detail map): stage 1's ALPHAOP (4) SELECTARG2 (3) as its COLOROP was
    //   DISABLE, its COLOROP (1) the dark map's combining operation MODULATE
    //   (4); stage 0 takes the base map, its bilinear filter (MAGFILTER 16
    //   and MINFILTER 17 LINEAR 2) and its clamp (ADDRESSU 13 and ADDRESSV 14
    //   CLAMP 3) where the untextured draws since had left others; stage
    //   1 the dark map, whose filter and clamp it kept from the box's draw
    //   before (the one-texture passes since only disabled it and took its
    //   texture away); coordinate sets 0 and untransformed coordinates, as
    //   both stages had; then stage 0's apply-mode operations MODULATE on
    //   COLOROP and ALPHAOP;
    // - the indexed draw, primitive 4 TRIANGLELIST over the box's 24
    //   vertices and 36 indices.
    const std::vector<std::string> golden = {
        "IDirect3DDevice7::SetTransform(1)",
        "IDirect3DDevice7::SetRenderState(23, 0x4)",
        "IDirect3DDevice7::SetRenderState(14, 0x1)",
        "IDirect3DDevice7::SetRenderState(22, 0x1)",
        "IDirect3DDevice7::SetMaterial()",
        "IDirect3DDevice7::SetRenderState(137, 0x1)",
        PlatFormat("IDirect3DDevice7::LightEnable(%u, 1)", sun->EffectId()),
        "IDirect3DDevice7::SetTextureStageState(1, 4, 0x3)",
        "IDirect3DDevice7::SetTextureStageState(1, 1, 0x4)",
        "IDirect3DDevice7::SetTexture(0, surface)",
        "IDirect3DDevice7::SetTextureStageState(0, 16, 0x2)",
        "IDirect3DDevice7::SetTextureStageState(0, 17, 0x2)",
        "IDirect3DDevice7::SetTextureStageState(0, 13, 0x3)",
        "IDirect3DDevice7::SetTextureStageState(0, 14, 0x3)",
        "IDirect3DDevice7::SetTexture(1, surface)",
        "IDirect3DDevice7::SetTextureStageState(0, 1, 0x4)",
        "IDirect3DDevice7::SetTextureStageState(0, 4, 0x4)",
        "IDirect3DDevice7::DrawIndexedPrimitiveVB(4, 0, 24, 36, 0x0)",
    };
    // The device's calls with their results cut off; the surfaces' and
    // buffers' own calls (references, descriptions) are not the device's.
    std::vector<std::string> calls;
    for (const std::string& line : PlatRecorderLines()) {
        if (line.rfind("IDirect3DDevice7::", 0) == 0) {
            calls.push_back(line.substr(0, line.find(" = ")));
            EXPECT_NE(line.find(" = 0x00000000"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(calls, golden);
}

}  // namespace
