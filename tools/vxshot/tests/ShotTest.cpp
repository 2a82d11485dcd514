// vxshot run in the test's process: its PNG, read back through libpng, holds
// exactly the pixels the renderer's screenshot gives for the same frame; a
// scene without a camera is framed whole; bad input fails without a picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/NiVertexColorProperty.h"
#include "engine/render/NiFileImageTranslator.h"
#include "engine/geometry/NiTriShape.h"
#include "platform/testing/PlatPngRead.h"
#include "tools/vxrenderdemo/RenderDemo.h"
#include "tools/vxshot/Shot.h"
#include "tools/vxshot/tests/ShotTestSupport.h"

namespace {

class ShotTest : public ShotRendererTest {
protected:
    static int Shot(std::vector<std::string> args)
    {
        args.insert(args.begin(), "vxshot");
        std::vector<const char*> argv;
        for (const std::string& a : args) {
            argv.push_back(a.c_str());
        }
        return ShotMain(int(argv.size()), argv.data());
    }
    // One pixel of a 32-bit XRGB screenshot as R, G, B, read from its bytes
    // (little-endian B, G, R, X), not through the tool's own conversion.
    static void ShotPixel(const NiPixelData& shot, uint32_t x, uint32_t y, uint8_t out[3])
    {
        const uint8_t* p = shot.Pixels() + (size_t(y) * shot.Width() + x) * 4;
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
    }
};

TEST_F(ShotTest, ThePictureHoldsExactlyTheScreenshotsPixels)
{
    std::string error;
    NiRefPtr<NiNode> world = RenderDemoBuild();
    ASSERT_TRUE(RenderDemoSave(world.Get(), "demo.nif", &error)) << error;
    world = nullptr;
    ASSERT_EQ(Shot({"demo.nif", "--png", "demo.png", "--size", "320x240"}), 0);
    EXPECT_EQ(NiDX7DrawDevice::LiveDeviceCount(), 0u);
    // The file image translator was current for the shot only.
    EXPECT_EQ(dynamic_cast<NiFileImageTranslator*>(NiImageTranslator::Current()), nullptr);

    // The same frame again, on a renderer of the test's own.
    NiRefPtr<NiRenderer> renderer = MakeShotRenderer(320, 240);
    ASSERT_NE(renderer, nullptr);
    NiRefPtr<NiPixelData> shot = ShotRenderFile("demo.nif", renderer.Get(), &error);
    ASSERT_NE(shot, nullptr) << error;
    ASSERT_EQ(shot->BytesPerPixel(), 4u);
    ASSERT_EQ(shot->Layout().RedMask(), 0x00FF0000u);
    ASSERT_EQ(shot->Layout().BlueMask(), 0x000000FFu);

    PlatPngPicture picture;
    ASSERT_TRUE(PlatReadPngForTest("demo.png", &picture, &error)) << error;
    ASSERT_EQ(picture.width, 320u);
    ASSERT_EQ(picture.height, 240u);
    ASSERT_EQ(picture.channels, 3u);
    size_t differing = 0;
    for (uint32_t y = 0; y < 240; ++y) {
        for (uint32_t x = 0; x < 320; ++x) {
            uint8_t want[3];
            ShotPixel(*shot, x, y, want);
            const uint8_t* got = &picture.bytes[(size_t(y) * 320 + x) * 3];
            differing += got[0] != want[0] || got[1] != want[1] || got[2] != want[2] ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0u);
    // The scene's own camera drew it: the green spark's centre at (160, 40),
    // and vxshot's black where the demo would clear blue.
    uint8_t spark[3];
    ShotPixel(*shot, 160, 40, spark);
    EXPECT_EQ(spark[1], 255);
    uint8_t corner[3];
    ShotPixel(*shot, 319, 0, corner);
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
    // Textures drawn through the file image translator, not the white stand-in
    // image: the textured box's top-right quarter (columns 64-93, rows 75-104)
    // is its green base map under the grey half of its dark map, lit 0.2 +
    // cos 45 of the sun: (0, 231 x 128 / 255, 0) = (0, 116, 0).
    const uint8_t* textured = &picture.bytes[(size_t(89) * 320 + 78) * 3];
    EXPECT_LE(textured[0], 6);
    EXPECT_NEAR(textured[1], 116, 6);
    EXPECT_LE(textured[2], 6);
}

TEST_F(ShotTest, ASceneWithoutACameraIsFramedWhole)
{
    // One unlit red quad over x, y in -1..1: a framing camera centres it, and
    // its height (radius sqrt 2 within 0.375 x distance, a tenth to spare)
    // leaves the frame's corners black.
    NiRefPtr<NiNode> root = new NiNode;
    NiVec3* p = new NiVec3[4]{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    NiFloatRgba* c = new NiFloatRgba[4]{{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
    NiTriShape* quad = new NiTriShape(4, p, nullptr, c, nullptr, 2, new uint16_t[6]{0, 1, 2, 0, 2, 3});
    NiVertexColorProperty* unlit = new NiVertexColorProperty;
    unlit->SetSource(NiVertexColorProperty::SOURCE_EMISSIVE);
    unlit->SetLighting(NiVertexColorProperty::LIGHTING_E);
    quad->AddProperty(unlit);
    root->AddChild(quad);
    root->Tick(0.0f);
    std::string error;
    ASSERT_TRUE(RenderDemoSave(root.Get(), "quad.nif", &error)) << error;
    ASSERT_EQ(Shot({"quad.nif", "--png", "quad.png", "--size", "64x48"}), 0);
    PlatPngPicture picture;
    ASSERT_TRUE(PlatReadPngForTest("quad.png", &picture, &error)) << error;
    ASSERT_EQ(picture.width, 64u);
    const uint8_t* centre = &picture.bytes[(size_t(24) * 64 + 32) * 3];
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    const uint8_t* corner = &picture.bytes[0];
    EXPECT_EQ(corner[0], 0);
}

TEST_F(ShotTest, BadInputFailsAndWritesNoPicture)
{
    EXPECT_EQ(Shot({"missing.nif", "--png", "missing.png"}), 1);
    EXPECT_FALSE(std::filesystem::exists("missing.png"));
    std::filesystem::path junk("junk.nif");
    {
        std::FILE* f = std::fopen(junk.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a scene file at all", f);
        std::fclose(f);
    }
    EXPECT_EQ(Shot({"junk.nif", "--png", "junk.png"}), 1);
    EXPECT_FALSE(std::filesystem::exists("junk.png"));
    EXPECT_EQ(Shot({"junk.nif"}), 2);
    EXPECT_EQ(Shot({"junk.nif", "--png", "x.png", "--size", "0x10"}), 2);
    EXPECT_EQ(Shot({"junk.nif", "--png", "x.png", "--size", "64x48x"}), 2);
}

}  // namespace
