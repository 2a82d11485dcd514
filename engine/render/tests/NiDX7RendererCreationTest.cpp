// The renderer's creation and shutdown on the stand-in: device choice, the
// z-buffer candidates and the order they are tried in, the caps check, the
// texture-format table and default texture, and the lines both leave.
#include <cstring>
#include <string>

#include "engine/render/NiDX7Framebuffer.h"
#include "engine/render/tests/NiDX7RendererSupport.h"

namespace {

using Z = NiDX7Renderer::ZCandidate;

TEST_F(NiDX7RendererTest, NoDeviceAtAllGivesNullAndOneErrorLine)
{
    PlatDrawProfile profile = PlatDrawDefaultProfile();
    profile.drivers[0].devices.clear();
    PlatDrawUseProfile(profile);
    EXPECT_EQ(Make(NiDX7Renderer::OPTION_ZBUFFER), nullptr);
    EXPECT_EQ(LogText(),
              "NI D3D Renderer: (Creation): Attempting to create Direct3D renderer\n"
              "NI D3D Renderer ERROR: Creation failed: Could not find any Direct3D-compatible 3D hardware or "
              "software\n");
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(),
                 "Creation failed: Could not find any Direct3D-compatible 3D hardware or software");
}

// The creation lines of the default machine with option flag 1, up to the
// texture pipeline, and from its analysis on.
const char kCreationHead[] =
    "NI D3D Renderer: (Creation): Attempting to create Direct3D renderer\n"
    "NI D3D Renderer: (Creation): Attempting to initialize DirectDraw device\n"
    "NI D3D Renderer: (Creation): DirectDraw device initialization succeeded\n"
    "NI D3D Renderer: (Creation): Creating framebuffer object\n"
    "NI D3D Renderer: (Creation): Creating windowed rendering buffers\n"
    "NI D3D Renderer: (Creation): Rendering buffer creation successful\n"
    "NI D3D Renderer: (Creation): Framebuffer object creation succeeded\n"
    "NI D3D Renderer: (Creation): Attempting to create z-buffer\n"
    "NI D3D Renderer: (Creation): Attempting to create Direct3D device\n"
    "NI D3D Renderer: (Creation): Z-buffer creation successful\n"
    "NI D3D Renderer: (Creation): Direct3D device creation successful\n"
    "NI D3D Renderer: (Creation): Z-buffer format does NOT include a Stencil buffer\n"
    "NI D3D Renderer: (Creation): Checking Direct3D device for required capabilities\n"
    "NI D3D Renderer: (Creation): Direct3D device has all required capabilities\n"
    "NI D3D Renderer: (Creation): Attempting to create texture manager\n"
    "NI D3D Renderer: (Creation): Texture manager creation succeeded\n"
    "NI D3D Renderer: (Creation): Attempting to create render state manager\n"
    "NI D3D Renderer: (Creation): Render state manager creation succeeded\n"
    "NI D3D Renderer: (Creation): Attempting to create texture pipeline manager\n"
    "NI D3D Renderer: (Creation): Texture pipeline manager creation succeeded\n";
const char kMultitexture[] = "NI D3D Renderer: (Creation): Attempting to initialize multitexturing\n";
const char kCreationTail[] =
    "NI D3D Renderer: (Creation): D3D device supports alpha blending\n"
    "NI D3D Renderer: (Creation): D3D device is true color (24-32 bits)\n"
    "NI D3D Renderer: (Creation): Renderer creation successful\n";
const char kShutdown[] =
    "NI D3D Renderer: (Shutdown): Shutting down D3D Renderer\n"
    "NI D3D Renderer: (Shutdown): Destroying cached geometry data\n"
    "NI D3D Renderer: (Shutdown): Finished destroying cached geometry data\n"
    "NI D3D Renderer: (Shutdown): Destroying texture manager\n"
    "NI D3D Renderer: (Shutdown): Finished destroying texture manager\n"
    "NI D3D Renderer: (Shutdown): Releasing D3D device\n"
    "NI D3D Renderer: (Shutdown): Released D3D device\n"
    "NI D3D Renderer: (Shutdown): Destroying framebuffers\n"
    "NI D3D Renderer: (Shutdown): Releasing DirectDraw encapsulation object\n"
    "NI D3D Renderer: (Shutdown): DirectDraw encapsulation object released\n"
    "NI D3D Renderer: (Shutdown): Finished destroying framebuffers\n"
    "NI D3D Renderer: (Shutdown): Finished shutting down D3D Renderer\n";

