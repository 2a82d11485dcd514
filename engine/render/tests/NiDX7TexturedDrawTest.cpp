// Textured frames through the whole renderer on the stand-in: the texture
// manager's surfaces bound by the texture pipeline's passes, read back as
// pixels. A base map times a dark map in one pass and in two, a projected
// shadow rendered into a texture, a clipped shadow with its clip record,
// each device format on a quad, rebinding after an eviction, static
// textures, the support query and what shutdown leaves behind.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiAmbientLight.h"
#include "engine/core/NiEffectListSet.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiStencilProperty.h"
#include "engine/core/NiTextureEffect.h"
#include "engine/core/NiTexturingProperty.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/render/NiDX7Framebuffer.h"
#include "engine/render/NiDX7RenderState.h"
#include "engine/render/NiDX7TexturePipeline.h"
#include "engine/render/NiPalette.h"
#include "engine/render/NiRenderedTexture.h"
#include "engine/render/tests/NiDX7TextureTestSupport.h"

namespace {

using Rgba = NiDX7TextureTest::Rgba;
using Pipeline = NiDX7TexturePipeline;

constexpr uint32_t kBase = NiTexturingProperty::BASE;
constexpr uint32_t kDark = NiTexturingProperty::DARK;

// Both devices of the machine with one texture stage.
void OneStage(PlatDrawProfile& p)
{
    for (PlatD3DDeviceProfile& device : p.drivers[0].devices) {
        device.desc.wMaxTextureBlendStages = 1;
        device.desc.wMaxSimultaneousTextures = 1;
    }
}

uint32_t Packed(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// Whether each channel of two 0x00RRGGBB colours is within `levels`.
bool Near(uint32_t got, uint32_t want, int levels = 2)
{
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > levels) {
            return false;
        }
    }
    return true;
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", value);
    return text;
}

