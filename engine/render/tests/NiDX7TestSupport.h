// What the tests of the DirectDraw device and the framebuffers share: a fresh
// log run, a fresh stand-in machine with a given profile, headless windows,
// and the check that nothing of the stand-in is left at the end.
#pragma once

#include "engine/render/NiDX7DrawDevice.h"


#include <string>
#include <vector>

#include "engine/render/NiDX7Renderer.h"
#include "foundation/tests/BUtlLogTestSupport.h"
#include "platform/PlatDrawTest.h"
#include "platform/Win32Window.h"

class NiDX7Test : public LogRunTest {
protected:
    void SetUp() override
    {
        LogRunTest::SetUp();
        PlatDrawReset();
        NiDX7DrawDevice::ResetForTests();
    }
    void TearDown() override
    {
        NiDX7DrawDevice::ResetForTests();
        for (HWND w : m_windows) {
            DestroyWindow(w);
        }
        EXPECT_EQ(NiDX7DrawDevice::LiveDeviceCount(), 0u);
        EXPECT_EQ(PlatDrawLiveSurfaces(), 0u);
        EXPECT_EQ(PlatDrawLiveObjects(), 0u);
        PlatDrawReset();
        LogRunTest::TearDown();
    }
    HWND Window(LONG x, LONG y, LONG width, LONG height)
    {
        PlatWindowDesc desc;
        desc.x = x;
        desc.y = y;
        desc.width = width;
        desc.height = height;
        desc.headless = true;
        m_windows.push_back(PlatCreateWindow(desc));
        return m_windows.back();
    }
    bool Logged(const std::string& line) const { return LogText().find(line) != std::string::npos; }
    // Index of the first recorded line that begins with the text, or -1.
    static int RecordedAt(const std::string& prefix)
    {
        const std::vector<std::string>& lines = PlatRecorderLines();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].compare(0, prefix.size(), prefix) == 0) {
                return int(i);
            }
        }
        return -1;
    }

    std::vector<HWND> m_windows;
};

