// What the tests of vxshot and the render demo share: the renderer tests'
// fixture (a fresh stand-in machine, headless windows, the check that nothing
// of it is left, a skip without GL) with every scene class registered.
#pragma once

#include "engine/render/tests/NiDX7RendererSupport.h"
#include "engine/classes/NiEngineClasses.h"
#include "tools/vxshot/Shot.h"

class ShotRendererTest : public NiDX7RendererTest {
protected:
    void SetUp() override
    {
        NiDX7RendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        NiRegisterEngineClasses();
    }
    // A renderer with a z-buffer on a headless window of the size, as the tools make it.
    NiRefPtr<NiRenderer> MakeShotRenderer(uint32_t width, uint32_t height)
    {
        return NiDX7Renderer::MakeRenderer(0, 0, 0, NiDX7Renderer::OPTION_ZBUFFER,
                                           Window(0, 0, LONG(width), LONG(height)), nullptr, nullptr);
    }

};