class NiDX7TexturedDrawTest : public NiDX7TextureTest {
protected:
    void TearDown() override
    {
        ClearScene();
        m_light = nullptr;
        NiDX7TextureTest::TearDown();
    }
    // The renderer lets the scene's table and effects go, and so does the test.
    void ClearScene()
    {
        if (m_renderer != nullptr) {
            m_renderer->SetCurrentPropertyTable(nullptr);
            m_renderer->SetCurrentEffectLists(nullptr);
        }
        m_table = nullptr;
        m_property = nullptr;
        m_effects = nullptr;
    }
    // A property table whose texturing property replaces the vertex colour
    // by its maps, and lit vertex colours for untextured objects: a white
    // ambient light over the colour as ambient and diffuse.
    void Scene(uint32_t apply = NiTexturingProperty::APPLY_REPLACE)
    {
        m_table = NiDX7LitVertexColourTable();
        m_property = new NiTexturingProperty;
        m_property->SetApplyMode(apply);
        m_table->PutProperty(m_property.Get());
        m_light = new NiAmbientLight;
        m_effects = new NiEffectListSet;
        m_effects->AddEffect(m_light.Get());
        Bind();
    }
    void Bind()
    {
        m_renderer->SetCurrentPropertyTable(m_table.Get());
        m_renderer->SetCurrentEffectLists(m_effects.Get());
    }
    void Map(uint32_t slot, NiTexture* texture, uint32_t filter = NiTexturingSlot::FILTER_NEAREST)
    {
        m_property->SetSlot(slot, std::make_unique<NiTexturingSlot>(texture, NiTexturingSlot::WRAP_S_WRAP_T, filter));
    }
    // Camera at the origin looking along +z, frustum slopes 1, near 1, far 9,
    // over the whole current framebuffer.
    void Camera() { ASSERT_TRUE(NiDX7LoadTestCamera(m_renderer)); }
    void Begin(const NiFloatRgb& clear = NiFloatRgb{0.0f, 0.0f, 0.0f})
    {
        m_renderer->SetClearColour(clear);
        const bool depth = m_renderer->CurrentFramebuffer()->GetZBuffer() != nullptr;
        ASSERT_TRUE(m_renderer->ClearPort(nullptr, NiRenderer::kClearColour | (depth ? NiRenderer::kClearDepth : 0)));
        Camera();
        m_renderer->StartFrame(nullptr);
        ASSERT_TRUE(m_renderer->InScene());
    }
    // A quad at depth 5 over x in [x0, x1] and the full height, texture
    // coordinates (0, 0) top-left to (1, 1) bottom-right.
    static NiRefPtr<NiTriShapeData> Quad(float x0, float x1, const NiFloatRgba& colour = {1, 1, 1, 1})
    {
        NiVec3* p = new NiVec3[4]{{x0, -5, 5}, {x1, -5, 5}, {x1, 5, 5}, {x0, 5, 5}};
        NiFloatRgba* c = new NiFloatRgba[4]{colour, colour, colour, colour};
        NiVec2* uv = new NiVec2[4]{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        uint16_t* list = new uint16_t[6]{0, 1, 2, 0, 2, 3};
        return new NiTriShapeData(4, p, nullptr, c, uv, 2, list);
    }
    void Draw(NiTriShapeData* data) { m_renderer->DrawTriShape(data, nullptr, m_identity, m_bound); }
    // One frame of a full-screen quad.
    void DrawFrame(const NiFloatRgba& colour = {1, 1, 1, 1})
    {
        Begin();
        NiRefPtr<NiTriShapeData> quad = Quad(-5.0f, 5.0f, colour);
        Draw(quad.Get());
        m_renderer->EndFrame();
    }
    uint32_t Pixel(uint32_t x, uint32_t y) { return NiDX7ScreenPixel(m_renderer, x, y); }

    NiRefPtr<NiPropertyTable> m_table;
    NiRefPtr<NiTexturingProperty> m_property;
    NiRefPtr<NiEffectListSet> m_effects;
    NiRefPtr<NiAmbientLight> m_light;
    NiXform m_identity;
    NiEnclosingSphere m_bound;
};

// ---- Base times dark -----------------------------------------------------------

TEST_F(NiDX7TexturedDrawTest, BaseTimesDarkLooksAlikeInOnePassAndInTwo)
{
    // Base (200, 100, 50) x dark (128, 255, 64) / 255 per channel:
    // 200 x 128 / 255 = 100.4, 100 x 255 / 255 = 100, 50 x 64 / 255 = 12.5.
    const uint32_t want = Packed(100, 100, 13);
    struct Case {
        const char* name;
        bool oneStage;
        uint32_t options;
        uint32_t passes;
    };
    // The second pass lies on the first one's depth: with a z-buffer it still
    // passes the depth test (LESSEQUAL).
    const Case cases[] = {{"two stages, one pass", false, 0, 1},
                          {"one stage, two passes", true, 0, 2},
                          {"one stage, two passes, z-buffer", true, NiDX7Renderer::OPTION_ZBUFFER, 2},
                          // Without the full analysis no pair is single-pass.
                          {"no multitexture, two passes", false, NiDX7Renderer::OPTION_NO_MULTITEXTURE, 2}};
    constexpr size_t kCases = sizeof cases / sizeof cases[0];
    uint32_t seen[kCases] = {};
    for (size_t i = 0; i < kCases; ++i) {
        const Case& c = cases[i];
        ASSERT_NE(Remake(c.oneStage ? OneStage : [](PlatDrawProfile&) {}, c.options), nullptr) << c.name;
        Scene();
        NiRefPtr<NiSourceTexture> base = Texture(Uniform(8, 8, {200, 100, 50, 0}).Get());
        NiRefPtr<NiSourceTexture> dark = Texture(Uniform(8, 8, {128, 255, 64, 0}).Get());
        Map(kBase, base.Get());
        Map(kDark, dark.Get());
        DrawFrame();
        EXPECT_EQ(m_renderer->TexturePipeline()->PassCount(), c.passes) << c.name;
        seen[i] = Pixel(32, 24);
        EXPECT_TRUE(Near(seen[i], want)) << c.name << ": " << Hex(seen[i]) << " wanted " << Hex(want);
        EXPECT_TRUE(Near(Pixel(2, 2), want)) << c.name;
        EXPECT_TRUE(Near(Pixel(61, 45), want)) << c.name;
        if (c.oneStage) {
            // The second pass blended multiplicatively: ZERO, SRCCOLOR.
            DWORD src = 0, dest = 0;
            m_renderer->Device()->GetRenderState(D3DRENDERSTATE_SRCBLEND, &src);
            m_renderer->Device()->GetRenderState(D3DRENDERSTATE_DESTBLEND, &dest);
            EXPECT_EQ(src, DWORD(D3DBLEND_ZERO));
            EXPECT_EQ(dest, DWORD(D3DBLEND_SRCCOLOR));
        }
        ClearScene();
    }
    for (size_t i = 1; i < kCases; ++i) {
        EXPECT_TRUE(Near(seen[0], seen[i])) << Hex(seen[0]) << " against " << Hex(seen[i]) << ", " << cases[i].name;
    }
}

// ---- Projected shadows ---------------------------------------------------------

class NiDX7ShadowTest : public NiDX7TexturedDrawTest {
protected:
    // Renders the caster into a 64 x 64 target: the left half grey (128),
    // the right half cleared white.
    void RenderCaster()
    {
        m_target = NiRenderedTexture::MakeRenderTarget(64, 64, m_renderer);
        ASSERT_NE(m_target, nullptr);
        ASSERT_TRUE(m_renderer->PrepareRenderedTexture(m_target.Get()));
        ASSERT_TRUE(m_renderer->SetRenderTarget(m_target.Get()));
        NiRefPtr<NiPropertyTable> plain = m_table;
        m_table = NiDX7LitVertexColourTable();
        NiRefPtr<NiEffectListSet> lit = new NiEffectListSet;
        lit->AddEffect(m_light.Get());
        m_renderer->SetCurrentPropertyTable(m_table.Get());
        m_renderer->SetCurrentEffectLists(lit.Get());
        Begin(NiFloatRgb{1.0f, 1.0f, 1.0f});
        NiRefPtr<NiTriShapeData> caster = Quad(-5.0f, 0.0f, NiFloatRgba{0.5f, 0.5f, 0.5f, 1.0f});
        Draw(caster.Get());
        m_renderer->EndFrame();
        // 0.5 x 255 = 127.5 rounds to 128.
        EXPECT_TRUE(Near(Pixel(10, 32), Packed(128, 128, 128))) << Hex(Pixel(10, 32));
        EXPECT_EQ(Pixel(54, 32), 0xFFFFFFu);
        ASSERT_TRUE(m_renderer->SetRenderTarget(nullptr));
        m_table = plain;
        Bind();
    }
    // An effect projected straight along the view: world (x, y) at depth 5
    // maps to the texture's (u, v) = (0.1 x + 0.5, 0.5 - 0.1 y), where the
    // caster's own pixels landed in the target. Clipped by the plane y = 0.
    NiTextureEffect* Projected(uint32_t mode, NiTexture* texture, bool clipped)
    {
        NiRefPtr<NiTextureEffect> effect = new NiTextureEffect;
        effect->SetTextureMode(mode);
        effect->SetCoordMode(NiTextureEffect::WORLD_PARALLEL);
        effect->SetTexture(texture);
        effect->SetModelProjection(NiMat33(0.1f, 0, 0, 0, -0.1f, 0, 0, 0, 1), NiVec3(0.5f, 0.5f, 0));
        effect->SetPlaneEnabled(clipped);
        effect->SetModelPlane(NiSurfacePlane(NiVec3(0, 1, 0), 0.0f));
        effect->ComputeWorldProjection();
        m_effects->AddEffect(effect.Get());
        m_projected.push_back(effect);
        return effect.Get();
    }
    // The shadow of the caster in the target; the clip record keeps it where y > 0.
    NiTextureEffect* Shadow(bool clipped) { return Projected(NiTextureEffect::PROJECTED_SHADOW, m_target.Get(), clipped); }
    std::string PassShape() const
    {
        const Pipeline* p = m_renderer->TexturePipeline();
        std::string out;
        for (uint32_t i = 0; i < p->PassCount(); ++i) {
            out += (i == 0 ? "" : " | ") + std::to_string(p->PassAt(i).m_uiCount);
        }
        return out;
    }

