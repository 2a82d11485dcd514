// The renderer's printers and its last-error text.
#include "engine/render/NiDX7Renderer.h"

#include <string>

#include "foundation/tests/BUtlLogTestSupport.h"

using NiDX7Printers = LogRunTest;

TEST_F(NiDX7Printers, EachPrinterWritesItsLine)
{
    NiDX7Renderer::TraceMessage("(Creation): step");
    NiDX7Renderer::WarningMessage("(Runtime): odd");
    NiDX7Renderer::ErrorMessage("Creation failed: broken");
    EXPECT_EQ(LogText(),
              "NI D3D Renderer: (Creation): step\n"
              "NI D3D Renderer WARNING: (Runtime): odd\n"
              "NI D3D Renderer ERROR: Creation failed: broken\n");
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(), "Creation failed: broken");
    // Traces and warnings leave the last error alone; a null error empties it.
    NiDX7Renderer::TraceMessage("later");
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(), "Creation failed: broken");
    NiDX7Renderer::ErrorMessage(nullptr);
    EXPECT_STREQ(NiDX7Renderer::LastErrorText(), "");
}

TEST_F(NiDX7Printers, LongTextsAreCutToTheirBuffers)
{
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += char('a' + i % 26);
    }
    NiDX7Renderer::ErrorMessage(text.c_str());
    EXPECT_EQ(std::string(NiDX7Renderer::LastErrorText()), text.substr(0, 255));
    // The line fits 254 characters with its terminator: the prefix (23), the
    // text's first 229 characters and the newline.
    const std::string prefix = "NI D3D Renderer ERROR: ";
    EXPECT_EQ(LogText(), prefix + text.substr(0, 253 - prefix.size() - 1) + "\n");
    EXPECT_EQ(LogText().size(), 253u);
}