TEST_F(NiDX7RendererTest, CreationAndShutdownLeaveTheirLines)
{
    ASSERT_NE(Make(NiDX7Renderer::OPTION_ZBUFFER), nullptr);
    // The default device offers D16, D24S8 and D32; flag 1 tries the shallow one first.
    EXPECT_EQ(LogText(),
              std::string(kCreationHead) + kMultitexture +
                  // Every layout of the ten has a probe and every pair validates in one
                  // pass: 4 combining operations x 10 x 10. The device has as many
                  // simultaneous textures as blend stages, so vertex-last is not tried.
                  "NI D3D Renderer: (Creation): Device supports vertex-firstsingle pass multitexturing: 400 modes\n"
                  "NI D3D Renderer: (Creation): Device supports more single-pass vertex-first than vertex-last "
                  "modes\n"
                  "NI D3D Renderer: (Creation): Number of available single-pass multitexture modes: 400\n"
                  "NI D3D Renderer: (Creation): Number of available multi-pass multitexture modes: 0\n"
                  "NI D3D Renderer: (Creation): Number of available invalid multitexture modes: 0\n" +
                  kCreationTail);
    EXPECT_EQ(m_renderer->ZBufferFormat().dwZBufferBitDepth, 16u);
    // Device, lights, hardware, alpha formats and true colour (a 32-bit desktop).
    EXPECT_EQ(m_renderer->CapabilityFlags(), 0x001u | 0x004u | 0x008u | 0x040u | 0x200u);
    const size_t before = LogText().size();
    Drop();
    EXPECT_EQ(LogText().substr(before), kShutdown);
    // The fixture's tear-down checks that no surface or object is left.
}

TEST_F(NiDX7RendererTest, OneStageAndNoMultitextureCreationLines)
{
    // A device with one texture stage runs only the quick form of the analysis
    // even when multitexturing is wished: no single-pass test, so none of its
    // count lines. Without the wish the analysis line itself is missing too.
    // Shutdown is the same either way.
    struct Case {
        const char* name;
        bool oneStage;
        uint32_t options;
        std::string lines;
    };
    const Case cases[] = {
        {"one stage", true, NiDX7Renderer::OPTION_ZBUFFER, std::string(kCreationHead) + kMultitexture + kCreationTail},
        {"no multitexture", false, NiDX7Renderer::OPTION_ZBUFFER | NiDX7Renderer::OPTION_NO_MULTITEXTURE,
         std::string(kCreationHead) + kCreationTail},
        {"one stage, no multitexture", true, NiDX7Renderer::OPTION_ZBUFFER | NiDX7Renderer::OPTION_NO_MULTITEXTURE,
         std::string(kCreationHead) + kCreationTail},
    };
    for (const Case& c : cases) {
        PlatDrawProfile profile = PlatDrawDefaultProfile();
        if (c.oneStage) {
            for (PlatD3DDeviceProfile& device : profile.drivers[0].devices) {
                device.desc.wMaxTextureBlendStages = 1;
                device.desc.wMaxSimultaneousTextures = 1;
            }
        }
        PlatDrawUseProfile(profile);
        NiDX7DrawDevice::ResetForTests();
        const size_t start = LogText().size();
        ASSERT_NE(Make(c.options), nullptr) << c.name;
        EXPECT_EQ(LogText().substr(start), c.lines) << c.name;
        const size_t before = LogText().size();
        Drop();
        EXPECT_EQ(LogText().substr(before), kShutdown) << c.name;
    }
}

TEST_F(NiDX7RendererTest, ZCandidatesAreTriedInTheOrderOfTheOptionBits)
{
    struct Case {
        uint32_t options;
        Z order[3];
    };
    const Case cases[] = {
        {1, {Z::Z_SHALLOW, Z::Z_DEEP, Z::Z_STENCIL}},
        {2, {Z::Z_DEEP, Z::Z_STENCIL, Z::Z_SHALLOW}},
        {4 | 1, {Z::Z_STENCIL, Z::Z_SHALLOW, Z::Z_DEEP}},
        {6, {Z::Z_STENCIL, Z::Z_DEEP, Z::Z_SHALLOW}},
    };
    for (const Case& c : cases) {
        Z order[3];
        NiDX7Renderer::ZOrder(c.options, order);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(order[i], c.order[i]) << "options " << c.options << " place " << i;
        }
    }
}