    // Draws a base-mapped receiver under the unclipped shadow and checks it.
    void DrawShadowed(uint32_t options);

    NiRefPtr<NiRenderedTexture> m_target;
    std::vector<NiRefPtr<NiTextureEffect>> m_projected;
};

TEST_F(NiDX7ShadowTest, AShadowThroughARenderedTextureDarkensItsRegion)
{
    // Without a z-buffer, and with one: the target then gets its own.
    for (uint32_t options : {0u, NiDX7Renderer::OPTION_ZBUFFER}) {
        ASSERT_NE(Remake([](PlatDrawProfile&) {}, options), nullptr);
        Scene();
        RenderCaster();
        NiDX7TextureData* data = NiDX7TextureData::Find(m_target.Get(), m_renderer);
        ASSERT_NE(data, nullptr);
        ASSERT_NE(data->AsRenderedData(), nullptr);
        EXPECT_EQ(data->AsRenderedData()->Framebuffer()->GetZBuffer() != nullptr, options != 0);
        DrawShadowed(options);
        ClearScene();
        m_projected.clear();
        m_target = nullptr;
    }
}

void NiDX7ShadowTest::DrawShadowed(uint32_t options)
{
    NiRefPtr<NiSourceTexture> base = Texture(Uniform(8, 8, {200, 100, 50, 0}).Get());
    Map(kBase, base.Get());
    Shadow(false);
    DrawFrame();
    // The base, then the shadow alone blended multiplicatively.
    EXPECT_EQ(PassShape(), "1 | 1");
    // Lit: base x 255 / 255. Shadowed: base x 128 / 255 = (100.4, 50.2, 25.1).
    const uint32_t lit = Packed(200, 100, 50);
    const uint32_t shadowed = Packed(100, 50, 25);
    for (uint32_t y : {6u, 24u, 42u}) {
        EXPECT_TRUE(Near(Pixel(12, y), shadowed)) << options << " row " << y << ": " << Hex(Pixel(12, y));
        EXPECT_TRUE(Near(Pixel(52, y), lit)) << options << " row " << y << ": " << Hex(Pixel(52, y));
    }
}

class NiDX7ClippedShadowTest : public NiDX7ShadowTest, public ::testing::WithParamInterface<bool> {};

// On a device that textures only from square surfaces too: the two texels
// then sit in a square.
TEST_P(NiDX7ClippedShadowTest, PairsWithItsClipRecordAndDarkensOnlyPastThePlane)
{
    if (GetParam()) {
        ASSERT_NE(Remake([](PlatDrawProfile& p) {
                      for (PlatD3DDeviceProfile& device : p.drivers[0].devices) {
                          device.desc.dpcTriCaps.dwTextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
                      }
                  }),
                  nullptr);
        ASSERT_NE(m_renderer->CapabilityFlags() & NiDX7Renderer::CAPS_SQUARE_TEXTURES, 0u);
    } else {
        ASSERT_NE(Make(0), nullptr);
    }
    Scene();
    RenderCaster();
    NiRefPtr<NiSourceTexture> base = Texture(Uniform(8, 8, {200, 100, 50, 0}).Get());
    Map(kBase, base.Get());
    Shadow(true);
    DrawFrame();
    // The base, then the shadow with its clip record in a second stage.
    ASSERT_EQ(PassShape(), "1 | 2");
    const Pipeline* p = m_renderer->TexturePipeline();
    EXPECT_TRUE(p->IsShadowClip(p->PassAt(1).m_apkRecords[1]));
    // The clip texture reached the device: its data holds the two texels,
    // black then white, in a device layout.
    NiDX7SourceTextureData* clip = Data(p->ClipTexture());
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->Record(0).Surface(), nullptr);
    EXPECT_EQ(Texel(clip->Record(0).Surface(), 0, 0) & 0x00FFFFFF, 0u);
    const uint32_t white = Texel(clip->Record(0).Surface(), 1, 0);
    EXPECT_EQ(white & clip->DeviceLayout()->RedMask(), clip->DeviceLayout()->RedMask());
    // The clip coordinate is u = d - n . P + 0.5 = 0.5 - y: the black texel
    // (add nothing) above the plane, the white one (lifting the shadow to
    // white) below it. Rows 0 to 23 are above y = 0.
    const uint32_t lit = Packed(200, 100, 50);
    const uint32_t shadowed = Packed(100, 50, 25);
    EXPECT_TRUE(Near(Pixel(12, 6), shadowed)) << Hex(Pixel(12, 6));
    EXPECT_TRUE(Near(Pixel(12, 18), shadowed)) << Hex(Pixel(12, 18));
    EXPECT_TRUE(Near(Pixel(12, 30), lit)) << Hex(Pixel(12, 30));
    EXPECT_TRUE(Near(Pixel(12, 42), lit)) << Hex(Pixel(12, 42));
    EXPECT_TRUE(Near(Pixel(52, 6), lit)) << Hex(Pixel(52, 6));
    EXPECT_TRUE(Near(Pixel(52, 42), lit)) << Hex(Pixel(52, 42));
    EXPECT_FALSE(Logged("(TexDebug)"));
}

