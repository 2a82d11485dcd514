// The demonstration scene: saved, loaded back to the same bytes, and drawn on the
// headless renderer, each cell showing the colour of its patch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/classes/NiEngineClasses.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiCoreClasses.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiPixelData.h"
#include "engine/render/tests/NiDX7RendererSupport.h"
#include "engine/surface/NiBezierMesh.h"
#include "engine/surface/NiSurfaceClasses.h"
#include "tools/vxbeziergen/BezierScene.h"

namespace {

class BezierSceneTest : public NiDX7RendererTest {
protected:
    void SetUp() override
    {
        NiDX7RendererTest::SetUp();
        NiRegisterEngineClasses();
    }

    uint32_t Pixel(uint32_t x, uint32_t y) { return NiDX7ScreenPixel(m_renderer, x, y); }
    // Every pixel of the inclusive region shows the colour.
    bool RegionIs(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, uint32_t colour)
    {
        for (uint32_t y = y0; y <= y1; ++y) {
            for (uint32_t x = x0; x <= x1; ++x) {
                if (Pixel(x, y) != colour) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << Pixel(x, y) << ", not "
                                  << colour;
                    return false;
                }
            }
        }
        return true;
    }
};

bool Contains(const std::vector<uint8_t>& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

}  // namespace

TEST_F(BezierSceneTest, TheSavedSceneReloadsToTheSameBytesAndDrawsEveryCell)
{
    NiRefPtr<NiNode> built = MakeBezierScene();
    const std::vector<uint8_t> bytes = SaveBezierScene(built.Get());
    ASSERT_FALSE(bytes.empty());
    for (const NiStreamClass& c : NiSurfaceStreamClasses()) {
        EXPECT_TRUE(Contains(bytes, c.name)) << c.name;
    }
    EXPECT_TRUE(Contains(bytes, "NiSkinInstance"));
    EXPECT_TRUE(Contains(bytes, "NiMorphData"));
    NiStream stream;
    ASSERT_TRUE(stream.ReadFromMemory(bytes.data(), uint32_t(bytes.size()))) << NiStream::LastErrorText();
    ASSERT_EQ(stream.TopLevelCount(), 1u);
    NiRefPtr<NiNode> scene = NiKindCast<NiNode>(stream.TopLevelAt(0));
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->IsSameAs(built.Get()));
    EXPECT_EQ(SaveBezierScene(scene.Get()), bytes);

    ASSERT_NE(Make(NiDX7Renderer::OPTION_ZBUFFER), nullptr);
    // At the origin looking along +x (screen right +z, up +y), slopes 1, near 1,
    // far 9: at depth 5, pixel x = 32 + 6.4 z and pixel y = 24 - 4.8 y on 64 x 48.
    NiFrustum frustum;
    frustum.m_fLeft = -1.0f;
    frustum.m_fRight = 1.0f;
    frustum.m_fTop = 1.0f;
    frustum.m_fBottom = -1.0f;
    frustum.m_fNear = 1.0f;
    frustum.m_fFar = 9.0f;
    NiRefPtr<NiCamera> camera = new NiCamera;
    NiRefPtr<NiRenderer> held = m_renderer;
    camera->SetFrustum(frustum);
    camera->Tick(0.0f);
    camera->SetRenderer(m_renderer);
    camera->SetScene(scene.Get());
    scene->RebuildPropertyTable();
    scene->RebuildEffectLists();
    scene->Tick(kBezierSceneTime);
    m_renderer->SetClearColour(NiFloatRgb{0.0f, 0.0f, 0.0f});
    camera->ClearViewport(NiRenderer::kClearColour | NiRenderer::kClearDepth);
    camera->RenderScene();
    EXPECT_FALSE(NiRenderer::MeshErrorRaised());

    // Cells span z (and y) over [-4.25, -1.75], [-1.25, 1.25] and [1.75, 4.25]:
    // pixel columns [4.8, 20.8], [24, 40], [43.2, 59.2], and rows [3.6, 15.6],
    // [18, 30], [32.4, 44.4] from the top. Rectangles: their centres +-3 pixels.
    EXPECT_TRUE(RegionIs(10, 15, 21, 26, 0xFFFF00));  // biquadratic rectangle, yellow
    EXPECT_TRUE(RegionIs(29, 34, 21, 26, 0x00FFFF));  // bicubic rectangle, cyan
    EXPECT_TRUE(RegionIs(48, 53, 21, 26, 0xFF00FF));  // cylinder, magenta
    // Triangles: parameters a, b in [0.1, 0.35] near the right angle are 1.6 to
    // 5.6 pixels right of the cell's left edge and above its bottom edge (y 15.6).
    EXPECT_TRUE(RegionIs(7, 9, 10, 13, 0xFF0000));    // quadratic, red
    EXPECT_TRUE(RegionIs(26, 28, 10, 13, 0x00FF00));  // cubic, green
    EXPECT_TRUE(RegionIs(45, 47, 10, 13, 0x0000FF));  // quartic, blue
    // Past the hypotenuse (a, b about 0.9 each) the triangle cells are empty.
    EXPECT_EQ(Pixel(19, 4), 0u);
    EXPECT_EQ(Pixel(38, 4), 0u);
    EXPECT_EQ(Pixel(57, 4), 0u);
    // The mesh, bound in the bottom-left cell, morphed half way to the right
    // (0.5 x two cells) and carried one cell further by its bone: bottom right.
    EXPECT_TRUE(RegionIs(48, 53, 36, 41, 0xFFFFFF));
    EXPECT_TRUE(RegionIs(10, 15, 36, 41, 0u));
    EXPECT_TRUE(RegionIs(29, 34, 36, 41, 0u));
    // Between the cells nothing is drawn.
    EXPECT_EQ(Pixel(22, 24), 0u);
    EXPECT_EQ(Pixel(32, 17), 0u);

    // The mesh's first point: the bottom-left cell's corner (5, -4.25, -4.25) moved
    // 3 by the morph and 3 by the bone along z.
    auto* mesh = NiKindCast<NiBezierMesh>(scene->FindByName("SkinnedMorphingMesh"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->ControlPoints()[0], NiVec3(5.0f, -4.25f, 1.75f));
    EXPECT_EQ(mesh->BindCopy()[0], NiVec3(5.0f, -4.25f, -1.25f));
    // The camera counted the renderer: its release is the renderer's end here.
    camera->SetScene(nullptr);
    camera->SetRenderer(nullptr);
    m_renderer = nullptr;
    held = nullptr;
}