TEST_F(NiDX7RendererTest, FailingDevicesWithStencilFallBackToDeepThenShallow)
{
    // Flags 6 on D16, D24S8 and D32: the stencil format first, then deep,
    // then shallow. The first two CreateDevice calls fail.
    PlatFailCall("IDirect3D7::CreateDevice", 1, DDERR_GENERIC, 2);
    ASSERT_NE(Make(6), nullptr);
    EXPECT_EQ(m_renderer->ZBufferFormat().dwZBufferBitDepth, 16u);
    EXPECT_EQ(m_renderer->CapabilityFlags() & NiDX7Renderer::CAPS_STENCIL, 0u);
    const std::string log = LogText();
    const std::string failed = "NI D3D Renderer WARNING: (Creation): D3D device creation with attached z-buffer failed\n"
                               "NI D3D Renderer: (Creation): Trying different Z-buffer format\n";
    const size_t first = log.find(failed);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(failed, first + failed.size()), std::string::npos);
}

TEST_F(NiDX7RendererTest, StencilFirstWhenItWorks)
{
    ASSERT_NE(Make(6), nullptr);
    EXPECT_EQ(m_renderer->ZBufferFormat().dwZBufferBitDepth, 32u);
    EXPECT_EQ(m_renderer->ZBufferFormat().dwStencilBitDepth, 8u);
    EXPECT_NE(m_renderer->CapabilityFlags() & NiDX7Renderer::CAPS_STENCIL, 0u);
    EXPECT_TRUE(Logged("NI D3D Renderer: (Creation): Z-buffer format includes a Stencil buffer\n"));
}

TEST_F(NiDX7RendererTest, OneStencilBitNeverDisplacesTwoOrMore)
{
    // 24 depth bits with 8 stencil come first; a later 31 + 1 has more depth
    // but a single stencil bit, and a 15 + 1 is shallow.
    UseDevice({PlatPixelFormatZ(24, 8), PlatPixelFormatZ(31, 1), PlatPixelFormatZ(15, 1)}, {});
    ASSERT_NE(Make(4 | 1), nullptr) << LogText();
    EXPECT_EQ(m_renderer->ZCandidateFormat(Z::Z_STENCIL).dwStencilBitDepth, 8u);
    EXPECT_EQ(m_renderer->ZBufferFormat().dwStencilBitDepth, 8u);
    // 15 depth bits (16 in all): the shallow candidate; no deep one was offered.
    EXPECT_EQ(m_renderer->ZCandidateFormat(Z::Z_SHALLOW).dwZBufferBitDepth, 16u);
    EXPECT_EQ(m_renderer->ZCandidateFormat(Z::Z_DEEP).dwSize, 0u);
}

TEST_F(NiDX7RendererTest, DefaultTextureIsFiveSixFiveWhiteWhenOffered)
{
    ASSERT_NE(Make(0), nullptr);
    const NiPixelLayout* def = m_renderer->DefaultTextureFormat();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def, m_renderer->TextureFormat(NiDX7Renderer::FORMAT_RGB565));
    EXPECT_EQ(def->GreenMask(), 0x07E0u);
    NiPixelData* white = m_renderer->DefaultTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->Width(), 4u);
    EXPECT_EQ(white->Height(), 4u);
    EXPECT_EQ(white->LevelCount(), 1u);
    for (uint32_t i = 0; i < white->TotalSize(); ++i) {
        ASSERT_EQ(white->Pixels()[i], 0xFF);
    }
    // Every format of the default device was found.
    for (uint32_t i = 0; i < NiDX7Renderer::kTextureFormats; ++i) {
        EXPECT_NE(m_renderer->TextureFormat(i), nullptr) << i;
    }
    EXPECT_TRUE(m_renderer->SupportsPixelFormat(*def));
    EXPECT_FALSE(m_renderer->SupportsPixelFormat(NiPixelLayout::RGB24));
}