INSTANTIATE_TEST_SUITE_P(Devices, NiDX7ClippedShadowTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SquareOnly" : "Default"; });

TEST_F(NiDX7ShadowTest, AClippedProjectedLightPairsWithItsClipRecordAndLightsOnlyItsSide)
{
    ASSERT_NE(Make(0), nullptr);
    Scene();
    NiRefPtr<NiSourceTexture> base = Texture(Uniform(8, 8, {200, 100, 50, 0}).Get());
    NiRefPtr<NiSourceTexture> glow = Texture(Uniform(8, 8, {128, 128, 128, 0}).Get());
    Map(kBase, base.Get());
    Projected(NiTextureEffect::PROJECTED_LIGHT, glow.Get(), true);
    DrawFrame();
    // The light with its clip record (the light map), then the base laid
    // on it multiplicatively.
    ASSERT_EQ(PassShape(), "2 | 1");
    const Pipeline* p = m_renderer->TexturePipeline();
    EXPECT_TRUE(p->IsLightClip(p->PassAt(0).m_apkRecords[1]));
    // u = n . P - d + 0.5 = y + 0.5: the white texel above the plane lets
    // the light through, (128 x 200, 128 x 100, 128 x 50) / 255; below it
    // the black one leaves no light, and the base times black is black.
    EXPECT_TRUE(Near(Pixel(32, 6), Packed(100, 50, 25))) << Hex(Pixel(32, 6));
    EXPECT_TRUE(Near(Pixel(12, 18), Packed(100, 50, 25))) << Hex(Pixel(12, 18));
    EXPECT_TRUE(Near(Pixel(32, 30), 0)) << Hex(Pixel(32, 30));
    EXPECT_TRUE(Near(Pixel(52, 42), 0)) << Hex(Pixel(52, 42));
}

// ---- Device formats ------------------------------------------------------------

TEST_F(NiDX7TexturedDrawTest, EachDeviceFormatShowsItsConvertedColourOnAQuad)
{
    // The device offers the one format (with 5-6-5 for the default texture
    // where the format is none of the colour ones). The stand-in widens each
    // channel of v bits as value x 255 / (2^v - 1), truncated; the image
    // is (200, 100, 50) with alpha 255 where the format has alpha. So 5 bits:
    // 200 >> 3 = 25 -> 205, 100 >> 3 = 12 -> 98, 50 >> 3 = 6 -> 49; 6 bits
    // of green: 100 >> 2 = 25 -> 101; 4 bits: 12 -> 204, 6 -> 102, 3 -> 51.
    constexpr uint32_t kDxt1 = MakeFourCC('D', 'X', 'T', '1');
    constexpr uint32_t kDxt3 = MakeFourCC('D', 'X', 'T', '3');
    constexpr uint32_t kDxt5 = MakeFourCC('D', 'X', 'T', '5');
    const DDPIXELFORMAT five65 = PlatPixelFormatRGB(16, 0xF800, 0x07E0, 0x001F, 0);
    // A block colour of 5-6-5 (25, 25, 6): 205, 101, 49 when widened.
    const uint16_t block565 = uint16_t(25 << 11 | 25 << 5 | 6);
    struct Case {
        uint32_t index;
        std::vector<DDPIXELFORMAT> formats;
        uint32_t want;
    };
    const Case cases[] = {
        {0, {PlatPixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F, 0)}, Packed(205, 98, 49)},
        {1, {five65}, Packed(205, 101, 49)},
        {2, {PlatPixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0)}, Packed(200, 100, 50)},
        {3, {PlatPixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F, 0x8000)}, Packed(205, 98, 49)},
        {4, {PlatPixelFormatRGB(16, 0x0F00, 0x00F0, 0x000F, 0xF000)}, Packed(204, 102, 51)},
        {5, {PlatPixelFormatRGB(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)}, Packed(200, 100, 50)},
        // Palette entry 1 is (200, 100, 50).
        {6, {five65, PlatPixelFormatOfDepth(8)}, Packed(200, 100, 50)},
        {7, {five65, PlatPixelFormatFourCC(kDxt1)}, Packed(205, 101, 49)},
        {8, {five65, PlatPixelFormatFourCC(kDxt3)}, Packed(205, 101, 49)},
        {9, {five65, PlatPixelFormatFourCC(kDxt5)}, Packed(205, 101, 49)},
    };
    uint32_t tried = 0;
    for (const Case& c : cases) {
        ASSERT_NE(Remake([&](PlatDrawProfile& p) { Hardware(p).textureFormats = c.formats; }), nullptr) << c.index;
        if (m_renderer->TextureFormat(c.index) == nullptr) {
            // The stand-in's GL cannot hold this format: the profile does not offer it.
            continue;
        }
        ++tried;
        NiRefPtr<NiPixelData> pixels;
        const bool alpha = c.index == 3 || c.index == 4 || c.index == 5;
        if (c.index == 6) {
            NiPalette::Entry entries[NiPalette::kEntries] = {};
            entries[1] = NiPalette::Entry{200, 100, 50, 255};
            pixels = new NiPixelData(8, 8, NiPixelLayout::PAL8, 1);
            std::memset(pixels->Pixels(), 1, pixels->TotalSize());
            pixels->SetPalette(new NiPalette(entries, false));
        } else if (c.index >= 7) {
            // Every block: both end colours the same, every index 0; DXT3's
            // explicit alpha all 15s, DXT5's both end alphas 255.
            const NiPixelLayout::Kind kinds[3] = {NiPixelLayout::DXT1, NiPixelLayout::DXT3, NiPixelLayout::DXT5};
            pixels = new NiPixelData(8, 8, NiPixelLayout(kinds[c.index - 7]), 1);
            const uint32_t blockBytes = c.index == 7 ? 8 : 16;
            for (uint32_t at = 0; at + blockBytes <= pixels->TotalSize(); at += blockBytes) {
                uint8_t* b = pixels->Pixels() + at;
                std::memset(b, 0, blockBytes);
                uint8_t* colour = b + blockBytes - 8;
                if (c.index == 8) {
                    std::memset(b, 0xFF, 8);
                } else if (c.index == 9) {
                    b[0] = b[1] = 0xFF;
                }
                colour[0] = colour[2] = uint8_t(block565 & 0xFF);
                colour[1] = colour[3] = uint8_t(block565 >> 8);
            }
        } else {
            pixels = Uniform(8, 8, {200, 100, 50, 255});
            if (alpha) {
                pixels = Pixels(8, 8, NiPixelLayout::RGBA32, [](uint32_t, uint32_t) { return Rgba{200, 100, 50, 255}; });
            }
        }
        NiRefPtr<NiSourceTexture> texture = Texture(pixels.Get());
        EXPECT_EQ(Manager().LayoutIndexOf(texture.Get()), c.index);
        Scene();
        Map(kBase, texture.Get());
        DrawFrame();
        EXPECT_TRUE(Near(Pixel(32, 24), c.want, 1))
            << "format " << c.index << ": " << Hex(Pixel(32, 24)) << " wanted " << Hex(c.want);
        EXPECT_TRUE(Near(Pixel(3, 44), c.want, 1)) << "format " << c.index;
        ClearScene();
    }
    // The seven uncompressed formats are always there.
    EXPECT_GE(tried, 7u);
}

