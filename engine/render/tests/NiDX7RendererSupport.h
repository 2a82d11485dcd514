// What the renderer's tests share: a renderer made on the stand-in for a
// headless window, released at the end with the check that the stand-in is
// left empty, and a skip where no GL context can be had.
#pragma once

#include <cstdlib>
#include <string>

#include "engine/render/NiDX7Renderer.h"
#include "engine/render/tests/NiDX7TestSupport.h"

class NiDX7RendererTest : public NiDX7Test {
protected:
    void SetUp() override
    {
        NiDX7Test::SetUp();
        const std::string why = PlatD3DContextProblem();
        if (!why.empty()) {
            const char* ci = std::getenv("CI");
            if (ci != nullptr && std::string(ci) == "true") {
                FAIL() << "no GL context under CI: " << why;
            }
            GTEST_SKIP() << "no GL context: " << why;
        }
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
