// What the renderer's tests share: a renderer made on the stand-in for a
// headless window, released at the end with the check that the stand-in is
// left empty, and a skip where no GL context can be had.
#pragma once

#include <cstdlib>
#include <string>

#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiStencilProperty.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/tests/NiDX7TestSupport.h"
#include "platform/testing/PlatD3DTestSupport.h"

class NiDX7RendererTest : public NiDX7Test {
protected:
    void SetUp() override
    {
        NiDX7Test::SetUp();
        PLAT_REQUIRE_D3D_CONTEXT();
    }
    void TearDown() override
    {
        Drop();
        PlatRecorderStop();
        PlatClearFaults();
        NiDX7Test::TearDown();
    }
    NiDX7Renderer* Make(uint32_t options, LONG width = 64, LONG height = 48,
                        const NiDX7DeviceDesc* record = nullptr)
    {
        HWND w = Window(0, 0, width, height);
        m_renderer = NiDX7Renderer::MakeRenderer(0, 0, 0, options, w, nullptr, record);
        return m_renderer;
    }
    void Drop()
    {
        delete m_renderer;
        m_renderer = nullptr;
    }
    // The machine with one primary driver whose only hardware device has the
    // given z and texture formats.
    static void UseDevice(std::vector<DDPIXELFORMAT> zFormats, std::vector<DDPIXELFORMAT> textureFormats)
    {
        PlatDrawProfile profile = PlatDrawDefaultProfile();
        PlatD3DDeviceProfile device = PlatHardwareDeviceProfile(true);
        device.zFormats = std::move(zFormats);
        if (!textureFormats.empty()) {
            device.textureFormats = std::move(textureFormats);
        }
        profile.drivers[0].devices = {PlatSoftwareDeviceProfile(), device};
        PlatDrawUseProfile(profile);
    }

    NiDX7Renderer* m_renderer = nullptr;
};

#include <cstring>

// One pixel of the renderer's current framebuffer as 0x00RRGGBB, read
// through a screenshot of it; 0xDEADBEEF when none can be taken.
inline uint32_t NiDX7ScreenPixel(NiRenderer* renderer, uint32_t x, uint32_t y)
{
    NiPixelRect r{x, x, y, y};
    NiRefPtr<NiPixelData> shot = renderer->TakeScreenShot(&r);
    if (shot == nullptr) {
        return 0xDEADBEEF;
    }
    uint32_t value = 0;
    std::memcpy(&value, shot->Pixels(), shot->BytesPerPixel() < 4 ? shot->BytesPerPixel() : 4);
    return value & 0x00FFFFFF;
}

// A property table under which a white ambient light shows every vertex
// colour as it is: the colour as ambient and diffuse, both faces drawn.
inline NiPropertyTable* NiDX7LitVertexColourTable()
{
    NiPropertyTable* table = new NiPropertyTable;
    NiVertexColorProperty* vc = new NiVertexColorProperty;
    vc->SetSource(NiVertexColorProperty::SOURCE_AMB_DIFF);
    vc->SetLighting(NiVertexColorProperty::LIGHTING_E_A_D);
    table->PutProperty(vc);
    NiStencilProperty* both = new NiStencilProperty;
    both->SetDrawingMode(NiStencilProperty::DRAW_BOTH);
    table->PutProperty(both);
    return table;
}

// The camera at the origin looking along +z with up +y and right +x, frustum
// slopes 1, near 1 and far 9, over the port.
inline bool NiDX7LoadTestCamera(NiRenderer* renderer, const NiPort& port = NiPort{})
{
    NiFrustum f;
    f.m_fLeft = -1.0f;
    f.m_fRight = 1.0f;
    f.m_fTop = 1.0f;
    f.m_fBottom = -1.0f;
    f.m_fNear = 1.0f;
    f.m_fFar = 9.0f;
    return renderer->LoadCameraView(NiVec3(0, 0, 0), NiVec3(0, 0, 1), NiVec3(0, 1, 0), NiVec3(1, 0, 0), f, port);
}