TEST_F(NiDX7TexturedDrawTest, ImagesTheDeviceCannotTakeDrawWhiteOrUntextured)
{
    // The quad's lit vertex colour (0.2, 0.4, 0.6) is (51, 102, 153); the
    // apply mode replaces it by the texture wherever one is bound.
    struct Case {
        const char* name;
        bool squareOnly;
        uint32_t width, height;
        uint32_t want;
    };
    const Case cases[] = {
        // A side that is no power of two: the 4 x 4 white stand-in.
        {"100 x 64", false, 100, 64, 0xFFFFFF},
        // Non-square on a square-only device: no surface, the vertex colour.
        {"128 x 64, square only", true, 128, 64, Packed(51, 102, 153)},
        {"64 x 64, square only", true, 64, 64, Packed(10, 20, 30)},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Remake([&](PlatDrawProfile& p) {
                      if (c.squareOnly) {
                          Hardware(p).desc.dpcTriCaps.dwTextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
                      }
                  }),
                  nullptr)
            << c.name;
        Scene();
        NiRefPtr<NiSourceTexture> texture = Texture(Uniform(c.width, c.height, {10, 20, 30, 0}).Get());
        Map(kBase, texture.Get());
        DrawFrame(NiFloatRgba{0.2f, 0.4f, 0.6f, 1.0f});
        EXPECT_TRUE(Near(Pixel(32, 24), c.want)) << c.name << ": " << Hex(Pixel(32, 24)) << " wanted " << Hex(c.want);
        ClearScene();
    }
}