TEST_F(NiDX7RendererTest, FiveFiveFiveIsTheDefaultWithoutFiveSixFive)
{
    UseDevice({PlatPixelFormatZ(16, 0)}, {PlatPixelFormatRGB(16, 0x7C00, 0x03E0, 0x001F, 0)});
    ASSERT_NE(Make(1), nullptr);
    EXPECT_EQ(m_renderer->DefaultTextureFormat(), m_renderer->TextureFormat(NiDX7Renderer::FORMAT_RGB555));
    EXPECT_EQ(m_renderer->TextureFormat(NiDX7Renderer::FORMAT_RGB565), nullptr);
}

TEST_F(NiDX7RendererTest, DxtOnlyDeviceFailsAndShutsDown)
{
    UseDevice({PlatPixelFormatZ(16, 0)}, {PlatPixelFormatFourCC(DWORD('D') | DWORD('X') << 8 | DWORD('T') << 16 |
                                                                 DWORD('1') << 24)});
    EXPECT_EQ(Make(1), nullptr);
    EXPECT_TRUE(Logged("NI D3D Renderer: (Shutdown): Finished shutting down D3D Renderer\n"));
}

TEST_F(NiDX7RendererTest, TextureFormatQueryFailureIsAnError)
{
    PlatFailCall("IDirect3DDevice7::EnumTextureFormats", 1, DDERR_GENERIC);
    EXPECT_EQ(Make(0), nullptr);
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(), "Creation failed:Texture format query failed");
}

TEST_F(NiDX7RendererTest, MissingRequiredCapsFailCreation)
{
    PlatDrawProfile profile = PlatDrawDefaultProfile();
    for (PlatD3DDeviceProfile& d : profile.drivers[0].devices) {
        d.desc.dpcTriCaps.dwShadeCaps &= ~D3DPSHADECAPS_COLORGOURAUDRGB;
    }
    PlatDrawUseProfile(profile);
    EXPECT_EQ(Make(0), nullptr);
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(), "Creation failed: D3D device cannot support required capabilities");
}

TEST_F(NiDX7RendererTest, AllCreateDeviceFailuresEndCreation)
{
    PlatFailCall("IDirect3D7::CreateDevice", 1, DDERR_GENERIC, 3);
    EXPECT_EQ(Make(1), nullptr);
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(), "Creation failed: Cannot create D3D device");
    // The tear-down finds every DirectDraw and Direct3D object released once.
}

TEST_F(NiDX7RendererTest, DeviceSurfaceAddsAReferenceTheCallerReleases)
{
    ASSERT_NE(Make(0), nullptr);
    IDirectDrawSurface7* back = m_renderer->DeviceSurface();
    ASSERT_EQ(back, m_renderer->CurrentFramebuffer()->GetBack());
    const ULONG held = back->AddRef() - 1;
    back->Release();
    EXPECT_EQ(back->Release(), held - 1);
    EXPECT_NE(m_renderer->DirectDrawObject(), nullptr);
    EXPECT_STREQ(m_renderer->DeviceName(), NiDX7DrawDevice::DefaultWindowedDevice()->m_kName.c_str());
}

TEST_F(NiDX7RendererTest, SettingsAnswerAsTheyShould)
{
    ASSERT_NE(Make(1), nullptr);
    EXPECT_TRUE(m_renderer->SetClearColour(NiFloatRgb{1.0f, 0.5f, 2.0f}));
    // 0.5 x 255 = 127.5 truncates to 127; 2.0 clamps to 1.0.
    EXPECT_EQ(m_renderer->BackgroundColour(), 0x00FF7FFFu);
    m_renderer->SetRenderStateScale(-1.0f);
    EXPECT_FLOAT_EQ(m_renderer->RenderStateScale(), 0.00001f);
    EXPECT_TRUE(m_renderer->SetWBuffering(false));
    EXPECT_FALSE(m_renderer->SetWBuffering(true));  // the default device cannot w-buffer
    EXPECT_TRUE(m_renderer->SetMirrored(true));
    EXPECT_TRUE(m_renderer->IsMirrored());
    EXPECT_FALSE(m_renderer->SetVertexPackingFlag(nullptr, 0, 0, 0));
    EXPECT_FALSE(m_renderer->VertexPackingFlag());
    uint32_t total = 1;
    uint32_t free = 1;
    EXPECT_TRUE(m_renderer->QueryTextureMemory(total, free));
    EXPECT_EQ(total, 64u << 20);
    EXPECT_EQ(m_renderer->FramebufferWidth(), 64u);
    EXPECT_EQ(m_renderer->FramebufferHeight(), 48u);
}

}  // namespace
