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
    {"strip", 135, 215, 152, 168, {0, 227, 227}, {3, 235, 235}, Cover::All,
     "the strip faces the camera, cos 45 of the sun: (0.2 + 0.7071) x (0, 1, 1) = (0, 231, 231); it covers "
     "x -1..2, y -0.9..-1.6 at z 0: columns 128-224, rows 149-171; its red vertex colours are not its source"},
    {"spot-lit wall", 90, 110, 150, 185, {176, 176, 176}, {188, 188, 188}, Cover::All,
     "the wall (z -2, grey 0.6) is lit by the spot 8 in front of its centre: N . L from 8 / 8.2 at the grid's "
     "corners to 1 at its centre, so 0.2 x 0.6 + (0.9755..1) x 0.6 = 180..184; it spans columns 40-120, rows 141-195"},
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
    {"shadowed patch", 50, 70, 150, 185, {0, 0, 0}, {90, 90, 90}, Cover::All,
     "the wall's left half maps to u < 0.5 of the rendered texture, where the caster's black fills it: the "
     "shadow pass takes the spot's 180..184 to below half its lit twin (the 'spot-lit wall' row, right half)"},
};

class RenderDemoTest : public ShotRendererTest {
protected:
    void SetUp() override
    {
        ShotRendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        m_spRenderer = MakeShotRenderer(kDemoWidth, kDemoHeight);
        ASSERT_NE(m_spRenderer, nullptr);
        ASSERT_TRUE(RenderDemoWriteBackdrop("backdrop.nif", &m_error)) << m_error;
    }
    void TearDown() override
    {
        m_spRunner.reset();
        m_spWorld = nullptr;
        m_spRenderer = nullptr;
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

// Waits for textured drawing (base and dark maps, rendered textures, blits).
TEST_F(RenderDemoTest, DISABLED_TheTexturedRegionsShowToo)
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
// renderer and its texture pipeline prescribe them: states, lights, the two
// stages of base and dark map, the textures bound, the draw. Waits for
// textured drawing.
TEST_F(RenderDemoTest, DISABLED_DrawingTheTexturedBoxMakesThePrescribedCalls)
{
    NiRefPtr<NiNode> world = RenderDemoBuild();
    NiAVObject* box = world->FindByName("TexturedBox");
    ASSERT_NE(box, nullptr);
    Run(world.Get());
    Frame();  // every buffer and surface made once
    NiCamera* camera = m_spRunner->Camera();
    m_spRenderer->SetAccumulator(nullptr);
    m_spRenderer->StartFrame(camera);
    PlatRecorderStart();
    box->Display(camera);
    PlatRecorderStop();
    m_spRenderer->EndFrame();
    // Each line is the start of one recorded call, in order; calls in between
    // that the list does not name are allowed.
    // The world transform; the material (the frame ended on the unlit
    // overlay, so another one is current); lighting back on with the sun; one
    // pass of two textures, base then dark map (same clamp modes, no detail
    // map): stage 1's ALPHAOP SELECTARG2 (it was disabled), its COLOROP the
    // dark map's combining operation MODULATE, both textures, then stage 0's
    // apply-mode operation MODULATE; the indexed draw. In the recorder's
    // numbers: transform 1 WORLD; render state 137 LIGHTING; stage states 1
    // COLOROP, 4 ALPHAOP; operations 3 SELECTARG2, 4 MODULATE; primitive 4
    // TRIANGLELIST over the box's 24 vertices and 36 indices.
    const char* golden[] = {
        "IDirect3DDevice7::SetTransform(1)",
        "IDirect3DDevice7::SetMaterial()",
        "IDirect3DDevice7::SetRenderState(137, 0x1)",
        "IDirect3DDevice7::LightEnable(",
        "IDirect3DDevice7::SetTextureStageState(1, 4, 0x3)",
        "IDirect3DDevice7::SetTextureStageState(1, 1, 0x4)",
        "IDirect3DDevice7::SetTexture(0, surface)",
        "IDirect3DDevice7::SetTexture(1, surface)",
        "IDirect3DDevice7::SetTextureStageState(0, 1, 0x4)",
        "IDirect3DDevice7::DrawIndexedPrimitiveVB(4, 0, 24, 36, 0x0)",
    };
    const std::vector<std::string>& lines = PlatRecorderLines();
    size_t at = 0;
    for (const char* want : golden) {
        while (at < lines.size() && lines[at].rfind(want, 0) != 0) {
            ++at;
        }
        ASSERT_LT(at, lines.size()) << "missing, or out of order: " << want;
        ++at;
    }
}

}  // namespace