// ---- Binding ---------------------------------------------------------------------

TEST_F(NiDX7TexturedDrawTest, ATextureWhoseSurfaceWasEvictedIsBoundAgain)
{
    ASSERT_NE(Make(0), nullptr);
    Scene();
    NiRefPtr<NiPropertyTable> textured = m_table;
    NiRefPtr<NiPropertyTable> plain = new NiPropertyTable;
    plain->PutProperty(m_table->VertexColor());
    NiRefPtr<NiSourceTexture> base = Texture(Uniform(8, 8, {200, 100, 50, 0}).Get());
    Map(kBase, base.Get());
    struct Case {
        const char* name;
        // An untextured object drawn after the eviction lets the stage go, so
        // the old surface is freed and the new one may sit at its address.
        bool untexturedBetween;
    };
    for (const Case c : {Case{"bound while evicted", false}, Case{"unbound before it comes back", true}}) {
        DrawFrame();
        ASSERT_TRUE(Near(Pixel(32, 24), Packed(200, 100, 50))) << c.name;
        ASSERT_TRUE(m_renderer->ReleaseTextureSurfaces(base.Get()));
        EXPECT_EQ(Record(base.Get()).Surface(), nullptr) << c.name;
        if (c.untexturedBetween) {
            m_table = plain;
            Bind();
            DrawFrame();
            EXPECT_EQ(Pixel(32, 24), 0xFFFFFFu) << c.name;
            m_table = textured;
            Bind();
        }
        // Made again outside the pipeline: its fetch finds the surface there.
        ASSERT_TRUE(m_renderer->PreloadTexture(base.Get(), 0, false));
        IDirectDrawSurface7* again = Record(base.Get()).Surface();
        ASSERT_NE(again, nullptr);
        PlatRecorderStart();
        DrawFrame();
        PlatRecorderStop();
        EXPECT_EQ(PlatRecorderCount("IDirect3DDevice7::SetTexture(0, surface)"), 1u) << c.name;
        IDirectDrawSurface7* bound = nullptr;
        m_renderer->Device()->GetTexture(0, &bound);
        EXPECT_EQ(bound, again) << c.name;
        if (bound != nullptr) {
            bound->Release();
        }
        EXPECT_TRUE(Near(Pixel(32, 24), Packed(200, 100, 50))) << c.name << ": " << Hex(Pixel(32, 24));
    }
}

TEST_F(NiDX7TexturedDrawTest, AStaticTextureShowsChangedPixelsOnlyAfterARelease)
{
    ASSERT_NE(Make(0), nullptr);
    Scene();
    NiRefPtr<NiPixelData> pixels = Uniform(8, 8, {200, 100, 50, 0});
    NiRefPtr<NiSourceTexture> base = Texture(pixels.Get());
    ASSERT_TRUE(base->IsStatic());
    Map(kBase, base.Get());
    DrawFrame();
    ASSERT_TRUE(Near(Pixel(32, 24), Packed(200, 100, 50)));
    // New pixels under a new revision: a loaded static texture is not checked.
    for (uint32_t i = 0; i < pixels->TotalSize(); i += 3) {
        pixels->Pixels()[i] = 10;
        pixels->Pixels()[i + 1] = 20;
        pixels->Pixels()[i + 2] = 30;
    }
    pixels->RaiseRevision();
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(32, 24), Packed(200, 100, 50))) << Hex(Pixel(32, 24));
    // Released, its next load refreshes the image first.
    ASSERT_TRUE(m_renderer->ReleaseTextureSurfaces(base.Get()));
    DrawFrame();
    EXPECT_TRUE(Near(Pixel(32, 24), Packed(10, 20, 30))) << Hex(Pixel(32, 24));
}

// ---- The support query -------------------------------------------------------------

TEST_F(NiDX7TexturedDrawTest, StateSupportJoinsThePipelinesNeedsWithTheRenderStates)
{
    // Each case: a device, a scene, and the bits expected from the pipeline
    // (left) and from the render state manager (right).
    struct Case {
        const char* name;
        bool oneStage;
        bool dark;
        uint32_t alphaSource;  // an engine blend mode, or none
        bool stencil;
        DWORD removedSrcCaps;
        uint32_t pipelineNeeds;
        uint32_t stateNeeds;
    };
    constexpr uint32_t kNone = 0xFFFFFFFF;
    // A blend cap is bit (D3DBLEND value - 1).
    constexpr DWORD kSrcAlphaSatCap = DWORD(1) << (D3DBLEND_SRCALPHASAT - 1);
    const Case cases[] = {
        {"base only", false, false, kNone, false, 0, 0, 0},
        {"base and dark in one pass", false, true, kNone, false, 0, 0, 0},
        {"base and dark in two passes", true, true, kNone, false, 0, Pipeline::NEEDS_MULTIPASS, 0},
        {"two passes, blended", true, true, NiAlphaProperty::ALPHA_SRCALPHA, false, 0,
         Pipeline::NEEDS_MULTIPASS | Pipeline::NEEDS_MULTIPASS_BLEND, 0},
        // No z-buffer, so no stencil part.
        {"stencil without a stencil buffer", false, false, kNone, true, 0, 0, NiDX7RenderState::NEEDS_STENCIL},
        {"blend mode the device lacks, two passes", true, true, NiAlphaProperty::ALPHA_SRCALPHASAT, true,
         kSrcAlphaSatCap, Pipeline::NEEDS_MULTIPASS | Pipeline::NEEDS_MULTIPASS_BLEND,
         NiDX7RenderState::NEEDS_BLEND | NiDX7RenderState::NEEDS_STENCIL},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Remake([&](PlatDrawProfile& p) {
                      if (c.oneStage) {
                          OneStage(p);
                      }
                      for (PlatD3DDeviceProfile& device : p.drivers[0].devices) {
                          device.desc.dpcTriCaps.dwSrcBlendCaps &= ~c.removedSrcCaps;
                      }
                  }),
                  nullptr)
            << c.name;
        Scene();
        NiRefPtr<NiSourceTexture> base = Texture(Uniform(8, 8, {1, 2, 3, 0}).Get());
        NiRefPtr<NiSourceTexture> dark = Texture(Uniform(8, 8, {4, 5, 6, 0}).Get());
        Map(kBase, base.Get());
        if (c.dark) {
            Map(kDark, dark.Get());
        }
        if (c.alphaSource != kNone) {
            NiAlphaProperty* alpha = new NiAlphaProperty;
            alpha->SetAlphaBlending(true);
            alpha->SetSrcBlendMode(c.alphaSource);
            alpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
            m_table->PutProperty(alpha);
        }
        if (c.stencil) {
            NiStencilProperty* stencil = new NiStencilProperty;
            stencil->SetStencilOn(true);
            m_table->PutProperty(stencil);
        }
        EXPECT_EQ(m_renderer->TexturePipeline()->QuerySupport(m_table.Get(), m_effects.Get()), c.pipelineNeeds)
            << c.name;
        EXPECT_EQ(m_renderer->RenderState()->ClassifyState(m_table.Get()), c.stateNeeds) << c.name;
        EXPECT_EQ(m_renderer->QueryStateSupport(m_table.Get(), m_effects.Get()), c.pipelineNeeds | c.stateNeeds)
            << c.name;
        ClearScene();
    }
}

// ---- Shutdown ----------------------------------------------------------------------

TEST_F(NiDX7ShadowTest, ShutdownAfterTexturedFramesLeavesNoReference)
{
    ASSERT_NE(Make(0), nullptr);
    Scene();
    RenderCaster();
    NiRefPtr<NiSourceTexture> base = Texture(Uniform(8, 8, {200, 100, 50, 0}).Get());
    NiRefPtr<NiSourceTexture> dark = Texture(Uniform(8, 8, {128, 255, 64, 0}).Get());
    Map(kBase, base.Get());
    Map(kDark, dark.Get());
    Shadow(true);
    DrawFrame();
    ASSERT_TRUE(m_renderer->PreloadTexture(dark.Get(), 0, true));
    m_renderer->SetCurrentPropertyTable(nullptr);
    m_renderer->SetCurrentEffectLists(nullptr);
    m_spHolder = nullptr;
    // The textures, the rendered target and the effect outlive the renderer.
    Drop();
    EXPECT_EQ(PlatDrawLiveSurfaces(), 0u);
    EXPECT_EQ(PlatDrawLiveObjects(), 0u);
    EXPECT_TRUE(base->RendererDataChain().IsEmpty());
    EXPECT_TRUE(dark->RendererDataChain().IsEmpty());
    EXPECT_TRUE(m_target->RendererDataChain().IsEmpty());
}

}  // namespace
